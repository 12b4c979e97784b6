// NotebookModel: the notebook tree as a Qt item model, with the operations the commands use.
#pragma once

#include "NotebookNode.h"

#include <QAbstractItemModel>
#include <QCollator>
#include <QLocale>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class NotebookModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role {
        ImageIndexRole = Qt::UserRole + 1, // int: picture while not selected
        SelectedImageIndexRole,            // int: picture while selected
        DetailListRole,                    // QStringList, or an invalid QVariant when the node has none
        HasParentRole,                     // bool: the node is an item (sits below a top-level node)
        IconRole,                          // QByteArray: the node's site icon (PNG), empty when none
        RecordRole,                        // no data: named in dataChanged when a node's record changed
    };
    // Where a moved node goes relative to the target.
    enum class AttachMode { AddChild, Insert };
    // The previous order of one sibling group that a sort changed: either the whole order, or, when the
    // sort only had to move one node (the rest of the group was in order), that node and its rows.
    struct ChildOrder
    {
        ChildOrder() = default;
        ChildOrder(NotebookNode *group, std::vector<NotebookNode *> previous)
            : parent(group)
            , order(std::move(previous))
        {}
        ChildOrder(NotebookNode *group, NotebookNode *node, int fromRow, int toRow, bool othersSorted)
            : parent(group)
            , moved(node)
            , from(fromRow)
            , to(toRow)
            , wasSorted(othersSorted)
        {}
        NotebookNode *parent = nullptr;
        std::vector<NotebookNode *> order; // the whole previous order, when moved is null
        NotebookNode *moved = nullptr;     // the one node the sort moved, from row `from` to row `to`
        int from = 0;
        int to = 0;
        bool wasSorted = false; // the rest of the group was in order: so is the whole once the node is back
    };
    // Sibling orders, in the sequence they were changed. Sorting operations fill one with the previous
    // order of every group they changed, so an undo can put them back.
    using ChildOrders = std::vector<ChildOrder>;
    // Takes over label edits in place (setData): called with the node and the edited text instead of
    // applying it, so the caller can make the change undoable.
    using RenameHandler = std::function<void(const QModelIndex &index, const QString &text)>;

    explicit NotebookModel(QObject *parent = nullptr);
    ~NotebookModel() override;
    Q_DISABLE_COPY_MOVE(NotebookModel)

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Editing the label in place: hands the text to the rename handler when one is set; otherwise sets
    // the text (also empty), sorts as setNodeText does and emits nodeRenamed.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The invisible root; its children are the top-level nodes.
    NotebookNode *root() const { return m_root.get(); }
    // The node behind an index; the root for an invalid index.
    NotebookNode *nodeFromIndex(const QModelIndex &index) const;
    // The index of a node; invalid for the root or nullptr.
    QModelIndex indexFromNode(const NotebookNode *node) const;
    // Kept between changes of the tree made through the model.
    int nodeCount() const;

    // Appends a top-level node (no detail list, globe picture in both states) after the last one.
    // Never sorts.
    QModelIndex addModel(const QString &title);
    // Appends a child after the parent's last child, owning the list; closed folder, open while
    // selected. Never sorts.
    QModelIndex addItemNode(const QString &title, const QModelIndex &parent, std::optional<QStringList> list);
    // Inserts a whole subtree at a row of the parent (a row of -1 appends). Never sorts.
    QModelIndex insertNode(const QModelIndex &parent, int row, std::unique_ptr<NotebookNode> node);
    // Takes a subtree out of the tree, with every detail list in it, and hands it to the caller.
    std::unique_ptr<NotebookNode> takeNode(const QModelIndex &index);
    // Deletes a node with its subtree and every detail list in it.
    void removeNode(const QModelIndex &index);
    // Deletes every node.
    void clear();
    // Replaces the whole tree (a loaded notebook).
    void resetRoot(std::unique_ptr<NotebookNode> root);

    // Sets a node's text and sorts: the parent's children for an item, the whole tree for a
    // top-level node. previousOrders, when given, receives the orders the sort changed.
    void setNodeText(const QModelIndex &index, const QString &text, ChildOrders *previousOrders = nullptr);
    // Puts a text back without sorting (an undo restores the order itself).
    void restoreNodeText(const QModelIndex &index, const QString &text);
    // Replaces the detail list; never sorts.
    void setDetailList(const QModelIndex &index, std::optional<QStringList> list);
    // Replaces the node's record (dates, tags, icon); never sorts.
    void setNodeRecord(const QModelIndex &index, NodeRecordRef record);

    // Moves a node with its subtree. Refused (false, nothing changed) when the target is the node
    // or lies in its subtree. Afterwards the node's text is applied again, which sorts its new group;
    // previousOrders, when given, receives the orders that sort changed.
    bool moveNode(const QModelIndex &node, const QModelIndex &target, AttachMode mode,
                  ChildOrders *previousOrders = nullptr);
    // Moves a node with its subtree so that it ends at row of parent (clamped). Never sorts. Refused
    // (false) when parent is the node or lies in its subtree.
    bool moveNodeTo(const QModelIndex &node, const QModelIndex &parent, int row);

    // Sorts the children of one node, or of every node below it when recursive. previousOrders,
    // when given, receives the previous order of every group the sort changed.
    void sortChildren(const QModelIndex &parent, bool recursive, ChildOrders *previousOrders = nullptr);
    // Puts children back into recorded orders, the groups in the given sequence. Nodes no longer
    // among a parent's children are skipped; children missing from the record keep their relative
    // order after the recorded ones.
    void restoreChildOrder(const ChildOrders &orders);
    // The order of every group of the tree that has at least two children.
    ChildOrders allChildOrders() const;

    void setRenameHandler(RenameHandler handler) { m_renameHandler = std::move(handler); }

    // The comparison by which sibling groups sort: the locale's collation, case-sensitive, lower case
    // first; hyphens and apostrophes count only when the texts are otherwise equal, so "co-op" sorts
    // next to "coop", while blanks and other punctuation count as the locale says.
    int compareTexts(const QString &a, const QString &b) const;
    // The locale whose collation sorts the groups: the user's, or en_US under the C locale.
    void setSortLocale(const QLocale &locale);

