#pragma once
#include "InChild.h"
#include <QFile>
#include <sys/resource.h>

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
    const qint64 base = mappedBytesNow();
    return inChild(
        [base, extraBytes] {
            rlimit lim{};
            lim.rlim_cur = rlim_t(base + extraBytes);
            lim.rlim_max = rlim_t(base + extraBytes);
            return base > 0 && setrlimit(RLIMIT_AS, &lim) == 0;
        },
        check);
}
