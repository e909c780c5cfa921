#include "report/Fr3Document.h"
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tavrel::report {

namespace {

QString decodeBytes(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Older designers wrote non-text attributes in the machine's ANSI code page.
    QStringDecoder ansi("windows-1251");
    return ansi.isValid() ? ansi(bytes) : QString::fromLatin1(bytes);
}

// Templates nest pages, bands and objects a few levels deep; far deeper nesting is a broken or
// hostile file, and the reader and writer walk the tree recursively.
constexpr int kMaxNesting = 64;

// A label template holds tens of objects, a large one hundreds; a file of many thousands of
// elements is broken or hostile, and each object costs work on every label printed.
constexpr qsizetype kMaxElements = 10000;

// The element start tags in the bytes, counted before anything is parsed; stops past `limit`.
qsizetype countElements(const QByteArray& bytes, qsizetype limit) {
    qsizetype n = 0;
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    while (n <= limit && (p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p))))) {
        ++p;
        if (p < end && *p != '/' && *p != '!' && *p != '?')
            ++n;
    }
    return n;
}

// The deepest element nesting, walked without recursion.
int nestingDepth(const pugi::xml_document& doc) {
    int depth = 0, deepest = 0;
    pugi::xml_node n = doc.first_child();
    while (n) {
        if (n.first_child()) {
            n = n.first_child();
            deepest = std::max(deepest, ++depth);
            continue;
        }
        while (n && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (n)
            n = n.next_sibling();
    }
    return deepest;
}

void writeRawAttributes(QByteArray& out, pugi::xml_node node) {
    for (pugi::xml_attribute a : node.attributes()) {
        out += ' ';
        out += a.name();
        out += "=\"";
        // Values are kept as the file spells them; one that came in single quotes may hold '"'.
        QByteArray value(a.value());
        value.replace('"', "&quot;");
        out += value;
        out += '"';
    }
}

void writeNode(QByteArray& out, pugi::xml_node node, int depth) {
    const QByteArray indent(depth * 2, ' ');
    switch (node.type()) {
    case pugi::node_declaration:
        out += indent + "<?" + node.name();
        writeRawAttributes(out, node);
        out += "?>\r\n";
        return;
    case pugi::node_comment:
        out += indent + "<!--" + node.value() + "-->\r\n";
        return;
    case pugi::node_pcdata:
    case pugi::node_cdata:
        return; // written inline by their element
    case pugi::node_element: {
        out += indent + '<' + node.name();
        writeRawAttributes(out, node);
        pugi::xml_node first = node.first_child();
        if (!first) {
            out += "/>\r\n";
            return;
        }
        if (first.type() == pugi::node_pcdata && !first.next_sibling()) {
            out += QByteArray(">") + first.value() + "</" + node.name() + ">\r\n";
            return;
        }
        out += ">\r\n";
        for (pugi::xml_node c : node.children()) {
            if (c.type() == pugi::node_cdata)
                out += indent + "  <![CDATA[" + c.value() + "]]>\r\n";
            else
                writeNode(out, c, depth + 1);
        }
        out += indent + "</" + node.name() + ">\r\n";
        return;
    }
    default:
        return;
    }
}

} // namespace

bool Fr3Document::parse(const QByteArray& bytes, QString* error) {
    // The designer's own reader skips anything before the first '<' (a byte order mark, say).
    const qsizetype start = bytes.indexOf('<');
    if (start < 0) {
        *error = QStringLiteral("файл не содержит XML");
        return false;
    }
    if (countElements(bytes, kMaxElements) > kMaxElements) {
        *error = QStringLiteral("в нём больше %1 элементов XML").arg(kMaxElements);
        return false;
    }
    const QByteArray body = bytes.mid(start);
    // No unescaping and no whitespace normalisation: values stay as the file spells them.
    const unsigned flags =
        pugi::parse_minimal | pugi::parse_declaration | pugi::parse_comments | pugi::parse_cdata;
    pugi::xml_parse_result r =
        doc_.load_buffer(body.constData(), size_t(body.size()), flags, pugi::encoding_utf8);
    if (!r) {
        doc_.reset();
        *error = QStringLiteral("ошибка XML в позиции %1: %2")
                     .arg(qlonglong(r.offset) + start)
                     .arg(QString::fromUtf8(r.description()));
        return false;
    }
    if (nestingDepth(doc_) > kMaxNesting) {
        doc_.reset();
        *error = QStringLiteral("элементы XML вложены глубже %1 уровней").arg(kMaxNesting);
        return false;
    }
    oldFormat_ = false;
    for (pugi::xml_node n : doc_.children()) {
        if (n.type() == pugi::node_declaration)
            oldFormat_ = n.attribute("standalone").empty();
    }
    return true;
}

