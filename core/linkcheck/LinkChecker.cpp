// LinkChecker: the queue per host, the requests and their answers, and the watch on the model.
#include "LinkChecker.h"

#include "ConnectAddress.h"
#include "LinkRequest.h"
#include "NotebookModel.h"

#include <QTimer>

#include <algorithm>

// Turns a snapshot of notebook items into result rows, requesting their addresses in the
// background. start() builds the rows and a job for each address that can be requested. schedule()
// launches what the host queue hands out, and onDone() passes an HTTP answer to conclude(), which
// finishes the row or queues the job again; release() then frees the host's place and schedules
// more. Flights find their job, and jobs their row, by index, so both vectors keep their order
// during a run. Separately, watch() follows the model and marks rows whose item changed or left
// the tree.
LinkChecker::LinkChecker(QObject *parent)
    : QObject(parent)
{}

LinkChecker::~LinkChecker()
{
    // Not cancel(): that would emit signals for the waiting rows while the object is being
    // destroyed.
    stopRequests();
}

QString LinkChecker::checkedAddress(const QString &kind, const QString &address)
{
    if (address.isEmpty())
        return {};
    QString target;
    // A kind with a scheme of its own gets its target built; for other kinds the address counts
    // only when it already begins with a known scheme. Either way the target must be http or
    // https, in any letter case, or the item is not checked.
    if (const auto scheme = connectSchemeForKind(kind))
        target = connectTarget(*scheme, address);
    else if (!knownSchemePrefix(address).isEmpty())
        target = address;
    else
        return {};
    if (target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return target;
    return {};
}

std::optional<LinkAddressChange> LinkChecker::newAddressFor(const LinkCheckResult &result)
{
    if (result.status != LinkStatus::Moved)
        return std::nullopt;
    return addressChangeTo(result, QUrl(result.finalUrl));
}

std::optional<LinkAddressChange> LinkChecker::addressChangeTo(const LinkCheckResult &result,
                                                              const QUrl &final)
{
    if (!isCheckableLinkUrl(final))
        return std::nullopt;
    const bool secure = final.scheme() == QLatin1String("https");
    LinkAddressChange change;
    change.node = result.target.node;
    change.kind = secure ? QStringLiteral("Https") : QStringLiteral("Http");
    change.address = final.toString();
    if (knownSchemePrefix(result.target.address).isEmpty())
        change.address = change.address.mid(urlTypePrefix(secure ? utHttps : utHttp).size());
    return change;
}

QString LinkChecker::pathOf(const NotebookNode *node)
{
    QStringList titles;
    // Climbs from the item and prepends, so the topmost title comes first. The root's title is
    // left out; null or the root itself gives an empty path.
    for (const NotebookNode *n = node; n && !n->isRoot(); n = n->parentNode())
        titles.prepend(n->text());
    return titles.join(QStringLiteral(" / "));
}

std::vector<LinkTarget> LinkChecker::snapshot(const NotebookNode &root)
{
    std::vector<LinkTarget> targets;
    std::vector<const NotebookNode *> pending{&root};
    while (!pending.empty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        // A node without a parent is not taken as a target even if it has a detail list, but its
        // children are still visited.
        if (node->hasDetailList() && node->hasParent()) {
            LinkTarget target;
            target.node = const_cast<NotebookNode *>(node);
            target.path = pathOf(node);
            target.kind = node->line(LineType);
            target.address = node->line(LineAddress);
            target.url = checkedAddress(target.kind, target.address);
            target.added = node->record().added;
            target.history = node->record().check;
            targets.push_back(std::move(target));
        }
        // Pushed last to first because the stack pops from its end: children A, B, C go in as C,
        // B, A, so A and its subtree come before B.
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
    return targets;
}

std::vector<LinkTarget> LinkChecker::notCheckedSince(std::vector<LinkTarget> targets, qint64 cutoff)
{
    std::erase_if(targets, [cutoff](const LinkTarget &t) {
        // With a cutoff of 1000, a link checked at 1000 is dropped and one checked at 999 stays.
        // The test for 0 keeps links never checked even when the cutoff is 0 or negative.
        return t.history.lastChecked != 0 && t.history.lastChecked >= cutoff;
    });
    return targets;
}

std::optional<CheckHistory> LinkChecker::historyAfter(const LinkCheckResult &result)
{
    const std::optional<CheckHistory::Outcome> outcome = checkOutcomeOf(result.status);
    // A time of 0 marks a row without a verdict of its own, such as a cancelled one; adding it
    // would record a check that did not happen.
    if (!outcome || result.checkedAt == 0)
        return std::nullopt;
    return nextCheckHistory(result.target.history, *outcome, quint8(result.status),
                            quint16(std::clamp(result.httpCode, 0, 0xffff)), result.checkedAt);
}

LinkHealth LinkChecker::healthOf(const LinkCheckResult &result, const LinkHealthRules &rules)
{
    return linkHealth(historyAfter(result).value_or(result.target.history), rules);
}

std::vector<LinkTarget> LinkChecker::snapshot(const NotebookModel &model, const QModelIndex &root)
{
    return snapshot(*model.nodeFromIndex(root));
}

void LinkChecker::start(std::vector<LinkTarget> targets)
{
    // Comes first, while m_results still holds the earlier run: cancel() marks its waiting rows
    // and emits signals with their row numbers.
    cancel();
    m_results.clear();
    m_jobs.clear();
    m_queue.reset(m_options.maxInFlight, m_options.maxPerHost);
    m_done = 0;
    m_cancelled = 0;
    m_results.reserve(targets.size());
    m_rowOfNode.clear();
    for (LinkTarget &target : targets) {
        LinkCheckResult result;
        result.target = std::move(target);
        // The row number is the size before the push below. A node that occurs twice keeps its
        // later row here, so only that row follows the model's changes.
        m_rowOfNode.insert(result.target.node, int(m_results.size()));
        m_results.push_back(std::move(result));
    }
    m_running = true;
    for (int row = 0; row < int(m_results.size()); ++row) {
        LinkCheckResult &result = m_results[size_t(row)];
        if (result.target.url.isEmpty()) {
            // checkedAt stays 0, so historyAfter() adds nothing to the item's history.
            result.status = LinkStatus::NotChecked;
            ++m_done;
            continue;
        }
        const std::optional<QUrl> url = linkRequestUrl(result.target.url);
        if (!url) {
            result.status = LinkStatus::BadAddress;
            // The verdict needs no request but gets a time all the same; without one
            // historyAfter() would pass over it.
            result.checkedAt = m_options.clock ? m_options.clock() : recordNow();
            ++m_done;
            continue;
        }
        Job job;
        job.row = row;
        job.url = *url;
        job.chain = LinkRedirectChain(*url);
        m_jobs.push_back(std::move(job));
        m_queue.enqueue(int(m_jobs.size()) - 1, *url, false);
    }
    // Reports the rows settled without a request: with 10 targets, 3 without an address to check
    // and 1 malformed, progress begins at 4 of 10.
    Q_EMIT progressChanged(m_done, int(m_results.size()));
    schedule();
    checkFinished();
}

void LinkChecker::stopRequests()
{
    // The flights leave the member first, so a later look-up finds none. Signals are cut before
    // abandon(), and deletion is left to the event loop because a slot may call cancel() while
    // onDone() still works with the request.
    auto flights = std::move(m_flights);
    m_flights.clear();
    for (auto &[request, flight] : flights) {
        request->disconnect(this);
        request->abandon();
        request->deleteLater();
    }
    m_queue.clear();
}

// Swapping with an empty vector gives up the memory, which clear() would keep. Flights and queue
// slots refer to jobs by index, so this belongs after the last request has ended.
void LinkChecker::forgetJobs()
{
    // A finished check keeps its results only.
    std::vector<Job>().swap(m_jobs);
    m_queue.clear();
}

void LinkChecker::cancel()
{
    if (!m_running)
        return;
    stopRequests();
    for (int row = 0; row < int(m_results.size()); ++row) {
        LinkCheckResult &result = m_results[size_t(row)];
        // A job queued for its GET or its next redirect is still Waiting too, so its row ends as
        // NotChecked even if httpCode already holds an answer.
        if (result.status == LinkStatus::Waiting) {
            result.status = LinkStatus::NotChecked;
            result.detail = {LinkDetailKind::Cancelled, {}};
            ++m_done;
            ++m_cancelled;
            Q_EMIT resultChanged(row);
        }
    }
    // Cleared before finished(), so a slot on that signal sees isRunning() false and can start the
    // next check.
    m_running = false;
    forgetJobs();
    Q_EMIT progressChanged(m_done, int(m_results.size()));
    Q_EMIT finished();
}

void LinkChecker::schedule()
{
    while (const std::optional<HostQueue::Slot> slot = m_queue.next())
        launch(*slot);
}

// Requests are written by hand (LinkRequest): no proxy, no cookies, no credentials, no cache, and
// nothing read past an answer's head.
void LinkChecker::launch(const HostQueue::Slot &slot)
{
    const Job &job = m_jobs[size_t(slot.job)];
    auto *request = new LinkRequest(job.url, job.head, linkUserAgent(), m_options.timeoutMs, this);
    // Registered before start(), so onDone() finds the flight however soon the answer comes.
    m_flights[request] = {slot.job, slot.host};
    connect(request, &LinkRequest::done, this, [this, request] { onDone(request); });
    request->start();
}

void LinkChecker::onDone(LinkRequest *request)
{
    const auto it = m_flights.find(request);
    if (it == m_flights.end())
        return;
    // A copy, because finishRow() emits signals and a slot that calls cancel() empties m_flights.
    const Flight flight = it->second;
    const LinkRequest::Outcome &outcome = request->outcome();
    if (outcome.httpStatus) {
        conclude(flight, outcome.httpStatus, outcome.location);
    } else {
        LinkCheckResult &result = m_results[size_t(m_jobs[size_t(flight.job)].row)];
        result.detail = outcome.detail;
        finishRow(m_jobs[size_t(flight.job)].row, outcome.failure);
    }
    release(request);
}

void LinkChecker::conclude(const Flight &flight, int httpStatus, const QByteArray &location)
{
    Job &job = m_jobs[size_t(flight.job)];
    LinkCheckResult &result = m_results[size_t(job.row)];
    result.httpCode = httpStatus;
    const LinkReplyVerdict verdict = interpretLinkReply(job.url, job.head, httpStatus, location);
    switch (verdict.action) {
    case LinkReplyVerdict::Action::RetryWithGet:
        // The row stays Waiting and m_done is unchanged; the job goes back to the queue and is
        // launched after release().
        job.head = false;
        m_queue.enqueue(flight.job, job.url, true);
        return;
    case LinkReplyVerdict::Action::Follow:
        // Only the first redirect's code is kept: 302 followed by 301 leaves 302 here, while
        // httpCode moves on to the latest answer.
        if (!result.redirectCode)
            result.redirectCode = httpStatus;
        // When the chain refuses the hop, the row ends with the chain's status, and finalUrl names
        // the address that was not requested.
        if (!job.chain.follow(verdict.next, verdict.permanent)) {
            result.finalUrl = verdict.next.toString();
            result.redirects = job.chain.hops();
            finishRow(job.row, job.chain.status());
            return;
        }
        job.url = verdict.next;
        // The new address is tried with HEAD again, even if the one before needed GET.
        job.head = true;
        result.redirects = job.chain.hops();
        result.finalUrl = job.url.toString();
        m_queue.enqueue(flight.job, job.url, true);
        return;
    case LinkReplyVerdict::Action::Finish:
        break;
    }
    if (verdict.status == LinkStatus::BadRedirect)
        result.detail = location.isEmpty()
                            ? LinkDetail{LinkDetailKind::RedirectWithoutLocation, {}}
                            : LinkDetail{LinkDetailKind::RedirectTo, {QString::fromUtf8(location.left(200))}};
    // Only an Ok verdict is replaced by the chain's own status, which takes the redirects into
    // account; a failure at the final address stands as it is.
    finishRow(job.row, verdict.status == LinkStatus::Ok ? job.chain.okStatus() : verdict.status);
}

void LinkChecker::release(LinkRequest *request)
{
    auto it = m_flights.find(request);
    // The flight is already gone if a slot cancelled the run meanwhile; stopRequests() has then
    // dealt with the request and the queue.
    if (it == m_flights.end())
        return;
    // Copied because erase() destroys the flight. The host's place is given back before
    // schedule(), so the next job can use it at once.
    const QString host = it->second.host;
    m_flights.erase(it);
    request->disconnect(this);
    request->deleteLater();
    m_queue.done(host);
    schedule();
    checkFinished();
}

void LinkChecker::finishRow(int row, LinkStatus status)
{
    // Status and time are written before the signals, so slots read a finished row.
    m_results[size_t(row)].status = status;
    m_results[size_t(row)].checkedAt = m_options.clock ? m_options.clock() : recordNow();
    ++m_done;
    Q_EMIT resultChanged(row);
    Q_EMIT progressChanged(m_done, int(m_results.size()));
}

void LinkChecker::checkFinished()
{
    if (!m_running || m_done < int(m_results.size()) || m_finishPosted)
        return;
    // Posted, so a check with nothing to request still finishes after start() has returned.
    m_finishPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_finishPosted = false;
        // Tested again because cancel() or a new start() may have come since the timer was posted.
        // With the flag reset, a run still under way can post its own end later.
        if (!m_running || m_done < int(m_results.size()))
            return;
        m_running = false;
        forgetJobs();
        Q_EMIT finished();
    });
}

