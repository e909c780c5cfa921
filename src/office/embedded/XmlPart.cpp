#include "office/embedded/XmlPart.h"
#include "office/embedded/Messages.h"

namespace tavrel::office::embedded {

void parseXml(XmlPart& part, const QByteArray& bytes, const QString& path, const QString& partName) {
    part.bytes = bytes;
    part.bytes.detach();
    const pugi::xml_parse_result result = part.doc.load_buffer_inplace(
        part.bytes.data(), size_t(part.bytes.size()), kXmlParseOptions, pugi::encoding_auto);
    if (!result)
        throw messages::badXml(path, partName, QString::fromUtf8(result.description()),
                               static_cast<long long>(result.offset));
    if (!part.doc.document_element())
        throw messages::badXml(path, partName, QStringLiteral("нет корневого элемента"), 0);
    // The text is held, and written back, in UTF-8 whatever the part was read in.
    for (pugi::xml_node node = part.doc.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_declaration)
            if (pugi::xml_attribute encoding = node.attribute("encoding"))
                encoding.set_value("UTF-8");
}

pugi::xml_node childElement(const pugi::xml_node& parent, const char* local) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (isElement(child, local))
            return child;
    return {};
}

pugi::xml_attribute attributeByLocalName(const pugi::xml_node& node, const char* local) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        const char* colon = std::strrchr(name, ':');
        if (std::strcmp(colon ? colon + 1 : name, local) == 0)
            return a;
    }
    return {};
}

} // namespace tavrel::office::embedded