QByteArray Fr3Document::serialize() const {
    QByteArray out;
    out.reserve(4096);
    for (pugi::xml_node n : doc_.children())
        writeNode(out, n, 0);
    return out;
}

QString Fr3Document::text(pugi::xml_node node, const char* name, const QString& fallback) const {
    pugi::xml_attribute a = node.attribute(name);
    if (a.empty())
        return fallback;
    return unescape(QByteArray(a.value()));
}

double Fr3Document::number(pugi::xml_node node, const char* name, double fallback) const {
    pugi::xml_attribute a = node.attribute(name);
    double v = 0;
    if (a.empty() || !parseFrNumber(QString::fromLatin1(a.value()), &v))
        return fallback;
    return v;
}

int Fr3Document::integer(pugi::xml_node node, const char* name, int fallback) const {
    const double v = number(node, name, fallback);
    // A file may hold any number; only those an int can take are taken as they are.
    if (std::isnan(v))
        return fallback;
    return int(
        std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

bool Fr3Document::boolean(pugi::xml_node node, const char* name, bool fallback) const {
    pugi::xml_attribute a = node.attribute(name);
    if (a.empty())
        return fallback;
    const QByteArray v = QByteArray(a.value()).trimmed().toLower();
    if (v == "true" || v == "1")
        return true;
    if (v == "false" || v == "0")
        return false;
    return fallback;
}

void Fr3Document::setText(pugi::xml_node node, const char* name, const QString& value) {
    pugi::xml_attribute a = node.attribute(name);
    if (a.empty())
        a = node.append_attribute(name);
    a.set_value(escape(value).constData());
}

QString Fr3Document::unescape(const QByteArray& raw) {
    if (!raw.contains('&'))
        return decodeBytes(raw);
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '&') {
            bytes += c;
            continue;
        }
        const qsizetype semi = raw.indexOf(';', i);
        if (semi < 0 || semi - i > 12) {
            bytes += c;
            continue;
        }
        const QByteArray entity = raw.mid(i + 1, semi - i - 1);
        QByteArray replacement;
        if (entity.startsWith("#x") || entity.startsWith("#X")) {
            bool ok = false;
            const uint code = entity.mid(2).toUInt(&ok, 16);
            if (ok)
                replacement = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1).toUtf8();
        } else if (entity.startsWith('#')) {
            bool ok = false;
            const uint code = entity.mid(1).toUInt(&ok, 10);
            if (ok)
                replacement = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1).toUtf8();
        } else if (entity == "quot") {
            replacement = "\"";
        } else if (entity == "amp") {
            replacement = "&";
        } else if (entity == "lt") {
            replacement = "<";
        } else if (entity == "gt") {
            replacement = ">";
        } else if (entity == "apos") {
            replacement = "'";
        }
        if (replacement.isNull()) {
            bytes += c;
            continue;
        }
        bytes += replacement;
        i = semi;
    }
    return decodeBytes(bytes);
}

QByteArray Fr3Document::escape(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '<':
            out += "&#60;";
            break;
        case '>':
            out += "&#62;";
            break;
        case '"':
            out += "&#34;";
            break;
        case '&':
            out += "&#38;";
            break;
        case '\r':
            out += "&#13;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\0':
            out += ' ';
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool parseFrNumber(const QString& text, double* value) {
    QString t = text;
    t.remove(QLatin1Char(' '));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok)
        *value = v;
    return ok;
}

} // namespace tavrel::report
