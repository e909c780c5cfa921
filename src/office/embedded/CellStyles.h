#pragma once
#include "office/embedded/NumberFormat.h"
#include <QHash>
#include <memory>
#include <pugixml.hpp>
#include <vector>

namespace tavrel::office::embedded {

// The number format of every cell style (cellXfs of styles.xml), parsed once on first use.
class CellStyles {
  public:
    CellStyles() = default;
    explicit CellStyles(const pugi::xml_node& styleSheet);
    // The format of style index `s` (a cell's s attribute); General for an unknown index.
    const NumberFormat& format(int style) const;

  private:
    std::vector<int> formatIds_; // per style index
    QHash<int, QString> codes_;  // custom format codes by id
    mutable QHash<int, std::shared_ptr<NumberFormat>> byFormatId_;
    NumberFormat general_;
};

} // namespace tavrel::office::embedded
