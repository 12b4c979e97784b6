// NodeRecordFile: the stream that holds every node's identity and record, in a storage of its own in
// the notebook's root ("LinquaryRecord/ENTRIES").
//
// The notebook's own readers open "MODELS" and "MODEL"k by name and never look at it. Its content is
// one String (as TStructuredStorage writes them) holding a CBOR array: a header map (version, the
// number of nodes written, the table of tags, the table of distinct icons, the number of entries),
// then one map per node. An entry names its node by its place in tree order (models and items, from
// 0) and carries a fingerprint of the node's text and address, so that a tree rewritten by a program
// that does not know the record never has a date or a tag put on the wrong node: an entry whose
// fingerprint its place does not match is looked for among the neighbours and otherwise dropped.
// Keys a later Linquary adds are skipped on reading and written back as they were.
#pragma once

#include "NotebookNode.h"

#include <QBuffer>
#include <QByteArray>
#include <QCborStreamWriter>
#include <QHash>
#include <QString>

#include <memory>

inline const QString NodeRecordStorageName = QStringLiteral("LinquaryRecord");
inline const QString NodeRecordStreamName = QStringLiteral("ENTRIES");

// What the record's entries check against: the node's text and address.
quint32 nodeFingerprint(const NotebookNode &node);

// Collects the entries as the nodes are written, in any order, and gives the stream's content.
class NodeRecordWriter
{
public:
    NodeRecordWriter();
    Q_DISABLE_COPY_MOVE(NodeRecordWriter)

    // node stands at position in tree order (its texts and lines final).
    void add(const NotebookNode &node, qint64 position);
    // The content, once every node was added; nodeCount is the number of nodes written.
    QByteArray finish(qint64 nodeCount);

private:
    int tagIndex(const QString &tag);
    int iconIndex(const QByteArray &icon);

    QByteArray m_entries;
    QBuffer m_device;
    QCborStreamWriter m_writer;
    qint64 m_lastPosition = -1;
    qint64 m_entryCount = 0;
    QHash<QString, int> m_tagIndexes;
    QStringList m_tags;
    QHash<QByteArray, int> m_iconIndexes;
    QHash<const char *, int> m_iconByData; // icons already met, by their shared bytes
    QList<QByteArray> m_icons;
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

// Bounds on what a record may hold; beyond them it reads as damaged.
namespace NodeRecordLimits {
constexpr qsizetype TextBytes = 4096;    // a tag, a keyword, a browser's id
constexpr qsizetype IconBytes = 1 << 20; // one icon
constexpr qsizetype TagsPerNode = 1000;
} // namespace NodeRecordLimits
