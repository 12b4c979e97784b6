// NotebookCommands: the undoable changes of the notebook (add, edit, delete, move, rename in place,
// several nodes deleted, addresses replaced, subtrees inserted, saved searches changed).
#pragma once

#include "NotebookModel.h"
#include "SmartFolderFile.h"
#include "StepName.h"
#include "TreeDisposal.h"

#include <QUndoCommand>

#include <functional>
#include <memory>
#include <optional>

// Commands keep plain pointers to the nodes they touch. That is safe because nodes leave the tree
// only through these commands, which keep what they take out for as long as they live, and because
// NotebookDocument clears the history whenever it replaces or rebuilds the tree. What a command still
// holds when it goes (a deleted group, the models a merge replaced) is freed on TreeDisposal's thread.
class NotebookCommand : public QUndoCommand
{
public:
    NotebookCommand(NotebookModel *model, StepName step);
    // What the step did, for the window to name it (the command's own text is the window's).
    const StepName &step() const { return m_step; }
    void setStep(StepName step) { m_step = std::move(step); }

protected:
    QModelIndex indexOf(const NotebookNode *node) const { return m_model->indexFromNode(node); }
    NotebookModel *m_model;

private:
    StepName m_step;
};

// A new node appended as the last child of a parent ("Add 'Archive'").
class AddCommand : public NotebookCommand
{
public:
    AddCommand(NotebookModel *model, NotebookNode *parent, std::unique_ptr<NotebookNode> node);
    ~AddCommand() override { TreeDisposal::dispose(std::move(m_held)); }
    void redo() override;
    void undo() override;
    NotebookNode *node() const { return m_node; }

private:
    NotebookNode *m_parent;
    NotebookNode *m_node;
    std::unique_ptr<NotebookNode> m_held;
    int m_row = -1;
};

// Keeps a node's record before a change and the record the change gives it (its changed time set at
// the first redo, so a redo after an undo gives back the same record).
class RecordChange
{
public:
    // clearCheck: the address changed, so what the link checks found of the old one goes.
    void apply(NotebookModel *model, NotebookNode *node, const std::optional<QStringList> &tags = {},
               bool clearCheck = false);
    void revert(NotebookModel *model, NotebookNode *node);

private:
    NodeRecordRef m_old;
    NodeRecordRef m_new;
    bool m_made = false;
};

// A node's text (which sorts its group) and detail list replaced together, and its tags when given
// ("Edit 'X'").
class EditCommand : public NotebookCommand
{
public:
    EditCommand(NotebookModel *model, NotebookNode *node, QString text, std::optional<QStringList> list,
                std::optional<QStringList> tags = std::nullopt);
    void redo() override;
    void undo() override;

private:
    NotebookNode *m_node;
    QString m_text;
    std::optional<QStringList> m_list;
    std::optional<QStringList> m_tags;
    QString m_oldText;
    std::optional<QStringList> m_oldList;
    NotebookModel::ChildOrders m_orders;
    RecordChange m_record;
    bool m_changesRecord = false;
};

// A node taken out with its whole subtree, put back at its place on undo ("Delete 'X'").
class DeleteCommand : public NotebookCommand
{
public:
    DeleteCommand(NotebookModel *model, NotebookNode *node);
    ~DeleteCommand() override { TreeDisposal::dispose(std::move(m_held)); }
    void redo() override;
    void undo() override;

private:
    NotebookNode *m_node;
    NotebookNode *m_parent;
    int m_row;
    std::unique_ptr<NotebookNode> m_held;
};

// A drop: the node moved to a target and its new group sorted ("Move 'Library'"). Undo puts back
// every order the sort changed, then the node at its old place.
class MoveCommand : public NotebookCommand
{
public:
    MoveCommand(NotebookModel *model, NotebookNode *node, NotebookNode *target,
                NotebookModel::AttachMode mode);
    void redo() override;
    void undo() override;
    // Run after each redo and undo (with true), for the view: expanding and collapsing the parents.
    std::function<void(bool undone)> afterChange;

private:
    NotebookNode *m_node;
    NotebookNode *m_target;
    NotebookModel::AttachMode m_mode;
    NotebookNode *m_oldParent = nullptr;
    int m_oldRow = 0;
    NotebookModel::ChildOrders m_orders;
};

// A label edited in place: the text set and the group sorted ("Rename 'X'"); the detail list stays.
class RenameCommand : public NotebookCommand
{
public:
    RenameCommand(NotebookModel *model, NotebookNode *node, QString text);
    void redo() override;
    void undo() override;

private:
    NotebookNode *m_node;
    QString m_text;
    QString m_oldText;
    NotebookModel::ChildOrders m_orders;
    RecordChange m_record;
};

// Several nodes taken out with their subtrees as one step ("Delete 3 nodes"); a node that lies in
// the subtree of another one goes with it. Undo puts each back at its place.
class DeleteNodesCommand : public NotebookCommand
{
public:
    DeleteNodesCommand(NotebookModel *model, std::vector<NotebookNode *> nodes);
    ~DeleteNodesCommand() override
    {
        for (Taken &taken : m_taken)
            TreeDisposal::dispose(std::move(taken.held));
    }
    void redo() override;
    void undo() override;
    int count() const { return int(m_taken.size()); }

private:
    struct Taken
    {
        NotebookNode *node;
        NotebookNode *parent = nullptr;
        int row = 0;
        std::unique_ptr<NotebookNode> held;
    };
    std::vector<Taken> m_taken; // in tree order
};

