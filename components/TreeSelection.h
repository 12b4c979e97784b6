// TreeSelection: the tree's selection in the notebook's own indexes, for a tree that shows the notebook
// through a filter: the selected node, selecting one, the commands' focus guards, and a selection kept
// across a change of what the tree shows.
#pragma once

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QString>

#include <utility>

class QAbstractProxyModel;
class QTreeView;

class TreeSelection : public QObject
{
    Q_OBJECT
public:
    // tree shows the notebook through filter.
    TreeSelection(QTreeView *tree, QAbstractProxyModel *filter, QObject *parent);
    Q_DISABLE_COPY_MOVE(TreeSelection)

    QTreeView *tree() const { return m_tree; }

    // The view's index for a notebook index and back.
    QModelIndex toView(const QModelIndex &notebookIndex) const;
    QModelIndex fromView(const QModelIndex &viewIndex) const;

    // The selected node; invalid when none is selected.
    QModelIndex current() const;
    // Selects a node (invalid clears the selection).
    void select(const QModelIndex &notebookIndex);
    void expand(const QModelIndex &notebookIndex);
    // Brings the node into sight; one the filter hides leaves the tree as it is.
    void scrollTo(const QModelIndex &notebookIndex);

    // The commands' guards: the tree has the focus; the selected node while it has; that node when it
    // is an item (not a model).
    bool treeHasFocus() const;
    QModelIndex focusedNode() const;
    QModelIndex focusedItem() const;
    // Opens the title editor on the focused node.
    void renameFocused();

    // A node kept by its place: after rows went, the node itself or the nearest one still there.
    class Kept
    {
    public:
        Kept() = default;
        explicit Kept(const QModelIndex &index);
        QModelIndex node() const { return m_node; }
        // The node, or when it went the node now at its row, the one before it, or its parent;
        // invalid when nothing was kept or the parent went as well.
        QModelIndex nearest() const;

    private:
        const QAbstractItemModel *m_model = nullptr;
        QPersistentModelIndex m_node;
        QPersistentModelIndex m_parent;
        int m_row = -1;
        bool m_hadParent = false;
    };
    Kept keep() const { return Kept(current()); }

    // A node kept by its texts and rows from the top, across a tree replaced by another one read
    // from the same file (a reload): the persistent indexes of Kept do not survive that.
    struct Path
    {
        QList<std::pair<int, QString>> steps; // row and text at each level, the top first
    };
    Path pathOf(const QModelIndex &notebookIndex) const;
    // The node at path in the notebook now: at each level the child of that text, at the same row when
    // several have it; the deepest one found when the rest went; invalid when not even the top one is
    // there.
    QModelIndex find(const Path &path) const;
    // With nothing selected, selects the kept node or the nearest one still there. The node selected
    // afterwards.
    QModelIndex restore(const Kept &kept);

private:
    QTreeView *m_tree;
    QAbstractProxyModel *m_filter;
};
