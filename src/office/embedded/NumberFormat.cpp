#include "office/embedded/NumberFormat.h"
#include "office/embedded/Decimal.h"
#include <QDate>
#include <QStringList>
#include <cmath>

namespace tavrel::office::embedded {
namespace {

using Token = NumberFormat::Token;
using Section = NumberFormat::Section;

const QChar kDecimalComma = QLatin1Char(',');
const QChar kGroupSeparator =
    QChar(0x00A0);                        // Russian regional settings group thousands with a no-break space
constexpr double kLastSerial = 2958466.0; // 1 January 10000: beyond Excel's calendar

bool startsWithNoCase(QStringView s, qsizetype i, QLatin1String word) {
    return s.mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// Splits a format code into its sections at the semicolons outside quotes and brackets.
QStringList splitSections(const QString& code) {
    QStringList out;
    QString current;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('\\') && !quoted && i + 1 < code.size()) {
            current += c;
            current += code[++i];
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('['))
            ++bracket;
        else if (!quoted && c == QLatin1Char(']') && bracket > 0)
            --bracket;
        if (c == QLatin1Char(';') && !quoted && bracket == 0) {
            out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    out << current;
    return out;
}

// "[h]", "[mm]", "[ss]": elapsed time; "[$₽-419]": a currency text; colours and conditions
// change nothing in the text.
void bracketToken(const QString& inner, Section& s) {
    const QString lower = inner.toLower();
    if (!lower.isEmpty() &&
        (lower.count(QLatin1Char('h')) == lower.size() || lower.count(QLatin1Char('m')) == lower.size() ||
         lower.count(QLatin1Char('s')) == lower.size())) {
        s.tokens.push_back({Token::DatePart, QLatin1Char('[') + lower + QLatin1Char(']')});
        return;
    }
    if (inner.startsWith(QLatin1Char('$'))) {
        // Russian Excel writes month names in the genitive only under this locale code; F800 and
        // F400 stand for the system's long date and time formats.
        const QString locale = inner.section(QLatin1Char('-'), 1);
        s.genitiveMonths =
            s.genitiveMonths || locale.compare(QLatin1String("FC19"), Qt::CaseInsensitive) == 0;
        s.systemLongDate =
            s.systemLongDate || locale.compare(QLatin1String("F800"), Qt::CaseInsensitive) == 0;
        s.systemTime = s.systemTime || locale.compare(QLatin1String("F400"), Qt::CaseInsensitive) == 0;
        const QString symbol = inner.mid(1).section(QLatin1Char('-'), 0, 0);
        if (!symbol.isEmpty())
            s.tokens.push_back({Token::Literal, symbol});
    }
}

Section parseSection(const QString& code) {
    Section s;
    const QStringView v(code);
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        const char a = char(c.toLower().toLatin1());
        if (c == QLatin1Char('"')) {
            const qsizetype end = v.indexOf(QLatin1Char('"'), i + 1);
            s.tokens.push_back({Token::Literal, v.mid(i + 1, (end < 0 ? v.size() : end) - i - 1).toString()});
            i = end < 0 ? v.size() : end;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < v.size())
                s.tokens.push_back({Token::Literal, QString(v[++i])});
        } else if (c == QLatin1Char('_')) {
            ++i; // a blank as wide as the next character
            s.tokens.push_back({Token::Literal, QStringLiteral(" ")});
        } else if (c == QLatin1Char('*')) {
            ++i; // repeat-to-fill has no width to fill here
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = v.indexOf(QLatin1Char(']'), i + 1);
            bracketToken(v.mid(i + 1, (end < 0 ? v.size() : end) - i - 1).toString(), s);
            i = end < 0 ? v.size() : end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('?')) {
            s.tokens.push_back({Token::Digit, QString(c)});
            s.hasDigits = true;
        } else if (c == QLatin1Char('.')) {
            s.tokens.push_back({Token::Point, {}});
        } else if (c == QLatin1Char(',')) {
            s.tokens.push_back({Token::Comma, {}});
        } else if (c == QLatin1Char('%')) {
            s.tokens.push_back({Token::Percent, {}});
        } else if (a == 'e' && i + 1 < v.size() &&
                   (v[i + 1] == QLatin1Char('+') || v[i + 1] == QLatin1Char('-'))) {
            s.tokens.push_back({Token::Exponent, v.mid(i + 1, 1).toString()});
            ++i;
        } else if (c == QLatin1Char('@')) {
            s.tokens.push_back({Token::TextAt, {}});
        } else if (c == QLatin1Char('/')) {
            s.tokens.push_back({Token::Slash, {}}); // the date separator in a date, else itself
        } else if (startsWithNoCase(v, i, QLatin1String("general"))) {
            s.tokens.push_back({Token::General, {}});
            s.isGeneral = true;
            i += 6;
        } else if (startsWithNoCase(v, i, QLatin1String("am/pm"))) {
            s.tokens.push_back({Token::AmPm, v.mid(i, 5).toString()});
            s.hasDate = true;
            i += 4;
        } else if (startsWithNoCase(v, i, QLatin1String("a/p"))) {
            s.tokens.push_back({Token::AmPm, v.mid(i, 3).toString()});
            s.hasDate = true;
            i += 2;
        } else if (a == 'y' || a == 'm' || a == 'd' || a == 'h' || a == 's') {
            qsizetype j = i;
            while (j < v.size() && v[j].toLower() == c.toLower())
                ++j;
            s.tokens.push_back({Token::DatePart, QString(j - i, QLatin1Char(a))});
            s.hasDate = true;
            i = j - 1;
        } else {
            s.tokens.push_back({Token::Literal, QString(c)});
        }
    }
    if (s.tokens.empty())
        s.isGeneral = false;
    return s;
}

QString groupThousands(const QString& digits) {
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += kGroupSeparator;
        out += digits[i];
    }
    return out;
}

