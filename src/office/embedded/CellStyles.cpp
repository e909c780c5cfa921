#include "office/embedded/CellStyles.h"
#include "office/embedded/OoxmlText.h"
#include "office/embedded/XmlPart.h"

namespace tavrel::office::embedded {

CellStyles::CellStyles(const pugi::xml_node& styleSheet) {
    if (const pugi::xml_node numFmts = childElement(styleSheet, "numFmts"))
        for (pugi::xml_node f = numFmts.first_child(); f; f = f.next_sibling())
            if (isElement(f, "numFmt"))
                codes_.insert(f.attribute("numFmtId").as_int(-1),
                              decodeXstring(QString::fromUtf8(f.attribute("formatCode").value())));
    if (const pugi::xml_node xfs = childElement(styleSheet, "cellXfs"))
        for (pugi::xml_node xf = xfs.first_child(); xf; xf = xf.next_sibling())
            if (isElement(xf, "xf"))
                formatIds_.push_back(xf.attribute("numFmtId").as_int(0));
}

const NumberFormat& CellStyles::format(int style) const {
    if (style < 0 || size_t(style) >= formatIds_.size())
        return general_;
    const int id = formatIds_[size_t(style)];
    if (id == 0)
        return general_;
    auto found = byFormatId_.find(id);
    if (found == byFormatId_.end()) {
        const QString code = codes_.contains(id) ? codes_.value(id) : NumberFormat::builtInCode(id);
        found = byFormatId_.insert(id, std::make_shared<NumberFormat>(code));
    }
    return *found.value();
}

} // namespace tavrel::office::embedded
