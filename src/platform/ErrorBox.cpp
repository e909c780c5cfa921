#include "platform/ErrorBox.h"
#include "platform/AppError.h"
#include <new>

namespace tavrel::platform {

QString errorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

bool runGuarded(Dialogs& dialogs, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const AppError& e) {
        dialogs.error(errorBoxText(e.message()));
    } catch (const std::bad_alloc&) {
        dialogs.error(errorBoxText(QStringLiteral("Недостаточно памяти")));
    } catch (const std::exception& e) {
        dialogs.error(errorBoxText(QString::fromLocal8Bit(e.what())));
    }
    return false;
}

} // namespace tavrel::platform