// Hands the integer digits to the placeholders from the right; the leftmost takes the rest.
std::vector<QString> assignFromRight(const std::vector<QChar>& placeholders, const QString& digits) {
    std::vector<QString> out(placeholders.size());
    qsizetype left = digits.size();
    for (qsizetype k = qsizetype(placeholders.size()) - 1; k >= 0; --k) {
        if (left > 0) {
            out[k] = k == 0 ? digits.left(left) : QString(digits[left - 1]);
            left = k == 0 ? 0 : left - 1;
        } else if (placeholders[k] == QLatin1Char('0')) {
            out[k] = QStringLiteral("0");
        } else if (placeholders[k] == QLatin1Char('?')) {
            out[k] = QStringLiteral(" ");
        }
    }
    return out;
}

// Fraction digits go to the placeholders from the left; '#' drops and '?' blanks trailing zeros.
std::vector<QString> assignFraction(const std::vector<QChar>& placeholders, const QString& digits) {
    std::vector<QString> out(placeholders.size());
    bool trailing = true;
    for (qsizetype k = qsizetype(placeholders.size()) - 1; k >= 0; --k) {
        const QChar d = digits[k];
        trailing = trailing && d == QLatin1Char('0') && placeholders[k] != QLatin1Char('0');
        out[k] = !trailing                             ? QString(d)
                 : placeholders[k] == QLatin1Char('?') ? QStringLiteral(" ")
                                                       : QString();
    }
    return out;
}

struct NumberParts {
    std::vector<QChar> integer, fraction, exponent;
    bool point = false, grouping = false, exponentSign = false;
    int percent = 0, scale = 0;
};

NumberParts analyse(const Section& s) {
    NumberParts p;
    enum { Int, Frac, Exp } phase = Int;
    bool commaPending = false;
    for (const Token& t : s.tokens) {
        if (t.kind == Token::Digit) {
            if (phase == Int && commaPending && !p.integer.empty())
                p.grouping = true;
            commaPending = false;
            (phase == Int ? p.integer : phase == Frac ? p.fraction : p.exponent).push_back(t.text[0]);
        } else if (t.kind == Token::Point && phase == Int) {
            p.scale += commaPending ? 1 : 0;
            commaPending = false;
            phase = Frac;
            p.point = true;
        } else if (t.kind == Token::Comma && phase == Int) {
            if (commaPending)
                ++p.scale;
            commaPending = !p.integer.empty();
        } else if (t.kind == Token::Exponent) {
            phase = Exp;
            p.exponentSign = t.text == QLatin1String("+");
        } else if (t.kind == Token::Percent) {
            ++p.percent;
        }
    }
    if (commaPending && phase == Int)
        ++p.scale;
    return p;
}

