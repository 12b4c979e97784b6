// SmartFolderFile: the notebook's saved searches ("smart folders"): a name and a query each. They
// live in a stream of their own beside the nodes' record ("LinquaryRecord/SEARCHES"), so the tree
// other readers of the file see stays what it was.
//
// In memory they ride on the tree's invisible root, as its detail list (name, query, name, query,
// ...), which nothing else uses: every copy of the tree (a snapshot for a save in the background, a
// recovery copy, a tool that reads a file and writes it back) keeps them without knowing of them.
//
// The stream's content is one String (as TStructuredStorage writes them) holding a CBOR map:
// "folders" an array of maps with "name" and "query" texts. Keys a later Linquary adds are skipped;
// a row that is not a map, or whose name is missing, empty, too long or a repeat, is dropped and
// counted.
#pragma once

#include "NotebookNode.h"

#include <QByteArray>
#include <QString>

#include <vector>

inline const QString SmartFolderStreamName = QStringLiteral("SEARCHES");

struct SmartFolder
{
    QString name;
    QString query;
    bool operator==(const SmartFolder &) const = default;
};
using SmartFolders = std::vector<SmartFolder>;

// Bounds on what the stream may hold; a folder beyond them is dropped on reading, and the writer
// never makes one (the commands refuse them).
namespace SmartFolderLimits {
constexpr qsizetype Folders = 1000;
constexpr qsizetype NameLength = 1000;   // UTF-16 code units
constexpr qsizetype QueryLength = 65536; // UTF-16 code units
constexpr qsizetype StreamBytes = 16 << 20;
} // namespace SmartFolderLimits

// The folders the tree's root carries, in their order.
SmartFolders smartFoldersOf(const NotebookNode &root);
// Gives root these folders (none: root carries no list).
void setSmartFolders(NotebookNode &root, const SmartFolders &folders);
// Whether a folder could be kept as it is: a name that is not blank and both within the bounds.
bool isValidSmartFolder(const SmartFolder &folder);

// The stream's content; empty when there are no folders (the stream is then not written).
QByteArray encodeSmartFolders(const SmartFolders &folders);

struct SmartFolderReadResult
{
    enum class Status {
        Absent,  // the file keeps no searches
        Read,    // they were read (see dropped)
        Damaged, // the stream is there but could not be read: no folders
    };
    Status status = Status::Absent;
    SmartFolders folders;
    qint64 dropped = 0; // rows that were not a folder that could be kept
};
SmartFolderReadResult decodeSmartFolders(const QByteArray &content);
