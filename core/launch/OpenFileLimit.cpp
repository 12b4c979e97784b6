// OpenFileLimit: setrlimit(RLIMIT_NOFILE) with the soft limit raised to the hard one.
#include "OpenFileLimit.h"

#include <sys/resource.h>

namespace {
// Keeps the soft limit found before the first successful raise, so a forked child can put it back
// before exec; it means nothing until raised is true.
rlim_t startingSoftLimit = RLIM_INFINITY;
bool raised = false;
} // namespace

long raiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    // Nothing to raise: raised stays false, so a later restore does nothing.
    if (limit.rlim_cur >= limit.rlim_max)
        return long(limit.rlim_cur);
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return long(before);
    if (!raised) {
        startingSoftLimit = before;
        raised = true;
    }
    return long(limit.rlim_cur);
}

long startingOpenFileLimit()
{
    return raised ? long(startingSoftLimit) : -1;
}

void restoreStartingOpenFileLimit()
{
    if (!raised)
        return;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    // The hard limit stays as just read; lowering only the soft one needs no privilege.
    limit.rlim_cur = startingSoftLimit;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}
