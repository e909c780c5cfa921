#include "print/JournalBrowser.h"
#include "platform/AppError.h"
#include "print/PgJournalBrowser.h"
#include "print/PgPrintJournal.h"
#include "print/SqliteJournalBrowser.h"
#include "print/SqlitePrintJournal.h"

namespace tavrel::print {

std::unique_ptr<JournalBrowser> browseJournal(PrintJournal& journal, const QString& localDesk) {
    if (auto* own = dynamic_cast<SqlitePrintJournal*>(&journal))
        return std::make_unique<SqliteJournalBrowser>(own->path(), localDesk);
    if (auto* shared = dynamic_cast<PgPrintJournal*>(&journal))
        return std::make_unique<PgJournalBrowser>(shared->url(), shared->desk(), shared->where());
    throw platform::AppError(QStringLiteral("Журнал печати %1 не просматривается").arg(journal.where()));
}

std::optional<BrowseEntry> ownEntry(std::vector<BrowseEntry> entries) {
    for (BrowseEntry& e : entries)
        if (e.state != EntryState::Released)
            return std::move(e);
    if (!entries.empty())
        return std::move(entries.front());
    return std::nullopt;
}

} // namespace tavrel::print
