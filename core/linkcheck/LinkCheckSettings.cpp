/*
 * Reads and writes the link checker's options in the application's QSettings, opening the store
 * anew on each call, so a change is seen by the next read. Values are checked on reading, because
 * the stored text may be absent or unusable: numbers are clamped or replaced by a default, and an
 * archive address that can't be requested gives way to the built-in one.
 */
#include "LinkCheckSettings.h"

#include "ArchiveReply.h"
#include "LinkReply.h"

#include <QSettings>

#include <algorithm>

namespace LinkCheckSettings {

namespace {
const QString Failures = QStringLiteral("LinkCheck/DeadAfterFailures");
const QString Hours = QStringLiteral("LinkCheck/DeadAfterHours");
const QString Archive = QStringLiteral("LinkCheck/ArchiveBase");
const QString OnlyDue = QStringLiteral("LinkCheck/OnlyNotCheckedLately");
const QString Days = QStringLiteral("LinkCheck/RecheckDays");

// Text that is no number gives fallback, while a number out of range moves to the nearest bound:
// for 1 to 1000, 5000 becomes 1000.
int number(const QSettings &settings, const QString &key, int fallback, int low, int high)
{
    bool ok = false;
    const int value = settings.value(key, fallback).toInt(&ok);
    return ok ? std::clamp(value, low, high) : fallback;
}
} // namespace

LinkHealthRules healthRules()
{
    const QSettings settings;
    LinkHealthRules rules;
    rules.failures = quint32(number(settings, Failures, int(rules.failures), 1, 1000));
    // Widened before multiplying, since 87600 hours in milliseconds exceed 32 bits.
    rules.spanMs = qint64(number(settings, Hours, int(rules.spanMs / 3'600'000), 0, 24 * 3650)) * 3'600'000;
    return rules;
}

void setHealthRules(const LinkHealthRules &rules)
{
    QSettings settings;
    settings.setValue(Failures, int(rules.failures));
    // Part hours are lost: 5400000 ms is stored as 1.
    settings.setValue(Hours, int(rules.spanMs / 3'600'000));
}

QUrl archiveBase()
{
    const QUrl base(QSettings().value(Archive).toString(), QUrl::StrictMode);
    return isCheckableLinkUrl(base) ? base : QUrl(DefaultArchiveBase);
}

void setArchiveBase(const QUrl &base)
{
    QSettings().setValue(Archive, base.toString());
}

bool onlyNotCheckedLately()
{
    return QSettings().value(OnlyDue, false).toBool();
}

int recheckDays()
{
    return number(QSettings(), Days, 30, 1, 3650);
}

void setRecheck(bool onlyNotCheckedLately, int days)
{
    QSettings settings;
    settings.setValue(OnlyDue, onlyNotCheckedLately);
    settings.setValue(Days, std::clamp(days, 1, 3650));
}

} // namespace LinkCheckSettings
