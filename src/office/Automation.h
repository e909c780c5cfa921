#pragma once
#include "office/Excel.h"
#include "office/Word.h"
#include <memory>

namespace tavrel::office {

// Creates Office application instances. Callers get one by injection and never learn which
// backend stands behind it.
class Automation {
  public:
    virtual ~Automation() = default;
    // CreateOleObject("Excel.Application"): a new instance each time.
    virtual std::unique_ptr<ExcelApplication> createExcel() = 0;
    // CreateOleObject("Word.Application"): a new instance each time.
    virtual std::unique_ptr<WordApplication> createWord() = 0;
};

} // namespace tavrel::office
