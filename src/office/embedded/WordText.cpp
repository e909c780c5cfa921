#include "office/embedded/WordText.h"
#include "office/embedded/OoxmlText.h"
#include "office/embedded/XmlPart.h"
#include <cstring>
#include <vector>

namespace tavrel::office::embedded::wordtext {
namespace {

// Complex fields nest; text shows only where every open field has reached its result.
struct FieldState {
    std::vector<bool> inResult;
    int inCode = 0;
    bool showing() const { return inCode == 0; }
    void begin() {
        inResult.push_back(false);
        ++inCode;
    }
    void separate() {
        if (!inResult.empty() && !inResult.back()) {
            inResult.back() = true;
            --inCode;
        }
    }
    void end() {
        if (inResult.empty())
            return;
        if (!inResult.back())
            --inCode;
        inResult.pop_back();
    }
};

// Wrappers nest without limit in a hostile file; deeper content than this is not read.
constexpr int kMaxDepth = 64;

void appendBlocks(const pugi::xml_node& container, QString& out, FieldState& fields, int depth);
void appendInline(const pugi::xml_node& node, QString& out, FieldState& fields, int depth);

QChar breakCharacter(const pugi::xml_node& br) {
    const QString type = QString::fromUtf8(attributeByLocalName(br, "type").value());
    if (type == QLatin1String("page"))
        return QChar(12);
    if (type == QLatin1String("column"))
        return QChar(14);
    return QChar(11);
}

void appendRunChild(const pugi::xml_node& c, QString& out, FieldState& fields) {
    const char* name = localName(c);
    if (std::strcmp(name, "fldChar") == 0) {
        const QString type = QString::fromUtf8(attributeByLocalName(c, "fldCharType").value());
        if (type == QLatin1String("begin"))
            fields.begin();
        else if (type == QLatin1String("separate"))
            fields.separate();
        else if (type == QLatin1String("end"))
            fields.end();
        return;
    }
    if (!fields.showing())
        return;
    if (std::strcmp(name, "t") == 0)
        out += elementText(c);
    else if (std::strcmp(name, "tab") == 0 || std::strcmp(name, "ptab") == 0)
        out += QChar(9);
    else if (std::strcmp(name, "br") == 0)
        out += breakCharacter(c);
    else if (std::strcmp(name, "cr") == 0)
        out += QChar(11);
    else if (std::strcmp(name, "noBreakHyphen") == 0)
        out += QChar(30);
    else if (std::strcmp(name, "softHyphen") == 0)
        out += QChar(31);
    else if (std::strcmp(name, "footnoteReference") == 0 || std::strcmp(name, "endnoteReference") == 0)
        out += QChar(2);
    else if (std::strcmp(name, "sym") == 0)
        out +=
            QChar(char16_t(QString::fromUtf8(attributeByLocalName(c, "char").value()).toUShort(nullptr, 16)));
}

void appendInline(const pugi::xml_node& node, QString& out, FieldState& fields, int depth) {
    if (depth > kMaxDepth)
        return;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const char* name = localName(c);
        if (std::strcmp(name, "r") == 0) {
            for (pugi::xml_node rc = c.first_child(); rc; rc = rc.next_sibling())
                if (rc.type() == pugi::node_element)
                    appendRunChild(rc, out, fields);
        } else if (std::strcmp(name, "sdt") == 0) {
            appendInline(childElement(c, "sdtContent"), out, fields, depth + 1);
        } else if (std::strcmp(name, "hyperlink") == 0 || std::strcmp(name, "smartTag") == 0 ||
                   std::strcmp(name, "customXml") == 0 || std::strcmp(name, "ins") == 0 ||
                   std::strcmp(name, "moveTo") == 0 || std::strcmp(name, "fldSimple") == 0 ||
                   std::strcmp(name, "dir") == 0 || std::strcmp(name, "bdo") == 0) {
            appendInline(c, out, fields, depth + 1);
        }
        // del, moveFrom, proofErr, bookmarks, comments, math and alternate content add no text
    }
}

void appendTable(const pugi::xml_node& tbl, QString& out, FieldState& fields, int depth) {
    std::vector<pugi::xml_node> rows;
    collect(tbl, "tr", rows);
    for (const pugi::xml_node& tr : rows) {
        std::vector<pugi::xml_node> cells;
        collect(tr, "tc", cells);
        for (const pugi::xml_node& tc : cells) {
            appendBlocks(tc, out, fields, depth + 1);
            out += QChar(7);
        }
        out += QChar(13);
        out += QChar(7);
    }
}

void appendBlocks(const pugi::xml_node& container, QString& out, FieldState& fields, int depth) {
    if (depth > kMaxDepth)
        return;
    for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling()) {
        if (isElement(c, "p")) {
            appendInline(c, out, fields, depth + 1);
            out += QChar(13);
        } else if (isElement(c, "tbl")) {
            appendTable(c, out, fields, depth + 1);
        } else if (isElement(c, "sdt")) {
            appendBlocks(childElement(c, "sdtContent"), out, fields, depth + 1);
        } else if (isElement(c, "customXml") || isElement(c, "ins") || isElement(c, "moveTo")) {
            appendBlocks(c, out, fields, depth + 1);
        }
    }
}

} // namespace

void collect(const pugi::xml_node& parent, const char* local, std::vector<pugi::xml_node>& out, int depth) {
    if (depth > kMaxDepth)
        return;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (isElement(c, local))
            out.push_back(c);
        else if (isElement(c, "sdt"))
            collect(childElement(c, "sdtContent"), local, out, depth + 1);
        else if (isElement(c, "customXml"))
            collect(c, local, out, depth + 1);
    }
}

QString cellText(const pugi::xml_node& tc) {
    QString out;
    FieldState fields;
    appendBlocks(tc, out, fields, 0);
    out += QChar(7);
    return out;
}

QString paragraphText(const pugi::xml_node& p) {
    QString out;
    FieldState fields;
    appendInline(p, out, fields, 0);
    return out;
}

} // namespace tavrel::office::embedded::wordtext
