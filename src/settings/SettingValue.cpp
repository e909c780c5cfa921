#include "settings/SettingValue.h"
#include "platform/AppError.h"

namespace tavrel::settings {

QString trimControls(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

int settingToInt(const QString& text) {
    bool ok = false;
    int value = 0;
    const bool plainDigits = !text.isEmpty() && !text.contains(u' ');
    if (plainDigits)
        value = text.toInt(&ok, 10);
    if (!ok)
        throw platform::AppError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

} // namespace tavrel::settings
