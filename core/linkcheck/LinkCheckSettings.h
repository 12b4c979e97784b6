// LinkCheckSettings: what the user chose for link checks, kept in QSettings: when a failing link is
// called dead, the web archive asked for copies, and whether a check skips links checked lately.
#pragma once

#include "LinkHealth.h"

#include <QUrl>

namespace LinkCheckSettings {

// "LinkCheck/DeadAfterFailures" (2) and "LinkCheck/DeadAfterHours" (24), each at least 1.
LinkHealthRules healthRules();
void setHealthRules(const LinkHealthRules &rules);
// "LinkCheck/ArchiveBase": the archive's address, https://archive.org unless set to an http or
// https address with a host.
QUrl archiveBase();
void setArchiveBase(const QUrl &base);
// "LinkCheck/OnlyNotCheckedLately" (off) and "LinkCheck/RecheckDays" (30, 1 to 3650): a check leaves
// out the links checked within the last days.
bool onlyNotCheckedLately();
int recheckDays();
void setRecheck(bool onlyNotCheckedLately, int days);

} // namespace LinkCheckSettings
