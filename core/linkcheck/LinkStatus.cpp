// LinkStatus: the words and keys of the link checker's statuses.
#include "LinkStatus.h"

#include <QCoreApplication>

namespace {
// Gives each link status its display words and report key, and sorts the statuses by how they
// count. The texts come from one table indexed by the status's number, so words and key cannot
// drift apart. The sorting functions work on the status alone and hold no state. A status is
// Failed in the history exactly when it counts as broken, so the two switches must be changed
// together.
struct StatusNames
{
    const char *text;
    const char *key;
};
// The rows must stand in the order of the enum, as the number of a status is its index: NotFound
// is 4 and finds "not-found". A status added without a row would shift the words or leave null
// pointers at the end. QT_TRANSLATE_NOOP only marks the words for translation and leaves the
// English literal.
constexpr StatusNames Names[LinkStatusCount] = {
    {QT_TRANSLATE_NOOP("LinkStatus", "Waiting"), "waiting"},
    {QT_TRANSLATE_NOOP("LinkStatus", "OK"), "ok"},
    {QT_TRANSLATE_NOOP("LinkStatus", "Moved"), "moved"},
    {QT_TRANSLATE_NOOP("LinkStatus", "Redirected"), "redirected"},
    {QT_TRANSLATE_NOOP("LinkStatus", "Not found"), "not-found"},
    {QT_TRANSLATE_NOOP("LinkStatus", "Gone"), "gone"},
    {QT_TRANSLATE_NOOP("LinkStatus", "HTTP error"), "http-error"},
    {QT_TRANSLATE_NOOP("LinkStatus", "Server error"), "server-error"},
    {QT_TRANSLATE_NOOP("LinkStatus", "Timeout"), "timeout"},
    {QT_TRANSLATE_NOOP("LinkStatus", "No such host"), "no-such-host"},
    {QT_TRANSLATE_NOOP("LinkStatus", "Refused"), "refused"},
    {QT_TRANSLATE_NOOP("LinkStatus", "TLS error"), "tls-error"},
    {QT_TRANSLATE_NOOP("LinkStatus", "Bad reply"), "bad-reply"},
    {QT_TRANSLATE_NOOP("LinkStatus", "Bad redirect"), "bad-redirect"},
    {QT_TRANSLATE_NOOP("LinkStatus", "Redirect loop"), "redirect-loop"},
    {QT_TRANSLATE_NOOP("LinkStatus", "Network error"), "network-error"},
    {QT_TRANSLATE_NOOP("LinkStatus", "Bad address"), "bad-address"},
    {QT_TRANSLATE_NOOP("LinkStatus", "Not checked"), "not-checked"},
};
} // namespace

QString linkStatusText(LinkStatus status)
{
    return QCoreApplication::translate("LinkStatus", Names[int(status)].text);
}

QString linkStatusEnglishText(LinkStatus status)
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
    // A status added to the enum counts as broken until it is listed above.
    default:
        return true;
    }
}

bool isProblemLinkStatus(LinkStatus status)
{
    // Moved still leads to a page, so it is a problem without being broken.
    return status == LinkStatus::Moved || isBrokenLinkStatus(status);
}

std::optional<CheckHistory::Outcome> checkOutcomeOf(LinkStatus status)
{
    switch (status) {
    case LinkStatus::Waiting:
    case LinkStatus::NotChecked:
        // No value, rather than Ok, keeps an unchecked row from counting as a success.
        return std::nullopt;
    case LinkStatus::Ok:
    case LinkStatus::Redirected:
        return CheckHistory::Outcome::Ok;
    case LinkStatus::Moved:
        return CheckHistory::Outcome::Moved;
    default:
        return CheckHistory::Outcome::Failed;
    }
}