Q_SIGNALS:
    // A label edit in place was ended with this text (the model has already applied it).
    void nodeRenamed(const QModelIndex &index, const QString &oldText);

private:
    const QCollatorSortKey &keyOf(const NotebookNode *node) const;
    int compareNodes(const NotebookNode *a, const NotebookNode *b) const;
    // True when the children other than `skip` stand in order (known, or checked with the keys).
    bool othersInOrder(const NotebookNode *parent, const NotebookNode *skip) const;
    // The row among the children other than `node` where the node belongs, a stable sort having
    // found it between the others at `virtualRow`.
    int placeAmongOthers(const NotebookNode *parent, const NotebookNode *node, int virtualRow) const;
    // Sorts the groups at and (recursively) below top. `changed` is the one node whose text was
    // just set in its group (or null): when the rest of its group is in order, only it moves.
    // changedOthersSorted: the rest of the changed node's group was known to be in order.
    void sortGroups(NotebookNode *top, bool recursive, NotebookNode *changed, bool changedOthersSorted,
                    ChildOrders *previousOrders);
    // After a node was put at a row without sorting: the group stays known to be in order when it
    // was so before and the node fits between its neighbours.
    void keepSortedAfterInsert(NotebookNode *parent, const NotebookNode *node, bool wasSorted);
    bool fitsAtItsRow(const NotebookNode *node) const;
    // Qt's move of one row: destinationRow counts the parent's rows before the node is taken out.
    bool moveRow(NotebookNode *node, NotebookNode *newParent, int destinationRow);
    template<typename Change> void changeLayout(const QList<QPersistentModelIndex> &parents, Change change);

    std::unique_ptr<NotebookNode> m_root;
    QCollator m_collator;
    RenameHandler m_renameHandler;
    mutable int m_nodeCount = -1; // -1: to be counted
};
