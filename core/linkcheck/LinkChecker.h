// LinkChecker: checks the http and https addresses of a notebook with HEAD (or GET) requests, politely
// and in the background, and keeps the results beside a snapshot of the items checked.
#pragma once

#include "HostQueue.h"
#include "LinkDetail.h"
#include "LinkHealth.h"
#include "LinkReply.h"
#include "LinkStatus.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class LinkRequest;
class NotebookModel;
class NotebookNode;
class QModelIndex;

// One item as it stood when the check began. The node pointer is the item's identity: it is only
// dereferenced while the item is known to be in the tree (see LinkCheckResult::staleness).
struct LinkTarget
{
    NotebookNode *node = nullptr;
    QString path;         // the titles from the model down to the item, joined by " / "
    QString kind;         // line 2 of the detail list
    QString address;      // line 1 of the detail list
    QString url;          // the text Connect opens for it; empty when there is none to check
    qint64 added = 0;     // when the item was added (its record's), 0 when not known
    CheckHistory history; // what the checks before this one found
};

enum class LinkStaleness : quint8 {
    Fresh,   // the item is in the tree with the address and kind checked
    Changed, // the item's address or kind changed since the check
    Deleted, // the item left the tree
};

struct LinkCheckResult
{
    LinkTarget target;
    LinkStatus status = LinkStatus::Waiting;
    int httpCode = 0;     // the last HTTP status code received, 0 when none
    QString finalUrl;     // where the redirects led (empty without redirects)
    LinkDetail detail;    // the reason for a failure
    int redirects = 0;    // redirects followed
    int redirectCode = 0; // the status code of the first redirect (301, 302, ...), 0 without one
    LinkStaleness staleness = LinkStaleness::Fresh;
    qint64 checkedAt = 0; // when the answer came (the checker's clock), 0 when not checked
};

// A new address for an item whose address moved for good: the final address, with the kind of address
// that follows its scheme ("Http" or "Https"), written with its scheme in front only when the old one was.
struct LinkAddressChange
{
    NotebookNode *node = nullptr;
    QString address;
    QString kind;
};

class LinkChecker : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        int timeoutMs = 10000; // for each request, from sending to the status line
        int maxInFlight = 16;  // requests at once (and never more than a quarter of the open-file limit)
        int maxPerHost = 2;    // requests at once to one host name
        std::function<qint64()> clock; // the time of a result, in ms since 1970; the system's when empty
    };

    explicit LinkChecker(QObject *parent = nullptr);
    ~LinkChecker() override;
    Q_DISABLE_COPY_MOVE(LinkChecker)

    // The titles from the model down to node, joined by " / ": how a result names its item.
    static QString pathOf(const NotebookNode *node);
    // Every item below root (root itself too when it is an item), in tree order. Only reads.
    static std::vector<LinkTarget> snapshot(const NotebookNode &root);
    // The same for a model's subtree; an invalid index stands for the whole notebook.
    static std::vector<LinkTarget> snapshot(const NotebookModel &model, const QModelIndex &root);
    // The address a check requests for an item, as Connect would open it; empty when the item's kind
    // is not one that is checked.
    static QString checkedAddress(const QString &kind, const QString &address);

    // The targets whose last check is older than cutoff (ms since 1970), or that were never checked.
    static std::vector<LinkTarget> notCheckedSince(std::vector<LinkTarget> targets, qint64 cutoff);
    // The item's history with this result added; nullopt when the row was not checked (a kind that
    // is not checked, a check cancelled before it).
    static std::optional<CheckHistory> historyAfter(const LinkCheckResult &result);
    // What the history calls the row's link after this check (before it when it was not checked).
    static LinkHealth healthOf(const LinkCheckResult &result, const LinkHealthRules &rules);

    // The change "Use New Address" makes for a result: only for Moved with a final address.
    static std::optional<LinkAddressChange> newAddressFor(const LinkCheckResult &result);
    // The change that gives the result's item the address to (an archived copy's), written as
    // newAddressFor writes one; nullopt when to is no address the checker requests.
    static std::optional<LinkAddressChange> addressChangeTo(const LinkCheckResult &result, const QUrl &to);

    void setOptions(const Options &options) { m_options = options; }
    const Options &options() const { return m_options; }

    // Starts checking targets, replacing the results of an earlier check (which is cancelled).
    // Returns at once; resultChanged, progressChanged and finished follow from the event loop.
    void start(std::vector<LinkTarget> targets);
    // Stops: requests under way are aborted and what was not checked becomes "Not checked".
    void cancel();
    bool isRunning() const { return m_running; }

    const std::vector<LinkCheckResult> &results() const { return m_results; }
    int doneCount() const { return m_done; }
    // The rows the last cancel() left unchecked; 0 when the check ran to its end.
    int cancelledCount() const { return m_cancelled; }

    // Follows the model's changes so results say when their item changed or went (staleness);
    // the model is only read. Call before or after start, with the model the targets came from.
    void watch(NotebookModel *model);

Q_SIGNALS:
    void resultChanged(int row);
    void progressChanged(int done, int total);
    // All targets are done (also after cancel).
    void finished();
    void stalenessChanged(int row);

private:
    struct Job
    {
        int row = 0;
        QUrl url;
        LinkRedirectChain chain{QUrl()};
        bool head = true;
    };
    struct Flight
    {
        int job = 0;
        QString host;
    };
    void stopRequests();
    void forgetJobs();
    void schedule();
    void launch(const HostQueue::Slot &slot);
    void onDone(LinkRequest *request);
    void conclude(const Flight &flight, int httpStatus, const QByteArray &location);
    void release(LinkRequest *request);
    void finishRow(int row, LinkStatus status);
    void checkFinished();

    void markSubtree(const QModelIndex &parent, int first, int last, bool inserted);
    void compareRow(int row, const NotebookNode *live);

    Options m_options;
    std::vector<LinkCheckResult> m_results;
    std::vector<Job> m_jobs;
    std::unordered_map<LinkRequest *, Flight> m_flights;
    HostQueue m_queue;
    int m_done = 0;
    int m_cancelled = 0;
    bool m_running = false;
    bool m_finishPosted = false;

    QPointer<NotebookModel> m_model;
    QHash<const NotebookNode *, int> m_rowOfNode;
    std::vector<QMetaObject::Connection> m_modelConnections;
};
