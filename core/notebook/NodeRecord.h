// NodeRecord: what Linquary keeps about a node besides its text and lines (dates, tags, keyword, the
// browser's own id, a site icon). Other readers of the notebook never see it: it lives in a stream of
// its own (NodeRecordFile).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

struct NodeRecord
{
    // Milliseconds since 1970 (UTC); 0 when not known.
    qint64 added = 0;
    qint64 modified = 0; // the last change of the node's texts
    qint64 opened = 0;   // the last Connect, or the browser's last visit of an imported link
    QStringList tags;
    QString keyword;
    // Where an imported node came from, as "firefox:GUID" or "chromium:GUID", for a later re-import.
    QString browserId;
    // A small PNG; nodes with the same picture share the bytes, and the file stores them once.
    QByteArray icon;

    bool isEmpty() const
    {
        return added == 0 && modified == 0 && opened == 0 && tags.isEmpty() && keyword.isEmpty() &&
               browserId.isEmpty() && icon.isEmpty();
    }
    bool operator==(const NodeRecord &) const = default;
};

// Records are shared between a tree and its snapshots and never changed in place: an edit sets a
// changed copy.
using NodeRecordRef = std::shared_ptr<const NodeRecord>;

// Now, in the record's unit.
qint64 recordNow();
// A new random identity, never 0.
quint64 newNodeId();
// The record of a node made now.
NodeRecord addedNow();
