#pragma once
#include "office/Automation.h"
#include "office/embedded/EmbeddedServices.h"

namespace tavrel::office::embedded {

// The embedded backend: Excel and Word instances that work on the files themselves.
class EmbeddedAutomation : public office::Automation {
  public:
    explicit EmbeddedAutomation(const EmbeddedServices& services = {}) : services_(services) {}
    std::unique_ptr<ExcelApplication> createExcel() override;
    std::unique_ptr<WordApplication> createWord() override;

  private:
    EmbeddedServices services_;
};

} // namespace tavrel::office::embedded
