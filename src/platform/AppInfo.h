#pragma once
#include <QString>

namespace tavrel::platform {

namespace appinfo {
// The caption of every message box.
inline QString title() {
    return QStringLiteral("Таврель");
}
// The main window's caption.
inline QString windowCaption() {
    return QStringLiteral("Таврель Ex v.1.1.107.79");
}
} // namespace appinfo

} // namespace tavrel::platform
