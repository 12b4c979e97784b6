// WebArchive: the questions queued on the archive's host, their answers read and their redirects
// judged.
#include "WebArchive.h"

#include "ArchiveReply.h"
#include "LinkBodyRequest.h"
#include "LinkReply.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace {
// One row of display names. text doubles as the lookup key for translations in the
// "ArchiveOutcome" context, while key is never translated.
struct OutcomeNames
{
    const char *text;
    const char *key;
};
// Indexed by the numeric value of ArchiveResult::Outcome, so the rows must stay in the enum's
// order.
constexpr OutcomeNames Names[] = {
    {QT_TRANSLATE_NOOP("ArchiveOutcome", "Waiting"), "waiting"},
    {QT_TRANSLATE_NOOP("ArchiveOutcome", "Copy found"), "found"},
    {QT_TRANSLATE_NOOP("ArchiveOutcome", "No copy"), "none"},
    {QT_TRANSLATE_NOOP("ArchiveOutcome", "Saved"), "saved"},
    {QT_TRANSLATE_NOOP("ArchiveOutcome", "Malformed answer"), "malformed"},
    {QT_TRANSLATE_NOOP("ArchiveOutcome", "Redirect refused"), "refused"},
    {QT_TRANSLATE_NOOP("ArchiveOutcome", "Failed"), "failed"},
    {QT_TRANSLATE_NOOP("ArchiveOutcome", "Cancelled"), "cancelled"},
};
// Catches a row missing or left over (Cancelled is 7, so 8 rows are needed), but not two rows
// swapped.
static_assert(std::size(Names) == size_t(ArchiveResult::Outcome::Cancelled) + 1);
} // namespace

QString archiveOutcomeText(ArchiveResult::Outcome outcome)
{
    return QCoreApplication::translate("ArchiveOutcome", Names[int(outcome)].text);
}

QString archiveOutcomeEnglishText(ArchiveResult::Outcome outcome)
{
    return QString::fromLatin1(Names[int(outcome)].text);
}

QString archiveOutcomeKey(ArchiveResult::Outcome outcome)
{
    return QString::fromLatin1(Names[int(outcome)].key);
}

WebArchive::WebArchive(QObject *parent)
    : QObject(parent)
{}

// Drops the requests without going through cancel(), so no resultChanged or finished is emitted
// during destruction.
WebArchive::~WebArchive()
{
    stopRequests();
}

QUrl WebArchive::base() const
{
    return m_options.base.isEmpty() ? QUrl(DefaultArchiveBase) : m_options.base;
}

void WebArchive::lookUp(std::vector<ArchiveQuery> queries)
{
    start(std::move(queries), false);
}

void WebArchive::save(std::vector<ArchiveQuery> queries)
{
    start(std::move(queries), true);
}

// Shared by lookUp() and save(). A row number indexes m_results and m_jobs alike and is also the
// job number in the queue, so the two vectors must grow together.
void WebArchive::start(std::vector<ArchiveQuery> queries, bool saving)
{
    // Must come before the clearing: it reports the old run's waiting rows as Cancelled and emits
    // finished while those results still exist.
    cancel();
    m_saving = saving;
    m_results.clear();
    m_jobs.clear();
    m_done = 0;
    m_queue.reset(m_options.maxInFlight, m_options.maxInFlight);
    m_running = true;
    const QUrl archive = base();
    for (ArchiveQuery &query : queries) {
        ArchiveResult result;
        Job job;
        job.url = saving ? archiveSaveUrl(archive, query.address)
                         : archiveAvailabilityUrl(archive, query.address, query.added);
        // Moved only now, because the job's address above is built from the query.
        result.query = std::move(query);
        m_results.push_back(std::move(result));
        m_jobs.push_back(job);
        const int row = int(m_results.size()) - 1;
        // Such a row is done before the run begins and gets no resultChanged. It still has to be
        // counted: with three queries and one of these, m_done starts at 1 and the two answers
        // bring it to 3.
        if (!isCheckableLinkUrl(job.url)) {
            m_results.back().detail = {LinkDetailKind::NotAskable, {}};
            m_results.back().outcome = ArchiveResult::Outcome::Failed;
            ++m_done;
            continue;
        }
        m_queue.enqueue(row, job.url, false);
    }
    schedule();
    // Needed when nothing was queued (no queries, or none that can be asked): no answer would then
    // arrive to end the run.
    checkFinished();
}

// Empties m_requests before abandoning anything and clears each callback, so a dropped request
// can't reach onDone and touch a later run's rows.
void WebArchive::stopRequests()
{
    const std::vector<LinkBodyRequest *> requests = std::move(m_requests);
    m_requests.clear();
    for (LinkBodyRequest *request : requests) {
        request->done = nullptr;
        request->abandon();
        request->deleteLater();
    }
    m_queue.clear();
}

// Does nothing when idle, not even emit finished. Rows that already have an outcome keep it.
void WebArchive::cancel()
{
    if (!m_running)
        return;
    stopRequests();
    for (int row = 0; row < int(m_results.size()); ++row)
        if (m_results[size_t(row)].outcome == ArchiveResult::Outcome::Waiting)
            finishRow(row, ArchiveResult::Outcome::Cancelled);
    // Cleared before the signal, so that a slot sees the run as over and a finish already posted
    // by checkFinished() does not emit a second time.
    m_running = false;
    Q_EMIT finished();
}

