#pragma once
#include <QString>
#include <functional>
#include <optional>

namespace tavrel::platform {
class Dialogs;
}
class QWidget;

namespace tavrel::report {

// Opens the modal label designer over the template at `path` and returns when it is closed.
// A missing file starts a new design (A4 portrait, margins 10 mm, Arial 13 px); saving it asks
// for a file name, starting with `path`. Saving writes the template atomically. `valueFor` gives
// the label variables' values for the designer's preview. A file that exists but is not a
// template throws AppError.
void runLabelDesigner(QWidget* parent, const QString& path, platform::Dialogs& dialogs,
                      const std::function<std::optional<QString>(const QString&)>& valueFor);

} // namespace tavrel::report
