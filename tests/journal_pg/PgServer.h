#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <sys/types.h>

// A PostgreSQL server of the tests' own: a new cluster in a temporary folder, reachable only
// through a unix socket in that folder (no TCP), run as an unprivileged user when the tests run
// as root. It is stopped when the object goes, and by a watcher process if the tests die first.
class PgServer {
  public:
    // The server binaries of the newest installed version; empty when PostgreSQL is absent.
    static QString binDir();

    PgServer();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    bool running() const { return running_; }
    const QString& error() const { return error_; }
    void start();
    void stop();
    // A new empty database, and the connection string that reaches it.
    QString newDatabase();

  private:
    bool run(const QString& program, const QStringList& args);
    void startWatcher();

    QTemporaryDir dir_;
    QString bin_;
    int port_ = 0;
    bool running_ = false;
    int databases_ = 0;
    QString error_;
    pid_t watcher_ = -1;
    int watcherPipe_ = -1;
};
