// BookmarkRecord: times converted with overflow checked, icons decoded by Qt's image plugins from a
// bounded number of bytes and pixels.
#include "BookmarkRecord.h"

#include "BookmarkReading.h"
#include "NotebookNode.h"

#include <QBuffer>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTimeZone>

#include <limits>

namespace {

// Days from 1601-01-01 to 1970-01-01, in milliseconds: Chromium's epoch and ours.
constexpr qint64 ChromiumEpochOffset = 11644473600000;
// A picture more pixels than this is not decoded for an icon.
constexpr qint64 MaxIconPixels = qint64(1) << 22;
constexpr int MaxIconSide = 8192;
// An ICO holds one picture per size; more than this many is no browser's.
constexpr int MaxIconImages = 64;
// Decoded data: addresses kept per import, so a file with the same icon on every link reads it once.
constexpr int MaxRememberedUris = 4096;

qint64 inRange(qint64 time)
{
    return time > 0 && time <= BookmarkRecord::MaxTime ? time : 0;
}

qint64 decimal(QStringView text, bool *ok)
{
    return text.trimmed().toLongLong(ok, 10);
}

QString bounded(const QString &text)
{
    QString out = replaceControls(text).trimmed();
    if (out.size() > BookmarkRecord::MaxTextLength) {
        qsizetype cut = BookmarkRecord::MaxTextLength;
        if (out.at(cut - 1).isHighSurrogate())
            --cut;
        out.truncate(cut);
        out = out.trimmed(); // as it reads back from a file that holds it cut
    }
    return out;
}

bool isSvg(const QByteArray &format)
{
    return format == "svg" || format == "svgz";
}

} // namespace

namespace BookmarkRecord {

qint64 fromSeconds(QStringView text)
{
    bool ok = false;
    const qint64 seconds = decimal(text, &ok);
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
    return inRange(microseconds / 1000 - ChromiumEpochOffset);
}

qint64 fromIso(QStringView text)
{
    const QString trimmed = text.trimmed().toString();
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

QByteArray iconPng(const QByteArray &data)
{
    if (data.isEmpty() || data.size() > BookmarkRecord::MaxIconSourceBytes)
        return QByteArray();
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return QByteArray();
    if (isSvg(format)) {
        // Drawing an SVG's text needs the fonts of a program that draws on a screen.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return QByteArray();
        reader.setScaledSize(QSize(BookmarkRecord::IconSize, BookmarkRecord::IconSize));
    } else if (format == "ico") {
        // The smallest picture of 16 pixels or more, else the largest.
        const int count = reader.imageCount();
        if (count > MaxIconImages)
            return QByteArray();
        int best = -1;
        QSize bestSize;
        for (int i = 0; i < count && reader.jumpToImage(i); ++i) {
            const QSize size = reader.size();
            if (!size.isValid())
                continue;
            const bool fits = size.width() >= 16, bestFits = bestSize.width() >= 16;
            if (best < 0 || (fits && (!bestFits || size.width() < bestSize.width())) ||
                (!fits && !bestFits && size.width() > bestSize.width())) {
                best = i;
                bestSize = size;
            }
        }
        if (best >= 0)
            reader.jumpToImage(best);
    }
    if (!isSvg(format)) {
        const QSize size = reader.size();
        if (!size.isValid() || size.width() > MaxIconSide || size.height() > MaxIconSide ||
            qint64(size.width()) * size.height() > MaxIconPixels)
            return QByteArray();
    }
    QImage image = reader.read();
    if (image.isNull())
        return QByteArray();
    const bool small =
        image.width() <= BookmarkRecord::IconSize && image.height() <= BookmarkRecord::IconSize;
    if (format == "png" && small && data.size() <= BookmarkRecord::MaxStoredIconBytes)
        return data;
    if (!small)
        image = image.scaled(BookmarkRecord::IconSize, BookmarkRecord::IconSize, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG"))
        return QByteArray();
    return png;
}

void ImportRecords::give(NotebookNode &node, NodeRecord record)
{
    record.added = inRange(record.added);
    record.modified = inRange(record.modified);
    record.opened = inRange(record.opened);
    QStringList tags;
    QSet<QString> seen;
    for (const QString &tag : std::as_const(record.tags)) {
        const QString clean = bounded(tag);
        if (clean.isEmpty() || seen.contains(clean) || tags.size() >= BookmarkRecord::MaxTags)
            continue;
        seen.insert(clean);
        tags << clean;
    }
    record.tags = std::move(tags);
    record.keyword = bounded(record.keyword);
    if (record.browserId.size() > BookmarkRecord::MaxTextLength)
        record.browserId.clear();
    record.browserId = replaceControls(record.browserId);
    record.icon = shared(record.icon);
    node.setRecord(record);
}

void ImportRecords::merge(NotebookNode &node, const NodeRecord &record)
{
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
    const QByteArray png = iconPng(data);
    if (png.isEmpty())
        ++m_badIcons;
    return shared(png);
}

QByteArray ImportRecords::iconFromDataUri(QStringView uri)
{
    uri = uri.trimmed();
    if (uri.isEmpty())
        return QByteArray();
    if (uri.size() > BookmarkRecord::MaxIconSourceBytes * 2) {
        ++m_badIcons;
        return QByteArray();
    }
    if (const auto it = m_fromUri.constFind(uri.toString()); it != m_fromUri.cend()) {
        if (it->isEmpty())
            ++m_badIcons;
        return *it;
    }
    QByteArray png;
    const qsizetype comma = uri.indexOf(u',');
    if (uri.startsWith(QLatin1String("data:"), Qt::CaseInsensitive) && comma > 0) {
        const QStringView head = uri.mid(5, comma - 5);
        const QByteArray body = uri.mid(comma + 1).toLatin1();
        const QByteArray data = head.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)
                                    ? QByteArray::fromBase64(body)
                                    : QByteArray::fromPercentEncoding(body);
        png = shared(iconPng(data));
    }
    if (png.isEmpty())
        ++m_badIcons;
    if (m_fromUri.size() < MaxRememberedUris)
        m_fromUri.insert(uri.toString(), png);
    return png;
}
