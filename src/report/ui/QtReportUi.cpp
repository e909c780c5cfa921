#include "report/ui/QtReportUi.h"
#include "report/ui/PreviewDialog.h"
#include "report/ui/designer/LabelDesigner.h"

namespace tavrel::report {

QtReportUi::QtReportUi(QWidget* parent, platform::Dialogs& dialogs, PreviewShown onPreviewShown)
    : parent_(parent), dialogs_(dialogs), onPreviewShown_(std::move(onPreviewShown)) {}

void QtReportUi::preview(const PreparedReport& pages, const QString& title, const PrintOnce& printOnce) {
    PreviewDialog dialog(pages, title, printOnce, dialogs_, parent_);
    dialog.run(onPreviewShown_);
}

void QtReportUi::design(const QString& path, const ValueFor& valueFor) {
    runLabelDesigner(parent_, path, dialogs_, valueFor);
}

} // namespace tavrel::report
