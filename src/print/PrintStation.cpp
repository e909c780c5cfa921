#include "print/PrintStation.h"
#include "log/OperationLog.h"
#include "platform/Dialogs.h"
#include "platform/ErrorBox.h"
#include "print/LabelSteps.h"
#include "print/PrintJournal.h"
#include "table/WorkingTable.h"
#include <QDateTime>

namespace tavrel::print {

namespace {
const QString kStamp = QStringLiteral("dd.MM.yy hh:mm:ss");
} // namespace

// One successful scan: its row and code, and how many prints of the code the journal held
// then, so that its labels can tell whether anyone else printed the code since.
struct PrintStation::ScanTicket {
    int row = 0;
    QString code;
    int printsAtScan = 0;
    int ownPrints = 0;
};

PrintStation::PrintStation(const Setup& setup) : s_(setup) {}

PrintStation::~PrintStation() = default;

PrintJournal& PrintStation::journal() {
    if (!journal_)
        journal_ = std::make_unique<PrintJournal>(s_.journalPath);
    return *journal_;
}

// ---- Scans -----------------------------------------------------------------------------------

int PrintStation::scan(const QString& barcode, const AutoPrint& autoPrint) {
    const int row = searchInTable(barcode);
    s_.log->write(QStringLiteral("Строка №") + QString::number(row));
    if (row == 0) {
        s_.dialogs->message(QStringLiteral("Штрих код не найден в таблице"));
        return 0;
    }
    auto ticket = std::make_shared<ScanTicket>();
    ticket->row = row;
    ticket->code = s_.table->cell(table::KizCode, row);
    ticket->printsAtScan = journal().printCount(ticket->code);
    for (int kind = 0; kind < kLabelKinds; ++kind) {
        if (!autoPrint[kind])
            continue;
        // The row is this scan's own: later scans pass it by until its labels were tried.
        scanned_[kind].push_back(ticket);
        ++takenRows_[row];
    }
    return row;
}

int PrintStation::searchInTable(const QString& barcode) {
    const QByteArray wanted = barcode.toUtf8();
    const std::string_view want(wanted.constData(), size_t(wanted.size()));
    const table::WorkingTable& t = *s_.table;
    for (int r = 1; r < t.rows(); ++r) {
        if (!t.cellUtf8(table::Printed, r).empty())
            continue;
        if (t.cellUtf8(table::Barcode, r) != want)
            continue;
        if (takenRows_.count(r))
            continue;
        // A mark cleared by hand does not make a printed code printable again.
        const QString code = t.cell(table::KizCode, r);
        if (!code.isEmpty() && journal().printCount(code) > 0)
            continue;
        s_.log->write(QStringLiteral("Нашли не распечатанный КИЗ в строке") + QString::number(r));
        s_.view->selectRow(r);
        return r;
    }
    return 0;
}

void PrintStation::printTimerFired(LabelKind kind, int currentRow) {
    std::deque<std::shared_ptr<ScanTicket>> tickets;
    tickets.swap(scanned_[int(kind)]);
    if (tickets.empty()) { // started by hand, not by a scan: the current row, as a click would
        command(kind, EngineAction::Print, currentRow);
        return;
    }
    for (std::shared_ptr<ScanTicket>& ticket : tickets) {
        runCommand([this, kind, ticket] {
            // Whatever happens to the label, the scan's hold on its row ends here.
            struct Release {
                PrintStation* station;
                int row;
                ~Release() { station->releaseRow(row); }
            } release{this, ticket->row};
            labelCommand(kind, EngineAction::Print, ticket->row, ticket.get());
        });
    }
}

void PrintStation::releaseRow(int row) {
    auto it = takenRows_.find(row);
    if (it != takenRows_.end() && --it->second <= 0)
        takenRows_.erase(it);
}

void PrintStation::dropPendingScans() {
    for (auto& pending : scanned_)
        pending.clear();
    takenRows_.clear();
}

// ---- Commands --------------------------------------------------------------------------------

void PrintStation::command(LabelKind kind, EngineAction action, int row) {
    runCommand([this, kind, action, row] { labelCommand(kind, action, row, nullptr); });
}

void PrintStation::runCommand(std::function<void()> command) {
    // Commands never run inside each other (the picture step and the engine's windows let
    // events run): one that comes due while another runs waits its turn.
    if (commandRunning_) {
        waitingCommands_.push_back(std::move(command));
        return;
    }
    commandRunning_ = true;
    platform::runGuarded(*s_.dialogs, command);
    commandRunning_ = false;
    if (!waitingCommands_.empty()) {
        std::function<void()> next = std::move(waitingCommands_.front());
        waitingCommands_.pop_front();
        runCommand(std::move(next));
    }
}

void PrintStation::labelCommand(LabelKind kind, EngineAction action, int row, ScanTicket* ticket) {
    const table::WorkingTable& t = *s_.table;
    const bool carriesCode = kind != LabelKind::Sticker;
    if (ticket && carriesCode) {
        // A scan prints its code once: not when the table changed under it, nor when the code
        // was printed by another command since the scan.
        const bool sameCode = t.cell(table::KizCode, row) == ticket->code;
        if (!sameCode || journal().printCount(ticket->code) != ticket->printsAtScan + ticket->ownPrints) {
            s_.log->write(
                QStringLiteral("Не печатаем КИЗ повторно: код уже напечатан или строка изменилась ") +
                ticket->code);
            return;
        }
    }
    LabelVariables& vars = *s_.variables;
    // The product sticker's body starts at line 3 of the sticker text, the combined label's at 4.
    if (kind != LabelKind::Kiz)
        stickerStep(vars, s_.view->showStickerText(t.cell(table::StickerText, row)),
                    kind == LabelKind::Svod ? 4 : 3);
    if (carriesCode) {
        s_.view->renderPicture(t.cell(table::KizCode, row));
        kizStep(vars, s_.view->showKizText(t.cell(table::KizText, row)), t, row);
    }
    s_.engine->run(kind, action, vars, [this, kind, row, ticket] { labelPrinted(kind, row, ticket); });
}

void PrintStation::labelPrinted(LabelKind kind, int row, ScanTicket* ticket) {
    const LabelVariables& vars = *s_.variables;
    switch (kind) {
    case LabelKind::Kiz:
        recordCodePrinted(row, QStringLiteral("КИЗ"));
        s_.log->write(QStringLiteral("Отпечатали КИЗ ") + vars.MyFullKiz);
        break;
    case LabelKind::Sticker:
        s_.log->write(QStringLiteral("Отпечатали стикер с артикулом ") + vars.MyArtStick);
        break;
    case LabelKind::Svod:
        recordCodePrinted(row, QStringLiteral("этикетка"));
        s_.log->write(QStringLiteral("Отпечатали этикетку с КИЗ ") + vars.MyFullKiz);
        break;
    }
    s_.view->countPrinted(kind);
    if (ticket && kind != LabelKind::Sticker)
        ++ticket->ownPrints;
}

void PrintStation::recordCodePrinted(int row, const QString& label) {
    table::WorkingTable& t = *s_.table;
    const QDateTime now = QDateTime::currentDateTime();
    // The row is marked first: even if the journal fails, this run never prints the code again.
    if (t.cellUtf8(table::Printed, row).empty())
        t.setCell(table::Printed, row, now.toString(kStamp));
    journal().recordPrint(t.cell(table::KizCode, row), label, row, now);
}

void PrintStation::markPrintedFromJournal() {
    const QHash<QString, QDateTime> printed = journal().firstPrints();
    if (printed.isEmpty())
        return;
    table::WorkingTable& t = *s_.table;
    for (int r = 1; r < t.rows(); ++r) {
        if (!t.cellUtf8(table::Printed, r).empty())
            continue;
        const auto it = printed.constFind(t.cell(table::KizCode, r));
        if (it != printed.constEnd() && !it.key().isEmpty())
            t.setCell(table::Printed, r, it.value().toString(kStamp));
    }
}

} // namespace tavrel::print
