// ArchiveReply: the availability answer is JSON of the form
// {"url":"...","archived_snapshots":{"closest":{"available":true,"status":"200","url":"...",
// "timestamp":"YYYYMMDDhhmmss"}}}; an empty "archived_snapshots" means no copy.
#include "ArchiveReply.h"

#include "LinkReply.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace {

// A default ArchiveAvailability already has Kind::Malformed, so every refusal in the parser rests
// on that default.
ArchiveAvailability malformed()
{
    return {};
}

// "YYYYMMDDhhmmss" (the archive may leave out the trailing parts): the time, 0 when it is none.
qint64 timeOfStamp(const QString &stamp)
{
    // Two-digit parts follow an eight-digit date, so lengths 8, 10, 12 and 14 pass; an odd length
    // would cut a part in half.
    if (stamp.size() < 8 || stamp.size() > 14 || stamp.size() % 2 != 0)
        return 0;
    for (const QChar c : stamp)
        if (c < u'0' || c > u'9')
            return 0;
    // Missing parts become zeros on the right: "2024013112" has 10 characters, takes four zeros
    // and reads as 2024-01-31 12:00:00, while a full stamp takes none.
    const QString full = stamp + QStringLiteral("000000").right(14 - stamp.size());
    const QDate day = QDate::fromString(full.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(full.mid(8), QStringLiteral("HHmmss"));
    if (!day.isValid() || !time.isValid())
        return 0;
    return QDateTime(day, time, Qt::UTC).toMSecsSinceEpoch();
}

} // namespace

QUrl archiveAvailabilityUrl(const QUrl &base, const QString &address, qint64 added)
{
    if (!isCheckableLinkUrl(base) || address.isEmpty())
        return {};
    QUrl url = base;
    QString path = url.path();
    // A base ending in a slash would otherwise give a double slash before "wayback"; a path of the
    // base's own is kept.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/wayback/available"));
    QUrlQuery query;
    // Encoding first keeps the address's own "&" and "#" inside the url item; left raw, "?a=1&b=2"
    // would make b an item of the archive's query.
    query.addQueryItem(QStringLiteral("url"), QString::fromLatin1(QUrl::toPercentEncoding(address)));
    if (added > 0) {
        const QDate day = QDateTime::fromMSecsSinceEpoch(added, Qt::UTC).date();
        // Within these years the stamp is exactly eight digits; outside them the question goes out
        // without a date.
        if (day.isValid() && day.year() >= 1000 && day.year() <= 9999)
            query.addQueryItem(QStringLiteral("timestamp"), day.toString(QStringLiteral("yyyyMMdd")));
    }
    url.setQuery(query);
    url.setFragment(QString());
    return url;
}

QUrl archiveSaveUrl(const QUrl &base, const QString &address)
{
    if (!isCheckableLinkUrl(base) || address.isEmpty())
        return {};
    QUrl url = base;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/save/") + address);
    // A query or fragment of base would otherwise end up behind the saved address.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

bool isArchiveHost(const QUrl &url, const QUrl &base)
{
    if (!isCheckableLinkUrl(url) || !isCheckableLinkUrl(base))
        return false;
    const QString host = url.host().toLower(), archive = base.host().toLower();
    // The added dot ties the match to a whole label: for archive.org, web.archive.org passes and
    // notarchive.org does not.
    return host == archive || host.endsWith(QLatin1Char('.') + archive);
}

ArchiveAvailability parseArchiveAvailability(const QByteArray &body, const QUrl &base)
{
    if (body.size() > MaxArchiveReplyBytes)
        return malformed();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return malformed();
    const QJsonValue snapshots = document.object().value(QLatin1String("archived_snapshots"));
    if (!snapshots.isObject())
        return malformed();
    const QJsonValue closest = snapshots.toObject().value(QLatin1String("closest"));
    ArchiveAvailability none;
    none.kind = ArchiveAvailability::Kind::NotArchived;
    // An empty "archived_snapshots" object ends here, since closest is then undefined; a missing
    // or non-object one was already Malformed.
    if (closest.isUndefined() || closest.isNull())
        return none;
    if (!closest.isObject())
        return malformed();
    const QJsonObject copy = closest.toObject();
    const QJsonValue available = copy.value(QLatin1String("available"));
    if (!available.isBool())
        return malformed();
    if (!available.toBool())
        return none;
    // The archive gives the copy's own status as a string; a copy of an error page is no copy.
    const QJsonValue status = copy.value(QLatin1String("status"));
    // A missing status is let through, "200" passes by its first digit and "404" gives
    // NotArchived, but a status sent as a number is Malformed.
    if (!status.isUndefined() && !status.isString())
        return malformed();
    if (status.isString() && !status.toString().startsWith(QLatin1Char('2')))
        return none;
    const QJsonValue address = copy.value(QLatin1String("url"));
    const QJsonValue stamp = copy.value(QLatin1String("timestamp"));
    if (!address.isString() || !stamp.isString() || address.toString().size() > 8192)
        return malformed();
    const std::optional<QUrl> url = linkRequestUrl(address.toString());
    const qint64 at = timeOfStamp(stamp.toString());
    // The url is tested before it is dereferenced, and 0 is timeOfStamp's sign for an unusable
    // stamp.
    if (!url || !isArchiveHost(*url, base) || at == 0)
        return malformed();
    ArchiveAvailability found;
    found.kind = ArchiveAvailability::Kind::Found;
    found.url = url->adjusted(QUrl::RemoveUserInfo);
    found.copiedAt = at;
    return found;
}
