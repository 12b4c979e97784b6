// NotebookDocument: the notebook being worked on: its tree, the undo history with every command,
// the current file, the file the caption names, and the changed mark.
#pragma once

#include "NotebookIO.h"
#include "NotebookModel.h"
#include "SmartFolderFile.h"
#include "StepName.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QUndoStack;

// How an open ended: the tree is replaced for Complete and Damaged, untouched for Failed.
struct NotebookOpenResult
{
    NotebookLoadResult::Status status = NotebookLoadResult::Status::NotANotebook;
    NotebookError error;
    // How the nodes' record was read (a damaged one leaves the tree as it is).
    NodeRecordReadResult record;
    // How the saved searches were read (damaged ones leave the notebook without them).
    SmartFolderReadResult smartFolders;
    bool ok() const { return status != NotebookLoadResult::Status::NotANotebook; }
};

// How a save ended: on failure nothing of the document changed, and the file on disk is the old one.
struct NotebookSaveResult
{
    NotebookError error;
    // After a save that worked: what the user should still know (the old file's owner or group could
    // not be kept); empty otherwise.
    QString warning;
    bool ok() const { return !error.isError(); }
};

// Every change of the notebook goes through this class. Commands are undo steps; the building
// operations (New, open, addModel, addItemNode, clear) start a new history, since the old one no
// longer fits the tree.
class NotebookDocument : public QObject
{
    Q_OBJECT
public:
    explicit NotebookDocument(QObject *parent = nullptr);
    ~NotebookDocument() override;
    Q_DISABLE_COPY_MOVE(NotebookDocument)

    // The tree, for views and readers. Change it only through this class.
    NotebookModel *model() const { return m_model; }
    QUndoStack *history() const { return m_history.get(); }
    // Words each step for the history's Undo and Redo entries, as it is pushed; without one the
    // steps have no text (the command-line tool shows none).
    void setStepNamer(std::function<QString(const StepName &)> namer) { m_stepNamer = std::move(namer); }
    // What the Undo entry would take back; kind None when there is nothing to undo.
    StepName undoStep() const;

    // The file Save writes to; empty when there is none (a new notebook, or a damaged file read).
    const QString &currentFile() const { return m_currentFile; }
    // The file the caption names; it may differ from currentFile (a damaged file read).
    const QString &shownFile() const { return m_shownFile; }
    bool isModified() const { return m_modified; }
    // "Linquary", or "Linquary - [path]" once a file is named.
    QString caption() const;
    static QString baseCaption();

    // The changed mark. true: set without an undo step (Add and Edit set it before their dialog).
    // false: this state becomes the saved one, which undoing back to clears the mark again.
    void setModified(bool modified);
    // Names path in the caption (Save As names it before it writes); empty shows "Linquary".
    void showFileInCaption(const QString &path);

    // Building --------------------------------------------------------------------------------
    // Empties the tree; the history starts again.
    void clear();
    // New: an empty tree with one model "Linquary", no current file, the caption "Linquary".
    // The changed mark stays as it was.
    QModelIndex newNotebook();
    // A tree that is not what is on disk (a recovered or restored notebook): it replaces the tree, Save
    // writes it to currentFile (empty: Save asks where), the caption names shownFile, a new history
    // starts and the mark is set.
    void adoptTree(std::unique_ptr<NotebookNode> root, const QString &currentFile, const QString &shownFile);
    // A top-level node appended after the last one (globe picture). Never sorts; the history starts
    // again.
    QModelIndex addModel(const QString &title);
    // A child appended after the parent's last child (folder pictures, open while selected). Never
    // sorts; the history starts again.
    QModelIndex addItemNode(const QString &title, const QModelIndex &parent, std::optional<QStringList> list);

