#pragma once
#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>
#include <new>
#include <sys/wait.h>
#include <unistd.h>

// Runs `check` in a forked child after `prepare` (which sets the child's limits and returns false
// when it cannot), and returns what `check` returned. The child reports in text because a failed
// expectation inside it would not reach the test; running out of memory there shows as "out of
// memory", and a child that dies is said so, never a hang of the test.
inline QString inChild(const std::function<bool()>& prepare, const std::function<QString()>& check) {
    int out[2];
    if (pipe(out) != 0)
        return QStringLiteral("no pipe");
    const pid_t pid = fork();
    if (pid < 0)
        return QStringLiteral("no child process");
    if (pid == 0) {
        ::close(out[0]);
        QByteArray report = "setrlimit failed";
        try {
            if (prepare())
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
