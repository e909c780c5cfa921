#pragma once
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

} // namespace tavrel::print
