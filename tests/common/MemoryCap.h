#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <exception>
#include <functional>
#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The address space the process has mapped now, in bytes (VmSize), 0 when unknown.
inline qint64 mappedBytesNow() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// Runs `check` in a forked child that may map at most `extraBytes` beyond what the test process
// maps at the fork (RLIMIT_AS), and returns what it returned. Running out of memory there shows
// as "out of memory" (std::bad_alloc) or as a child that died, never as a hang of the test. The
// child reports in text because a failed expectation inside it would not reach the test.
inline QString inChildWithMemoryCap(qint64 extraBytes, const std::function<QString()>& check) {
    int out[2];
    if (pipe(out) != 0)
        return QStringLiteral("no pipe");
    const qint64 base = mappedBytesNow();
    const pid_t pid = fork();
    if (pid < 0)
        return QStringLiteral("no child process");
    if (pid == 0) {
        ::close(out[0]);
        rlimit lim{};
        lim.rlim_cur = rlim_t(base + extraBytes);
        lim.rlim_max = rlim_t(base + extraBytes);
        QByteArray report = "setrlimit failed";
        try {
            if (base > 0 && setrlimit(RLIMIT_AS, &lim) == 0)
                report = check().toUtf8();
        } catch (const std::bad_alloc&) {
            report = "out of memory";
        } catch (const std::exception& e) { // never let the child go on running the tests
            report = QByteArray("exception: ") + e.what();
        } catch (...) {
            report = "an exception";
        }
        for (qsizetype at = 0; at < report.size();) {
            const ssize_t n = ::write(out[1], report.constData() + at, size_t(report.size() - at));
            if (n <= 0)
                break;
            at += n;
        }
        _exit(0);
    }
    ::close(out[1]);
    QByteArray report;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        report.append(buf, n);
    ::close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        return QStringLiteral("the child process died (status %1)").arg(status);
    return QString::fromUtf8(report);
}
