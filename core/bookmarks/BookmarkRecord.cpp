// BookmarkRecord: times converted with overflow checked, icons made by SiteIcon and shared.
#include "BookmarkRecord.h"

#include "BookmarkReading.h"
#include "NotebookNode.h"
#include "SiteIcon.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

#include <limits>

namespace {

// Days from 1601-01-01 to 1970-01-01, in milliseconds: Chromium's epoch and ours.
constexpr qint64 ChromiumEpochOffset = 11644473600000;
// Decoded data: addresses kept per import, so a file with the same icon on every link reads it once.
constexpr int MaxRememberedUris = 4096;

// Zero is the mark for an unknown time, so 1970-01-01T00:00:00Z itself cannot be told from
// unknown.
qint64 inRange(qint64 time)
{
    return time > 0 && time <= BookmarkRecord::MaxTime ? time : 0;
}

// A number too large for qint64 clears ok like any other text that is not a number, so callers
// need one check for both.
qint64 decimal(QStringView text, bool *ok)
{
    return text.trimmed().toLongLong(ok, 10);
}

// Controls are replaced before trimming and cutting; each replacement is one unit for one, so the
// length is not changed by it.
QString bounded(const QString &text)
{
    QString out = replaceControls(text).trimmed();
    if (out.size() > BookmarkRecord::MaxTextLength) {
        qsizetype cut = BookmarkRecord::MaxTextLength;
        // A pair split by the cut would leave half a character. If unit 256 is a high surrogate,
        // only 255 units are kept.
        if (out.at(cut - 1).isHighSurrogate())
            --cut;
        out.truncate(cut);
        out = out.trimmed(); // as it reads back from a file that holds it cut
    }
    return out;
}

} // namespace

namespace BookmarkRecord {

qint64 fromSeconds(QStringView text)
{
    bool ok = false;
    const qint64 seconds = decimal(text, &ok);
    // Checked before the multiplication, which therefore cannot overflow: the largest accepted
    // value is 253402300799 seconds.
    if (!ok || seconds <= 0 || seconds > MaxTime / 1000)
        return 0;
    return seconds * 1000;
}

qint64 fromMicroseconds(qint64 microseconds)
{
    return microseconds <= 0 ? 0 : inRange(microseconds / 1000);
}

qint64 fromChromium(QStringView text)
{
    bool ok = false;
    const qint64 microseconds = decimal(text, &ok);
    if (!ok || microseconds <= 0)
        return 0;
    // Dividing first brings the value to milliseconds, the unit of the offset. 11644473601000000
    // becomes 11644473601000, less the offset 1000: one second into 1970. Earlier times come out
    // at or below zero and become unknown.
    return inRange(microseconds / 1000 - ChromiumEpochOffset);
}

qint64 fromIso(QStringView text)
{
    const QString trimmed = text.trimmed().toString();
    // Longer texts are refused before the date parser sees them.
    if (trimmed.isEmpty() || trimmed.size() > 64)
        return 0;
    QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!time.isValid())
        return 0;
    if (time.timeSpec() == Qt::LocalTime) // no offset given: XBEL's writers mean UTC
        time.setTimeSpec(Qt::UTC);
    return inRange(time.toMSecsSinceEpoch());
}

QString toSeconds(qint64 time)
{
    // Fractions of a second are cut off, not rounded: 1999 gives "1".
    return inRange(time) ? QString::number(time / 1000) : QString();
}

