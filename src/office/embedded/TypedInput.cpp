#include "office/embedded/TypedInput.h"
#include <charconv>

namespace tavrel::office::embedded {

std::optional<double> typedNumber(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')) ? 1 : 0;
    int digits = 0, significant = 0, commas = 0;
    bool leading = true;
    for (qsizetype k = i; k < t.size(); ++k) {
        const QChar c = t[k];
        if (c == QLatin1Char(',')) {
            if (++commas > 1)
                return std::nullopt;
            continue;
        }
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
        ++digits;
        leading = leading && c == QLatin1Char('0');
        if (!leading)
            ++significant;
    }
    if (digits == 0 || significant > 15 || t.endsWith(QLatin1Char(',')) ||
        t.mid(i).startsWith(QLatin1Char(',')))
        return std::nullopt;
    QByteArray ascii = t.toLatin1();
    ascii.replace(',', '.');
    if (ascii.startsWith('+'))
        ascii.remove(0, 1);
    double value = 0;
    const auto [end, ec] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    if (ec != std::errc() || end != ascii.constData() + ascii.size())
        return std::nullopt;
    return value;
}

} // namespace tavrel::office::embedded