void WebArchive::schedule()
{
    while (const std::optional<HostQueue::Slot> slot = m_queue.next())
        launch(*slot);
}

void WebArchive::launch(const HostQueue::Slot &slot)
{
    const Job &job = m_jobs[size_t(slot.job)];
    auto *request = new LinkBodyRequest(job.url, MaxArchiveReplyBytes, false, m_options.timeoutMs, this);
    m_requests.push_back(request);
    // row and host are copied because the slot lives only for one turn of schedule()'s loop, while
    // the answer comes later.
    request->done = [this, request, row = slot.job, host = slot.host] {
        onDone(request, row, host);
    };
    request->start();
}

// Takes one answer, gives its place back to the queue, then either settles the row or queues it
// again for a redirect.
void WebArchive::onDone(LinkBodyRequest *request, int row, QString host)
{
    const auto it = std::find(m_requests.begin(), m_requests.end(), request);
    if (it == m_requests.end())
        return;
    m_requests.erase(it);
    request->done = nullptr;
    // Not a plain delete: this runs inside the request's own callback.
    request->deleteLater();
    m_queue.done(host);

    Job &job = m_jobs[size_t(row)];
    ArchiveResult &result = m_results[size_t(row)];
    const QUrl archive = base();
    const int status = request->status;
    if (status >= 300 && status < 400) {
        const LinkReplyVerdict verdict = interpretLinkReply(job.url, false, status, request->location);
        const QString asked = job.url.toString();
        if (verdict.action != LinkReplyVerdict::Action::Follow) {
            result.detail = {LinkDetailKind::RedirectNotFollowed,
                             {asked, QString::fromUtf8(request->location.left(200))}};
            finishRow(row, ArchiveResult::Outcome::Failed);
        } else if (!isArchiveHost(verdict.next, archive)) {
            // Tested before the saving case, so a save that redirects to another host ends as
            // Refused, not Saved.
            result.detail = {LinkDetailKind::RedirectNotFollowed, {asked, verdict.next.toString()}};
            finishRow(row, ArchiveResult::Outcome::Refused);
        } else if (m_saving) {
            // The save endpoint answers with the copy it made.
            result.copy = verdict.next;
            finishRow(row, ArchiveResult::Outcome::Saved);
        } else if (job.redirects >= MaxLinkRedirects) {
            // redirects counts the hops already followed, so exactly MaxLinkRedirects are followed
            // and the next one fails.
            result.detail = {LinkDetailKind::TooManyRedirectsFrom, {asked}};
            finishRow(row, ArchiveResult::Outcome::Failed);
        } else {
            ++job.redirects;
            job.url = verdict.next;
            // The row stays Waiting and m_done is unchanged, so the run can't finish before the
            // redirect is answered.
            m_queue.enqueue(row, job.url, true);
        }
    } else if (status >= 200 && status < 300) {
        if (m_saving) {
            // A direct answer names no copy here, so result.copy stays empty.
            finishRow(row, ArchiveResult::Outcome::Saved);
        } else {
            const ArchiveAvailability answer = parseArchiveAvailability(request->body, archive);
            switch (answer.kind) {
            case ArchiveAvailability::Kind::Found:
                result.copy = answer.url;
                result.copiedAt = answer.copiedAt;
                finishRow(row, ArchiveResult::Outcome::Found);
                break;
            case ArchiveAvailability::Kind::NotArchived:
                finishRow(row, ArchiveResult::Outcome::NotArchived);
                break;
            case ArchiveAvailability::Kind::Malformed:
                finishRow(row, ArchiveResult::Outcome::Malformed);
                break;
            }
        }
    } else {
        // Status 0 means no HTTP answer came, and the request's own failure is kept; a 404 gives
        // HttpCode with "404".
        result.detail =
            status ? LinkDetail{LinkDetailKind::HttpCode, {QString::number(status)}} : request->failure;
        finishRow(row, ArchiveResult::Outcome::Failed);
    }
    schedule();
    checkFinished();
}

// Call once per row, since each call adds to m_done. Outcome and count are set before the signal,
// so slots read the new state.
void WebArchive::finishRow(int row, ArchiveResult::Outcome outcome)
{
    m_results[size_t(row)].outcome = outcome;
    ++m_done;
    Q_EMIT resultChanged(row);
}

// Ends the run from the event loop, so finished is never emitted inside lookUp() or save() by this
// path. m_finishPosted keeps it to one pending call.
void WebArchive::checkFinished()
{
    if (!m_running || m_done < int(m_results.size()) || m_finishPosted)
        return;
    m_finishPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_finishPosted = false;
        // Checked again because the run may have been cancelled or replaced since the call was
        // posted; a newer run with open rows posts its own later.
        if (!m_running || m_done < int(m_results.size()))
            return;
        m_running = false;
        m_queue.clear();
        Q_EMIT finished();
    });
}
