#pragma once
#include "office/Automation.h"
#include "office/AutomationRef.h"
#include "office/Excel.h"
#include "platform/Foreground.h"
#include "platform/Sound.h"
#include "settings/DeskOptions.h"
#include <QString>

namespace tavrel::platform {
class Dialogs;
}
namespace tavrel::log {
class OperationLog;
}

namespace tavrel::counting {

// The invoice's Excel instance (E): empty until the first invoice is opened.
using InvoiceExcel = office::AutomationRef<office::ExcelApplication>;

// Counting scanned goods against the invoice workbook: each barcode found in the barcode column
// raises the count cell of its row by one until it reaches the quantity; from there a sound and
// a message warn the operator and the cell stays as it is. The counts live in the open workbook,
// which the operator saves from its own window.
class InvoiceCounting {
  public:
    struct Setup {
        office::Automation* automation = nullptr;
        InvoiceExcel* invoice = nullptr; // E, replaced by every opening
        log::OperationLog* log = nullptr;
        platform::Dialogs* dialogs = nullptr;
        platform::Sound* sound = nullptr;
        platform::Foreground* foreground = nullptr; // the main window
        QString* keyBuffer = nullptr;               // the print station's keystroke buffer
        QString startDir;                           // where the invoice's file dialog opens
    };

    // The warning's sound, named without a path.
    static QString soundName() { return QStringLiteral("tada.wav"); }

    explicit InvoiceCounting(const Setup& setup);

    // "Открыть инвойс (Excel)": the file dialog, then a new visible Excel instance in E with the
    // chosen workbook open for writing and the main window back in front. Failures of the
    // instance or the workbook reach the caller.
    void openInvoice();
    // "Записать": counts a barcode (the text as it stands); a failure of the search or of the
    // count cell's first write is shown as the search's message.
    void countBarcode(const QString& barcode, const settings::DeskOptions& options);
    // FindExcel: counts one barcode. Errors it does not catch itself reach the caller.
    void findExcel(const QString& barcode, const settings::DeskOptions& options);

  private:
    office::Worksheet& sheet(const settings::DeskOptions& options) const;
    void raiseCount(int row, const settings::DeskOptions& options);

    Setup s_;
};

} // namespace tavrel::counting
