#include "print/CodeLookup.h"
#include "print/JournalBrowser.h"
#include <QRegularExpression>

namespace tavrel::print {

namespace {

constexpr QChar kGs = QChar(0x1d);

// The identification part of a code: "01", the GTIN's 14 digits, "21" and a 13-character serial.
constexpr int kIdentificationLength = 31;
// With the verification key: its GS-less "91" and 4 characters.
constexpr int kWithKeyLength = 37;

QString withoutGs(QString s) {
    return s.remove(kGs);
}

} // namespace

QString cleanScannedCode(const QString& input) {
    QString s = input;
    // Line ends and blanks around the code, never inside it: a crypto tail has no blanks.
    while (!s.isEmpty() && (s.front().isSpace() || s.front() == QChar(0)))
        s.remove(0, 1);
    while (!s.isEmpty() && (s.back().isSpace() || s.back() == QChar(0)))
        s.chop(1);
    static const QRegularExpression aim(QStringLiteral("^\\][A-Za-z][0-9A-Za-z]"));
    s.remove(aim);
    // A reader may put FNC1 as a leading GS.
    while (s.startsWith(kGs))
        s.remove(0, 1);
    return s;
}

bool isSameCode(const QString& journalCode, const QString& scanned) {
    const QString wanted = withoutGs(cleanScannedCode(scanned));
    if (wanted.isEmpty())
        return false;
    const QString code = withoutGs(journalCode);
    if (code == wanted)
        return true;
    if (!code.startsWith(wanted))
        return false;
    // Only whole fields may be missing, the crypto tail and key: a cut serial names no code.
    if (journalCode.contains(kGs)) {
        int length = 0;
        const QStringList fields = journalCode.split(kGs);
        for (int i = 0; i + 1 < fields.size(); ++i) {
            length += int(fields[i].size());
            if (length == wanted.size())
                return true;
        }
        return false;
    }
    return wanted.size() == kIdentificationLength || wanted.size() == kWithKeyLength;
}

std::optional<QString> findJournalCode(JournalBrowser& journal, const QString& input) {
    const QString scanned = cleanScannedCode(input);
    if (scanned.isEmpty())
        return std::nullopt;
    if (journal.entryOf(scanned))
        return scanned;
    // Codes that begin as the scan does: the part before its first separator, which is the
    // code's own beginning, or else the identification part; then, for serials of another
    // length without their separator, the GTIN alone.
    const int gs = int(scanned.indexOf(kGs));
    const QString head = gs >= 0 ? scanned.left(gs) : scanned.left(kIdentificationLength);
    for (const QString& prefix : {head, scanned.left(16)}) {
        if (prefix.isEmpty())
            continue;
        for (const QString& code : journal.codesStartingWith(prefix, 100000))
            if (isSameCode(code, scanned))
                return code;
    }
    return std::nullopt;
}

} // namespace tavrel::print
