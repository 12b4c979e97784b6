/*
 * Turns the CheckHistory of a link into the health shown to the user, and makes the history that
 * follows one more check. nextCheckHistory keeps the start and length of the current run of
 * failures; linkHealth weighs that run against LinkHealthRules. The three text functions read one
 * table by the enum's value.
 */
#include "LinkHealth.h"

#include <QCoreApplication>

namespace {
struct HealthNames
{
    const char *text;
    const char *key;
};
// Indexed by int(LinkHealth), so the rows keep the enum's order.
constexpr HealthNames Names[LinkHealthCount] = {
    {QT_TRANSLATE_NOOP("LinkHealth", "Unchecked"), "unchecked"},
    {QT_TRANSLATE_NOOP("LinkHealth", "OK"), "ok"},
    {QT_TRANSLATE_NOOP("LinkHealth", "Moved"), "moved"},
    {QT_TRANSLATE_NOOP("LinkHealth", "Failing"), "failing"},
    {QT_TRANSLATE_NOOP("LinkHealth", "Dead"), "dead"},
};
} // namespace

LinkHealth linkHealth(const CheckHistory &history, const LinkHealthRules &rules)
{
    switch (history.outcome) {
    case CheckHistory::Outcome::None:
        return LinkHealth::Unchecked;
    case CheckHistory::Outcome::Ok:
        return LinkHealth::Ok;
    case CheckHistory::Outcome::Moved:
        return LinkHealth::Moved;
    case CheckHistory::Outcome::Failed:
        break;
    }
    // With the default 24 hours, two failures an hour apart stay Failing; a third one a day after
    // the first makes the link Dead.
    const bool longEnough =
        history.firstFailure > 0 && history.lastChecked - history.firstFailure >= rules.spanMs;
    return history.failuresInRow >= rules.failures && longEnough ? LinkHealth::Dead : LinkHealth::Failing;
}

CheckHistory nextCheckHistory(const CheckHistory &before, CheckHistory::Outcome outcome, quint8 status,
                              quint16 code, qint64 now)
{
    CheckHistory after;
    after.lastChecked = now;
    after.status = status;
    after.code = code;
    after.outcome = outcome;
    if (outcome == CheckHistory::Outcome::Failed) {
        const bool continues = before.outcome == CheckHistory::Outcome::Failed && before.firstFailure > 0;
        after.firstFailure = continues ? before.firstFailure : now;
        // Adding the comparison's 0 or 1 holds the count at 0xffffffff instead of wrapping it to
        // 0.
        after.failuresInRow = continues ? before.failuresInRow + (before.failuresInRow < 0xffffffffu) : 1;
    } else if (outcome == CheckHistory::Outcome::Ok && before.outcome == CheckHistory::Outcome::Moved) {
        after.outcome = CheckHistory::Outcome::Moved;
    }
    return after;
}

QString linkHealthText(LinkHealth health)
{
    return QCoreApplication::translate("LinkHealth", Names[int(health)].text);
}

QString linkHealthEnglishText(LinkHealth health)
{
    return QString::fromLatin1(Names[int(health)].text);
}

QString linkHealthKey(LinkHealth health)
{
    return QString::fromLatin1(Names[int(health)].key);
}
