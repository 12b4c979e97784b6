// TreeSelection: every conversion between the tree's and the notebook's indexes goes through here.
#include "TreeSelection.h"

#include <QAbstractProxyModel>
#include <QTreeView>

#include <algorithm>

TreeSelection::TreeSelection(QTreeView *tree, QAbstractProxyModel *filter, QObject *parent)
    : QObject(parent)
    , m_tree(tree)
    , m_filter(filter)
{
    setObjectName(QStringLiteral("TreeSelection"));
}

// Climbs from the node to its top-level ancestor, so each step is prepended to leave the top one
// first. An invalid index gives an empty path, for which find() returns an invalid index.
TreeSelection::Path TreeSelection::pathOf(const QModelIndex &notebookIndex) const
{
    Path path;
    for (QModelIndex i = notebookIndex; i.isValid(); i = i.parent())
        path.steps.prepend({i.row(), i.data(Qt::DisplayRole).toString()});
    return path;
}

QModelIndex TreeSelection::find(const Path &path) const
{
    const QAbstractItemModel *notebook = m_filter->sourceModel();
    QModelIndex found;
    for (const auto &[row, text] : path.steps) {
        // The recorded row is tried first so that, among siblings sharing a text, the one at the
        // old place wins. Otherwise the first child with that text is taken: step (2, "A") over
        // children A, B, C finds C at row 2, then A at row 0.
        QModelIndex next = notebook->index(row, 0, found);
        if (!next.isValid() || next.data(Qt::DisplayRole).toString() != text) {
            next = {};
            for (int r = 0; r < notebook->rowCount(found) && !next.isValid(); ++r) {
                const QModelIndex child = notebook->index(r, 0, found);
                if (child.data(Qt::DisplayRole).toString() == text)
                    next = child;
            }
        }
        // found still holds the last level that matched, so the caller gets the deepest surviving
        // ancestor.
        if (!next.isValid())
            break;
        found = next;
    }
    return found;
}

QModelIndex TreeSelection::toView(const QModelIndex &notebookIndex) const
{
    return m_filter->mapFromSource(notebookIndex);
}

QModelIndex TreeSelection::fromView(const QModelIndex &viewIndex) const
{
    return m_filter->mapToSource(viewIndex);
}

QModelIndex TreeSelection::current() const
{
    const QModelIndexList selected = m_tree->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : fromView(selected.constFirst());
}

void TreeSelection::select(const QModelIndex &notebookIndex)
{
    QItemSelectionModel *selection = m_tree->selectionModel();
    if (!notebookIndex.isValid()) {
        // This drops the view's current index along with the selection.
        selection->clear();
        return;
    }
    selection->setCurrentIndex(toView(notebookIndex), QItemSelectionModel::ClearAndSelect);
}

void TreeSelection::expand(const QModelIndex &notebookIndex)
{
    m_tree->expand(toView(notebookIndex));
}

void TreeSelection::scrollTo(const QModelIndex &notebookIndex)
{
    const QModelIndex shown = toView(notebookIndex);
    if (shown.isValid())
        m_tree->scrollTo(shown);
}

bool TreeSelection::treeHasFocus() const
{
    // The window remembers its focus widget while it is inactive, so the second test still holds
    // then.
    return m_tree->hasFocus() || m_tree->window()->focusWidget() == m_tree;
}

QModelIndex TreeSelection::focusedNode() const
{
    return treeHasFocus() ? current() : QModelIndex();
}

QModelIndex TreeSelection::focusedItem() const
{
    const QModelIndex index = focusedNode();
    return index.isValid() && index.parent().isValid() ? index : QModelIndex();
}

void TreeSelection::renameFocused()
{
    const QModelIndex index = focusedNode();
    if (index.isValid())
        m_tree->edit(toView(index));
}

// The persistent indexes follow their nodes and turn invalid on removal; row and m_hadParent are
// plain values because they can't be asked for afterwards. m_hadParent tells a removed parent from
// a top-level node, whose parent index is invalid anyway.
TreeSelection::Kept::Kept(const QModelIndex &index)
    : m_model(index.model())
    , m_node(index)
    , m_parent(index.parent())
    , m_row(index.isValid() ? index.row() : -1)
    , m_hadParent(index.parent().isValid())
{}

QModelIndex TreeSelection::Kept::nearest() const
{
    if (m_node.isValid() || m_row < 0)
        return m_node;
    // A parent that went as well leaves nothing near enough.
    if (m_hadParent && !m_parent.isValid())
        return {};
    const QModelIndex parent = m_parent;
    // With row 3 kept out of four and that node removed, min(3, 2) picks the new last row; with
    // row 1 kept, the following sibling has moved up into it.
    const int rows = m_model->rowCount(parent);
    if (rows > 0)
        return m_model->index(std::min(m_row, rows - 1), 0, parent);
    return parent;
}

QModelIndex TreeSelection::restore(const Kept &kept)
{
    // A selection that already exists wins over the kept node.
    QModelIndex selected = current();
    if (!selected.isValid()) {
        selected = kept.nearest();
        if (selected.isValid())
            select(selected);
    }
    return selected;
}
