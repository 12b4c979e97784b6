// NodeRecord: what Linquary keeps about a node besides its text and lines (dates, tags, keyword, the
// browser's own id, a site icon). Other readers of the notebook never see it: it lives in a stream of
// its own (NodeRecordFile).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// What the link checks of an item's address found, kept across checks so that one bad day does not
// condemn a link.
struct CheckHistory
{
    enum class Outcome : quint8 {
        None,   // never checked
        Ok,     // the page answered (temporary redirects included)
        Moved,  // every redirect permanent: kept until the address is changed
        Failed, // broken: not found, gone, no such host, timeout, ...
    };
    qint64 lastChecked = 0; // ms since 1970 (UTC) of the last check; 0 when never checked
    Outcome outcome = Outcome::None;
    quint8 status = 0;       // the checker's own status of the last check (LinkStatus)
    quint16 code = 0;        // its HTTP code, 0 when there was none
    qint64 firstFailure = 0; // when the current run of failures began; 0 after a success
    quint32 failuresInRow = 0;

    bool isEmpty() const { return lastChecked == 0 && outcome == Outcome::None; }
    bool operator==(const CheckHistory &) const = default;
};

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
    CheckHistory check;

    bool isEmpty() const
    {
        return added == 0 && modified == 0 && opened == 0 && tags.isEmpty() && keyword.isEmpty() &&
               browserId.isEmpty() && icon.isEmpty() && check.isEmpty();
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
