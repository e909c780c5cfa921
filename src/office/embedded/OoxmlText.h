#pragma once
#include <QString>
#include <pugixml.hpp>

namespace tavrel::office::embedded {

// Decodes the _xHHHH_ escapes Office writes for characters XML cannot carry (_x000D_ is a CR,
// _x005F_ a literal underscore that starts such a sequence).
QString decodeXstring(const QString& text);
// The reverse, for text we write: control characters (but tab and line feed) and CR escaped,
// and a literal "_xHHHH_" protected by _x005F_.
QString encodeXstring(const QString& text);
// All character data directly inside an element (text and CDATA pieces together).
QString elementText(const pugi::xml_node& node);
// The text of a shared-string item or inline string: its <t>, or the <t> of each rich-text run;
// phonetic runs (rPh) are not part of the text.
QString stringItemText(const pugi::xml_node& item);

} // namespace tavrel::office::embedded
