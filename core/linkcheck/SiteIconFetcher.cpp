// SiteIconFetcher: the requests with their bounded bodies and the page's icon links; HostQueue orders
// the requests, LinkConnection holds their sockets and SiteIcon decodes the pictures.
#include "SiteIconFetcher.h"

#include "LinkBodyRequest.h"
#include "LinkChecker.h"
#include "LinkConnection.h"
#include "LinkReply.h"
#include "NotebookNode.h"
#include "SiteIcon.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_map>

namespace {

// Candidates tried for one item: the page's links and /favicon.ico.
constexpr int MaxCandidates = 6;

// The value of the attribute name in a tag's text ("link rel=icon href=..."), "" when absent.
struct Tag
{
    // In lower case; an end tag keeps its slash, as in "/head".
    QByteArray name;
    // Names are in lower case, values as written apart from decoded entities. An attribute without
    // a value is present with an empty one.
    QHash<QByteArray, QByteArray> attributes;
};

// Decodes just these four entities, enough for an address such as a?x=1&amp;y=2, which becomes
// a?x=1&y=2. Others stay as they are.
QByteArray decodeEntities(QByteArray value)
{
    return value.replace("&amp;", "&").replace("&quot;", "\"").replace("&#39;", "'").replace("&apos;", "'");
}

// Splits the text between < and > in one pass, with i moving only forward. LINK REL="Icon"
// href=/a.png gives the name link, rel with the value Icon and href with the value /a.png.
Tag parseTag(QByteArrayView text)
{
    Tag tag;
    // The slash counts as a separator below, so it is stepped over first; otherwise the name of an
    // end tag would come out empty.
    qsizetype i = !text.isEmpty() && text[0] == '/' ? 1 : 0; // an end tag
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/';
    };
    while (i < text.size() && !space(text[i]))
        ++i;
    tag.name = text.first(i).toByteArray().toLower();
    while (i < text.size()) {
        while (i < text.size() && space(text[i]))
            ++i;
        const qsizetype nameStart = i;
        while (i < text.size() && !space(text[i]) && text[i] != '=')
            ++i;
        const QByteArray name = text.sliced(nameStart, i - nameStart).toByteArray().toLower();
        // Spaces may stand before the equals sign, but a slash ends the attribute.
        while (i < text.size() && space(text[i]) && text[i] != '/')
            ++i;
        QByteArray value;
        if (i < text.size() && text[i] == '=') {
            ++i;
            while (i < text.size() &&
                   (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
                ++i;
            if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
                const char quote = text[i++];
                const qsizetype end = text.indexOf(quote, i);
                // A quote that is never closed takes the rest of the tag. i then ends one past the
                // size, which every loop here treats as the end.
                const qsizetype stop = end < 0 ? text.size() : end;
                value = text.sliced(i, stop - i).toByteArray();
                i = stop + 1;
            } else {
                const qsizetype valueStart = i;
                // A slash does not end an unquoted value, unlike a name, so href=/favicon.ico
                // stays whole.
                while (i < text.size() &&
                       !(text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
                    ++i;
                value = text.sliced(valueStart, i - valueStart).toByteArray();
            }
        }
        // The first of several attributes with the same name wins, as in HTML.
        if (!name.isEmpty() && !tag.attributes.contains(name))
            tag.attributes.insert(name, decodeEntities(value));
    }
    return tag;
}

// The decoder's refusal as the fetch reports it.
LinkDetail refusalDetail(const SiteIcon::Icon &icon)
{
    switch (icon.refusal) {
    case SiteIcon::Refusal::Empty:
        return {LinkDetailKind::EmptyAnswer, {}};
    case SiteIcon::Refusal::TooManyBytes:
        return linkBodyLargerThan(SiteIcon::MaxSourceBytes);
    case SiteIcon::Refusal::NotAPicture:
        return {LinkDetailKind::NotAPicture, {}};
    case SiteIcon::Refusal::NotWholePng:
        return {LinkDetailKind::NotWholePng, {}};
    case SiteIcon::Refusal::TooLarge:
        return {LinkDetailKind::PictureLargerThan, {QString::number(SiteIcon::MaxSourceSide)}};
    case SiteIcon::Refusal::NotStored:
        return {LinkDetailKind::PictureNotStored, {}};
    case SiteIcon::Refusal::None:
    case SiteIcon::Refusal::Unreadable:
        // A refusal of None is worded as an unreadable picture; onDone() comes here only when
        // there is no PNG.
        break;
    }
    return {LinkDetailKind::UnreadablePicture, {QString::fromLatin1(icon.format)}};
}

} // namespace

// Scans the head of a page tag by tag, without building a document, and returns the addresses of
// its icons with the preferred ones first. Unfinished markup ends the scan and what was found
// until then is kept.
QList<QUrl> siteIconLinks(const QByteArray &html, const QUrl &page)
{
    const QByteArrayView text = QByteArrayView(html).first(std::min(html.size(), MaxIconPageBytes));
    QUrl base = page;
    QList<QUrl> icons, touchIcons;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf('<', pos);
        if (open < 0)
            break;
        // Links inside a comment do not count. A comment that is not closed hides the rest of the
        // text.
        if (text.sliced(open).startsWith("<!--")) {
            const qsizetype end = text.indexOf("-->", open + 4);
            if (end < 0)
                break;
            pos = end + 3;
            continue;
        }
        const qsizetype close = text.indexOf('>', open);
        if (close < 0)
            break;
        const Tag tag = parseTag(text.sliced(open + 1, close - open - 1));
        pos = close + 1;
        // The scan stops where the head ends, or where a body opens without an end tag for the
        // head.
        if (tag.name == "/head" || tag.name == "body")
            break;
        // A script or style may hold anything that looks like a tag.
        if (tag.name == "script" || tag.name == "style") {
            // The search looks for the matching end tag in any case of letters and passes over
            // every other <. The end tag itself is then read by the main loop, which ignores it.
            const QByteArray end = "</" + tag.name;
            qsizetype stop = pos;
            for (;; ++stop) {
                stop = text.indexOf('<', stop);
                if (stop < 0 || text.sliced(stop)
                                        .first(std::min<qsizetype>(end.size(), text.size() - stop))
                                        .toByteArray()
                                        .toLower() == end)
                    break;
            }
            if (stop < 0)
                break;
            pos = stop;
            continue;
        }
        if (tag.name == "base" && tag.attributes.contains("href")) {
            const QUrl href(QString::fromUtf8(tag.attributes.value("href")).trimmed(), QUrl::TolerantMode);
            if (href.isValid())
                base = page.resolved(href);
            // The new base holds for the links after it. With the page at /a/b.html and a base of
            // /img/, the link x.png becomes /img/x.png instead of /a/x.png.
            continue;
        }
        if (tag.name != "link")
            continue;
        const QByteArray href = tag.attributes.value("href").trimmed();
        if (href.isEmpty() || href.size() > MaxLocationLength)
            continue;
        // rel is a list of words: "Shortcut  ICON" becomes shortcut and icon. simplified() folds
        // runs of white space, so that the split gives no empty words between them.
        const QList<QByteArray> rels = tag.attributes.value("rel").toLower().simplified().split(' ');
        const bool icon = rels.contains("icon");
        const bool touch = rels.contains("apple-touch-icon") || rels.contains("apple-touch-icon-precomposed");
        if (!icon && !touch)
            continue;
        const QUrl target = base.resolved(QUrl(QString::fromUtf8(href), QUrl::TolerantMode));
        // Leaves out icons that cannot be requested over HTTP, such as data: addresses.
        if (!isCheckableLinkUrl(target))
            continue;
        (icon ? icons : touchIcons).append(target);
    }
    // Plain icons go before touch icons, each group in page order; a link that names both kinds
    // counts as a plain icon. Removing duplicates keeps the first place of each address, so the
    // preference stands.
    QList<QUrl> all = icons + touchIcons;
    QList<QUrl> unique;
    for (const QUrl &u : all)
        if (!unique.contains(u))
            unique.append(u);
    return unique;
}

SiteIconFetcher::SiteIconFetcher(QObject *parent)
    : QObject(parent)
{}

SiteIconFetcher::~SiteIconFetcher()
{
    stopRequests();
}

// Lists the items that lack an icon and have an address to ask, walking the tree with a stack of
// its own instead of recursion. The root, having no parent, is not taken.
std::vector<SiteIconTarget> SiteIconFetcher::snapshot(const NotebookNode &root)
{
    std::vector<SiteIconTarget> targets;
    std::vector<const NotebookNode *> pending{&root};
    while (!pending.empty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        if (node->hasDetailList() && node->hasParent() && node->record().icon.isEmpty()) {
            const QString url = LinkChecker::checkedAddress(node->line(LineType), node->line(LineAddress));
            if (!url.isEmpty())
                targets.push_back(
                    {const_cast<NotebookNode *>(node), node->id(), LinkChecker::pathOf(node), url});
        }
        // Children are pushed last to first, so the first is popped first and the targets come in
        // tree order.
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
    return targets;
}

// Collects the icons the tree already holds, each under its own bytes. QByteArray shares its data
// between copies, so a fetched icon with the same bytes can use the buffer already there. start()
// copies this table, so a call made later affects the next fetch only.
void SiteIconFetcher::shareWith(const NotebookNode &root)
{
    m_known.clear();
    std::vector<const NotebookNode *> pending{&root};
    while (!pending.empty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        const QByteArray &icon = node->record().icon;
        if (!icon.isEmpty() && !m_known.contains(icon))
            m_known.insert(icon, icon);
        for (int i = 0; i < node->childCount(); ++i)
            pending.push_back(node->child(i));
    }
}

int SiteIconFetcher::fetchedCount() const
{
    return int(std::count_if(m_results.begin(), m_results.end(), [](const SiteIconResult &r) {
        return r.outcome == SiteIconResult::Outcome::Fetched;
    }));
}

int SiteIconFetcher::notFoundCount() const
{
    return int(std::count_if(m_results.begin(), m_results.end(), [](const SiteIconResult &r) {
        return r.outcome == SiteIconResult::Outcome::NotFound;
    }));
}

// Ends a fetch under way, clears what it learnt and queues one page request for each target that
// can be asked. If a fetch was running, its finished() is emitted from here, before the new one
// begins.
void SiteIconFetcher::start(std::vector<SiteIconTarget> targets)
{
    cancel();
    m_results.clear();
    m_jobs.clear();
    m_byAddress.clear();
    m_failureByAddress.clear();
    m_pictures = m_known;
    m_waiting.clear();
    m_queue.reset(m_options.maxInFlight, m_options.maxPerHost);
    m_done = 0;
    m_results.reserve(targets.size());
    m_running = true;
    for (SiteIconTarget &target : targets) {
        const int row = int(m_results.size());
        SiteIconResult result;
        result.target = std::move(target);
        const std::optional<QUrl> url = linkRequestUrl(result.target.url);
        m_results.push_back(std::move(result));
        if (!url) {
            // Such a row is finished at once and gets no job, so job and row numbers can differ:
            // if the second of three targets is refused, jobs 0 and 1 serve rows 0 and 2.
            m_results.back().failures = {{QString(), {LinkDetailKind::NotAskable, {}}}};
            finishRow(row, SiteIconResult::Outcome::NotFound);
            continue;
        }
        Job job;
        job.row = row;
        job.url = *url;
        m_jobs.push_back(std::move(job));
        m_queue.enqueue(int(m_jobs.size()) - 1, *url, false);
    }
    Q_EMIT progressChanged(m_done, int(m_results.size()));
    schedule();
    // Needed when no target could be asked, or none was given: no request would ever come back to
    // end the fetch.
    checkFinished();
}

void SiteIconFetcher::stopRequests()
{
    // The list is emptied before the requests are touched, and their callbacks are removed before
    // abandon(), so none of them can lead back into onDone(). deleteLater() leaves each object
    // alive until control returns to the event loop.
    const std::vector<Request *> requests = std::move(m_requests);
    m_requests.clear();
    for (Request *request : requests) {
        request->done = nullptr;
        request->abandon();
        request->deleteLater();
    }
    m_queue.clear();
}

// Does nothing when no fetch runs, which lets start() call it freely. Rows already finished keep
// their outcome; the waiting ones are counted as done, so the progress reaches its total.
void SiteIconFetcher::cancel()
{
    if (!m_running)
        return;
    stopRequests();
    for (SiteIconResult &result : m_results)
        if (result.outcome == SiteIconResult::Outcome::Waiting) {
            result.outcome = SiteIconResult::Outcome::Cancelled;
            ++m_done;
        }
    // Cleared before the signals, so a slot that calls cancel() again returns at once.
    m_running = false;
    m_jobs.clear();
    m_waiting.clear();
    Q_EMIT progressChanged(m_done, int(m_results.size()));
    Q_EMIT finished();
}

void SiteIconFetcher::schedule()
{
    // Starts requests until the queue has no free slot to give; it is called again whenever an
    // answer may have freed one.
    while (const std::optional<HostQueue::Slot> slot = m_queue.next())
        launch(*slot);
}

void SiteIconFetcher::launch(const HostQueue::Slot &slot)
{
    const Job &job = m_jobs[size_t(slot.job)];
    auto *request =
        new Request(job.url, job.page ? MaxIconPageBytes : MaxIconBytes, job.page, m_options.timeoutMs, this);
    // The job's number and the slot's host travel with the request, for onDone() to find the job
    // and give the slot back.
    request->setProperty("job", slot.job);
    request->setProperty("host", slot.host);
    // Registered and given its callback before start(), because onDone() ignores a request that is
    // not in the list.
    m_requests.push_back(request);
    request->done = [this, request] {
        onDone(request);
    };
    request->start();
}

// Takes one ended request a step further. A redirect queues the same job again, a page yields the
// candidates, and an icon either finishes the row or sends the job to its next candidate.
void SiteIconFetcher::onDone(Request *request)
{
    const auto it = std::find(m_requests.begin(), m_requests.end(), request);
    if (it == m_requests.end())
        return;
    m_requests.erase(it);
    request->done = nullptr;
    request->deleteLater();
    m_queue.done(request->property("host").toString());

    const int jobIndex = request->property("job").toInt();
    Job &job = m_jobs[size_t(jobIndex)];
    // Kept now, since job.url is replaced when a redirect is followed, and failures must name the
    // address that was asked.
    const QString asked = job.url.toString();
    // Takes in every 3xx. One that is no redirect, such as 304, gives no Follow and is reported as
    // not followed.
    if (request->status >= 300 && request->status < 400) {
        const LinkReplyVerdict verdict =
            interpretLinkReply(job.url, false, request->status, request->location);
        // Ten redirects are followed and the eleventh is refused. A loop is not recognised as
        // such; this count ends it.
        if (verdict.action == LinkReplyVerdict::Action::Follow && job.redirects < MaxLinkRedirects) {
            ++job.redirects;
            job.url = verdict.next;
            m_queue.enqueue(jobIndex, job.url, true);
        } else {
            // The detail names the address itself.
            const SiteIconFailure failure{
                QString(), verdict.action == LinkReplyVerdict::Action::Follow
                               ? LinkDetail{LinkDetailKind::TooManyRedirectsFrom, {asked}}
                               : LinkDetail{LinkDetailKind::RedirectNotFollowed,
                                            {asked, QString::fromUtf8(request->location.left(200))}}};
            job.failures << failure;
            if (job.page) {
                job.page = false;
                // A page lost to a redirect still leaves the usual icon address on the last host
                // asked.
                job.candidates = {job.url.resolved(QUrl(QStringLiteral("/favicon.ico")))};
                nextCandidate(jobIndex);
            } else {
                m_failureByAddress.insert(job.requested.toString(), failure);
                nextCandidate(jobIndex);
                settle(job.requested.toString());
            }
        }
    } else if (job.page) {
        job.page = false;
        if (request->status == 0) {
            // The site did not answer: its /favicon.ico would not either.
            job.failures << SiteIconFailure{asked, request->failure};
        } else {
            // At most five links are kept, which leaves the sixth place to /favicon.ico. An error
            // page is not searched, but its site did answer, so /favicon.ico is still tried. Both
            // use job.url, the address after redirects.
            if (request->status >= 200 && request->status < 300)
                job.candidates = siteIconLinks(request->body, job.url).mid(0, MaxCandidates - 1);
            const QUrl favicon = job.url.resolved(QUrl(QStringLiteral("/favicon.ico")));
            if (!job.candidates.contains(favicon))
                job.candidates.append(favicon);
        }
        nextCandidate(jobIndex);
    } else {
        // Kept for settle(), because nextCandidate() may put another address into job.requested.
        // It is the address the page named, even when redirects led elsewhere, and so the one
        // other items look up.
        const QString key = job.requested.toString();
        std::optional<QByteArray> png;
        LinkDetail why;
        if (request->status >= 200 && request->status < 300) {
            const SiteIcon::Icon icon = SiteIcon::fromBytes(request->body);
            png = icon.png;
            if (!png)
                why = refusalDetail(icon);
        } else if (request->status)
            why = {LinkDetailKind::HttpCode, {QString::number(request->status)}};
        else
            why = request->failure;
        if (png) {
            // Equal pictures from different addresses end up sharing one buffer, be it from the
            // tree or from an earlier answer.
            auto shared = m_pictures.constFind(*png);
            if (shared == m_pictures.cend())
                shared = m_pictures.insert(*png, *png);
            m_byAddress.insert(key, *shared);
            SiteIconResult &result = m_results[size_t(job.row)];
            result.icon = *shared;
            result.iconUrl = key;
            finishRow(job.row, SiteIconResult::Outcome::Fetched);
        } else {
            const SiteIconFailure failure{key, why};
            job.failures << failure;
            m_failureByAddress.insert(key, failure);
            nextCandidate(jobIndex);
        }
        // The answer is in one of the two address tables by now, so the waiting jobs find it there
        // and do not ask again.
        settle(key);
    }
    schedule();
    checkFinished();
}

// Goes through the job's candidates in order. An address already fetched finishes the row, one
// that already failed is skipped, one under way makes the job wait, and a new one is requested.
// With none left, the row is not found.
void SiteIconFetcher::nextCandidate(int jobIndex)
{
    Job &job = m_jobs[size_t(jobIndex)];
    while (!job.candidates.isEmpty()) {
        const QUrl candidate = job.candidates.takeFirst();
        const QString key = candidate.toString();
        if (const auto known = m_byAddress.constFind(key); known != m_byAddress.cend()) {
            SiteIconResult &result = m_results[size_t(job.row)];
            result.icon = *known;
            result.iconUrl = key;
            finishRow(job.row, SiteIconResult::Outcome::Fetched);
            return;
        }
        if (const auto failed = m_failureByAddress.constFind(key); failed != m_failureByAddress.cend()) {
            // The failure is listed for this item too, although another item's request met it.
            job.failures << *failed;
            continue;
        }
        // Another item asks for the same icon already: this one waits for its answer.
        if (const auto waiting = m_waiting.find(key); waiting != m_waiting.end()) {
            waiting->push_back(jobIndex);
            return;
        }
        // An empty list marks the address as being asked; it stays until settle() removes it.
        m_waiting.insert(key, {});
        job.requested = candidate;
        job.url = candidate;
        job.redirects = 0;
        m_queue.enqueue(jobIndex, job.url, true);
        return;
    }
    // Failures reach the result only here, so a row that gets its icon in the end does not show
    // the candidates that failed before.
    m_results[size_t(job.row)].failures = job.failures;
    finishRow(job.row, SiteIconResult::Outcome::NotFound);
}

void SiteIconFetcher::settle(const QString &key)
{
    const auto it = m_waiting.find(key);
    if (it == m_waiting.end())
        return;
    // The waiters are moved out and the entry erased first, because nextCandidate() may add
    // entries to m_waiting while the loop runs, and the iterator must not be used after that.
    const std::vector<int> waiters = std::move(*it);
    m_waiting.erase(it);
    for (int waiter : waiters) {
        // The address is known now: nextCandidate takes it from what was learnt.
        m_jobs[size_t(waiter)].candidates.prepend(QUrl(key));
        nextCandidate(waiter);
    }
}

void SiteIconFetcher::finishRow(int row, SiteIconResult::Outcome outcome)
{
    m_results[size_t(row)].outcome = outcome;
    // To be called once for each row: checkFinished() compares this count with the number of rows,
    // and a row counted twice would end the fetch too early.
    ++m_done;
    Q_EMIT progressChanged(m_done, int(m_results.size()));
}

void SiteIconFetcher::checkFinished()
{
    // m_finishPosted keeps a second call from posting another finish before the first has run.
    if (!m_running || m_done < int(m_results.size()) || m_finishPosted)
        return;
    // Posted, so a fetch with nothing to ask still finishes after start() has returned.
    m_finishPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_finishPosted = false;
        // Checked again because cancel() or a new start() may have come between the posting and
        // this call.
        if (!m_running || m_done < int(m_results.size()))
            return;
        // Cleared before the signal, so that a slot of finished() can start the next fetch without
        // cancelling this one.
        m_running = false;
        m_jobs.clear();
        Q_EMIT finished();
    });
}
