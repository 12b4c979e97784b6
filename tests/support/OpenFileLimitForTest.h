// OpenFileLimitForTest: the soft limit on open files changed for one test and put back when it ends.
#pragma once

#include <sys/resource.h>

class OpenFileLimitForTest
{
public:
    OpenFileLimitForTest() { m_known = ::getrlimit(RLIMIT_NOFILE, &m_saved) == 0; }
    ~OpenFileLimitForTest() { restore(); }
    OpenFileLimitForTest(const OpenFileLimitForTest &) = delete;
    OpenFileLimitForTest &operator=(const OpenFileLimitForTest &) = delete;

    // False when the limits could not be read; then nothing is changed.
    bool isKnown() const { return m_known; }
    // The limits in force when the test began.
    const rlimit &saved() const { return m_saved; }
    // Sets the soft limit (the hard one stays); true when the system took it.
    bool setSoft(rlim_t soft)
    {
        if (!m_known)
            return false;
        rlimit changed = m_saved;
        changed.rlim_cur = soft;
        m_changed = ::setrlimit(RLIMIT_NOFILE, &changed) == 0 || m_changed;
        return ::getrlimit(RLIMIT_NOFILE, &changed) == 0 && changed.rlim_cur == soft;
    }
    // The limits of the test's start again, also after the code under test raised them.
    void restore()
    {
        if (m_changed)
            ::setrlimit(RLIMIT_NOFILE, &m_saved);
        m_changed = false;
    }

private:
    rlimit m_saved{};
    bool m_known = false;
    bool m_changed = false;
};
