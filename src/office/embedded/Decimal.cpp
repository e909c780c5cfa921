#include "office/embedded/Decimal.h"
#include <cmath>

namespace tavrel::office::embedded {
namespace {

void trim(Decimal& d) {
    int lead = 0;
    while (lead < d.digits.size() && d.digits[lead] == QLatin1Char('0'))
        ++lead;
    d.digits.remove(0, lead);
    d.point -= lead;
    while (!d.digits.isEmpty() && d.digits.back() == QLatin1Char('0'))
        d.digits.chop(1);
    if (d.digits.isEmpty())
        d.point = 0;
}

// Keeps the first `keep` digits, rounding half away from zero on the next one.
Decimal keepDigits(const Decimal& d, int keep) {
    if (keep >= d.digits.size())
        return d;
    Decimal r;
    if (keep < 0)
        return r;
    r.point = d.point;
    r.digits = d.digits.left(keep);
    if (d.digits[keep] >= QLatin1Char('5')) {
        int i = keep - 1;
        for (; i >= 0 && r.digits[i] == QLatin1Char('9'); --i)
            r.digits[i] = QLatin1Char('0');
        if (i >= 0) {
            r.digits[i] = QChar(r.digits[i].unicode() + 1);
        } else {
            r.digits.prepend(QLatin1Char('1'));
            ++r.point;
        }
    }
    trim(r);
    return r;
}

} // namespace

Decimal Decimal::of(double magnitude) {
    Decimal d;
    magnitude = std::fabs(magnitude);
    if (!(magnitude > 0) || !std::isfinite(magnitude))
        return d;
    // "d.dddddddddddddde±x": fifteen significant digits, as Excel stores numbers.
    const QString e = QString::number(magnitude, 'e', 14);
    const int ePos = e.indexOf(QLatin1Char('e'));
    d.digits = e.left(ePos).remove(QLatin1Char('.'));
    d.point = e.mid(ePos + 1).toInt() + 1;
    trim(d);
    return d;
}

Decimal Decimal::roundedToDecimals(int decimals) const {
    return keepDigits(*this, point + decimals);
}

Decimal Decimal::roundedToSignificant(int significant) const {
    return keepDigits(*this, significant);
}

QString Decimal::integerDigits() const {
    if (point <= 0)
        return {};
    QString s = digits.left(point);
    if (s.size() < point)
        s.append(QString(point - s.size(), QLatin1Char('0')));
    return s;
}

QString Decimal::fractionDigits(int count) const {
    QString s;
    for (int i = 0; i < count; ++i) {
        const int index = point + i;
        s.append(index >= 0 && index < digits.size() ? digits[index] : QLatin1Char('0'));
    }
    return s;
}

QString Decimal::fractionDigitsTrimmed() const {
    const int count = int(digits.size()) - point;
    return count > 0 ? fractionDigits(count) : QString();
}

} // namespace tavrel::office::embedded
