// LinkHealth: what an item's check history says about its link, the same in the results window, the
// item editor, the find field and the command line.
#pragma once

#include "NodeRecord.h"

#include <QString>

enum class LinkHealth : quint8 {
    Unchecked, // never checked
    Ok,
    Moved,   // the last check found a permanent redirect
    Failing, // failed, but not yet often or long enough to be called dead
    Dead,    // failed at least failures times, at least spanMs apart, with no success between
};

constexpr int LinkHealthCount = int(LinkHealth::Dead) + 1;

struct LinkHealthRules
{
    quint32 failures = 2;
    qint64 spanMs = 24 * 3600 * 1000LL;
};

LinkHealth linkHealth(const CheckHistory &history, const LinkHealthRules &rules = {});

// The history after one more check at now: a failure counts on from the run it continues (or starts
// one), a success ends the run; a page found moved stays Moved through later successes, until the
// address is changed (which clears the history).
CheckHistory nextCheckHistory(const CheckHistory &before, CheckHistory::Outcome outcome, quint8 status,
                              quint16 code, qint64 now);

// "Unchecked", "OK", "Moved", "Failing", "Dead", in the user's language when a translator is installed.
QString linkHealthText(LinkHealth health);
// The same always in English, for reports.
QString linkHealthEnglishText(LinkHealth health);
// "unchecked", "ok", "moved", "failing", "dead": for reports and the find field.
QString linkHealthKey(LinkHealth health);
