#include "report/designer/LabelDesigner.h"
#include "report/designer/LabelDesignerWindow.h"

void runLabelDesigner(QWidget* parent, const QString& path, Dialogs& dialogs,
                      const std::function<std::optional<QString>(const QString&)>& valueFor) {
    QtDesignerPrompts prompts;
    LabelDesignerWindow window(path, dialogs, prompts, valueFor, parent);
    prompts.setParent(&window);
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    window.exec();
}
