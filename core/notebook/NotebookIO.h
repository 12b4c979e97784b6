// NotebookIO: writing a notebook tree to a .lqy file and reading one back.
#pragma once

#include "NodeRecordFile.h"
#include "NotebookNode.h"
#include "SmartFolderFile.h"
#include "TStructuredStorage.h"

#include <QString>

#include <memory>
#include <vector>

// What kind of failure ended a read or a write. Front ends choose their words and the command
// line its exit status from this, never from a message's text. New kinds go at the end.
enum class NotebookErrorKind {
    None,         // nothing went wrong
    FileMissing,  // there is no file at the path
    Unreadable,   // the file (or an element of it) could not be opened or read: see reason
    NotCompound,  // the file is not a compound file at all
    NotANotebook, // a compound file, but without the "MODELS" stream
    Damaged,      // a notebook, but something it promised could not be read
    WriteFailed,  // an element or the file could not be written: see reason
    OutOfMemory,  // the tree did not fit in memory
    Corrupt,      // a compound file whose structure is damaged, so nothing of it could be read
};

// The part of a notebook file that damage was found in, or that could not be written.
enum class NotebookPart {
    File,         // the file as a whole
    ModelsStream, // the "MODELS" stream
    Model,        // model number index
    Item,         // item number index of the node named owner
    ItemLines,    // the lines of the item named owner
};

// What was wrong with that part. New kinds go at the end.
enum class NotebookDamageKind {
    None,             // nothing, or only what the counts below say
    Missing,          // the element is not there
    Unreadable,       // it could not be read: code (and the error's reason) say why
    Truncated,        // it ends before what it promised
    NegativeCount,    // it counts value (a negative number) of counted
    CountBeyondBytes, // it counts value of counted, more than its remaining limit bytes can hold
    OutOfMemory,      // reading all of it took more memory than there is
};

// What a count counted.
enum class NotebookCount { Models, Children, Lines };

// Damage as the reader found it, for a front end to put into words: the first thing wrong, how many
// more models were lost, and whether the file promises more models than it can hold.
struct NotebookDamage
{
    NotebookDamageKind kind = NotebookDamageKind::None;
    NotebookPart part = NotebookPart::File;
    // The element as the file names it ("MODEL1/NODE0/DATA").
    QString element;
    // The model's or the item's number among its siblings, counted from 1.
    qint64 index = 0;
    // The text of the item's parent (Item) or of the item itself (ItemLines).
    QString owner;
    NotebookCount counted = NotebookCount::Models;
    qint64 value = 0;
    qint64 limit = 0;
    HRESULT code = S_OK;
    // Models after the first one wrong that could not be read either.
    qint64 moreModels = 0;
    // Set when the "MODELS" stream counts more models (modelCount) than the file can hold.
    bool modelsBeyondFile = false;
    qint64 modelCount = 0;

    bool isDamage() const { return kind != NotebookDamageKind::None || moreModels > 0 || modelsBeyondFile; }
};

// A failure with what it happened to: the file, the element inside it, and the system's reason.
struct NotebookError
{
    NotebookError() = default;
    NotebookError(NotebookErrorKind kind_, QString fileName_, QString element_, QString reason_,
                  HRESULT code_, NotebookDamage damage_ = {})
        : kind(kind_)
        , fileName(std::move(fileName_))
        , element(std::move(element_))
        , reason(std::move(reason_))
        , code(code_)
        , damage(std::move(damage_))
    {}

    NotebookErrorKind kind = NotebookErrorKind::None;
    QString fileName;
    // The element inside the file ("MODEL1/NODE0/DATA"); empty when it concerns the file as a whole.
    QString element;
    // The system's reason, as the system or the storage gives it ("permission denied"); empty when
    // code, the kind or the damage say it all.
    QString reason;
    HRESULT code = S_OK;
    // What the reader found wrong, for Damaged (and for a "MODELS" stream that could not be read).
    NotebookDamage damage;
    // For a failed write: the part whose element could not be written (File for the file itself or an
    // element of its own, such as the record) and, for a model or an item, the node's text.
    NotebookPart part = NotebookPart::File;
    QString node;

    bool isError() const { return kind != NotebookErrorKind::None; }
};

// How a read ended.
struct NotebookLoadResult
{
    enum class Status {
        Complete,    // everything the file's counts promised was read
        Damaged,     // a notebook, but something it promised could not be read; the tree holds what was
        NotANotebook // no readable compound file, or one without a "MODELS" stream; no tree
    };
    Status status = Status::NotANotebook;
    // The tree read (its root's children are the models); never null, empty for NotANotebook.
    std::unique_ptr<NotebookNode> root = std::make_unique<NotebookNode>();
    QString fileName;
    // The failure as a kind, an element, a reason and the damage found; kind None for Complete.
    NotebookError error;
    // How the nodes' record was read. A damaged record is not damage of the notebook: the tree is
    // complete without it.
    NodeRecordReadResult record;
    // How the saved searches were read; root carries them (see SmartFolderFile).
    SmartFolderReadResult smartFolders;
};

