// HostQueue: the order in which the link checker and the site icon fetcher send their requests: a few
// at once, fewer to one host, the hosts with work taken in turn, so that one large site neither floods
// the network nor keeps the others waiting.
#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

#include <deque>
#include <optional>

class HostQueue
{
public:
    struct Slot
    {
        int job = 0;
        QString host; // the key the request counts against; give it back to done()
    };

    // Starts afresh, without jobs or requests: at most maxInFlight requests at once (and never more
    // than a quarter of the open-file limit, since each holds a descriptor), maxPerHost to one host.
    void reset(int maxInFlight, int maxPerHost);
    // Forgets the jobs waiting and the requests under way (which the caller stops).
    void clear();

    // Queues job to be sent to url's host (by linkHostKey); front puts it before the host's other
    // jobs, for an item's next step, so that items end one by one rather than all at the end.
    void enqueue(int job, const QUrl &url, bool front);
    // The next job that may be sent now, counted as under way; nullopt when none may.
    std::optional<Slot> next();
    // A request taken by next() has ended: its host may send another.
    void done(const QString &host);

private:
    struct HostState
    {
        std::deque<int> jobs;
        int inFlight = 0;
        bool ready = false; // in m_readyHosts
    };

    QHash<QString, HostState> m_hosts;
    std::deque<QString> m_readyHosts;
    int m_inFlight = 0;
    int m_maxInFlight = 1;
    int m_maxPerHost = 1;
};
