#pragma once
#include "report/PrintBackend.h"

// Prints through Qt's printing support to the system's printers (CUPS on Linux): the printer
// the template names, the number of copies, the print dialog when the template asks for it,
// and the template's own paper size with no margins.
class QtPrintBackend : public PrintBackend {
  public:
    PrintResult print(const PrintJob& job, QWidget* parent) override;
};
