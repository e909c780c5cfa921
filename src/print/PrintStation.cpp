#include "print/PrintStation.h"
#include "log/OperationLog.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/ErrorBox.h"
#include "print/LabelSteps.h"
#include "print/SqlitePrintJournal.h"
#include "table/ColumnIndex.h"
#include "table/WorkingTable.h"
#include <QDateTime>
#include <algorithm>
#include <utility>

namespace tavrel::print {

namespace {
const QString kStamp = QStringLiteral("dd.MM.yy hh:mm:ss");

// "КИЗ для штрих кода … не напечатан: …", "Этикетка для штрих кода … не напечатана: …".
QString notPrintedText(LabelKind kind, const QString& barcode, const QString& why) {
    return kind == LabelKind::Kiz
               ? QStringLiteral("КИЗ для штрих кода %1 не напечатан: %2").arg(barcode, why)
               : QStringLiteral("Этикетка для штрих кода %1 не напечатана: %2").arg(barcode, why);
}

// The short KIZ of a KIZ code: 13 characters from its 4th.
QString shortKiz(const QString& code) {
    return code.mid(3, 13);
}

// The serial number of a KIZ code: its (21) field after the GTIN, up to the separator. The short
// KIZ is mostly the GTIN, the same for every item of a product; the serial tells the items apart.
QString serialOf(const QString& code) {
    if (code.startsWith(QLatin1String("01")) && code.mid(16, 2) == QLatin1String("21")) {
        const qsizetype end = code.indexOf(QChar(0x1d), 18);
        // A code whose separator was lost: the serial's usual 13 characters.
        return code.mid(18, end < 0 ? 13 : end - 18);
    }
    return code;
}

// A code as the operator finds its item: the table row and the code's serial number.
QString codeOnRow(const QString& code, int row) {
    return QStringLiteral("строка %1, серийный номер %2").arg(row).arg(serialOf(code));
}
} // namespace

// One successful scan: its barcode, row and code, and how many prints of the code the journal
// held then, so that its labels can tell whether anyone else printed the code since.
struct PrintStation::ScanTicket {
    QString barcode;
    int row = 0;
    QString code;
    int printsAtScan = 0;
    int ownPrints = 0;
    int holds = 0; // label kinds whose command still holds the row
};

// One label command's jobs as they go to the printer. A label that carries a code claims it in
// the journal before the job is handed over, confirms it when the printer took the job and
// releases it when nothing came out. A hand reprint of a code that is out already asks first.
class PrintStation::LabelRun : public report::PrintListener {
  public:
    LabelRun(PrintStation& station, LabelKind kind, int row, ScanTicket* ticket)
        : st_(station), kind_(kind), row_(row), ticket_(ticket) {}
    ~LabelRun() override {
        // A claim still open here means the command ended between claim and outcome (an error
        // on the way): nothing was confirmed, so nothing is known to have come out.
        if (claim_ >= 0)
            try {
                st_.journal().release(claim_);
            } catch (...) {
                // The claim stays and counts as printed: the safe side.
            }
    }

