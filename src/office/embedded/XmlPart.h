#pragma once
#include <QByteArray>
#include <QString>
#include <cstring>
#include <pugixml.hpp>

namespace tavrel::office::embedded {

// A parsed XML part of a package. The text is parsed in place, so the bytes live here too.
struct XmlPart {
    QByteArray bytes;
    pugi::xml_document doc;
};

// Keeps whitespace-only text (a cell or run of one blank) and the declaration for writing back.
constexpr unsigned kXmlParseOptions = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration;

// Parses a part; throws a message naming the file and the part when it is not well-formed XML.
void parseXml(XmlPart& part, const QByteArray& bytes, const QString& path, const QString& partName);

// The element's name without its namespace prefix: OOXML writers differ in the prefixes they use.
inline const char* localName(const pugi::xml_node& node) {
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}
inline bool isElement(const pugi::xml_node& node, const char* local) {
    return node.type() == pugi::node_element && std::strcmp(localName(node), local) == 0;
}
// The first child element with this local name.
pugi::xml_node childElement(const pugi::xml_node& parent, const char* local);
// An attribute by local name (r:id and w:val carry prefixes that vary).
pugi::xml_attribute attributeByLocalName(const pugi::xml_node& node, const char* local);

} // namespace tavrel::office::embedded
