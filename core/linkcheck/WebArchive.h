// WebArchive: asks a web archive (the Wayback Machine's availability API, or one that answers as it
// does) whether it holds a copy of an address, or to save one, with the link checker's manners: its
// user agent, no proxy, no cookies, a timeout, few requests at once. A redirect is followed only on the
// archive's own host; one elsewhere is refused. Nothing is asked until lookUp() or save() is called.
#pragma once

#include "HostQueue.h"
#include "LinkDetail.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <vector>

class LinkBodyRequest;

struct ArchiveQuery
{
    QString address;  // the page's address as it is checked (http or https)
    qint64 added = 0; // when the item was added: the copy closest to it is asked for; 0 for the latest
};

struct ArchiveResult
{
    enum class Outcome : quint8 {
        Waiting,
        Found,       // lookUp: a copy, at copy
        NotArchived, // lookUp: the archive holds none
        Saved,       // save: the archive took the page (copy: where, when it said)
        Malformed,   // the answer is not the archive's
        Refused,     // a redirect away from the archive's host (detail: from, to)
        Failed,      // no answer, or an HTTP error (detail says which)
        Cancelled,
    };
    ArchiveQuery query;
    Outcome outcome = Outcome::Waiting;
    QUrl copy;
    qint64 copiedAt = 0; // ms since 1970 (UTC), 0 when not known
    LinkDetail detail;
};

// "Found", "No copy", ..., in the user's language when a translator is installed; in English; a key.
QString archiveOutcomeText(ArchiveResult::Outcome outcome);
QString archiveOutcomeEnglishText(ArchiveResult::Outcome outcome);
QString archiveOutcomeKey(ArchiveResult::Outcome outcome);

class WebArchive : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QUrl base;             // the archive, e.g. https://archive.org; DefaultArchiveBase when empty
        int timeoutMs = 15000; // for each request, from connecting to the last byte
        int maxInFlight = 2;   // requests at once: the archive is one host, and asked politely
    };

    explicit WebArchive(QObject *parent = nullptr);
    ~WebArchive() override;
    Q_DISABLE_COPY_MOVE(WebArchive)

    void setOptions(const Options &options) { m_options = options; }
    const Options &options() const { return m_options; }
    QUrl base() const;

    // Asks for each query's copy, replacing an earlier run (which is cancelled). Returns at once;
    // resultChanged and finished follow from the event loop.
    void lookUp(std::vector<ArchiveQuery> queries);
    // Asks the archive to save each page.
    void save(std::vector<ArchiveQuery> queries);
    void cancel();
    bool isRunning() const { return m_running; }
    const std::vector<ArchiveResult> &results() const { return m_results; }

Q_SIGNALS:
    void resultChanged(int row);
    // Every query is done (also after cancel).
    void finished();

private:
    struct Job
    {
        QUrl url;
        int redirects = 0;
    };
    void start(std::vector<ArchiveQuery> queries, bool saving);
    void schedule();
    void launch(const HostQueue::Slot &slot);
    // host by value: clearing the request's callback destroys the copy it captured.
    void onDone(LinkBodyRequest *request, int row, QString host);
    void finishRow(int row, ArchiveResult::Outcome outcome);
    void stopRequests();
    void checkFinished();

    Options m_options;
    bool m_saving = false;
    std::vector<ArchiveResult> m_results;
    std::vector<Job> m_jobs;
    std::vector<LinkBodyRequest *> m_requests;
    HostQueue m_queue;
    int m_done = 0;
    bool m_running = false;
    bool m_finishPosted = false;
};