    bool beforePrint(int copies) override {
        if (kind_ == LabelKind::Sticker)
            return true;
        const QString code = st_.s_.table->cell(table::KizCode, row_);
        const QString label = kind_ == LabelKind::Kiz ? QStringLiteral("КИЗ") : QStringLiteral("этикетка");
        while (!ticket_) {
            if (const std::optional<QDateTime> first = st_.journal().firstPrint(code)) {
                if (!st_.s_.dialogs->questionDefaultNo(
                        QStringLiteral("КИЗ %1 уже напечатан %2. Напечатать ещё раз?")
                            .arg(shortKiz(code), first->toString(kStamp))))
                    return false;
                claim_ = st_.journal().claim(code, label, row_, copies, QDateTime::currentDateTime());
                return true;
            }
            // Unprinted a moment ago: the claim holds only if another desk did not take the code
            // since; if it did, the operator is asked as for any printed code.
            QString holder;
            if (const std::optional<qint64> claim = st_.journal().claimIfUnchanged(
                    code, label, row_, copies, QDateTime::currentDateTime(), 0, holder)) {
                claim_ = *claim;
                return true;
            }
        }
        // A scan's code may have gone to another desk since the scan: the claim then fails.
        const std::optional<qint64> claim =
            st_.journal().claimIfUnchanged(code, label, row_, copies, QDateTime::currentDateTime(),
                                           ticket_->printsAtScan + ticket_->ownPrints, refusedBy_);
        if (!claim) {
            refused_ = true;
            return false;
        }
        claim_ = *claim;
        return true;
    }
    // The code was taken by another desk (or print) between the scan and its label.
    bool refused() const { return refused_; }
    const QString& refusedBy() const { return refusedBy_; }
    void printed() override {
        // The print system took the job: from here on nothing releases its claim, whatever fails.
        const qint64 done = std::exchange(claim_, -1);
        st_.labelPrinted(kind_, row_, ticket_);
        if (done >= 0) {
            try {
                st_.journal().confirm(done);
            } catch (const platform::AppError& e) {
                // The label may well be out: scanning again would put a second code on the item.
                // The claim stays (it counts as printed); what became of it the journal's own
                // reason says (a claim released elsewhere meanwhile is written again, or not).
                const QString code = st_.s_.table->cell(table::KizCode, row_);
                throw platform::AppError(
                    QStringLiteral("Этикетка КИЗ (%1) могла напечататься, но журнал печати не подтвердил "
                                   "её печать: %2\n"
                                   "Проверьте, вышла ли этикетка с этим серийным номером: если вышла, "
                                   "наклейте её; если нет, проверьте связь с журналом печати и напечатайте "
                                   "этикетку кнопкой печати.")
                        .arg(codeOnRow(code, row_), e.message()));
            }
        }
    }
    void notPrinted() override {
        if (claim_ >= 0)
            st_.journal().release(std::exchange(claim_, -1));
    }
    // The printer stopped or aborted the job after the print system took it: the code stays
    // counted (the label may be half out), and the operator hears which item lacks its label.
    std::function<void(const QString&, bool)> whenLost() override {
        const QString code = st_.s_.table->cell(table::KizCode, row_);
        const QString what = kind_ == LabelKind::Kiz ? QStringLiteral("КИЗ (%1)").arg(codeOnRow(code, row_))
                             : kind_ == LabelKind::Svod
                                 ? QStringLiteral("с КИЗ (%1)").arg(codeOnRow(code, row_))
                                 : QStringLiteral("стикер (строка %1)").arg(row_);
        log::OperationLog* log = st_.s_.log;
        platform::Dialogs* dialogs = st_.s_.dialogs;
        return [log, dialogs, what, carriesCode = kind_ != LabelKind::Sticker](const QString& why,
                                                                               bool waiting) {
            log->write(QStringLiteral("Этикетка %1 не вышла: %2").arg(what, why));
            const QString counted = carriesCode ? QStringLiteral("Код учтён как напечатанный. ") : QString();
            // A job that waits in the stopped printer's queue comes out when the printer goes on
            // again: a second print now would put its code on two items.
            dialogs->notify(
                waiting ? QStringLiteral("Этикетка %1 не вышла: %2.\n%3Задание ждёт в очереди и выйдет, "
                                         "когда принтер снова включат: не печатайте эту этикетку "
                                         "повторно.")
                              .arg(what, why, counted)
                        : QStringLiteral("Этикетка %1 не вышла: %2.\n%3Проверьте принтер и напечатайте "
                                         "эту этикетку ещё раз кнопкой печати.")
                              .arg(what, why, counted));
        };
    }

