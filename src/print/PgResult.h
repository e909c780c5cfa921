#pragma once
#include "platform/AppError.h"
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <libpq-fe.h>
#include <utility>

namespace tavrel::print {

// A query's result from the shared journal's server, cleared on every path.
class PgResult {
  public:
    explicit PgResult(PGresult* r) : r_(r) {}
    PgResult(PgResult&& o) noexcept : r_(std::exchange(o.r_, nullptr)) {}
    PgResult& operator=(PgResult&&) = delete;
    ~PgResult() { PQclear(r_); }
    ExecStatusType status() const { return PQresultStatus(r_); }
    int rows() const { return PQntuples(r_); }
    bool isNull(int row, int col) const { return PQgetisnull(r_, row, col); }
    QString text(int row, int col) const {
        return QString::fromUtf8(PQgetvalue(r_, row, col), PQgetlength(r_, row, col));
    }
    qint64 number(int row, int col) const { return QByteArray(PQgetvalue(r_, row, col)).toLongLong(); }
    QDateTime time(int row, int col) const { // the query gives milliseconds since the epoch
        return QDateTime::fromMSecsSinceEpoch(number(row, col)).toLocalTime();
    }
    int changed() const { return QByteArray(PQcmdTuples(r_)).toInt(); }

  private:
    PGresult* r_;
};

// Connects to the shared journal's server at `url`, in UTF-8 and without the server's notices
// ("already exists, skipping": not the operator's business). The window waits for it: a server
// out of reach is given up after five seconds unless `url` says otherwise (its values override
// the ones before it). Throws AppError "Нет связи с журналом печати <where> (стол <desk>):
// <reason><suffix>".
inline pg_conn* connectToJournal(const QString& url, const QString& where, const QString& desk,
                                 const QString& suffix = {}) {
    const QByteArray dbname = url.toUtf8();
    const char* const keys[] = {"connect_timeout", "dbname", nullptr};
    const char* const values[] = {"5", dbname.constData(), nullptr};
    pg_conn* c = PQconnectdbParams(keys, values, 1);
    if (!c || PQstatus(c) != CONNECTION_OK) {
        const QString reason = c ? QString::fromUtf8(PQerrorMessage(c)) : QStringLiteral("нет памяти");
        PQfinish(c);
        throw platform::AppError(QStringLiteral("Нет связи с журналом печати %1 (стол %2): %3%4")
                                     .arg(where, desk, reason.trimmed(), suffix));
    }
    PQsetClientEncoding(c, "UTF8");
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    return c;
}

} // namespace tavrel::print