QString formatDigits(const Section& s, double magnitude) {
    const NumberParts p = analyse(s);
    double v = magnitude * std::pow(100.0, p.percent) / std::pow(1000.0, p.scale);
    Decimal d = Decimal::of(v);
    int exponent = 0;
    if (!p.exponent.empty() && !d.isZero()) {
        const int width = std::max<int>(1, int(p.integer.size()));
        const int e = d.point - 1;
        exponent = width > 1 ? e - (((e % width) + width) % width) : e;
        d.point -= exponent;
        d = d.roundedToDecimals(int(p.fraction.size()));
        if (d.point - 1 > (width > 1 ? width - 1 : 0)) { // 9,99 rounded up to 10,0
            exponent += width > 1 ? width : 1;
            d.point -= width > 1 ? width : 1;
        }
    } else {
        d = d.roundedToDecimals(int(p.fraction.size()));
    }
    QString integer = d.integerDigits();
    std::vector<QString> intAssigned;
    if (p.grouping) {
        const auto zeros = std::count(p.integer.begin(), p.integer.end(), QLatin1Char('0'));
        if (integer.size() < zeros)
            integer.prepend(QString(zeros - integer.size(), QLatin1Char('0')));
        intAssigned.assign(p.integer.size(), QString());
        if (!intAssigned.empty())
            intAssigned[0] = groupThousands(integer);
    } else {
        intAssigned = assignFromRight(p.integer, integer);
    }
    const std::vector<QString> fracAssigned =
        assignFraction(p.fraction, d.fractionDigits(int(p.fraction.size())));
    const std::vector<QString> expAssigned =
        assignFromRight(p.exponent, exponent == 0 ? QString() : QString::number(std::abs(exponent)));

    QString out;
    enum { Int, Frac, Exp } phase = Int;
    size_t k = 0;
    for (const Token& t : s.tokens) {
        switch (t.kind) {
        case Token::Digit:
            out += (phase == Int ? intAssigned : phase == Frac ? fracAssigned : expAssigned)[k++];
            break;
        case Token::Point:
            if (phase == Int) {
                out += kDecimalComma;
                phase = Frac;
                k = 0;
            }
            break;
        case Token::Exponent:
            out += QLatin1Char('E');
            out += exponent < 0 ? QStringLiteral("-") : p.exponentSign ? QStringLiteral("+") : QString();
            phase = Exp;
            k = 0;
            break;
        case Token::Percent:
            out += QLatin1Char('%');
            break;
        case Token::Literal:
            out += t.text;
            break;
        case Token::Slash:
            out += QLatin1Char('/');
            break;
        case Token::General:
            out += formatGeneral(magnitude);
            break;
        default:
            break;
        }
    }
    return out;
}

struct DateTimeParts {
    int year = 1900, month = 1, day = 0, weekday = 0;
    int hour = 0, minute = 0, second = 0;
    long long fraction = 0; // of the second, in units of 10^-fractionDigits
    double totalDays = 0;
};

// Serial day numbers: 1 is 1 January 1900 (or 2 January 1904), and the 1900 system keeps
// Lotus's non-existent 29 February 1900 as day 60. The time is rounded to the shown fraction of
// a second, so 23:59:59,996 shown as "ss,00" turns the day.
DateTimeParts splitSerial(double serial, bool date1904, int fractionDigits = 0) {
    DateTimeParts p;
    long long scale = 1;
    for (int i = 0; i < fractionDigits; ++i)
        scale *= 10;
    const long long units = std::llround(serial * 86400.0 * double(scale));
    p.fraction = units % scale;
    long long seconds = units / scale;
    long long days = seconds / 86400;
    seconds %= 86400;
    p.totalDays = serial;
    p.hour = int(seconds / 3600);
    p.minute = int(seconds / 60 % 60);
    p.second = int(seconds % 60);
    QDate date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(days);
    } else if (days == 0) {
        p.weekday = 6; // Excel calls 0 January 1900 a Saturday
        return p;
    } else if (days == 60) {
        p.month = 2;
        p.day = 29;
        p.weekday = 3;
        return p;
    } else {
        date = (days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30)).addDays(days);
    }
    p.year = date.year();
    p.month = date.month();
    p.day = date.day();
    p.weekday = date.dayOfWeek() % 7; // 0 = Sunday
    return p;
}