  private:
    PrintStation& st_;
    LabelKind kind_;
    int row_;
    ScanTicket* ticket_;
    qint64 claim_ = -1;
    bool refused_ = false;
    QString refusedBy_;
};

PrintStation::PrintStation(const Setup& setup)
    : s_(setup), byBarcode_(std::make_unique<table::ColumnIndex>(*setup.table, table::Barcode)) {}

PrintStation::~PrintStation() = default;

PrintJournal& PrintStation::journal() {
    if (s_.journal)
        return *s_.journal;
    if (!ownJournal_)
        ownJournal_ = std::make_unique<SqlitePrintJournal>(s_.journalPath);
    return *ownJournal_;
}

// ---- Scans -----------------------------------------------------------------------------------

int PrintStation::scan(const QString& barcode, const AutoPrint& autoPrint) {
    const int row = searchInTable(barcode);
    s_.log->write(QStringLiteral("Строка №") + QString::number(row));
    if (row == 0) {
        const QByteArray wanted = barcode.toUtf8();
        const bool known =
            !byBarcode_->rowsWith(std::string_view(wanted.constData(), size_t(wanted.size()))).empty();
        s_.dialogs->message(known ? QStringLiteral("Все КИЗ для штрих кода %1 уже напечатаны").arg(barcode)
                                  : QStringLiteral("Штрих код не найден в таблице"));
        return 0;
    }
    auto ticket = std::make_shared<ScanTicket>();
    ticket->barcode = barcode;
    ticket->row = row;
    ticket->code = s_.table->cell(table::KizCode, row);
    // The search found the code unprinted; asking again could count another desk's claim made
    // since, and the scan's label would then take that desk's code as its own.
    ticket->printsAtScan = ticket->code.isEmpty() ? journal().printCount(ticket->code) : 0;
    for (int kind = 0; kind < kLabelKinds; ++kind) {
        if (!autoPrint[kind])
            continue;
        // The row is this scan's own: later scans pass it by until its labels were tried.
        scanned_[kind].push_back(ticket);
        ++takenRows_[row];
        ++ticket->holds;
    }
    return row;
}

void PrintStation::prepareSearch() {
    byBarcode_->prepare();
}

bool PrintStation::tableHasCodes() const {
    for (int r = 1; r < s_.table->rows(); ++r)
        if (!s_.table->isCellEmpty(table::KizCode, r))
            return true;
    return false;
}

int PrintStation::searchInTable(const QString& barcode) {
    const QByteArray wanted = barcode.toUtf8();
    const std::string_view want(wanted.constData(), size_t(wanted.size()));
    table::WorkingTable& t = *s_.table;
    const auto takes = [&](int r) {
        if (!t.isCellEmpty(table::Printed, r) || takenRows_.count(r))
            return false;
        // A mark cleared by hand does not make a printed code printable again.
        const QString code = t.cell(table::KizCode, r);
        if (code.isEmpty() || journal().printCount(code) == 0)
            return true;
        // Printed at another desk (or before the mark was cleared): the row shows it from now on,
        // and later searches pass it by without asking the journal.
        if (const std::optional<QDateTime> first = journal().firstPrint(code))
            t.setCell(table::Printed, r, first->toString(kStamp));
        return false;
    };
    int found = 0;
    if (want.empty()) { // the index holds no empty cells; the window never searches for one
        for (int r = 1; r < t.rows() && !found; ++r)
            if (t.isCellEmpty(table::Barcode, r) && takes(r))
                found = r;
    } else {
        // The rows of the barcode, from the top: the same row the walk from row 1 finds.
        for (const int r : byBarcode_->rowsWith(want))
            if (takes(r)) {
                found = r;
                break;
            }
    }
    if (found == 0)
        return 0;
    s_.log->write(QStringLiteral("Нашли не распечатанный КИЗ в строке") + QString::number(found));
    s_.view->selectRow(found);
    return found;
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
                ScanTicket* ticket;
                ~Release() {
                    station->releaseRow(ticket->row);
                    --ticket->holds;
                }
            } release{this, ticket.get()};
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
    // A scan waiting for several labels is one scan: it is named once.
    std::vector<const ScanTicket*> dropped;
    for (const auto& pending : scanned_)
        for (const auto& ticket : pending)
            if (std::find(dropped.begin(), dropped.end(), ticket.get()) == dropped.end())
                dropped.push_back(ticket.get());
    for (const ScanTicket* ticket : dropped)
        s_.log->write(QStringLiteral("Этикетки скана %1 (строка %2) не напечатаны: таблица загружена заново")
                          .arg(ticket->barcode)
                          .arg(ticket->row));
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
            // Printed at another desk (this one would have marked the row): the scan takes the
            // barcode's next free row instead.
            if (sameCode && t.isCellEmpty(table::Printed, row) && !ticket->ownPrints) {
                moveToNextRow(kind, *ticket, journal().holderOf(ticket->code));
                return;
            }
            s_.log->write(
                QStringLiteral("Не печатаем КИЗ повторно: код уже напечатан или строка изменилась ") +
                ticket->code);
            // The operator watches the scanner and the labels, not the log: say it, without
            // holding up the next scan.
            const QString why =
                sameCode ? QStringLiteral("КИЗ %1 уже напечатан после скана").arg(shortKiz(ticket->code))
                         : QStringLiteral("строка %1 таблицы изменилась после скана").arg(row);
            s_.dialogs->notify(notPrintedText(kind, ticket->barcode, why));
            return;
        }
    }
    LabelVariables& vars = *s_.variables;
    // The product sticker's body starts at line 3 of the sticker text, the combined label's at 4.
    if (kind != LabelKind::Kiz)
        stickerStep(vars, s_.view->showStickerText(t.cell(table::StickerText, row)),
                    kind == LabelKind::Svod ? 4 : 3);
    if (carriesCode) {
        s_.engine->setPicture(s_.view->renderPicture(t.cell(table::KizCode, row)));
        kizStep(vars, s_.view->showKizText(t.cell(table::KizText, row)), t, row);
    }
    LabelRun run(*this, kind, row, ticket);
    s_.engine->run(kind, action, vars, run);
    if (!run.refused())
        return;
    if (!ticket->ownPrints) {
        moveToNextRow(kind, *ticket, run.refusedBy());
        return;
    }
    // The scan's other label went out with this code: this one does not move to another code.
    s_.log->write(QStringLiteral("Не печатаем КИЗ повторно: код уже напечатан или строка изменилась ") +
                  ticket->code);
}

