// LinkHealth: what an item's check history says about its link, the same in the results window, the
// item editor, the find field and the command line.
#pragma once

#include "NodeRecord.h"

enum class LinkHealth : quint8 {
    Unchecked, // never checked
    Ok,
    Moved,   // the last check found a permanent redirect
    Failing, // failed, but not yet often or long enough to be called dead
    Dead,    // failed at least failures times, at least spanMs apart, with no success between
};

struct LinkHealthRules
{
    quint32 failures = 2;
    qint64 spanMs = 24 * 3600 * 1000LL;
};

LinkHealth linkHealth(const CheckHistory &history, const LinkHealthRules &rules = {});
