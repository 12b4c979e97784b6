// DuplicatesWindow: one row per address filed more than once, its items below it with their places.
#include "DuplicatesWindow.h"

#include "DuplicateIndex.h"
#include "NotebookNode.h"
#include "WindowPlacement.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shows the groups of a DuplicateIndex as a two-level tree and turns the user's choice into
// signals; it deletes nothing itself. A change in the index marks the list stale, and refresh
// rebuilds the rows at the next turn of the event loop, when the window is shown, or before a
// button acts. Each row carries its group's key, and an item row also its node's pointer as a
// number. Nodes can go while their rows remain, so nodeOf checks a row against the index before
// its node is used.
enum Role { KeyRole = Qt::UserRole + 1, NodeRole };

// How many items lie below node.
qsizetype itemsBelow(const NotebookNode *node)
{
    qsizetype count = 0;
    // An explicit stack instead of recursion, so a deep tree does not use up the call stack. The
    // node itself is not counted: with two children, one of them holding three leaves, the result
    // is 2 + 3 = 5.
    std::vector<const NotebookNode *> pending{node};
    while (!pending.empty()) {
        const NotebookNode *n = pending.back();
        pending.pop_back();
        count += n->childCount();
        for (int i = 0; i < n->childCount(); ++i)
            pending.push_back(n->child(i));
    }
    return count;
}

// Keeps only nodes that no other node of the list holds: deleting those deletes the rest.
QList<NotebookNode *> topMost(const QList<NotebookNode *> &nodes)
{
    // The parents of each node are looked up all the way to the root, so gaps do not matter: with
    // A holding B and B holding C, the list A, C gives A alone although B is not in it. The order
    // of the list is kept.
    const QSet<const NotebookNode *> listed(nodes.begin(), nodes.end());
    QList<NotebookNode *> top;
    for (NotebookNode *node : nodes) {
        bool held = false;
        for (const NotebookNode *n = node->parentNode(); n && !held; n = n->parentNode())
            held = listed.contains(n);
        if (!held)
            top.append(node);
    }
    return top;
}

} // namespace

DuplicatesWindow::DuplicatesWindow(DuplicateIndex *index, QWidget *parent)
    : QDialog(parent)
    , m_index(index)
{
    setObjectName(QStringLiteral("DuplicatesWindow"));
    setWindowTitle(tr("Linquary - Duplicates"));
    setModal(false);
    resize(640, 420);
    // Within the screen's available area at any scale, as the main window is.
    WindowPlacement::keepWithinAtShow(this);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("SummaryLabel"));

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("DuplicatesTree"));
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({tr("Address"), tr("Filed under")});
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setUniformRowHeights(true);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    m_keep = new QPushButton(tr("&Keep This, Delete Others"), this);
    m_keep->setObjectName(QStringLiteral("KeepButton"));
    m_keep->setToolTip(tr("Keep the selected item and delete the other items of its address"));
    m_delete = new QPushButton(tr("&Delete Items"), this);
    m_delete->setObjectName(QStringLiteral("DeleteButton"));
    m_delete->setToolTip(tr("Delete the selected items"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(m_keep, QDialogButtonBox::ActionRole);
    buttons->addButton(m_delete, QDialogButtonBox::ActionRole);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("CloseButton"));
    // Enter on an item selects it in the tree; it must not press a button.
    for (QAbstractButton *b : buttons->buttons())
        if (auto *push = qobject_cast<QPushButton *>(b))
            push->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_tree, 1);
    layout->addWidget(buttons);

    // An interval of 0 runs refresh once control is back in the event loop, so a burst of changes
    // costs one rebuild instead of one for each.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &DuplicatesWindow::refresh);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    connect(m_tree, &QTreeWidget::itemActivated, this, &DuplicatesWindow::itemActivated);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &DuplicatesWindow::updateButtons);
    // Collapsed groups are remembered by key because every refresh makes new rows. A key that is
    // not in the set means expanded, so a new address starts open.
    connect(m_tree, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem *row) { m_collapsed.insert(row->data(0, KeyRole).toString()); });
    connect(m_tree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *row) { m_collapsed.remove(row->data(0, KeyRole).toString()); });
    connect(m_keep, &QPushButton::clicked, this, &DuplicatesWindow::keepClicked);
    connect(m_delete, &QPushButton::clicked, this, &DuplicatesWindow::deleteClicked);
    if (index) {
        connect(index, &DuplicateIndex::changed, this, &DuplicatesWindow::scheduleRefresh);
        connect(index, &QObject::destroyed, this, &DuplicatesWindow::refresh);
    }
    refresh();
}

