#pragma once
#include "report/PrintBackend.h"
#include <QPointer>
#include <QWidget>

namespace tavrel::report {

// Prints through Qt's printing support to the system's printers (CUPS on Linux): the printer
// the template names, the number of copies, the print dialog when the template asks for it,
// and the template's own paper size with no margins.
// The print dialog, when asked for, opens over `parent`.
class QtPrintBackend : public PrintBackend {
  public:
    explicit QtPrintBackend(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    PrintResult print(const PrintJob& job) override;

  private:
    QPointer<QWidget> parent_;
};

} // namespace tavrel::report
