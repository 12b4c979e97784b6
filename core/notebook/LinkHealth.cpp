#include "LinkHealth.h"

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
    const bool longEnough =
        history.firstFailure > 0 && history.lastChecked - history.firstFailure >= rules.spanMs;
    return history.failuresInRow >= rules.failures && longEnough ? LinkHealth::Dead : LinkHealth::Failing;
}
