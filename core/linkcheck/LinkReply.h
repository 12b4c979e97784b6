// LinkReply: how the link checker writes one HTTP request, reads the head of its answer (status code,
// Location) and decides what it does next.
#pragma once

#include "LinkStatus.h"

#include <QByteArray>
#include <QUrl>

#include <optional>
#include <vector>

// The most redirects followed for one address.
constexpr int MaxLinkRedirects = 10;
// A Location longer than this is not followed.
constexpr int MaxLocationLength = 8192;
// The most bytes of an answer read: its status line and headers, interim answers before it included.
constexpr qsizetype MaxLinkReplyHead = 64 * 1024;

// The bytes of a HEAD or GET request for url, closing the connection after the answer: empty when the
// address holds bytes that cannot be sent as they stand (controls, spaces), so nothing can be injected.
// Credentials and the fragment are never sent.
QByteArray linkRequestBytes(const QUrl &url, bool head, const QByteArray &userAgent);

// The head of an answer read from the bytes received so far.
struct LinkReplyHead
{
    enum class State {
        Incomplete, // no blank line yet: more bytes are needed
        Complete,   // status and location hold the final answer's
        Malformed,  // not an HTTP status line
        TooLarge,   // more than MaxLinkReplyHead bytes without the end of the head
    };
    State state = State::Incomplete;
    int status = 0;
    QByteArray location; // the first Location header's value, trimmed; empty when absent
};
// Interim answers (1xx other than 101) before the final one are skipped; lines may end in CRLF or LF.
LinkReplyHead parseLinkReplyHead(const QByteArray &received);

struct LinkReplyVerdict
{
    enum class Action {
        Finish,       // status is final for this address
        RetryWithGet, // the server refused HEAD: ask again with GET, same address
        Follow,       // a redirect to next
    };
    Action action = Action::Finish;
    LinkStatus status = LinkStatus::BadReply;
    QUrl next;              // for Follow
    bool permanent = false; // for Follow: 301 or 308
};

// Reads one answer to a request for url. wasHead tells whether it was a HEAD request; httpStatus is
// the status code (0 or anything outside 100..599 when the server gave none that makes sense);
// location is the raw Location header (empty when absent). A redirect is followed only to an http
// or https address with a host; a relative Location is resolved against url. No side effects.
LinkReplyVerdict interpretLinkReply(const QUrl &url, bool wasHead, int httpStatus,
                                    const QByteArray &location);

// The redirects of one address so far: decides whether the next hop is followed and what a chain
// that ends in OK is reported as.
class LinkRedirectChain
{
public:
    explicit LinkRedirectChain(const QUrl &start);

    // Records a redirect to next; false (and status() says why) when it must not be followed: an
    // address already visited, or more than MaxLinkRedirects hops.
    bool follow(const QUrl &next, bool permanent);
    // What an OK at the end of the chain is reported as: OK without redirects, Moved when every
    // redirect was permanent, else Redirected.
    LinkStatus okStatus() const;
    // Redirect loop after a refused follow().
    LinkStatus status() const { return LinkStatus::RedirectLoop; }
    const QUrl &current() const { return m_visited.back(); }
    int hops() const { return int(m_visited.size()) - 1; }

private:
    std::vector<QUrl> m_visited;
    bool m_allPermanent = true;
};

// The checker's key for an address's host: the host name in lower case ("" when none).
QString linkHostKey(const QUrl &url);
// Whether url is one the checker requests: http or https with a host.
bool isCheckableLinkUrl(const QUrl &url);
// The address a request asks for: address read tolerantly, without the credentials written into it
// (they are never sent); nullopt when it is not one the checker requests.
std::optional<QUrl> linkRequestUrl(const QString &address);