const char* const kMonthsGenitive[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                       "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
const char* const kMonthsShort[] = {"янв", "фев", "мар", "апр", "май", "июн",
                                    "июл", "авг", "сен", "окт", "ноя", "дек"};
const char* const kMonthsLong[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                   "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
const char* const kDaysShort[] = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
const char* const kDaysLong[] = {"воскресенье", "понедельник", "вторник", "среда",
                                 "четверг",     "пятница",     "суббота"};

QString twoDigits(long long n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// m and mm mean minutes right after an hour or right before a second.
std::vector<bool> minuteFlags(const Section& s) {
    std::vector<bool> minute(s.tokens.size(), false);
    QChar previous;
    for (size_t i = 0; i < s.tokens.size(); ++i) {
        const Token& t = s.tokens[i];
        if (t.kind != Token::DatePart)
            continue;
        const QChar kind = t.text[0] == QLatin1Char('[') ? t.text[1] : t.text[0];
        if (kind == QLatin1Char('m') && t.text.size() <= 2) {
            bool beforeSecond = false;
            for (size_t j = i + 1; j < s.tokens.size(); ++j) {
                if (s.tokens[j].kind == Token::DatePart) {
                    beforeSecond = s.tokens[j].text.contains(QLatin1Char('s'));
                    break;
                }
            }
            minute[i] = previous == QLatin1Char('h') || beforeSecond;
        }
        previous = kind;
    }
    return minute;
}

// The digits of a fraction of a second: "0" placeholders right after a point ("ss.00"), at most 3.
int secondFractionDigits(const Section& s) {
    int most = 0;
    for (size_t i = 0; i < s.tokens.size(); ++i) {
        if (s.tokens[i].kind != Token::Point)
            continue;
        int n = 0;
        while (i + 1 + size_t(n) < s.tokens.size() && s.tokens[i + 1 + size_t(n)].kind == Token::Digit)
            ++n;
        most = std::max(most, std::min(n, 3));
    }
    return most;
}

QString formatDate(const Section& s, double serial, bool date1904) {
    const int fractionDigits = secondFractionDigits(s);
    const DateTimeParts p = splitSerial(serial, date1904, fractionDigits);
    bool twelveHour = false;
    for (const Token& t : s.tokens)
        twelveHour = twelveHour || t.kind == Token::AmPm;
    // Russian regional settings: long date "d MMMM yyyy г." with the month in the genitive, time
    // "H:mm:ss".
    if (s.systemLongDate)
        return QStringLiteral("%1 %2 %3 г.")
            .arg(p.day)
            .arg(QString::fromUtf8(kMonthsGenitive[p.month - 1]))
            .arg(p.year);
    if (s.systemTime)
        return QStringLiteral("%1:%2:%3").arg(p.hour).arg(twoDigits(p.minute), twoDigits(p.second));
    const std::vector<bool> minute = minuteFlags(s);
    const long long totalSeconds = std::llround(p.totalDays * 86400.0);
    QString out;
    for (size_t i = 0; i < s.tokens.size(); ++i) {
        const Token& t = s.tokens[i];
        const QString& x = t.text;
        if (t.kind == Token::Literal) {
            out += x;
        } else if (t.kind == Token::AmPm) {
            const bool pm = p.hour >= 12;
            out += x.size() == 3 ? QString(pm ? x[2] : x[0]) : (pm ? x.mid(3, 2) : x.left(2));
        } else if (t.kind == Token::Point && i + 1 < s.tokens.size() &&
                   s.tokens[i + 1].kind == Token::Digit) {
            // Fractions of a second: their digits, after the decimal comma.
            size_t n = 0;
            while (i + 1 + n < s.tokens.size() && s.tokens[i + 1 + n].kind == Token::Digit)
                ++n;
            const QString digits =
                QStringLiteral("%1").arg(p.fraction, fractionDigits, 10, QLatin1Char('0')).left(qsizetype(n));
            out += kDecimalComma + digits;
            i += n;
        } else if (t.kind == Token::Point) {
            out += QLatin1Char('.'); // in a date a point is only a separator
        } else if (t.kind == Token::Slash) {
            out += QLatin1Char('.'); // the date separator of Russian regional settings
        } else if (t.kind == Token::DatePart && x.startsWith(QLatin1Char('['))) {
            const long long n = x[1] == QLatin1Char('h')   ? totalSeconds / 3600
                                : x[1] == QLatin1Char('m') ? totalSeconds / 60
                                                           : totalSeconds;
            out += x.size() > 3 ? twoDigits(n) : QString::number(n);
        } else if (t.kind == Token::DatePart) {
            const qsizetype n = x.size();
            switch (x[0].toLatin1()) {
            case 'y':
                out += n <= 2 ? twoDigits(p.year % 100) : QString::number(p.year);
                break;
            case 'd':
                out += n == 1   ? QString::number(p.day)
                       : n == 2 ? twoDigits(p.day)
                       : n == 3 ? QString::fromUtf8(kDaysShort[p.weekday])
                                : QString::fromUtf8(kDaysLong[p.weekday]);
                break;
            case 'h': {
                const int h = twelveHour ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour;
                out += n == 1 ? QString::number(h) : twoDigits(h);
                break;
            }
            case 's':
                out += n == 1 ? QString::number(p.second) : twoDigits(p.second);
                break;
            case 'm':
                if (minute[i])
                    out += n == 1 ? QString::number(p.minute) : twoDigits(p.minute);
                else
                    out += n == 1   ? QString::number(p.month)
                           : n == 2 ? twoDigits(p.month)
                           : n == 3 ? QString::fromUtf8(kMonthsShort[p.month - 1])
                           : n == 4 ? QString::fromUtf8(s.genitiveMonths ? kMonthsGenitive[p.month - 1]
                                                                         : kMonthsLong[p.month - 1])
                                    : QString::fromUtf8(kMonthsLong[p.month - 1]).left(1);
                break;
            }
        }
    }
    return out;
}

} // namespace

NumberFormat::NumberFormat(const QString& code) {
    if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return;
    for (const QString& part : splitSections(code))
        sections_.push_back(parseSection(part));
    for (size_t i = 0; i < sections_.size() && i < 3; ++i)
        dateTime_ = dateTime_ || sections_[i].hasDate;
    for (const Token& t : sections_[0].tokens)
        text_ = text_ || t.kind == Token::TextAt;
}

QString NumberFormat::builtInCode(int id) {
    switch (id) {
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 5:
        return QStringLiteral("#,##0\\ \"₽\";\\-#,##0\\ \"₽\"");
    case 6:
        return QStringLiteral("#,##0\\ \"₽\";[Red]\\-#,##0\\ \"₽\"");
    case 7:
        return QStringLiteral("#,##0.00\\ \"₽\";\\-#,##0.00\\ \"₽\"");
    case 8:
        return QStringLiteral("#,##0.00\\ \"₽\";[Red]\\-#,##0.00\\ \"₽\"");
    case 9:
        return QStringLiteral("0%");
    case 10:
        return QStringLiteral("0.00%");
    case 11:
        return QStringLiteral("0.00E+00");
    case 14:
        return QStringLiteral("dd.mm.yyyy");
    case 15:
        return QStringLiteral("dd.mmm.yy");
    case 16:
        return QStringLiteral("dd.mmm");
    case 17:
        return QStringLiteral("mmm.yy");
    case 18:
        return QStringLiteral("h:mm AM/PM");
    case 19:
        return QStringLiteral("h:mm:ss AM/PM");
    case 20:
        return QStringLiteral("h:mm");
    case 21:
        return QStringLiteral("h:mm:ss");
    case 22:
        return QStringLiteral("dd.mm.yyyy h:mm");
    case 37:
        return QStringLiteral("#,##0 ;(#,##0)");
    case 38:
        return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39:
        return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40:
        return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 45:
        return QStringLiteral("mm:ss");
    case 46:
        return QStringLiteral("[h]:mm:ss");
    case 47:
        return QStringLiteral("mm:ss.0");
    case 48:
        return QStringLiteral("##0.0E+0");
    case 49:
        return QStringLiteral("@");
    default:
        return QStringLiteral("General"); // 12 and 13 (fractions) among them
    }
}

QString NumberFormat::formatNumber(double value, bool date1904) const {
    if (!std::isfinite(value))
        return formatGeneral(value);
    // Sections: positive; negative; zero; text. Two sections split negatives off, three zeros.
    std::vector<const Section*> numeric;
    for (const Section& s : sections_) {
        bool textSection = false;
        for (const Token& t : s.tokens)
            textSection = textSection || t.kind == Token::TextAt;
        if (!textSection && numeric.size() < 3)
            numeric.push_back(&s);
    }
    if (numeric.empty())
        return value < 0 ? QLatin1Char('-') + formatGeneral(-value) : formatGeneral(value);
    const Section* section = numeric[0];
    bool minus = value < 0;
    if (value < 0 && numeric.size() >= 2) {
        section = numeric[1];
        minus = false;
    } else if (value == 0 && numeric.size() >= 3) {
        section = numeric[2];
    }
    const double magnitude = std::fabs(value);
    QString text;
    if (section->hasDate) {
        // Excel fills a negative or too large date with '#'; the number itself says more.
        if (value < 0 || magnitude >= kLastSerial)
            return formatGeneral(value);
        text = formatDate(*section, magnitude, date1904);
    } else if (!section->tokens.empty()) {
        text = formatDigits(*section, magnitude); // digits, General or literals only
    }
    return minus && !text.isEmpty() ? QLatin1Char('-') + text : text;
}

bool NumberFormat::isGeneralFor(double value) const {
    std::vector<const Section*> numeric;
    for (const Section& s : sections_) {
        bool textSection = false;
        for (const Token& t : s.tokens)
            textSection = textSection || t.kind == Token::TextAt;
        if (!textSection && numeric.size() < 3)
            numeric.push_back(&s);
    }
    if (numeric.empty())
        return true;
    const Section* section = numeric[0];
    if (value < 0 && numeric.size() >= 2)
        section = numeric[1];
    else if (value == 0 && numeric.size() >= 3)
        section = numeric[2];
    for (const Token& t : section->tokens)
        if (t.kind != Token::General)
            return false;
    return section->isGeneral;
}

QString NumberFormat::formatText(const QString& text) const {
    for (const Section& s : sections_) {
        bool textSection = false;
        for (const Token& t : s.tokens)
            textSection = textSection || t.kind == Token::TextAt;
        if (!textSection)
            continue;
        QString out;
        for (const Token& t : s.tokens)
            out += t.kind == Token::TextAt ? text : t.kind == Token::Literal ? t.text : QString();
        return out;
    }
    return text;
}

QString formatGeneral(double value) {
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("#ЧИСЛО!") : QStringLiteral("#ЧИСЛО!");
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const Decimal d = Decimal::of(value);
    if (d.isZero())
        return QStringLiteral("0");
    const int e = d.point - 1;
    auto scientific = [&](const Decimal& number) {
        int exp = number.point - 1;
        const QString expText = QStringLiteral("E%1%2")
                                    .arg(exp < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                    .arg(std::abs(exp), 2, 10, QLatin1Char('0'));
        Decimal m = number.roundedToSignificant(int(11 - 2 - expText.size()) + 1);
        if (m.point - 1 != exp) // rounding carried into a new digit: 9,999999E+12 became 1E+13
            return formatGeneral(value < 0 ? -std::pow(10.0, m.point - 1) : std::pow(10.0, m.point - 1));
        const QString rest = m.digits.mid(1);
        return sign + m.digits.left(1) + (rest.isEmpty() ? QString() : kDecimalComma + rest) + expText;
    };
    if (e >= 11 || e < -9)
        return scientific(d);
    const int integerWidth = std::max(d.point, 1);
    const int decimals = std::max(0, 10 - integerWidth);
    const Decimal r = d.roundedToDecimals(decimals);
    if (r.isZero() || r.point > 11 || (e < -4 && r.digits != d.digits))
        return scientific(d);
    const QString integer = r.integerDigits();
    const QString fraction = r.fractionDigitsTrimmed();
    return sign + (integer.isEmpty() ? QStringLiteral("0") : integer) +
           (fraction.isEmpty() ? QString() : kDecimalComma + fraction);
}

QString numberValueText(double value) {
    const Decimal d = Decimal::of(value);
    if (d.isZero())
        return QStringLiteral("0");
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const int e = d.point - 1;
    if (e >= 15 || e < -5) {
        const QString rest = d.digits.mid(1);
        return sign + d.digits.left(1) + (rest.isEmpty() ? QString() : kDecimalComma + rest) +
               QLatin1Char('E') + QString::number(e);
    }
    const QString integer = d.integerDigits();
    const QString fraction = d.fractionDigitsTrimmed();
    return sign + (integer.isEmpty() ? QStringLiteral("0") : integer) +
           (fraction.isEmpty() ? QString() : kDecimalComma + fraction);
}

QString dateValueText(double serial, bool date1904) {
    if (serial < 0 || serial >= kLastSerial)
        return numberValueText(serial);
    const DateTimeParts p = splitSerial(serial, date1904);
    const QString date = QStringLiteral("%1.%2.%3").arg(twoDigits(p.day), twoDigits(p.month)).arg(p.year);
    const QString time = QStringLiteral("%1:%2:%3").arg(p.hour).arg(twoDigits(p.minute), twoDigits(p.second));
    const bool hasTime = p.hour || p.minute || p.second;
    if (serial < 1)
        return time;
    return hasTime ? date + QLatin1Char(' ') + time : date;
}

} // namespace tavrel::office::embedded
