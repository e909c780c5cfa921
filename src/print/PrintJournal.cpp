#include "print/PrintJournal.h"
#include "platform/AppError.h"
#include <QDir>
#include <sqlite3.h>

namespace tavrel::print {

namespace {

// Statements are finalised on every path.
struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

} // namespace

PrintJournal::PrintJournal(QString path) : path_(std::move(path)) {}

PrintJournal::~PrintJournal() {
    sqlite3_close(db_);
}

void PrintJournal::fail(const QString& what) {
    const QString reason = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
    throw platform::AppError(
        QStringLiteral("Журнал печати %1: %2 (%3)").arg(QDir::toNativeSeparators(path_), what, reason));
}

void PrintJournal::open() {
    if (db_)
        return;
    if (sqlite3_open_v2(utf8(path_).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        const QString reason = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
        sqlite3_close(db_);
        db_ = nullptr;
        throw platform::AppError(QStringLiteral("Журнал печати %1 не открывается: %2")
                                     .arg(QDir::toNativeSeparators(path_), reason));
    }
    sqlite3_busy_timeout(db_, 2000);
    const char* schema = "PRAGMA synchronous=FULL;"
                         "CREATE TABLE IF NOT EXISTS prints ("
                         " id INTEGER PRIMARY KEY,"
                         " code TEXT NOT NULL,"
                         " label TEXT NOT NULL,"
                         " row INTEGER NOT NULL,"
                         " printed_at TEXT NOT NULL);"
                         "CREATE INDEX IF NOT EXISTS prints_code ON prints(code);";
    if (sqlite3_exec(db_, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_close(db_);
        db_ = nullptr;
        throw platform::AppError(QStringLiteral("Журнал печати %1 повреждён или недоступен: %2")
                                     .arg(QDir::toNativeSeparators(path_), reason));
    }
}

void PrintJournal::recordPrint(const QString& code, const QString& label, int row, const QDateTime& when) {
    open();
    Statement st;
    if (sqlite3_prepare_v2(db_, "INSERT INTO prints(code, label, row, printed_at) VALUES(?1, ?2, ?3, ?4)", -1,
                           &st.s, nullptr) != SQLITE_OK)
        fail(QStringLiteral("запись не подготовлена"));
    const QByteArray c = utf8(code), l = utf8(label), t = utf8(when.toString(Qt::ISODateWithMs));
    sqlite3_bind_text(st.s, 1, c.constData(), int(c.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st.s, 2, l.constData(), int(l.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(st.s, 3, row);
    sqlite3_bind_text(st.s, 4, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    // Without an explicit transaction the insert is committed, durably, when it completes.
    if (sqlite3_step(st.s) != SQLITE_DONE)
        fail(QStringLiteral("печать кода не записана"));
}

QHash<QString, QDateTime> PrintJournal::firstPrints() {
    open();
    QHash<QString, QDateTime> out;
    Statement st;
    if (sqlite3_prepare_v2(db_, "SELECT code, MIN(printed_at) FROM prints GROUP BY code", -1, &st.s,
                           nullptr) != SQLITE_OK)
        fail(QStringLiteral("журнал не читается"));
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        const auto text = [&](int col) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.s, col)),
                                     sqlite3_column_bytes(st.s, col));
        };
        out.insert(text(0), QDateTime::fromString(text(1), Qt::ISODateWithMs));
    }
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("журнал не читается"));
    return out;
}

int PrintJournal::printCount(const QString& code) {
    open();
    Statement st;
    if (sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM prints WHERE code = ?1", -1, &st.s, nullptr) !=
        SQLITE_OK)
        fail(QStringLiteral("журнал не читается"));
    const QByteArray c = utf8(code);
    sqlite3_bind_text(st.s, 1, c.constData(), int(c.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st.s) != SQLITE_ROW)
        fail(QStringLiteral("журнал не читается"));
    return sqlite3_column_int(st.s, 0);
}

} // namespace tavrel::print
