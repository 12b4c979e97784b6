// BookmarkRecord: what the bookmark sources keep beside a link's texts (dates, tags, keyword, the
// browser's id, a site icon) turned into a node's record and back, with every value bounded.
#pragma once

#include "NodeRecord.h"
#include "SiteIcon.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

class NotebookNode;

namespace BookmarkRecord {

// The latest time a record takes: the last millisecond of the year 9999. Times at or before
// 1970-01-01 and after it are taken as unknown.
constexpr qint64 MaxTime = 253402300799999;
// The largest picture read for an icon, as the source holds it (a data: address, a database's blob).
constexpr qsizetype MaxIconSourceBytes = SiteIcon::MaxSourceBytes;
// Tags of one node, and the characters of a tag or a keyword.
constexpr int MaxTags = 100;
constexpr int MaxTextLength = 256;

// Times in the record's unit (milliseconds since 1970, UTC), 0 for an unknown or impossible one.
qint64 fromSeconds(QStringView decimal);
qint64 fromMicroseconds(qint64 microseconds);
// Chromium's times: microseconds since 1601-01-01, as a decimal text.
qint64 fromChromium(QStringView decimal);
// ISO 8601 ("2024-05-01T12:00:00Z", an offset or fractions of a second allowed).
qint64 fromIso(QStringView text);
// Whole seconds for the bookmark file; empty for an unknown time.
QString toSeconds(qint64 time);
// ISO 8601 in UTC, with milliseconds only where the time has them; empty for an unknown time.
QString toIso(qint64 time);
// A bookmark file's TAGS: comma-separated.
QStringList splitTags(QStringView text);
// The icon as a data: address for the bookmark file and XBEL.
QString iconDataUri(const QByteArray &png);

} // namespace BookmarkRecord

// The records of one import: values bounded as the notebook file takes them, icons decoded once per
// distinct source and shared between the nodes that show the same picture.
class ImportRecords
{
public:
    // Gives node the record, bounded (texts cleaned, tags split off where too many, times in range).
    void give(NotebookNode &node, NodeRecord record);
    // Gives node the fields of record it has, over those it had (a folder and its own link).
    void merge(NotebookNode &node, const NodeRecord &record);

    // An icon from a data: address; empty (counted as bad) when it holds no picture Qt reads.
    QByteArray iconFromDataUri(QStringView uri);
    // An icon from a picture's bytes in any format Qt's image plugins read (PNG, ICO, GIF, JPEG,
    // BMP; SVG where the program draws on a screen); empty, counted as bad, when none reads it.
    QByteArray iconFromImage(const QByteArray &data);
    // The one copy of png's bytes every node with this picture shares.
    QByteArray shared(const QByteArray &png);

    // Icons the source held that could not be read.
    int badIcons() const { return m_badIcons; }
    void countBadIcon() { ++m_badIcons; }

private:
    QHash<QByteArray, QByteArray> m_icons;
    QHash<QString, QByteArray> m_fromUri; // decoded data: addresses, so a repeated one is read once
    int m_badIcons = 0;
};
