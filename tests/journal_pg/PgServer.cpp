/*
 * Runs a private PostgreSQL server for tests and hands out empty databases on it. The constructor
 * picks the newest installed binaries, runs initdb in a temporary folder, forks a watcher and then
 * starts the server. The server listens only on a Unix socket inside that folder, and newDatabase
 * creates databases whose connection strings point there. The destructor stops the server and then
 * releases the watcher, which otherwise stops the server itself if the test process dies. Any
 * failure leaves a message in error_.
 */
#include "PgServer.h"
#include <QDir>
#include <QProcess>
#include <QVersionNumber>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Account used for every server command when the tests run as root, and owner of the temporary
// folder in that case.
const char* const kUser = "nobody";

bool asRoot() {
    return geteuid() == 0;
}

// A TCP port that nothing on this machine listens to: the server names its socket after it.
int freePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    // Binding to port 0 makes the kernel choose a free port, and getsockname reads it back; the
    // port is not reserved once the socket is closed.
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0)
        close(s);
    return port ? port : 54329;
}

} // namespace

// Keeps the highest version folder holding both initdb and pg_ctl, so with complete "14" and "16"
// folders it returns ".../16/bin"; it returns empty if none qualifies. A name that does not parse
// as a version compares equal to the empty starting value and is skipped.
QString PgServer::binDir() {
    QString best;
    QVersionNumber bestVersion;
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& v : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = root.filePath(v + QStringLiteral("/bin"));
        const QVersionNumber n = QVersionNumber::fromString(v);
        if (QFileInfo::exists(bin + QStringLiteral("/initdb")) &&
            QFileInfo::exists(bin + QStringLiteral("/pg_ctl")) && n > bestVersion) {
            best = bin;
            bestVersion = n;
        }
    }
    return best;
}

PgServer::PgServer() : bin_(binDir()) {
    if (bin_.isEmpty()) {
        error_ = QStringLiteral("PostgreSQL server binaries not found under /usr/lib/postgresql "
                                "(install the postgresql package)");
        return;
    }
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    if (asRoot()) {
        // The server refuses to run as root: the folder belongs to the user that runs it.
        const passwd* pw = getpwnam(kUser);
        if (!pw || chown(dir_.path().toLocal8Bit().constData(), pw->pw_uid, pw->pw_gid) != 0) {
            error_ = QStringLiteral("cannot give the temporary folder to %1").arg(QLatin1String(kUser));
            return;
        }
    }
    port_ = freePort();
    // Trust authentication with the fixed user tavrel lets createdb and clients connect without a
    // password; if this fails, run has set error_ and neither the watcher nor the server is
    // started.
    if (!run(bin_ + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-A"),
              QStringLiteral("trust"), QStringLiteral("-U"), QStringLiteral("tavrel"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--no-sync")}))
        return;
    startWatcher();
    start();
}

PgServer::~PgServer() {
    stop();
    // Closing the write end gives the watcher end-of-file; it then runs its stop on the already
    // stopped server and is reaped here.
    if (watcherPipe_ >= 0) {
        close(watcherPipe_); // the watcher finds the server stopped already
        waitpid(watcher_, nullptr, 0);
    }
}

// Under root the program runs through runuser as kUser. Output is merged so the error text carries
// both streams. Timing out after two minutes, crashing or exiting nonzero all count as failure.
bool PgServer::run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (asRoot())
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QLatin1String(kUser), QStringLiteral("--"), program} +
                    args);
    else
        p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

void PgServer::start() {
    if (running_ || bin_.isEmpty())
        return;
    // An empty listen_addresses turns TCP off, -k puts the socket in the temporary folder, and -p
    // only sets the number in the socket's file name.
    const QString options =
        QStringLiteral("-c listen_addresses='' -k %1 -p %2 -c fsync=off").arg(dir_.path()).arg(port_);
    // With -w, pg_ctl returns only once the server accepts connections, so running_ is true only
    // for a usable server.
    running_ = run(bin_ + QStringLiteral("/pg_ctl"),
                   {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-l"),
                    dir_.filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options,
                    QStringLiteral("-w"), QStringLiteral("start")});
}

void PgServer::stop() {
    if (!running_)
        return;
    // The result is ignored and running_ is cleared either way, so a later start() tries again.
    run(bin_ + QStringLiteral("/pg_ctl"),
        {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-m"),
         QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
    running_ = false;
}

QString PgServer::newDatabase() {
    // The counter yields journal1, journal2 and so on. On failure the result is empty and error_
    // is set.
    const QString name = QStringLiteral("journal%1").arg(++databases_);
    if (!run(bin_ + QStringLiteral("/createdb"),
             {QStringLiteral("-h"), dir_.path(), QStringLiteral("-p"), QString::number(port_),
              QStringLiteral("-U"), QStringLiteral("tavrel"), name}))
        return {};
    // A host that is a folder path makes libpq look for the socket in that folder.
    return QStringLiteral("host=%1 port=%2 user=tavrel dbname=%3").arg(dir_.path()).arg(port_).arg(name);
}

// A process that waits for the tests to end; if they died without stopping the server, it does.
void PgServer::startWatcher() {
    int fds[2];
    // O_CLOEXEC keeps the write end out of programs started later, such as the server itself;
    // otherwise they would hold it open and the watcher would never see end-of-file.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    // Everything the child needs is made before the fork.
    QStringList argv;
    if (asRoot())
        argv << QStringLiteral("runuser") << QStringLiteral("-u") << QLatin1String(kUser)
             << QStringLiteral("--");
    argv << bin_ + QStringLiteral("/pg_ctl") << QStringLiteral("-D") << dir_.filePath(QStringLiteral("data"))
         << QStringLiteral("-m") << QStringLiteral("immediate") << QStringLiteral("stop");
    std::vector<QByteArray> bytes;
    for (const QString& a : argv)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> args;
    for (QByteArray& b : bytes)
        args.push_back(b.data());
    args.push_back(nullptr);
    const QByteArray runuser = QByteArrayLiteral("/usr/sbin/runuser");
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (child == 0) {
        close(fds[1]);
        char c;
        // read blocks until every write end is closed, either by the destructor or by the kernel
        // when the parent dies.
        while (read(fds[0], &c, 1) > 0) {
        }
        // Stopping a stopped server fails harmlessly.
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        // execv needs a full path, hence the fixed runuser path. _exit runs only if exec fails and
        // skips the parent's exit handlers in this copy.
        execv(asRoot() ? runuser.constData() : args[0], args.data());
        _exit(0);
    }
    close(fds[0]);
    watcher_ = child;
    watcherPipe_ = fds[1];
}