void PrintStation::moveToNextRow(LabelKind kind, ScanTicket& ticket, const QString& holder) {
    const QString code = ticket.code;
    s_.log->write(holder.isEmpty()
                      ? QStringLiteral("КИЗ %1 уже занят, ищем следующую строку").arg(shortKiz(code))
                      : QStringLiteral("КИЗ %1 уже занят столом %2, ищем следующую строку")
                            .arg(shortKiz(code), holder));
    // The row is printed elsewhere: marked so that no search here offers it again.
    if (const std::optional<QDateTime> first = journal().firstPrint(code);
        first && s_.table->isCellEmpty(table::Printed, ticket.row))
        s_.table->setCell(table::Printed, ticket.row, first->toString(kStamp));
    const int next = searchInTable(ticket.barcode);
    if (next == 0) {
        s_.dialogs->notify(
            notPrintedText(kind, ticket.barcode, QStringLiteral("все КИЗ штрих кода уже напечатаны")));
        return;
    }
    // The scan's holds move with it: its other labels print the new row's code too.
    for (int i = 0; i < ticket.holds; ++i) {
        releaseRow(ticket.row);
        ++takenRows_[next];
    }
    ticket.row = next;
    ticket.code = s_.table->cell(table::KizCode, next);
    ticket.printsAtScan = ticket.code.isEmpty() ? journal().printCount(ticket.code) : 0; // as in scan()
    ticket.ownPrints = 0;
    labelCommand(kind, EngineAction::Print, next, &ticket);
}

void PrintStation::labelPrinted(LabelKind kind, int row, ScanTicket* ticket) {
    const LabelVariables& vars = *s_.variables;
    table::WorkingTable& t = *s_.table;
    // The row is marked as soon as the label is out: this run never offers the code again.
    if (kind != LabelKind::Sticker && t.isCellEmpty(table::Printed, row))
        t.setCell(table::Printed, row, QDateTime::currentDateTime().toString(kStamp));
    switch (kind) {
    case LabelKind::Kiz:
        s_.log->write(QStringLiteral("Отпечатали КИЗ ") + vars.MyFullKiz);
        break;
    case LabelKind::Sticker:
        s_.log->write(QStringLiteral("Отпечатали стикер с артикулом ") + vars.MyArtStick);
        break;
    case LabelKind::Svod:
        s_.log->write(QStringLiteral("Отпечатали этикетку с КИЗ ") + vars.MyFullKiz);
        break;
    }
    s_.view->countPrinted(kind);
    if (ticket && kind != LabelKind::Sticker)
        ++ticket->ownPrints;
}

void PrintStation::markPrintedFromJournal() {
    const std::vector<JournalEntry> unfinished = journal().takeUnfinishedClaims();
    if (!unfinished.empty()) {
        QStringList codes;
        for (const JournalEntry& e : unfinished) {
            s_.log->write(QStringLiteral("Печать КИЗ (%1) прервалась: код учтён как напечатанный")
                              .arg(codeOnRow(e.code, e.row)));
            codes << QStringLiteral("%1 (%2, %3)")
                         .arg(codeOnRow(e.code, e.row), e.label, e.at.toString(kStamp));
        }
        s_.dialogs->warning(
            QStringLiteral("Программа прервалась во время печати. Эти КИЗ учтены как напечатанные, "
                           "но их этикетки могли не выйти:\n%1\nПроверьте этикетки и при "
                           "необходимости напечатайте их ещё раз кнопками печати.")
                .arg(codes.join(u'\n')));
    }
    const QHash<QString, QDateTime> printed = journal().firstPrints();
    if (printed.isEmpty())
        return;
    table::WorkingTable& t = *s_.table;
    for (int r = 1; r < t.rows(); ++r) {
        if (!t.isCellEmpty(table::Printed, r))
            continue;
        const auto it = printed.constFind(t.cell(table::KizCode, r));
        if (it != printed.constEnd() && !it.key().isEmpty())
            t.setCell(table::Printed, r, it.value().toString(kStamp));
    }
}

} // namespace tavrel::print
