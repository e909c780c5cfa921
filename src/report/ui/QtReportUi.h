#pragma once
#include "report/ReportUi.h"
#include <QPointer>
#include <QWidget>
#include <functional>

namespace tavrel::platform {
class Dialogs;
}

namespace tavrel::report {

class PreviewDialog;

// The real windows of the label engine: the modal, maximized preview and the label designer,
// both over `parent`, their questions and errors through `dialogs`.
class QtReportUi : public ReportUi {
  public:
    using PreviewShown = std::function<void(PreviewDialog&)>;

    // `onPreviewShown`, when given, is called with every preview window once it is shown.
    QtReportUi(QWidget* parent, platform::Dialogs& dialogs, PreviewShown onPreviewShown = {});

    void preview(const PreparedReport& pages, const QString& title, const PrintOnce& printOnce) override;
    void design(const QString& path, const ValueFor& valueFor) override;

  private:
    QPointer<QWidget> parent_;
    platform::Dialogs& dialogs_;
    PreviewShown onPreviewShown_;
};

} // namespace tavrel::report