QString toIso(qint64 time)
{
    if (!inRange(time))
        return QString();
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(time, QTimeZone::utc());
    return utc.toString(time % 1000 ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")
                                    : QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

QStringList splitTags(QStringView text)
{
    QStringList tags;
    // Empty entries vanish: "a,,b ," gives a and b. Repeats stay here and are removed in
    // ImportRecords::give.
    for (const QStringView tag : text.split(u','))
        if (!tag.trimmed().isEmpty())
            tags << tag.trimmed().toString();
    return tags;
}

QString iconDataUri(const QByteArray &png)
{
    return png.isEmpty() ? QString()
                         : QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace BookmarkRecord

namespace {

QByteArray iconOf(const QByteArray &data)
{
    return SiteIcon::fromBytes(data).png.value_or(QByteArray());
}

} // namespace

// Every bound is applied here, whatever the reader supplied; merge ends here too, so merged
// records keep the same limits.
void ImportRecords::give(NotebookNode &node, NodeRecord record)
{
    record.added = inRange(record.added);
    record.modified = inRange(record.modified);
    record.opened = inRange(record.opened);
    QStringList tags;
    QSet<QString> seen;
    for (const QString &tag : std::as_const(record.tags)) {
        // Cleaned before it is compared, so two tags that differ only in outer blanks or beyond
        // the length limit count as one. The first keeps its place.
        const QString clean = bounded(tag);
        if (clean.isEmpty() || seen.contains(clean) || tags.size() >= BookmarkRecord::MaxTags)
            continue;
        seen.insert(clean);
        tags << clean;
    }
    record.tags = std::move(tags);
    record.keyword = bounded(record.keyword);
    // An id is dropped rather than cut, because a shortened one would no longer be the same id.
    if (record.browserId.size() > BookmarkRecord::MaxTextLength)
        record.browserId.clear();
    record.browserId = replaceControls(record.browserId);
    record.icon = shared(record.icon);
    node.setRecord(record);
}

void ImportRecords::merge(NotebookNode &node, const NodeRecord &record)
{
    // Starts from what the node has and lets each field that record fills win. Tags are replaced
    // as a list, not joined.
    NodeRecord merged = node.record();
    if (record.added)
        merged.added = record.added;
    if (record.modified)
        merged.modified = record.modified;
    if (record.opened)
        merged.opened = record.opened;
    if (!record.tags.isEmpty())
        merged.tags = record.tags;
    if (!record.keyword.isEmpty())
        merged.keyword = record.keyword;
    if (!record.browserId.isEmpty())
        merged.browserId = record.browserId;
    if (!record.icon.isEmpty())
        merged.icon = record.icon;
    give(node, std::move(merged));
}

// Compares by content. QByteArray is implicitly shared, so returning the stored array gives nodes
// with equal pictures one buffer, and the hash's key and value are that buffer too.
QByteArray ImportRecords::shared(const QByteArray &png)
{
    if (png.isEmpty())
        return QByteArray();
    const auto it = m_icons.constFind(png);
    if (it != m_icons.cend())
        return *it;
    m_icons.insert(png, png);
    return png;
}

QByteArray ImportRecords::iconFromImage(const QByteArray &data)
{
    if (data.isEmpty())
        return QByteArray();
    const QByteArray png = iconOf(data);
    // Empty data returned above without being counted: no icon is not a bad icon.
    if (png.isEmpty())
        ++m_badIcons;
    return shared(png);
}

QByteArray ImportRecords::iconFromDataUri(QStringView uri)
{
    uri = uri.trimmed();
    if (uri.isEmpty())
        return QByteArray();
    // The limit is for characters, not bytes. Base64 takes four characters for three bytes, so
    // twice the byte limit leaves room for the largest picture and the address's head.
    if (uri.size() > BookmarkRecord::MaxIconSourceBytes * 2) {
        ++m_badIcons;
        return QByteArray();
    }
    if (const auto it = m_fromUri.constFind(uri.toString()); it != m_fromUri.cend()) {
        // Failures are remembered as empty arrays and counted again at each use, so badIcons
        // counts the uses of a bad icon, not the distinct addresses.
        if (it->isEmpty())
            ++m_badIcons;
        return *it;
    }
    QByteArray png;
    const qsizetype comma = uri.indexOf(u',');
    if (uri.startsWith(QLatin1String("data:"), Qt::CaseInsensitive) && comma > 0) {
        // Between "data:" (five characters) and the comma: for data:image/png;base64,AAAA the head
        // is image/png;base64 and the body AAAA. An address of another scheme skips this and is
        // counted as bad.
        const QStringView head = uri.mid(5, comma - 5);
        const QByteArray body = uri.mid(comma + 1).toLatin1();
        const QByteArray data = head.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)
                                    ? QByteArray::fromBase64(body)
                                    : QByteArray::fromPercentEncoding(body);
        png = shared(iconOf(data));
    }
    if (png.isEmpty())
        ++m_badIcons;
    // Once full, further addresses are still decoded, just not remembered; shared still merges
    // equal pictures.
    if (m_fromUri.size() < MaxRememberedUris)
        m_fromUri.insert(uri.toString(), png);
    return png;
}
