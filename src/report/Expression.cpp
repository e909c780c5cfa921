#include "report/Expression.h"
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace tavrel::report {

namespace {

struct Value {
    bool isNumber = false;
    double number = 0;
    QString text;
    QString toText() const {
        if (!isNumber)
            return text;
        return QString::number(number, 'g', 15);
    }
};

Value fromText(const QString& text) {
    Value v;
    v.text = text;
    return v;
}

class Parser {
  public:
    Parser(const QString& s, const NameResolver& resolve) : s_(s), resolve_(resolve) {}
    static constexpr int kMaxDepth = 64;

    Value parseAll() {
        Value v = parseSum();
        skipBlanks();
        if (pos_ < s_.size())
            throw ExpressionError{QStringLiteral("непонятный текст «%1»").arg(s_.mid(pos_))};
        return v;
    }

  private:
    void skipBlanks() {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }
    Value parseSum() {
        Value left = parseTerm();
        for (;;) {
            skipBlanks();
            if (pos_ >= s_.size() || s_[pos_] != QLatin1Char('+'))
                return left;
            ++pos_;
            const Value right = parseTerm();
            if (left.isNumber && right.isNumber) {
                left.number += right.number;
            } else {
                left = fromText(left.toText() + right.toText());
            }
        }
    }
    Value parseTerm() {
        skipBlanks();
        if (pos_ >= s_.size())
            throw ExpressionError{QStringLiteral("выражение не закончено")};
        const QChar c = s_[pos_];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return fromText(parseQuoted(c));
        if (c == QLatin1Char('(')) {
            if (++depth_ > kMaxDepth)
                throw ExpressionError{QStringLiteral("скобки вложены слишком глубоко")};
            ++pos_;
            Value v = parseSum();
            --depth_;
            skipBlanks();
            if (pos_ >= s_.size() || s_[pos_] != QLatin1Char(')'))
                throw ExpressionError{QStringLiteral("нет закрывающей скобки")};
            ++pos_;
            return v;
        }
        if (c == QLatin1Char('<')) {
            const qsizetype end = s_.indexOf(QLatin1Char('>'), pos_);
            if (end < 0)
                throw ExpressionError{QStringLiteral("нет закрывающего знака >")};
            const QString name = s_.mid(pos_ + 1, end - pos_ - 1).trimmed();
            pos_ = end + 1;
            return lookup(name);
        }
        if (c.isDigit()) {
            const qsizetype start = pos_;
            while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == QLatin1Char('.')))
                ++pos_;
            Value v;
            v.isNumber = true;
            v.number = s_.mid(start, pos_ - start).toDouble();
            return v;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = pos_;
            while (pos_ < s_.size() && (s_[pos_].isLetterOrNumber() || s_[pos_] == QLatin1Char('_') ||
                                        s_[pos_] == QLatin1Char('#')))
                ++pos_;
            return lookup(s_.mid(start, pos_ - start));
        }
        throw ExpressionError{QStringLiteral("непонятный знак «%1»").arg(c)};
    }
    QString parseQuoted(QChar quote) {
        QString out;
        ++pos_;
        while (pos_ < s_.size()) {
            if (s_[pos_] == quote) {
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == quote) { // a doubled quote stands for itself
                    out += quote;
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return out;
            }
            out += s_[pos_++];
        }
        throw ExpressionError{QStringLiteral("нет закрывающей кавычки")};
    }
    Value lookup(const QString& name) {
        std::optional<QString> v = resolve_(name);
        if (!v)
            throw ExpressionError{QStringLiteral("неизвестное имя «%1»").arg(name)};
        return fromText(*v);
    }

    const QString& s_;
    const NameResolver& resolve_;
    qsizetype pos_ = 0;
    int depth_ = 0; // open brackets
};

// Delphi date/time patterns to Qt's: minutes are "nn" there.
QString qtDateFormat(QString f) {
    f.replace(QLatin1String("nn"), QLatin1String("mm"));
    return f;
}

QString applyFormat(const QString& value, const QString& format) {
    if (format.isEmpty())
        return value;
    const QChar kind = format[0].toLower();
    const QString pattern = format.mid(1);
    if (kind == QLatin1Char('n')) {
        double number = 0;
        QString t = value;
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        number = t.toDouble(&ok);
        if (!ok)
            return value;
        // "%W.Pf" style: the digits after the point set the precision.
        const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
        int precision = 2;
        if (dot >= 0) {
            const QString digits = pattern.mid(dot + 1).remove(QRegularExpression(QStringLiteral("[^0-9]")));
            precision = digits.isEmpty() ? 2 : digits.toInt();
        }
        return QString::number(number, 'f', precision);
    }
    if (kind == QLatin1Char('d')) {
        const QDateTime dt = QDateTime::fromString(value, Qt::ISODate);
        return dt.isValid() ? dt.toString(qtDateFormat(pattern)) : value;
    }
    return value;
}

} // namespace

QString evaluateExpression(const QString& expression, const NameResolver& resolve) {
    QString expr = expression.trimmed();
    // An inline format follows " #" outside quotes: "[Total #n%2.2f]".
    QString format;
    bool inQuote = false;
    QChar quote;
    for (qsizetype i = 0; i < expr.size(); ++i) {
        const QChar c = expr[i];
        if (inQuote) {
            if (c == quote)
                inQuote = false;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            inQuote = true;
            quote = c;
        } else if (c == QLatin1Char('#') && i > 0 && expr[i - 1].isSpace() && i + 1 < expr.size() &&
                   QStringLiteral("nNdDbB").contains(expr[i + 1])) {
            format = expr.mid(i + 1);
            expr = expr.left(i).trimmed();
            break;
        }
    }
    if (expr.isEmpty())
        throw ExpressionError{QStringLiteral("пустое выражение")};
    // The whole expression is first taken as a name.
    if (std::optional<QString> whole = resolve(expr))
        return applyFormat(*whole, format);
    Parser parser(expr, resolve);
    return applyFormat(parser.parseAll().toText(), format);
}

QString expandText(const QString& text, const QString& open, const QString& close,
                   const std::function<QString(const QString&)>& evaluate) {
    QString out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype start = text.indexOf(open, pos);
        if (start < 0) {
            out += QStringView(text).mid(pos);
            return out;
        }
        out += QStringView(text).mid(pos, start - pos);
        // Find the matching close delimiter, counting nesting and skipping quoted parts.
        int depth = 0;
        qsizetype i = start;
        qsizetype end = -1;
        QChar quote;
        while (i < text.size()) {
            const QChar c = text[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                ++i;
                continue;
            }
            if (depth > 0 && (c == QLatin1Char('\'') || c == QLatin1Char('"'))) {
                quote = c;
                ++i;
            } else if (QStringView(text).mid(i).startsWith(open)) {
                ++depth;
                i += open.size();
            } else if (QStringView(text).mid(i).startsWith(close)) {
                --depth;
                if (depth == 0) {
                    end = i;
                    break;
                }
                i += close.size();
            } else {
                ++i;
            }
        }
        if (end < 0) { // an unclosed delimiter is plain text
            out += QStringView(text).mid(start);
            return out;
        }
        out += evaluate(text.mid(start + open.size(), end - start - open.size()));
        pos = end + close.size();
    }
}

} // namespace tavrel::report
