#pragma once
#include <QString>
#include <optional>

namespace tavrel::print {

class JournalBrowser;

// A scanned or pasted marking code as it can be matched: the scanner's symbology prefix ("]d2"),
// line ends and blanks around it gone.
QString cleanScannedCode(const QString& input);

// Whether a scanned code is the journal's code: the whole code, or the code without its crypto
// tail (its first fields), each with or without the group separators.
bool isSameCode(const QString& journalCode, const QString& scanned);

// The code in the journal that a scanned or pasted code names, or none when the journal never
// printed it.
std::optional<QString> findJournalCode(JournalBrowser& journal, const QString& input);

} // namespace tavrel::print
