// LinkStatus: what a link check found for one address, with its words and how grave it is.
#pragma once

#include "NodeRecord.h"

#include <QString>

#include <optional>

enum class LinkStatus : quint8 {
    Waiting,      // not checked yet
    Ok,           // 2xx, or 304
    Moved,        // every redirect permanent (301, 308), ending in OK
    Redirected,   // at least one temporary redirect (302, 303, 307), ending in OK
    NotFound,     // 404
    Gone,         // 410
    HttpError,    // any other 4xx, and 3xx that is no redirect
    ServerError,  // 5xx
    Timeout,      // no complete answer within the time allowed
    NoSuchHost,   // the name does not resolve
    Refused,      // nothing listens on the port
    TlsError,     // the secure connection could not be made (certificate, handshake)
    BadReply,     // not HTTP: a malformed status line or headers, a code out of range
    BadRedirect,  // a redirect without a usable Location, or to another kind of address
    RedirectLoop, // a redirect back to an address already visited, or more than the hops allowed
    NetworkError, // the connection failed otherwise (reset, closed early)
    BadAddress,   // an http or https address that is not a valid URL
    NotChecked,   // a kind of address that is not checked (mail, telnet, ...), or no address
};

constexpr int LinkStatusCount = int(LinkStatus::NotChecked) + 1;

// The words shown for a status: "OK", "Not found", "No such host", ..., in the user's language when
// a translator is installed.
QString linkStatusText(LinkStatus status);
// The same words always in English, for report files: their contents do not change with the locale.
QString linkStatusEnglishText(LinkStatus status);
// A short machine name for reports: "ok", "not-found", "no-such-host", ...
QString linkStatusKey(LinkStatus status);
// Broken: the address does not lead to a page (everything but Waiting, OK, Moved, Redirected and
// Not checked).
bool isBrokenLinkStatus(LinkStatus status);
// A problem worth the user's attention: broken, or moved for good.
bool isProblemLinkStatus(LinkStatus status);
// What a check of this status adds to an item's history: Ok (redirects that are not all permanent
// too), Moved, Failed for a broken link; nullopt for a row that was not checked.
std::optional<CheckHistory::Outcome> checkOutcomeOf(LinkStatus status);
