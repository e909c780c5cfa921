#pragma once
#include "InChild.h"
#include <csignal>
#include <sys/resource.h>

// Runs `check` in a forked child whose files may not grow beyond `limit` bytes and returns what
// it returned. SIGXFSZ is ignored there, so the limit shows as a failed write (EFBIG) instead of
// ending the process, and the test process keeps its own limits.
inline QString inChildWithFileSizeLimit(rlim_t limit, const std::function<QString()>& check) {
    return inChild(
        [limit] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit lim{};
            getrlimit(RLIMIT_FSIZE, &lim);
            lim.rlim_cur = limit;
            return setrlimit(RLIMIT_FSIZE, &lim) == 0;
        },
        check);
}
