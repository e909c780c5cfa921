#include "journal/JournalPanel.h"
#include "log/OperationLog.h"
#include "office/embedded/XlsxWriter.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/Dialogs.h"
#include "print/CodeLookup.h"
#include "table/Columns.h"
#include "table/WorkingTable.h"
#include <QDir>
#include <QSet>

namespace tavrel::journal {

using print::BrowseEntry;
using print::EntryState;

namespace {

constexpr int kExportPage = 5000;
// Rows read to reach a found code before the filter is narrowed to its day instead.
constexpr int kFindReach = 20000;

const QString kStamp = QStringLiteral("dd.MM.yyyy hh:mm:ss");

} // namespace

JournalPanel::JournalPanel(const Setup& setup) : s_(setup), model_(*setup.browser, *setup.table) {}

JournalPanel::Filter JournalPanel::todayFilter() {
    Filter f;
    f.from = f.to = QDate::currentDate();
    return f;
}

print::BrowseFilter JournalPanel::browseFilter(const Filter& f) const {
    print::BrowseFilter b;
    if (f.from.isValid())
        b.from = f.from.startOfDay();
    if (f.to.isValid())
        b.to = f.to.addDays(1).startOfDay();
    b.text = f.text.trimmed();
    b.state = f.state;
    const table::WorkingTable& t = *s_.table;
    if (!b.text.isEmpty())
        for (int r = 1; r < t.rows(); ++r)
            if (t.cell(table::Barcode, r).contains(b.text) || t.cell(table::Article, r).contains(b.text)) {
                const QString code = t.cell(table::KizCode, r);
                if (!code.isEmpty())
                    b.textCodes << code;
            }
    if (f.onlyTable) {
        QStringList codes;
        for (int r = 1; r < t.rows(); ++r) {
            const QString code = t.cell(table::KizCode, r);
            if (!code.isEmpty())
                codes << code;
        }
        b.onlyCodes = codes;
    }
    return b;
}

void JournalPanel::apply(const Filter& filter) {
    filter_ = filter;
    model_.setFilter(browseFilter(filter_));
}

void JournalPanel::followTable() {
    if (model_.tableChanged() && (filter_.onlyTable || !filter_.text.trimmed().isEmpty()))
        apply(filter_);
}

int JournalPanel::find(const QString& input) {
    print::JournalBrowser& journal = *s_.browser;
    const std::optional<QString> code = print::findJournalCode(journal, input);
    const std::optional<BrowseEntry> entry = code ? journal.entryOf(*code) : std::nullopt;
    if (!entry) {
        s_.dialogs->message(
            QStringLiteral("Код %1 журнал печати %2 не печатал ни разу")
                .arg(print::cleanScannedCode(input).replace(QChar(0x1d), QStringLiteral("<GS>")),
                     journal.where()));
        return -1;
    }
    // An entry outside the dates shown is not read for: the filter turns to its day at once.
    const print::BrowseFilter& shown = model_.filter();
    const bool inDates = (!shown.from.isValid() || entry->firstPrint >= shown.from) &&
                         (!shown.to.isValid() || entry->firstPrint < shown.to);
    int row = inDates ? model_.loadUntil(*entry, kFindReach) : -1;
    if (row < 0) {
        // The filter hides the entry (or it is far down): the entry's day, nothing else.
        Filter day;
        day.from = day.to = entry->firstPrint.toLocalTime().date();
        apply(day);
        row = model_.loadUntil(*entry, kFindReach);
        if (row < 0) { // a day of more codes than are read to reach one: the code alone
            day.text = entry->code;
            apply(day);
            row = model_.loadUntil(*entry, kFindReach);
        }
    }
    return row;
}

void JournalPanel::showOpenClaims() {
    Filter f;
    f.state = EntryState::Unfinished;
    for (const print::OpenClaim& c : s_.browser->openClaims()) {
        const QDate day = c.at.toLocalTime().date();
        if (!f.from.isValid() || day < f.from)
            f.from = day;
        if (!f.to.isValid() || day > f.to)
            f.to = day;
    }
    if (!f.from.isValid())
        f.from = f.to = QDate::currentDate();
    apply(f);
}

const BrowseEntry* JournalPanel::settleable(int row) {
    if (row < 0 || row >= model_.rowCount())
        return nullptr;
    const BrowseEntry& e = model_.entry(row);
    if (e.openClaim <= 0) {
        // A claim its desk still holds (that desk is connected and printing) may yet be confirmed
        // there; once the desk is gone, the claim is the operator's to settle.
        s_.dialogs->message(
            e.state == EntryState::Unfinished
                ? QStringLiteral("Код %1 занят столом %2: его печать ещё идёт. Исход станет известен на "
                                 "том столе")
                      .arg(JournalModel::shortCode(e.code), e.desk)
                : QStringLiteral("У кода %1 нет печати без исхода").arg(JournalModel::shortCode(e.code)));
        return nullptr;
    }
    return &e;
}

bool JournalPanel::confirm(int row) {
    const BrowseEntry* e = settleable(row);
    if (!e)
        return false;
    const BrowseEntry entry = *e;
    if (!s_.dialogs->question(
            QStringLiteral("Код %1 (%2, стол %3) занят без исхода: программа прервалась при печати.\n"
                           "Этикетка с этим кодом есть на товаре? Код будет записан напечатанным.")
                .arg(JournalModel::shortCode(entry.code), entry.firstPrint.toString(kStamp), entry.desk),
            QStringLiteral("Подтвердить печать")))
        return false;
    s_.browser->confirmByHand(entry.openClaim);
    s_.log->write(QStringLiteral("Журнал печати: печать кода %1 без исхода подтверждена вручную")
                      .arg(JournalModel::shortCode(entry.code)));
    model_.refresh();
    return true;
}

bool JournalPanel::release(int row) {
    const BrowseEntry* e = settleable(row);
    if (!e)
        return false;
    const BrowseEntry entry = *e;
    if (!s_.dialogs->questionDefaultNo(
            QStringLiteral("Код %1 (%2, стол %3) занят без исхода: программа прервалась при печати.\n"
                           "Освободить его? Только если этикетки с этим кодом нет ни на одном товаре: "
                           "код напечатается снова.")
                .arg(JournalModel::shortCode(entry.code), entry.firstPrint.toString(kStamp), entry.desk)))
        return false;
    s_.browser->releaseByHand(entry.openClaim);
    // The code prints again at the next scan of its barcode, unless another print of it is left.
    QStringList rows;
    if (!s_.browser->entryOf(entry.code) || s_.browser->entryOf(entry.code)->state == EntryState::Released) {
        table::WorkingTable& t = *s_.table;
        for (int r = 1; r < t.rows(); ++r)
            if (t.cell(table::KizCode, r) == entry.code && !t.isCellEmpty(table::Printed, r)) {
                t.setCell(table::Printed, r, QString());
                rows << QString::number(r);
            }
    }
    s_.log->write(QStringLiteral("Журнал печати: код %1 без исхода освобождён вручную%2")
                      .arg(JournalModel::shortCode(entry.code),
                           rows.isEmpty() ? QString()
                                          : QStringLiteral(", отметка о печати снята в строке %1")
                                                .arg(rows.join(QStringLiteral(", ")))));
    model_.refresh();
    return true;
}

QByteArray JournalPanel::csvBytes(const std::vector<BrowseEntry>& entries, int& written, int& skipped) const {
    // The codes that went onto goods, for the marking system's upload: a released claim never
    // did, and one without an outcome is not known to have.
    QByteArray out;
    QSet<QString> seen;
    for (const BrowseEntry& e : entries) {
        if (e.state != EntryState::Printed) {
            skipped += e.state == EntryState::Unfinished;
            continue;
        }
        if (seen.contains(e.code))
            continue;
        seen.insert(e.code);
        out += e.code.toUtf8();
        out += "\r\n";
        ++written;
    }
    return out;
}

QByteArray JournalPanel::xlsxBytes(const std::vector<BrowseEntry>& entries, const QString& path) const {
    using Kind = office::embedded::XlsxWriter::Kind;
    office::embedded::XlsxWriter book(QStringLiteral("Журнал печати"),
                                      {{QStringLiteral("Код маркировки"), Kind::Text, 60},
                                       {QStringLiteral("Штрих код"), Kind::Text, 16},
                                       {QStringLiteral("Артикул"), Kind::Text, 16},
                                       {QStringLiteral("Первая печать"), Kind::Time, 20},
                                       {QStringLiteral("Повторов"), Kind::Number, 10},
                                       {QStringLiteral("Копий"), Kind::Number, 10},
                                       {QStringLiteral("Стол"), Kind::Text, 14},
                                       {QStringLiteral("Состояние"), Kind::Text, 14}});
    for (const BrowseEntry& e : entries)
        book.addRow({e.code, model_.barcodeOf(e.code), model_.articleOf(e.code), e.desk,
                     JournalModel::stateText(e.state)},
                    {double(e.reprints), double(e.copies)}, {e.firstPrint});
    return book.bytes(path);
}

int JournalPanel::exportTo(const QString& path, const Progress& progress) {
    const bool csv = path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    if (!csv && !path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        throw platform::AppError(
            QStringLiteral("Журнал печати выгружается в книгу .xlsx или список кодов .csv, не в %1")
                .arg(QDir::toNativeSeparators(path)));
    // A table loaded since the filter was set: its codes are written, not the previous table's.
    followTable();
    std::vector<BrowseEntry> entries;
    std::optional<print::PageKey> after;
    for (;;) {
        std::vector<BrowseEntry> page = s_.browser->page(model_.filter(), after, kExportPage);
        for (BrowseEntry& e : page)
            entries.push_back(std::move(e));
        if (progress)
            progress(int(entries.size()));
        if (int(page.size()) < kExportPage)
            break;
        after = entries.back().key;
    }
    int written = 0, skipped = 0;
    const QByteArray bytes = csv ? csvBytes(entries, written, skipped) : xlsxBytes(entries, path);
    if (!csv)
        written = int(entries.size());
    platform::writeFileAtomically(path, bytes);
    QString line = csv ? QStringLiteral("Журнал печати: %1 кодов записано списком в %2")
                       : QStringLiteral("Журнал печати: %1 записей записано в книгу %2");
    line = line.arg(written).arg(QDir::toNativeSeparators(path));
    if (skipped)
        line +=
            QStringLiteral("; %1 кодов без исхода не записаны, пока их печать не подтверждена").arg(skipped);
    s_.log->write(line);
    return written;
}

} // namespace tavrel::journal
