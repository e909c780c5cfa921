#pragma once
#include <QByteArray>
#include <QString>
#include <sqlite3.h>

namespace tavrel::print::sqlitecalls {

// A statement finalised on every path.
struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

inline void bindText(sqlite3_stmt* s, int i, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    sqlite3_bind_text(s, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

inline QString columnText(sqlite3_stmt* s, int col) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, col)),
                             sqlite3_column_bytes(s, col));
}

} // namespace tavrel::print::sqlitecalls
