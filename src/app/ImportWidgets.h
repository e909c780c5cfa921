#pragma once
#include "app/Unit_main.h"
#include "import/ImportView.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

// The import's view of the window: the KIZ file list, the progress bar, the count label.
class ImportWidgets : public tavrel::import::ImportView {
  public:
    explicit ImportWidgets(Tmainform& w) : w_(w) {}
    void showKizFiles(const QStringList& paths) override {
        w_.fls1->clear();
        w_.fls1->addItems(paths);
    }
    void showProgress(int position, int maximum) override {
        // Qt draws an empty range as a busy bar; the desk's bar then stayed empty.
        w_.pb1->setRange(0, qMax(1, maximum));
        w_.pb1->setValue(maximum > 0 ? position : 0);
    }
    // The label grows with its text (it was laid out for its short placeholder).
    void showLoadedRows(const QString& text) override {
        w_.Label16->setText(text);
        w_.Label16->adjustSize();
    }
    void bringToFront() override {
        w_.raise();
        w_.activateWindow();
    }
    // The scan asks after every code; handling the window's events that often would repaint the
    // growing grid thousands of times, so it is done at most every 40 ms (and on the first call).
    void processPendingMessages() override {
        if (handled_.isValid() && handled_.elapsed() < 40)
            return;
        QCoreApplication::processEvents();
        handled_.start();
    }

  private:
    Tmainform& w_;
    QElapsedTimer handled_;
};
