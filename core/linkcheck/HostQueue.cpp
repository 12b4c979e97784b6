// HostQueue: a round robin over the hosts that have work and room.
#include "HostQueue.h"

#include "LinkReply.h"

#include <algorithm>
#include <limits>

#include <sys/resource.h>

namespace {

// Each request holds one descriptor: a quarter of the limit on open files at most, so saves, recovery
// writes and message boxes always find one.
int socketBudget()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<int>::max();
    return int(std::clamp<rlim_t>(limit.rlim_cur / 4, 4, std::numeric_limits<int>::max()));
}

} // namespace

void HostQueue::reset(int maxInFlight, int maxPerHost)
{
    clear();
    m_maxInFlight = std::min(std::max(1, maxInFlight), socketBudget());
    m_maxPerHost = std::max(1, maxPerHost);
}

void HostQueue::clear()
{
    m_hosts = {};
    m_readyHosts = {};
    m_inFlight = 0;
}

void HostQueue::enqueue(int job, const QUrl &url, bool front)
{
    const QString host = linkHostKey(url);
    HostState &state = m_hosts[host];
    if (front)
        state.jobs.push_front(job);
    else
        state.jobs.push_back(job);
    if (!state.ready && state.inFlight < m_maxPerHost) {
        state.ready = true;
        m_readyHosts.push_back(host);
    }
}

std::optional<HostQueue::Slot> HostQueue::next()
{
    while (m_inFlight < m_maxInFlight && !m_readyHosts.empty()) {
        QString host = std::move(m_readyHosts.front());
        m_readyHosts.pop_front();
        HostState &state = m_hosts[host];
        state.ready = false;
        if (state.jobs.empty() || state.inFlight >= m_maxPerHost)
            continue;
        const int job = state.jobs.front();
        state.jobs.pop_front();
        ++state.inFlight;
        ++m_inFlight;
        // Round robin: the host goes to the back of the line while it has work and room.
        if (!state.jobs.empty() && state.inFlight < m_maxPerHost) {
            state.ready = true;
            m_readyHosts.push_back(host);
        }
        return Slot{job, std::move(host)};
    }
    return std::nullopt;
}

void HostQueue::done(const QString &host)
{
    --m_inFlight;
    const auto state = m_hosts.find(host);
    if (state == m_hosts.end())
        return;
    --state->inFlight;
    if (!state->jobs.empty() && !state->ready) {
        state->ready = true;
        m_readyHosts.push_back(host);
    }
}