void DuplicatesWindow::scheduleRefresh()
{
    // While the window is hidden only this mark is set, and showEvent does the work later. The
    // button handlers look at it too, since a click can come before the timer fires.
    m_stale = true;
    if (isVisible())
        m_refreshTimer.start();
}

void DuplicatesWindow::showEvent(QShowEvent *event)
{
    if (m_stale)
        refresh();
    QDialog::showEvent(event);
}

void DuplicatesWindow::refresh()
{
    m_refreshTimer.stop();
    m_stale = false;
    // What the user had selected and where the list stood, found again in the new rows.
    QSet<const NotebookNode *> selected;
    for (const QTreeWidgetItem *row : m_tree->selectedItems())
        if (const NotebookNode *node = nodeOf(row))
            selected.insert(node);
    // For a group row, or an item no longer filed under its old address, current is null and only
    // the key is left; the group row with that key, if there still is one, becomes current
    // instead.
    const NotebookNode *current = nodeOf(m_tree->currentItem());
    const QString currentKey =
        m_tree->currentItem() ? m_tree->currentItem()->data(0, KeyRole).toString() : QString();
    const int scroll = m_tree->verticalScrollBar()->value();

    // Blocked until refresh returns, so that the rebuilding neither edits m_collapsed nor calls
    // updateButtons for each reselected row. That is why updateButtons is called directly at the
    // end.
    const QSignalBlocker blocker(m_tree);
    m_tree->clear();
    const std::vector<DuplicateGroup> groups = m_index ? m_index->groups() : std::vector<DuplicateGroup>();
    QList<QTreeWidgetItem *> rows;
    rows.reserve(qsizetype(groups.size()));
    QTreeWidgetItem *currentRow = nullptr;
    qsizetype items = 0;
    for (const DuplicateGroup &group : groups) {
        auto *groupRow = new QTreeWidgetItem({group.address, tr("%1 items").arg(group.items.size())});
        groupRow->setData(0, KeyRole, group.key);
        // Enabled but not selectable: a group can be current and can be collapsed, but only items
        // can be chosen for the buttons.
        groupRow->setFlags(Qt::ItemIsEnabled);
        if (group.key == currentKey && !current)
            currentRow = groupRow;
        for (NotebookNode *node : group.items) {
            const qsizetype below = itemsBelow(node);
            const QString title = below == 0 ? node->text()
                                  : below == 1
                                      ? tr("%1 (and 1 item below it)").arg(node->text())
                                      : tr("%1 (and %2 items below it)").arg(node->text()).arg(below);
            auto *itemRow = new QTreeWidgetItem(groupRow, {title, DuplicateIndex::placeText(node)});
            itemRow->setData(0, KeyRole, group.key);
            itemRow->setData(0, NodeRole, QVariant::fromValue(quintptr(node)));
            itemRow->setToolTip(0, node->line(LineAddress));
            if (selected.contains(node))
                itemRow->setSelected(true);
            if (node == current && group.key == currentKey)
                currentRow = itemRow;
        }
        items += qsizetype(group.items.size());
        rows.append(groupRow);
    }
    // The rows have to be in the tree before they can be expanded or selected, so both are done
    // after this.
    m_tree->addTopLevelItems(rows);
    for (QTreeWidgetItem *row : rows)
        row->setExpanded(!m_collapsed.contains(row->data(0, KeyRole).toString()));
    for (QTreeWidgetItem *row : rows)
        for (int i = 0; i < row->childCount(); ++i)
            if (selected.contains(nodeOf(row->child(i))))
                row->child(i)->setSelected(true);
    // NoUpdate leaves the selection just restored alone. The scroll position is set after this,
    // because a new current row can make the tree scroll to it.
    if (currentRow)
        m_tree->setCurrentItem(currentRow, 0, QItemSelectionModel::NoUpdate);
    m_tree->verticalScrollBar()->setValue(scroll);

    if (groups.empty())
        m_summary->setText(tr("No address is filed more than once."));
    else
        m_summary->setText(
            tr("%1 filed more than once, %2 items in all.")
                .arg(groups.size() == 1 ? tr("1 address") : tr("%1 addresses").arg(groups.size()))
                .arg(items));
    updateButtons();
}

