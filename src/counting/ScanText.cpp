#include "counting/ScanText.h"
#include "platform/AppError.h"

namespace tavrel::counting {

QString barcodeFromScan(const QString& scanned) {
    if (!scanned.startsWith(u'0'))
        return scanned;
    return scanned.size() <= 2 ? QString() : scanned.mid(1, scanned.size() - 2);
}

int wholeNumber(const QString& text) {
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool digits = i < text.size();
    for (qsizetype j = i; j < text.size(); ++j)
        digits = digits && text[j] >= u'0' && text[j] <= u'9';
    bool ok = false;
    const int value = digits ? text.toInt(&ok, 10) : 0;
    if (!ok)
        throw platform::AppError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

} // namespace tavrel::counting