// The address and the kind (lines 1 and 2) of several items replaced as one step; a node without a
// detail list gets one (its text as the title). Never sorts.
class SetAddressesCommand : public NotebookCommand
{
public:
    struct Change
    {
        NotebookNode *node;
        QString address;
        QString kind;
        QString comment = {}; // a comment line added after the others, when not empty
    };
    SetAddressesCommand(NotebookModel *model, std::vector<Change> changes,
                        StepKind kind = StepKind::SetAddresses);
    void redo() override;
    void undo() override;

private:
    std::vector<Change> m_changes;
    std::vector<std::optional<QStringList>> m_oldLists;
    std::vector<RecordChange> m_records;
};

// The records of several nodes replaced as one step (site icons fetched, say). Sets no changed time:
// the change is to what Linquary keeps about the nodes, not to their texts.
class SetRecordsCommand : public NotebookCommand
{
public:
    struct Change
    {
        NotebookNode *node;
        NodeRecordRef record;
    };
    SetRecordsCommand(NotebookModel *model, std::vector<Change> changes, StepKind kind);
    void redo() override;
    void undo() override;

private:
    std::vector<Change> m_changes;
    std::vector<NodeRecordRef> m_old;
};

// Whole subtrees inserted as one step at a row of a parent, in the order given (a paste, a drop of
// links, a bookmark import). Never sorts, as adding never does.
class InsertNodesCommand : public NotebookCommand
{
public:
    // row -1 appends after the parent's last child.
    InsertNodesCommand(NotebookModel *model, NotebookNode *parent, int row,
                       std::vector<std::unique_ptr<NotebookNode>> nodes, StepKind kind);
    ~InsertNodesCommand() override
    {
        for (auto &held : m_held)
            TreeDisposal::dispose(std::move(held));
    }
    void redo() override;
    void undo() override;
    const std::vector<NotebookNode *> &nodes() const { return m_nodes; }

private:
    NotebookNode *m_parent;
    int m_row;
    std::vector<NotebookNode *> m_nodes;
    std::vector<std::unique_ptr<NotebookNode>> m_held;
};

// The detail lists and records of several nodes replaced together as one step (comment lines turned
// into tags). Never sorts: the titles stay.
class SetListsAndRecordsCommand : public NotebookCommand
{
public:
    struct Change
    {
        NotebookNode *node;
        std::optional<QStringList> list;
        NodeRecordRef record;
    };
    SetListsAndRecordsCommand(NotebookModel *model, std::vector<Change> changes, StepName step);
    void redo() override;
    void undo() override;

private:
    std::vector<Change> m_changes;
    std::vector<Change> m_old;
};

// The notebook's saved searches replaced (one added, renamed, edited or deleted). They ride on the
// tree's root (SmartFolderFile); changed runs after each redo and undo, for those who show them.
class SetSmartFoldersCommand : public NotebookCommand
{
public:
    SetSmartFoldersCommand(NotebookModel *model, std::vector<SmartFolder> folders, StepName step,
                           std::function<void()> changed);
    void redo() override;
    void undo() override;

private:
    std::optional<QStringList> m_new;
    std::optional<QStringList> m_old;
    std::function<void()> m_changed;
};

// A merge: every model replaced by those of another tree as one step ("Merge 'work.lqy'"). Undo puts
// the old models back whole; the nodes keep their identities either way.
class ReplaceModelsCommand : public NotebookCommand
{
public:
    ReplaceModelsCommand(NotebookModel *model, std::unique_ptr<NotebookNode> root, StepName step);
    ~ReplaceModelsCommand() override
    {
        for (auto &held : m_held)
            TreeDisposal::dispose(std::move(held));
    }
    void redo() override;
    void undo() override;

private:
    std::vector<std::unique_ptr<NotebookNode>> m_held; // the models not in the tree now
    void swap();
};

// Several nodes set, taken out or moved, in order, as one step (a merge conflict settled); undo takes
// them back last first.
class NodeEditsCommand : public NotebookCommand
{
public:
    struct Edit
    {
        enum class Kind { Set, Remove, Move };
        Kind kind = Kind::Set;
        NotebookNode *node = nullptr;
        // Set: the text (which sorts its group), detail list and record.
        QString text;
        std::optional<QStringList> list;
        NodeRecordRef record;
        // Move: the new parent (the root for a model) and row.
        NotebookNode *parent = nullptr;
        int row = 0;
    };
    NodeEditsCommand(NotebookModel *model, std::vector<Edit> edits, StepName step);
    ~NodeEditsCommand() override
    {
        for (Done &done : m_done)
            TreeDisposal::dispose(std::move(done.held));
    }
    void redo() override;
    void undo() override;

private:
    struct Done
    {
        QString text;
        std::optional<QStringList> list;
        NodeRecordRef record;
        NotebookModel::ChildOrders orders;
        NotebookNode *parent = nullptr;
        int row = 0;
        std::unique_ptr<NotebookNode> held;
    };
    std::vector<Edit> m_edits;
    std::vector<Done> m_done;
};
