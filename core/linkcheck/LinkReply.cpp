// LinkReply: the status code and Location of one answer turned into the checker's next step.
#include "LinkReply.h"

namespace {

LinkReplyVerdict finish(LinkStatus status)
{
    LinkReplyVerdict verdict;
    verdict.status = status;
    return verdict;
}

// Statuses a code gives when it is the last answer.
LinkStatus statusOfCode(int code)
{
    if (code >= 200 && code < 300)
        return LinkStatus::Ok;
    if (code == 304)
        return LinkStatus::Ok;
    if (code == 404)
        return LinkStatus::NotFound;
    if (code == 410)
        return LinkStatus::Gone;
    if (code >= 500 && code < 600)
        return LinkStatus::ServerError;
    if (code >= 300 && code < 500)
        return LinkStatus::HttpError;
    // 1xx as a final answer is not HTTP as it should be.
    return LinkStatus::BadReply;
}

} // namespace

bool isCheckableLinkUrl(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QString linkHostKey(const QUrl &url)
{
    return url.host().toLower();
}

LinkReplyVerdict interpretLinkReply(const QUrl &url, bool wasHead, int httpStatus, const QByteArray &location)
{
    if (httpStatus < 100 || httpStatus > 599)
        return finish(LinkStatus::BadReply);
    // Servers that do not implement HEAD, or forbid it alone, often answer GET.
    if (wasHead && (httpStatus == 405 || httpStatus == 501 || httpStatus == 403)) {
        LinkReplyVerdict verdict;
        verdict.action = LinkReplyVerdict::Action::RetryWithGet;
        verdict.status = statusOfCode(httpStatus);
        return verdict;
    }
    const bool redirect =
        httpStatus == 301 || httpStatus == 302 || httpStatus == 303 || httpStatus == 307 || httpStatus == 308;
    if (!redirect)
        return finish(statusOfCode(httpStatus));

    const QByteArray trimmed = location.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > MaxLocationLength)
        return finish(LinkStatus::BadRedirect);
    // Header bytes are mostly ASCII; anything else is taken as UTF-8 and percent-encoded by QUrl.
    const QUrl target(QString::fromUtf8(trimmed), QUrl::TolerantMode);
    if (!target.isValid())
        return finish(LinkStatus::BadRedirect);
    QUrl next = url.resolved(target);
    // A Location without a fragment keeps the one asked for.
    if (!next.hasFragment() && url.hasFragment())
        next.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!isCheckableLinkUrl(next))
        return finish(LinkStatus::BadRedirect);
    LinkReplyVerdict verdict;
    verdict.action = LinkReplyVerdict::Action::Follow;
    verdict.status = LinkStatus::Waiting;
    verdict.next = next;
    verdict.permanent = httpStatus == 301 || httpStatus == 308;
    return verdict;
}

LinkRedirectChain::LinkRedirectChain(const QUrl &start)
    : m_visited{start}
{}

bool LinkRedirectChain::follow(const QUrl &next, bool permanent)
{
    if (hops() >= MaxLinkRedirects)
        return false;
    const QUrl plain = next.adjusted(QUrl::RemoveFragment);
    for (const QUrl &seen : m_visited)
        if (seen.adjusted(QUrl::RemoveFragment) == plain)
            return false;
    m_visited.push_back(next);
    m_allPermanent = m_allPermanent && permanent;
    return true;
}

LinkStatus LinkRedirectChain::okStatus() const
{
    if (hops() == 0)
        return LinkStatus::Ok;
    return m_allPermanent ? LinkStatus::Moved : LinkStatus::Redirected;
}
