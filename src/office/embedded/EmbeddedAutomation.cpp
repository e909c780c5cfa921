#include "office/embedded/EmbeddedAutomation.h"
#include "office/embedded/EmbeddedExcel.h"
#include "office/embedded/EmbeddedWord.h"

namespace tavrel::office::embedded {

std::unique_ptr<ExcelApplication> EmbeddedAutomation::createExcel() {
    return std::make_unique<EmbeddedExcel>(services_);
}

std::unique_ptr<WordApplication> EmbeddedAutomation::createWord() {
    return std::make_unique<EmbeddedWord>(services_);
}

} // namespace tavrel::office::embedded