void LinkChecker::watch(NotebookModel *model)
{
    for (const QMetaObject::Connection &c : m_modelConnections)
        disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    if (!model)
        return;
    // Removal is caught before it happens, while the nodes can still be reached by index;
    // insertion only afterwards, for the same reason.
    m_modelConnections.push_back(connect(
        model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex &parent, int first, int last) { markSubtree(parent, first, last, false); }));
    m_modelConnections.push_back(connect(
        model, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex &parent, int first, int last) { markSubtree(parent, first, last, true); }));
    m_modelConnections.push_back(connect(model, &QAbstractItemModel::dataChanged, this,
                                         [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                                             if (!m_model)
                                                 return;
                                             for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
                                                 const NotebookNode *node = m_model->nodeFromIndex(
                                                     m_model->index(r, 0, topLeft.parent()));
                                                 const auto it = m_rowOfNode.constFind(node);
                                                 if (it != m_rowOfNode.constEnd())
                                                     compareRow(*it, node);
                                             }
                                         }));
    // Works on m_results alone and touches no node, since it also runs when the model is being
    // destroyed.
    auto allGone = [this] {
        for (int row = 0; row < int(m_results.size()); ++row)
            if (m_results[size_t(row)].staleness != LinkStaleness::Deleted) {
                m_results[size_t(row)].staleness = LinkStaleness::Deleted;
                Q_EMIT stalenessChanged(row);
            }
    };
    m_modelConnections.push_back(connect(model, &QAbstractItemModel::modelAboutToBeReset, this, allGone));
    m_modelConnections.push_back(connect(model, &QObject::destroyed, this, allGone));
}