class NotebookIO
{
public:
    NotebookIO() = default;
    Q_DISABLE_COPY_MOVE(NotebookIO)

    // Writes the tree below root to path, atomically: true only when every element and value was
    // written and the file committed; on false the file that was at path is untouched and
    // lastError() says why. A top-level node is written as a model, every other node as an item;
    // a top-level node with a non-empty detail list keeps its lines after the model's child count.
    bool WriteNotebook(const NotebookNode &root, const QString &path);
    // The same write one node at a time, for a producer that never holds the whole tree (linquary-cli
    // create frees each node once written): beginWrite; then, depth first in the tree's order,
    // startNode for each node before any of its children and endNode after the last of them; then
    // finishWrite. Models are the nodes begun with nothing open. endNode writes the node's text and
    // lines; its child count is the nodes begun below it, its own children are not looked at. startNode
    // uses the node for messages only. Nothing reaches path before finishWrite; a failure, or a
    // NotebookIO destroyed earlier, leaves the old file as it was. After a false, lastError() says why
    // and the write is over.
    bool beginWrite(const QString &path);
    // Whether a write adds the nodes' record (on by default). Off, the file is the one every other
    // writer of the notebook format makes: for comparisons.
    void setWritesRecord(bool on) { m_writesRecord = on; }
    // The saved searches the write under way keeps (after beginWrite; WriteNotebook takes the root's).
    void setSmartFolders(const SmartFolders &folders) { m_searches = encodeSmartFolders(folders); }
    bool startNode(const NotebookNode &node);
    bool endNode(const NotebookNode &node);
    bool finishWrite();
    // Reads the notebook at path into a new tree (models with images ImageGlobe, items with
    // ImageClosedFolder/ImageOpenFolder). Touches nothing else; lastError() repeats the result's error.
    NotebookLoadResult LoadNotebook(const QString &path);
    // The same for a file image in memory (fuzzing, tests); name stands for the file in the result.
    NotebookLoadResult loadNotebookBytes(const QByteArray &bytes, const QString &name);

    // The last failure as a kind, an element, a reason and the storage's code; kind None and code S_OK
    // after a success.
    const NotebookError &lastError() const { return m_lastError; }
    // After a successful write: set when the saved file could not keep the old one's owner or group and
    // they may have lost access to it (see AtomicFile); empty otherwise.
    QString warningString() const { return m_warning; }

private:
    struct ReadFrame;
    // A node of the write under way, begun and not yet ended.
    struct WriteFrame
    {
        StorageRef storage;
        StreamRef data;
        int row;          // its place among its siblings
        qint64 position;  // its place in tree order, for the record
        int children = 0; // begun below it so far
    };
    // One model with its items; false, with failure saying what, when something could not be read.
    // The reading shared by both loads, once the file is open: the model count, then every model.
    void loadModels(NotebookLoadResult &result);
    // Writes the nodes' record once the notebook's own elements are written.
    bool writeRecord();
    // Reads the file's record, when it has one, before the tree; the nodes read are noted as they come;
    // then the record goes to them.
    void openRecord();
    void noteRead(NotebookNode *node);
    void readRecord(NotebookLoadResult &result);
    void readSmartFolders(NotebookLoadResult &result);
    // The result of a file that could not be opened as a compound file.
    NotebookLoadResult openFailed(NotebookLoadResult &result, bool compound);
    bool LoadModel(NotebookNode &root, int k, NotebookDamage &failure);
    // The next child of the innermost open node; pushes it when it has children to read.
    bool LoadItemNode(std::vector<ReadFrame> &stack, int k, NotebookDamage &failure);
    // Ends a write under way with the failure of element (empty: the file as a whole); returns false.
    bool writeFailed(const QString &element);
    // Ends a write under way with the failure of node (at row below the open nodes); returns false.
    bool nodeWriteFailed(const NotebookNode &node, int row, bool item, bool stream);
    // Drops the write under way, committing nothing.
    void endWrite();

    // The storage object of the one save or load under way.
    std::unique_ptr<TStructuredStorage> FStorage;
    // The write under way: the "MODELS" stream, filled in by finishWrite, and the texts it will hold.
    StreamRef m_modelsStream;
    std::vector<WriteFrame> m_writeStack; // the nodes begun and not yet ended, outermost first
    std::vector<QByteArray> m_modelTexts;
    int m_modelsWritten = 0;
    qint64 m_nodesBegun = 0;
    bool m_writesRecord = true;
    // The record of the load under way.
    struct PendingRecord
    {
        NodeRecordReadResult::Status status = NodeRecordReadResult::Status::Absent;
        bool present = false;
        QByteArray content;
        std::vector<NotebookNode *> order; // the nodes read, in tree order
        std::vector<quint32> fingerprints;
    };
    PendingRecord m_record;
    std::unique_ptr<NodeRecordWriter> m_records;
    QByteArray m_searches; // the write's saved searches, empty when there are none
    QString m_warning;
    NotebookError m_lastError;
    // The first count of the model being read that was negative: read as none, reported as damage.
    NotebookDamage m_countDamage;
};