    // Commands: each one undo step that sets the changed mark ---------------------------------
    // Appends an item with this detail list (its title is line 0) as the parent's last child;
    // closed folder in both states, added now with these tags. Returns the new node.
    QModelIndex addItem(const QModelIndex &parent, const QStringList &list, const QStringList &tags = {});
    // Sets the node's text to line 0 (which sorts its group) and its detail list to list.
    void editItem(const QModelIndex &index, const QStringList &list,
                  std::optional<QStringList> tags = std::nullopt);
    // Notes in the node's record that Connect opened it now: no step in the history and no changed
    // mark (the time goes with the next save and the next recovery copy).
    void noteOpened(const QModelIndex &index);
    // Replaces the records of several nodes as one undoable step of this kind (no changed time is set).
    struct RecordChange
    {
        QModelIndex index;
        NodeRecordRef record;
    };
    void setRecords(const std::vector<RecordChange> &changes, StepKind kind);
    // Deletes a node with its subtree.
    void deleteNode(const QModelIndex &index);
    // Deletes several nodes with their subtrees; a node inside another one's subtree goes with it.
    void deleteNodes(const QModelIndexList &indexes);
    // Moves a node as a drop does and sorts its new group; false (no step) when the target is the
    // node or lies in its subtree. afterChange runs after the move and after each undo and redo of it.
    bool moveNode(const QModelIndex &node, const QModelIndex &target, NotebookModel::AttachMode mode,
                  std::function<void(bool undone)> afterChange = {});
    // A label edited in place: the text set and its group sorted; the detail list stays. The same
    // text again is no change and no step.
    void renameNode(const QModelIndex &index, const QString &text);
    // Replaces the address and kind (lines 1 and 2) of several items.
    struct AddressChange
    {
        QPersistentModelIndex index;
        QString address;
        QString kind;
        QString comment = {}; // a comment line added, when not empty
    };
    // A changed address clears what the link checks found; kind names the step.
    void setAddresses(const std::vector<AddressChange> &changes, StepKind kind = StepKind::SetAddresses);
    // Inserts subtrees as the target's last children (AddChild) or before it (Insert), in the order
    // given, as one step of this kind; the target invalid appends them at the top level. Returns the
    // inserted nodes.
    QModelIndexList insertNodes(const QModelIndex &target, NotebookModel::AttachMode mode,
                                std::vector<std::unique_ptr<NotebookNode>> nodes, StepKind kind);
    // Cut: a node deleted with its subtree as Delete does, a step of kind Cut (the copy is the
    // caller's, taken before).
    void cutNode(const QModelIndex &index);
    // Paste: subtrees appended as the parent's last children, in the order given. Returns them.
    QModelIndexList pasteNodes(const QModelIndex &parent, std::vector<std::unique_ptr<NotebookNode>> nodes);
    // A merge: every model replaced by those of root (a merged tree keeping the nodes' identities), as
    // one step of this name; undo puts the old models back.
    void replaceModels(std::unique_ptr<NotebookNode> root, StepName step);
    // Several nodes set, removed or moved in order as one step of this name (a merge conflict settled);
    // an edit of a node not in this tree is left out. No step when none is left.
    struct NodeEdit
    {
        enum class Kind { Set, Remove, Move };
        Kind kind = Kind::Set;
        QModelIndex index;
        // Set: the text (which sorts its group), the detail list and the record (null: kept).
        QString text;
        std::optional<QStringList> list;
        NodeRecordRef record;
        // Move: the new parent (invalid: the top level) and row.
        QModelIndex parent;
        int row = 0;
    };
    void editNodes(std::vector<NodeEdit> edits, StepName step);
    // A drop from another program: subtrees placed as a move's attach mode places a node (below the
    // target, or before it). Never sorts. Returns them.
    QModelIndexList dropNodes(const QModelIndex &target, NotebookModel::AttachMode mode,
                              std::vector<std::unique_ptr<NotebookNode>> nodes);
    // A bookmark import: the model appended at the top level. Returns it.
    QModelIndex importModel(std::unique_ptr<NotebookNode> model);

    // Tags: each one step over every node that carries them; they return the nodes changed (0: no
    // step). The tag from renamed to `to` (trimmed, not blank) on every node that has it.
    int renameTag(const QString &from, const QString &to);
    // The tags `from` become `into` on every node that has one of them.
    int mergeTags(const QStringList &from, const QString &into);
    // The tag given to the nodes that do not have it yet.
    int tagNodes(const QModelIndexList &indexes, const QString &tag);
    // The comment lines "Tags: a, b" of every item become its tags: the lines go, the tags are added.
    int convertTagLines();

    // Saved searches ("smart folders"), kept in the file beside the tree; each change one step.
    SmartFolders smartFolders() const;
    // false (no step) when the folder is not valid or its name is taken.
    bool addSmartFolder(const SmartFolder &folder);
    bool renameSmartFolder(int index, const QString &name);
    bool editSmartFolder(int index, const QString &query);
    bool deleteSmartFolder(int index);

    // Files ------------------------------------------------------------------------------------
    // Reads path. On Complete the tree is the file's, the current file is path; on Damaged the tree
    // is what was read and there is no current file (Save asks where, so the damaged file is not
    // replaced unasked); both name path in the caption, start a new history and clear the mark. On
    // failure nothing changes. Running out of memory is a failure of kind OutOfMemory.
    NotebookOpenResult open(const QString &path);
    // Writes the tree to path atomically. On success the current file and the caption become path
    // and the mark is cleared, and the result carries the writer's warning, if any; an empty tree
    // writes nothing and only clears the mark.
    NotebookSaveResult save(const QString &path);
    // A full copy of the tree (its root's children are the models), for a save in the background.
    std::unique_ptr<NotebookNode> snapshot() const;

Q_SIGNALS:
    void captionChanged(const QString &caption);
    void modifiedChanged(bool modified);
    void currentFileChanged(const QString &path);
    // The saved searches changed: a step, its undo, or another tree.
    void smartFoldersChanged();
    // The file opened kept saved searches that could not be read (all of them, or dropped rows).
    void smartFoldersDamaged(const QString &path, qint64 dropped);

private:
    void push(class NotebookCommand *command);
    // The history no longer fits the tree: it goes, and the state is not known to be saved.
    void forgetHistory();
    // A new document: no history; it is the saved state unless the mark is set.
    void restartHistory();
    void applyModified(bool modified);
    int changeTags(StepName step,
                   const std::function<std::optional<QStringList>(const QStringList &)> &change,
                   const QModelIndexList &only = {});
    bool changeSmartFolders(SmartFolders folders, StepName step);
    void setCurrentFile(const QString &path);
    NotebookNode *node(const QModelIndex &index) const { return m_model->nodeFromIndex(index); }

    NotebookModel *m_model;
    struct HistoryDeleter
    {
        void operator()(QUndoStack *stack) const;
    };
    std::unique_ptr<QUndoStack, HistoryDeleter> m_history;
    std::function<QString(const StepName &)> m_stepNamer;
    QString m_currentFile;
    QString m_shownFile;
    bool m_modified = false;
    bool m_resettingHistory = false; // the mark stays as it is while the history is rebuilt
};