void LinkChecker::markSubtree(const QModelIndex &parent, int first, int last, bool inserted)
{
    if (!m_model || m_rowOfNode.isEmpty())
        return;
    std::vector<const NotebookNode *> pending;
    // The model's signal names only the top rows of a removed or inserted range, so the items
    // below them are found by walking the nodes.
    for (int r = first; r <= last; ++r)
        pending.push_back(m_model->nodeFromIndex(m_model->index(r, 0, parent)));
    while (!pending.empty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        const auto it = m_rowOfNode.constFind(node);
        if (it != m_rowOfNode.constEnd()) {
            LinkCheckResult &result = m_results[size_t(*it)];
            if (!inserted && result.staleness != LinkStaleness::Deleted) {
                result.staleness = LinkStaleness::Deleted;
                Q_EMIT stalenessChanged(*it);
            } else if (inserted && result.staleness == LinkStaleness::Deleted) {
                // Back in the tree (an undone delete): fresh again if it still holds what was checked.
                result.staleness = LinkStaleness::Changed;
                // compareRow() passes over Deleted rows, hence the change to Changed before this
                // call.
                compareRow(*it, node);
                Q_EMIT stalenessChanged(*it);
            }
        }
        for (int i = 0; i < node->childCount(); ++i)
            pending.push_back(node->child(i));
    }
}

void LinkChecker::compareRow(int row, const NotebookNode *live)
{
    LinkCheckResult &result = m_results[size_t(row)];
    if (result.staleness == LinkStaleness::Deleted)
        return;
    // Only address and kind count, so a new title leaves the row Fresh. An edit that is taken back
    // turns Changed into Fresh again.
    const bool same =
        live->line(LineAddress) == result.target.address && live->line(LineType) == result.target.kind;
    const LinkStaleness now = same ? LinkStaleness::Fresh : LinkStaleness::Changed;
    if (now != result.staleness) {
        result.staleness = now;
        Q_EMIT stalenessChanged(row);
    }
}
