#pragma once
// Lets the office fuzz targets reach the XML readers: an input that is not a zip archive is
// taken as the text of the package's parts (separated by NUL bytes) and stored uncompressed in
// a minimal archive around fixed relationship parts, so that mutations hit the XML itself.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <cstdint>

namespace officefuzz {

inline std::uint32_t crc32(const QByteArray& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        crc ^= std::uint8_t(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void put16(QByteArray& out, std::uint32_t v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}
inline void put32(QByteArray& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A zip archive with the parts stored as they are.
inline QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>>& parts) {
    QByteArray out, central;
    for (const auto& [name, data] : parts) {
        const std::uint32_t offset = std::uint32_t(out.size()), crc = crc32(data),
                            size = std::uint32_t(data.size());
        put32(out, 0x04034b50);
        put16(out, 20), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0);
        put32(out, crc), put32(out, size), put32(out, size);
        put16(out, std::uint32_t(name.size())), put16(out, 0);
        out += name + data;
        put32(central, 0x02014b50);
        put16(central, 20), put16(central, 20), put16(central, 0), put16(central, 0), put16(central, 0),
            put16(central, 0);
        put32(central, crc), put32(central, size), put32(central, size);
        put16(central, std::uint32_t(name.size()));
        for (int i = 0; i < 4; ++i)
            put16(central, 0);
        put32(central, 0), put32(central, offset);
        central += name;
    }
    const std::uint32_t centralOffset = std::uint32_t(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0), put16(out, 0), put16(out, std::uint32_t(parts.size())),
        put16(out, std::uint32_t(parts.size()));
    put32(out, std::uint32_t(central.size())), put32(out, centralOffset), put16(out, 0);
    return out;
}

inline const QByteArray kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

inline QByteArray rootRels(const QByteArray& target) {
    return "<Relationships><Relationship Id=\"r1\" Type=\"" + kRel + "/officeDocument\" Target=\"" + target +
           "\"/></Relationships>";
}

// Input parts: sheet XML, shared strings XML, styles XML.
inline QByteArray workbookFromParts(const QByteArray& input) {
    const QList<QByteArray> p = input.split('\0');
    return storedZip({
        {"_rels/.rels", rootRels("xl/workbook.xml")},
        {"xl/workbook.xml",
         "<workbook xmlns:r=\"" + kRel +
             "\"><sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"s\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"s\" Type=\"" + kRel +
                                           "/worksheet\" Target=\"sheet.xml\"/>"
                                           "<Relationship Id=\"t\" Type=\"" +
                                           kRel +
                                           "/sharedStrings\" Target=\"strings.xml\"/>"
                                           "<Relationship Id=\"u\" Type=\"" +
                                           kRel + "/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/sheet.xml", p.value(0)},
        {"xl/strings.xml", p.size() > 1 ? p[1] : QByteArray("<sst/>")},
        {"xl/styles.xml", p.size() > 2 ? p[2] : QByteArray("<styleSheet/>")},
    });
}

// Input: the document part.
inline QByteArray documentFromPart(const QByteArray& input) {
    return storedZip({{"_rels/.rels", rootRels("word/document.xml")}, {"word/document.xml", input}});
}

} // namespace officefuzz
