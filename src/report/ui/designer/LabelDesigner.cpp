/*
 * Opens the label designer for a template path as a maximised modal window, and blocks until the
 * user closes it.
 */
#include "report/ui/designer/LabelDesigner.h"
#include "report/ui/designer/LabelDesignerWindow.h"

namespace tavrel::report {

void runLabelDesigner(QWidget* parent, const QString& path, platform::Dialogs& dialogs,
                      const std::function<std::optional<QString>(const QString&)>& valueFor) {
    LabelDesignerWindow window(path, dialogs, valueFor, parent);
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    window.exec();
}

} // namespace tavrel::report
