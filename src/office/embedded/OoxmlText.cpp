#include "office/embedded/OoxmlText.h"
#include "office/embedded/XmlPart.h"

namespace tavrel::office::embedded {
namespace {

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The code of an _xHHHH_ sequence at `i`, or -1.
int escapeAt(const QString& s, qsizetype i) {
    if (i + 7 > s.size() || s[i] != QLatin1Char('_') || s[i + 1] != QLatin1Char('x') ||
        s[i + 6] != QLatin1Char('_'))
        return -1;
    int code = 0;
    for (int k = 2; k < 6; ++k) {
        const int h = hexValue(s[i + k]);
        if (h < 0)
            return -1;
        code = code * 16 + h;
    }
    return code;
}

} // namespace

QString decodeXstring(const QString& text) {
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = escapeAt(text, i);
        if (code < 0) {
            out += text[i];
            continue;
        }
        out += QChar(char16_t(code)); // surrogate halves pair up as they come
        i += 6;
    }
    return out;
}

QString encodeXstring(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (escapeAt(text, i) >= 0) {
            out += QStringLiteral("_x005F_"); // stands for the underscore itself
            continue;
        }
        if ((u < 0x20 && u != '\t' && u != '\n') || u == 0xFFFE || u == 0xFFFF)
            out += QStringLiteral("_x%1_")
                       .arg(int(u), 4, 16, QLatin1Char('0'))
                       .toUpper()
                       .replace(QLatin1String("_X"), QLatin1String("_x"));
        else
            out += text[i];
    }
    return out;
}

QString elementText(const pugi::xml_node& node) {
    QString out;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += QString::fromUtf8(c.value());
    return out;
}

QString stringItemText(const pugi::xml_node& item) {
    QString out;
    for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling()) {
        if (isElement(c, "t")) {
            out += elementText(c);
        } else if (isElement(c, "r")) {
            for (pugi::xml_node t = c.first_child(); t; t = t.next_sibling())
                if (isElement(t, "t"))
                    out += elementText(t);
        }
    }
    return decodeXstring(out);
}

} // namespace tavrel::office::embedded
