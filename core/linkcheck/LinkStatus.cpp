// LinkStatus: the words and keys of the link checker's statuses.
#include "LinkStatus.h"

namespace {
struct StatusNames
{
    const char *text;
    const char *key;
};
constexpr StatusNames Names[LinkStatusCount] = {
    {"Waiting", "waiting"},
    {"OK", "ok"},
    {"Moved", "moved"},
    {"Redirected", "redirected"},
    {"Not found", "not-found"},
    {"Gone", "gone"},
    {"HTTP error", "http-error"},
    {"Server error", "server-error"},
    {"Timeout", "timeout"},
    {"No such host", "no-such-host"},
    {"Refused", "refused"},
    {"TLS error", "tls-error"},
    {"Bad reply", "bad-reply"},
    {"Bad redirect", "bad-redirect"},
    {"Redirect loop", "redirect-loop"},
    {"Network error", "network-error"},
    {"Bad address", "bad-address"},
    {"Not checked", "not-checked"},
};
} // namespace

QString linkStatusText(LinkStatus status)
{
    return QString::fromLatin1(Names[int(status)].text);
}

QString linkStatusKey(LinkStatus status)
{
    return QString::fromLatin1(Names[int(status)].key);
}

bool isBrokenLinkStatus(LinkStatus status)
{
    switch (status) {
    case LinkStatus::Waiting:
    case LinkStatus::Ok:
    case LinkStatus::Moved:
    case LinkStatus::Redirected:
    case LinkStatus::NotChecked:
        return false;
    default:
        return true;
    }
}

bool isProblemLinkStatus(LinkStatus status)
{
    return status == LinkStatus::Moved || isBrokenLinkStatus(status);
}
