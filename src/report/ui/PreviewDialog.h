#pragma once
#include "platform/Dialogs.h"
#include "report/PreparedReport.h"
#include "report/PrintBackend.h"
#include <QDialog>
#include <functional>

class QLabel;
class QScrollArea;

namespace tavrel::report {

class PreviewPage;

// The preview window: modal, maximized, the pages at 100 % (real size on the screen), with
// print, export to PDF and PNG, zoom and page navigation. Esc closes it.
class PreviewDialog : public QDialog {
    Q_OBJECT
  public:
    using PrintAction = std::function<PrintResult()>;

    // Errors and the export's file question go through `dialogs`.
    PreviewDialog(const PreparedReport& pages, QString title, PrintAction print, platform::Dialogs& dialogs,
                  QWidget* parent = nullptr);
    ~PreviewDialog() override;

    // Shows the window maximized and returns when it is closed. `onShown`, when given, is called
    // once the window is shown (a test looks at it and closes it).
    void run(const std::function<void(PreviewDialog&)>& onShown = {});

    int pageIndex() const { return page_; }
    int pageCount() const { return pages_.pageCount(); }
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    void showPage(int page);
    PrintResult printPages();
    void exportPdf(const QString& path) const;
    void exportPng(const QString& path) const;

  private:
    void askExport(bool pdf);
    void updateState();

    const PreparedReport& pages_;
    PrintAction print_;
    platform::Dialogs& dialogs_;
    QString title_;
    int page_ = 0;
    double zoom_ = 1.0;
    PreviewPage* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
};

} // namespace tavrel::report
