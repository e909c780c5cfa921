#pragma once
#include <QString>
#include <pugixml.hpp>
#include <vector>

namespace tavrel::office::embedded {

// Text of WordprocessingML content as Word's Range.Text returns it: every paragraph ends with
// CR (13), a table cell with CR + BEL (7), a table row with CR + BEL; a manual line break is 11,
// a tab 9, a page break 12, a column break 14, a non-breaking hyphen 30, an optional hyphen 31.
// Content controls, hyperlinks, smart tags, insertions and field results count; deleted text,
// field codes, drawings and text boxes do not.
namespace wordtext {

// Range.Text of a table cell (w:tc), ending with the end-of-cell mark.
QString cellText(const pugi::xml_node& tc);
// The text of a paragraph (w:p) without its paragraph mark.
QString paragraphText(const pugi::xml_node& p);
// The rows (w:tr) of a table and the cells (w:tc) of a row, looking through content-control and
// custom-XML wrappers.
void collect(const pugi::xml_node& parent, const char* local, std::vector<pugi::xml_node>& out,
             int depth = 0);

} // namespace wordtext
} // namespace tavrel::office::embedded
