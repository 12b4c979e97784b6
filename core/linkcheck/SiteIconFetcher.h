// SiteIconFetcher: fetches the site icons of items that have none, with the link checker's manners:
// few requests at once, few per host, a timeout, its user agent, no proxy, no cookies, and bounded
// answers. For each item it reads the head of the page for <link rel="icon"> (and its kin), then
// falls back to /favicon.ico; the picture becomes the record's icon through SiteIcon::fromBytes.
#pragma once

#include "HostQueue.h"
#include "LinkDetail.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class LinkBodyRequest;
class NotebookNode;

// The most bytes read of a page (only its head is wanted: a longer page is read that far) and of an
// icon (a longer one is refused).
constexpr qsizetype MaxIconPageBytes = 256 * 1024;
constexpr qsizetype MaxIconBytes = 256 * 1024;

// One item as it stood when the fetch began. node is only dereferenced by the caller; id finds the
// item again in a tree that may have changed meanwhile.
struct SiteIconTarget
{
    NotebookNode *node = nullptr;
    quint64 id = 0;
    QString path; // the titles from the model down to the item, joined by " / "
    QString url;  // the page asked for
};

struct SiteIconResult
{
    enum class Outcome { Waiting, Fetched, NotFound, Cancelled };
    SiteIconTarget target;
    Outcome outcome = Outcome::Waiting;
    QByteArray icon;                 // Fetched: the PNG; results with the same picture share the bytes
    QString iconUrl;                 // Fetched: where it came from
    QList<SiteIconFailure> failures; // NotFound: each address tried and why it gave no icon
};

// The icon addresses a page's head names, best first: rel="icon" and "shortcut icon" in the order
// given, then "apple-touch-icon", resolved against the page (or its <base href>). Reads up to
// </head> or <body>, and at most MaxIconPageBytes.
QList<QUrl> siteIconLinks(const QByteArray &html, const QUrl &page);

class SiteIconFetcher : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        int timeoutMs = 10000; // for each request, from connecting to the last byte
        int maxInFlight = 16;  // requests at once (never more than a quarter of the open-file limit)
        int maxPerHost = 2;    // requests at once to one host name
    };

    explicit SiteIconFetcher(QObject *parent = nullptr);
    ~SiteIconFetcher() override;
    Q_DISABLE_COPY_MOVE(SiteIconFetcher)

    // The items below root (root itself too when it is an item), in tree order, whose address is an
    // http or https one as Connect opens it and that have no icon yet. Only reads.
    static std::vector<SiteIconTarget> snapshot(const NotebookNode &root);

    // The icons root's nodes hold already: a fetched icon equal to one of them takes its bytes, so
    // that the notebook keeps one copy of each picture. For the next start().
    void shareWith(const NotebookNode &root);

    void setOptions(const Options &options) { m_options = options; }
    const Options &options() const { return m_options; }

    // Starts fetching, replacing the results of an earlier run (which is cancelled). Returns at once;
    // progressChanged and finished follow from the event loop.
    void start(std::vector<SiteIconTarget> targets);
    // Stops: requests under way are dropped and what was not done becomes Cancelled.
    void cancel();
    bool isRunning() const { return m_running; }

    const std::vector<SiteIconResult> &results() const { return m_results; }
    int fetchedCount() const;
    int notFoundCount() const;

Q_SIGNALS:
    void progressChanged(int done, int total);
    // Every target is done (also after cancel).
    void finished();

private:
    using Request = LinkBodyRequest;
    struct Job
    {
        int row = 0;
        QUrl url;               // what is asked next
        int redirects = 0;      // of the request under way
        QUrl requested;         // the candidate that url redirects from
        bool page = true;       // asking for the page, not an icon
        QList<QUrl> candidates; // icons still to try
        bool pageAnswered = false;
        QList<SiteIconFailure> failures; // each candidate's
    };
    void schedule();
    void launch(const HostQueue::Slot &slot);
    void onDone(Request *request);
    void nextCandidate(int job);
    // The icon at key is known now: the jobs that waited for it go on.
    void settle(const QString &key);
    void finishRow(int row, SiteIconResult::Outcome outcome);
    void stopRequests();
    void checkFinished();

    Options m_options;
    std::vector<SiteIconResult> m_results;
    std::vector<Job> m_jobs;
    std::vector<Request *> m_requests;
    HostQueue m_queue;
    // Icons already fetched in this run, by address (an empty value: it was no picture), and the
    // pictures by content, so that results share their bytes.
    QHash<QString, QByteArray> m_byAddress;
    QHash<QString, SiteIconFailure> m_failureByAddress;
    QHash<QByteArray, QByteArray> m_pictures;
    QHash<QByteArray, QByteArray> m_known; // from shareWith
    // Icons being asked for, with the jobs that wait for the same address meanwhile.
    QHash<QString, std::vector<int>> m_waiting;
    int m_done = 0;
    bool m_running = false;
    bool m_finishPosted = false;
};
