// NodeRecordFile: the stream that holds every node's identity and record, in a storage of its own in
// the notebook's root ("LinquaryRecord/ENTRIES").
//
// The notebook's own readers open "MODELS" and "MODEL"k by name and never look at it. Its content is
// one String (as TStructuredStorage writes them) holding a CBOR map of columns: entry i belongs to the
// node at place i in tree order (models and items, from 0), and each column holds one field of every
// entry (fingerprints and identities at fixed width, times and indexes as LEB128 numbers, keywords and
// browser ids as pairs for the few entries that have one, the link checks' history as a group of
// numbers an entry), beside the tables of distinct tags and icons. Columns let a load read a hundred thousand
// entries in a few milliseconds.
//
// Each entry carries a fingerprint of its node's text and address, so that a tree rewritten by a
// program that does not know the record never has a date or a tag put on the wrong node: an entry
// whose fingerprint its place does not match is looked for among the neighbours and otherwise dropped.
// Keys a later Linquary adds are skipped.
#pragma once

#include "NotebookNode.h"

#include <QByteArray>
#include <QString>

#include <vector>

inline const QString NodeRecordStorageName = QStringLiteral("LinquaryRecord");
inline const QString NodeRecordStreamName = QStringLiteral("ENTRIES");

// What the record's entries check against: the node's text and address.
quint32 nodeFingerprint(const NotebookNode &node);

// Collects the entries as the nodes are written, in any order, and gives the stream's content.
class NodeRecordWriter
{
public:
    NodeRecordWriter() = default;
    Q_DISABLE_COPY_MOVE(NodeRecordWriter)

    // node stands at position in tree order (its texts and lines final).
    void add(const NotebookNode &node, qint64 position);
    // The content, once every node from position 0 on was added.
    QByteArray finish();

private:
    struct Entry
    {
        quint32 fingerprint = 0;
        quint64 id = 0;
        NodeRecordRef record;
    };
    std::vector<Entry> m_entries;
};

struct NodeRecordReadResult
{
    enum class Status {
        Absent,  // the file has no record
        Read,    // entries were given to the nodes they belong to (see dropped)
        Damaged, // the record could not be read; the nodes keep fresh identities and no dates
    };
    Status status = Status::Absent;
    qint64 entries = 0;
    // Entries that matched no node (the tree was changed by a program that does not know the record).
    qint64 dropped = 0;
};

// Gives the entries of a record stream's content to the nodes of root they belong to.
NodeRecordReadResult applyNodeRecord(const QByteArray &content, NotebookNode &root);
// The same for nodes the caller has in tree order, with their fingerprints.
NodeRecordReadResult applyNodeRecord(const QByteArray &content, const std::vector<NotebookNode *> &order,
                                     const std::vector<quint32> &fingerprints);

// Bounds on what a record may hold: beyond them it reads as damaged, so the writer leaves out what
// goes beyond them (no import or edit makes anything that large).
namespace NodeRecordLimits {
constexpr qsizetype TextBytes = 65536;   // a tag, a keyword, a browser's id, in UTF-16 code units
constexpr qsizetype IconBytes = 1 << 20; // one icon
constexpr qsizetype TagsPerNode = 10000;
} // namespace NodeRecordLimits
