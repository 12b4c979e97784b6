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

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

bool sendable(const QByteArray &bytes)
{
    for (const char c : bytes)
        if (uchar(c) <= 0x20 || uchar(c) >= 0x7f)
            return false;
    return !bytes.isEmpty();
}

// "HTTP/x.y nnn[ reason]": the code, or -1.
int statusOfLine(const QByteArray &line)
{
    if (line.size() < 12 || !line.startsWith("HTTP/") || !digit(line[5]) || line[6] != '.' ||
        !digit(line[7]) || line[8] != ' ')
        return -1;
    // Three digits, the first of them 1 to 9: "044" is no status of any answer.
    if (!digit(line[9]) || line[9] == '0' || !digit(line[10]) || !digit(line[11]))
        return -1;
    if (line.size() > 12 && line[12] != ' ')
        return -1;
    return (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
}

} // namespace

QByteArray linkRequestBytes(const QUrl &url, bool head, const QByteArray &userAgent)
{
    if (!isCheckableLinkUrl(url))
        return {};
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    if (url.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(url.port());
    if (!target.startsWith('/') || !sendable(target) || !sendable(host))
        return {};
    QByteArray agent = userAgent;
    for (char &c : agent)
        if (uchar(c) < 0x20 || uchar(c) >= 0x7f)
            c = '?';
    return (head ? "HEAD " : "GET ") + target + " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: " + agent +
           "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
}

LinkReplyHead parseLinkReplyHead(const QByteArray &received)
{
    LinkReplyHead head;
    const QByteArray bytes = received.left(MaxLinkReplyHead);
    qsizetype start = 0;
    for (;;) {
        // One head: lines up to the first empty one.
        qsizetype pos = start;
        QList<QByteArray> lines;
        bool ended = false;
        while (pos < bytes.size()) {
            const qsizetype newline = bytes.indexOf('\n', pos);
            if (newline < 0)
                break;
            QByteArray line = bytes.mid(pos, newline - pos);
            if (line.endsWith('\r'))
                line.chop(1);
            pos = newline + 1;
            if (line.isEmpty()) {
                ended = true;
                break;
            }
            lines.append(line);
            // The status line is judged as soon as it is whole.
            if (lines.size() == 1 && statusOfLine(line) < 0) {
                head.state = LinkReplyHead::State::Malformed;
                return head;
            }
        }
        if (!ended) {
            if (lines.isEmpty() && pos < bytes.size() && !QByteArray("HTTP/").startsWith(bytes.mid(pos, 5))) {
                head.state = LinkReplyHead::State::Malformed;
                return head;
            }
            head.state = received.size() > MaxLinkReplyHead ? LinkReplyHead::State::TooLarge
                                                            : LinkReplyHead::State::Incomplete;
            return head;
        }
        if (lines.isEmpty()) {
            // An empty line where the status line belongs.
            head.state = LinkReplyHead::State::Malformed;
            return head;
        }
        const int status = statusOfLine(lines.first());
        if (status >= 100 && status < 200 && status != 101) {
            start = pos;
            continue;
        }
        head.state = LinkReplyHead::State::Complete;
        head.status = status;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray &line = lines[i];
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0 || line[0] == ' ' || line[0] == '\t')
                continue;
            if (line.left(colon).trimmed().compare("location", Qt::CaseInsensitive) == 0) {
                head.location = line.mid(colon + 1).trimmed();
                break;
            }
        }
        return head;
    }
}

bool isCheckableLinkUrl(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

std::optional<QUrl> linkRequestUrl(const QString &address)
{
    QUrl url(address, QUrl::TolerantMode);
    // Validated before any setter: a setter clears QUrl's parse error, and an impossible port would
    // then be requested on the default one.
    const bool valid = isCheckableLinkUrl(url);
    url.setUserInfo(QString());
    if (!valid || !isCheckableLinkUrl(url))
        return std::nullopt;
    return url;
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
