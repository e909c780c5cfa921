#include "counting/InvoiceCounting.h"
#include "counting/ScanText.h"
#include "log/OperationLog.h"
#include "platform/Dialogs.h"
#include <QFileInfo>

namespace tavrel::counting {
namespace {

// Every counting writes 1 here first: a refused write shows early that the workbook cannot
// take counts. A title merged over the cell takes nothing and is no refusal.
constexpr int kProbeRow = 1;
constexpr int kProbeColumn = 21;

QString searchFailedText() {
    return QStringLiteral(
        "Ошибка в поиске. Штрихкод задан? Документ Excel открыт и доступен для записи отметки?");
}

QString countColumnFailedText() {
    return QStringLiteral("Ошибка записи в колонку количества в файле Excel!!");
}

bool holdsUnsavedChanges(office::ExcelApplication& excel) {
    for (int i = 1; i <= excel.workbookCount(); ++i)
        if (!excel.workbook(i).saved())
            return true;
    return false;
}

bool holdsFile(office::ExcelApplication& excel, const QString& path) {
    for (int i = 1; i <= excel.workbookCount(); ++i)
        if (QFileInfo(excel.workbook(i).path()) == QFileInfo(path))
            return true;
    return false;
}

} // namespace

InvoiceCounting::InvoiceCounting(const Setup& setup) : s_(setup) {}

void InvoiceCounting::openInvoice() {
    const QString path = s_.dialogs->openFile(QStringLiteral("Excel (*.xlsx);;Все (*)"), s_.startDir);
    if (path.isEmpty())
        return;
    // Counts the earlier invoice holds unsaved are offered for saving before it is let go (Да
    // saves, Нет drops them; either way its window closes); Отмена keeps it and opens nothing.
    // A saved earlier invoice is let go, not closed: it stays open in its own window, unless it
    // is the file opened now (two windows on one file: a save in the old one would write its old
    // counts over the new ones).
    if (s_.invoice->isSet() && !(*s_.invoice)->hasQuit() &&
        (holdsUnsavedChanges(s_.invoice->get()) || holdsFile(s_.invoice->get(), path)) &&
        !(*s_.invoice)->quit())
        return;
    s_.invoice->reset(s_.automation->createExcel());
    (*s_.invoice)->setVisible(true);
    (*s_.invoice)->openWorkbook(path, false);
    s_.foreground->bringToFront();
}

void InvoiceCounting::countBarcode(const QString& barcode, const settings::DeskOptions& options) {
    try {
        findExcel(barcode, options);
    } catch (const std::exception&) {
        s_.dialogs->message(searchFailedText());
    }
}

// The sheet is addressed anew through E for every access: E may have been replaced or its
// instance may have quit meanwhile.
office::Worksheet& InvoiceCounting::sheet(const settings::DeskOptions& options) const {
    return (*s_.invoice)->sheet(options.sheet);
}

void InvoiceCounting::findExcel(const QString& barcode, const settings::DeskOptions& options) {
    s_.keyBuffer->clear();
    sheet(options).setProbe(kProbeRow, kProbeColumn, 1);
    const std::optional<office::FoundCell> found =
        sheet(options).findCodeInColumn(options.invoiceBarcodeColumn, barcode); // a number's full digits
    if (!found) {
        s_.log->write(QStringLiteral("Не найден штрих код ") + barcode);
        return;
    }
    const int row = found->row;
    if (sheet(options).text(row, options.invoiceCountColumn).isEmpty())
        sheet(options).setValue(row, options.invoiceCountColumn, QStringLiteral("1"));
    else
        raiseCount(row, options);
    s_.log->write(QStringLiteral("Найден штрих код ") + barcode);
}

void InvoiceCounting::raiseCount(int row, const settings::DeskOptions& options) {
    try {
        const QString quantityText = sheet(options).valueText(row, options.invoiceQuantityColumn);
        const QString countText = sheet(options).valueText(row, options.invoiceCountColumn);
        const int quantity = wholeNumber(quantityText);
        const int count = wholeNumber(countText);
        if (count < quantity) {
            sheet(options).setValue(row, options.invoiceCountColumn, QString::number(count + 1));
            return;
        }
        // The texts as the cells gave them, not the numbers.
        const QString counted =
            QStringLiteral("Посчитано ") + countText + QStringLiteral(" равно в инвойсе ") + quantityText;
        s_.sound->play(soundName()); // plays on while the message waits for the operator
        s_.dialogs->message(counted);
        s_.log->write(QStringLiteral("Внимание!!") + counted);
    } catch (const std::exception&) {
        s_.sound->play(soundName());
        s_.dialogs->message(countColumnFailedText());
    }
}

} // namespace tavrel::counting
