#pragma once
#include <QString>
#include <QStringList>

namespace tavrel::import {

// What the import needs of the window around it: the list box, the progress bar, the count
// label, the window's place in front of the Office windows and its event loop.
class ImportView {
  public:
    virtual ~ImportView() = default;
    // fls1 shows the KIZ workbooks listed, in list order.
    virtual void showKizFiles(const QStringList& paths) = 0;
    // pb1: a position from 0 to the maximum (a maximum of 0 shows an empty bar).
    virtual void showProgress(int position, int maximum) = 0;
    // Label16 after a KIZ batch.
    virtual void showLoadedRows(const QString& text) = 0;
    // After each WorkBooks.Open the main window comes back in front of Excel.
    virtual void bringToFront() = 0;
    // Lets the window handle what waits: repaints, timers, the operator's commands.
    virtual void processPendingMessages() = 0;
};

} // namespace tavrel::import
