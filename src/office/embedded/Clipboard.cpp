#include "office/embedded/Clipboard.h"
#include "office/embedded/Messages.h"
#include <QClipboard>
#include <QGuiApplication>

namespace tavrel::office::embedded {

void SystemClipboard::setText(const QString& text) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw messages::noClipboard();
    QGuiApplication::clipboard()->setText(text);
}

Clipboard& systemClipboard() {
    static SystemClipboard clipboard;
    return clipboard;
}

} // namespace tavrel::office::embedded