// Gives null for a missing row, for a group row, which has no NodeRole, and for a node whose key
// in the index is no longer the row's. Callers can therefore pass what currentItem returns without
// a check.
NotebookNode *DuplicatesWindow::nodeOf(const QTreeWidgetItem *row) const
{
    if (!row || !m_index)
        return nullptr;
    auto *node = reinterpret_cast<NotebookNode *>(row->data(0, NodeRole).value<quintptr>());
    // Pointers of rows made before a change are only compared, never followed, until the index vouches
    // that the node is still filed under the row's address.
    if (!node || m_index->keyOf(node) != row->data(0, KeyRole).toString())
        return nullptr;
    return node;
}

QList<NotebookNode *> DuplicatesWindow::selectedNodes() const
{
    QList<NotebookNode *> nodes;
    // The order of the list: groups by address, their items in tree order.
    for (int g = 0; g < m_tree->topLevelItemCount(); ++g) {
        const QTreeWidgetItem *group = m_tree->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->isSelected())
                if (NotebookNode *node = nodeOf(group->child(i)); node && !nodes.contains(node))
                    nodes.append(node);
    }
    return nodes;
}

void DuplicatesWindow::updateButtons()
{
    qsizetype itemRows = 0;
    for (const QTreeWidgetItem *row : m_tree->selectedItems())
        if (row->parent())
            ++itemRows;
    // Keeping needs exactly one item, or it would not be clear which one stays; deleting takes any
    // number.
    m_keep->setEnabled(itemRows == 1);
    m_delete->setEnabled(itemRows > 0);
}

void DuplicatesWindow::itemActivated(QTreeWidgetItem *row)
{
    if (m_stale)
        refresh();
    if (NotebookNode *node = nodeOf(row))
        Q_EMIT showNodeRequested(node);
}

void DuplicatesWindow::keepClicked()
{
    if (m_stale)
        refresh();
    const QList<NotebookNode *> selected = selectedNodes();
    // The refresh may have dropped the selected row after the button was enabled, so the selection
    // is counted again here.
    if (selected.size() != 1 || !m_index)
        return;
    NotebookNode *kept = selected.first();
    QList<NotebookNode *> others;
    // An item that holds the kept one is left out, as deleting it would delete the kept one too.
    // With one address on A, on B inside A and on C elsewhere, keeping B asks only for C to be
    // deleted, and A and B go on sharing the address.
    for (NotebookNode *node : m_index->othersFiledWith(kept))
        if (!node->isAncestorOf(kept))
            others.append(node);
    others = topMost(others);
    if (!others.isEmpty())
        Q_EMIT deleteOthersRequested(kept, others);
}

void DuplicatesWindow::deleteClicked()
{
    if (m_stale)
        refresh();
    // Selecting an item and another one below it asks for the upper one only. When the refresh
    // leaves nothing selected, no signal is sent.
    QList<NotebookNode *> nodes = topMost(selectedNodes());
    if (!nodes.isEmpty())
        Q_EMIT deleteItemsRequested(nodes);
}
