// NotebookModel: tree surgery and sibling sorting, each change wrapped in the model's signals.
#include "NotebookModel.h"

#include "TreeDisposal.h"

#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <unordered_set>
#include <utility>

namespace {

QLocale collationLocale()
{
    // The C locale has no collation of its own; fall back to the one most users of Latin text expect.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

// The root made here is never shown as a row: an invalid index stands for it, and its children are
// the top-level models.
NotebookModel::NotebookModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(std::make_unique<NotebookNode>())
    , m_collator(collationLocale())
{
    m_collator.setCaseSensitivity(Qt::CaseSensitive);
    // Blanks and punctuation count as the locale says; hyphens and apostrophes are left out of the
    // keys (compareTexts).
    m_collator.setIgnorePunctuation(false);
    // Digits compare one by one like other characters, so "10" sorts before "9".
    m_collator.setNumericMode(false);
}

NotebookModel::~NotebookModel() = default;

// An invalid index gives the root, so callers such as insertNode can pass {} to mean the top
// level. A valid index must come from this model and its node must still be alive, because the
// pointer inside it is used unchecked.
NotebookNode *NotebookModel::nodeFromIndex(const QModelIndex &index) const
{
    if (!index.isValid())
        return m_root.get();
    return static_cast<NotebookNode *>(index.internalPointer());
}

// The inverse of nodeFromIndex. The row is asked of the node at the moment of the call, so callers
// use this to get a current index after a move or a sort has outdated the one they hold.
QModelIndex NotebookModel::indexFromNode(const NotebookNode *node) const
{
    if (!node || node->isRoot())
        return {};
    return createIndex(node->row(), 0, const_cast<NotebookNode *>(node));
}

QModelIndex NotebookModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex checks the row and column against rowCount and columnCount, so child(row) below is
    // never asked for a row outside the group.
    if (!hasIndex(row, column, parent))
        return {};
    return createIndex(row, column, nodeFromIndex(parent)->child(row));
}

QModelIndex NotebookModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    // A top-level node's parent is the root, which indexFromNode turns into the invalid index Qt
    // expects there.
    return indexFromNode(nodeFromIndex(child)->parentNode());
}

int NotebookModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    // The look-ahead needs a parent group and a row eight further on: at row 2 of 20 it prefetches
    // row 10, while at row 2 of 10 it does nothing.
    const NotebookNode *node = nodeFromIndex(parent);
    // A view laying out a group asks about its rows in order: load the node a few rows on meanwhile.
    if (const NotebookNode *group = node->parentNode(); group && node->row() + 8 < group->childCount())
        group->child(node->row() + 8)->prefetch();
    return node->childCount();
}

int NotebookModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant NotebookModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const NotebookNode *node = nodeFromIndex(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->text();
    case ImageIndexRole:
        return node->imageIndex();
    case SelectedImageIndexRole:
        return node->selectedImageIndex();
    case DetailListRole:
        // An invalid QVariant means the node has no list at all, which keeps that case apart from
        // a list with no lines.
        return node->hasDetailList() ? QVariant(*node->detailList()) : QVariant();
    case HasParentRole:
        return node->hasParent();
    case IconRole:
        return node->record().icon;
    default:
        return {};
    }
}

// When a rename handler is set it takes over the whole edit: the text is not changed here,
// nodeRenamed is not emitted, and the edit counts as accepted whatever the handler does.
bool NotebookModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    if (m_renameHandler) {
        m_renameHandler(index, value.toString());
        return true;
    }
    const QString oldText = nodeFromIndex(index)->text();
    // setNodeText may sort the node to another row. The persistent index follows it there, so
    // nodeRenamed reports the row where the node ended up, which a plain index could not.
    QPersistentModelIndex kept(index);
    setNodeText(index, value.toString());
    Q_EMIT nodeRenamed(kept, oldText);
    return true;
}

Qt::ItemFlags NotebookModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled;
}

int NotebookModel::nodeCount() const
{
    // Counted once per change of the tree's shape: the find count asks at every keystroke.
    if (m_nodeCount >= 0)
        return m_nodeCount;
    // Walks the tree with its own stack instead of recursion, so a deep tree cannot exhaust the
    // call stack. Summing child counts leaves the root out: two models, one of them with three
    // items, give 2 + 3 = 5.
    int count = 0;
    std::vector<const NotebookNode *> pending{m_root.get()};
    while (!pending.empty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        count += node->childCount();
        for (int i = 0; i < node->childCount(); ++i)
            pending.push_back(node->child(i));
    }
    m_nodeCount = count;
    return count;
}

QModelIndex NotebookModel::addModel(const QString &title)
{
    auto node = std::make_unique<NotebookNode>(title, std::nullopt, ImageGlobe, ImageGlobe);
    node->setRecord(addedNow());
    return insertNode({}, -1, std::move(node));
}

QModelIndex NotebookModel::addItemNode(const QString &title, const QModelIndex &parent,
                                       std::optional<QStringList> list)
{
    auto node = std::make_unique<NotebookNode>(title, std::move(list), ImageClosedFolder, ImageOpenFolder);
    node->setRecord(addedNow());
    return insertNode(parent, -1, std::move(node));
}

// Inserts the node, with whatever hangs below it, at exactly this row without sorting the group. A
// row that is negative or past the end appends.
QModelIndex NotebookModel::insertNode(const QModelIndex &parent, int row, std::unique_ptr<NotebookNode> node)
{
    NotebookNode *parentNode = nodeFromIndex(parent);
    if (row < 0 || row > parentNode->childCount())
        row = parentNode->childCount();
    // Read before the insert, since afterwards the flag need not tell how the group stood;
    // keepSortedAfterInsert uses it to decide whether the group still counts as sorted.
    const bool wasSorted = parentNode->childrenSorted();
    m_nodeCount = -1;
    beginInsertRows(parent, row, row);
    // Ownership goes to the parent here; the raw pointer is kept to find the node's index
    // afterwards.
    NotebookNode *raw = parentNode->insertChild(row, std::move(node));
    endInsertRows();
    keepSortedAfterInsert(parentNode, raw, wasSorted);
    return indexFromNode(raw);
}

// Takes the node out with its whole subtree and hands ownership to the caller. An invalid index
// gives null, so the root can never be taken.
std::unique_ptr<NotebookNode> NotebookModel::takeNode(const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    NotebookNode *node = nodeFromIndex(index);
    const QModelIndex parentIndex = index.parent();
    const int row = node->row();
    m_nodeCount = -1;
    beginRemoveRows(parentIndex, row, row);
    std::unique_ptr<NotebookNode> taken = node->parentNode()->takeChild(row);
    endRemoveRows();
    return taken;
}

void NotebookModel::removeNode(const QModelIndex &index)
{
    // The returned owner is dropped at once, which destroys the node and its subtree here, after
    // the views have been told that the row is gone.
    takeNode(index);
}

void NotebookModel::clear()
{
    resetRoot(std::make_unique<NotebookNode>());
}

// Replaces the whole tree. A null root becomes a new empty one, so m_root is never null and the
// other methods need not check it.
void NotebookModel::resetRoot(std::unique_ptr<NotebookNode> root)
{
    beginResetModel();
    m_nodeCount = -1;
    // The old tree is held until the reset has ended, because indexes from before it still point
    // into its nodes.
    std::unique_ptr<NotebookNode> old =
        std::exchange(m_root, root ? std::move(root) : std::make_unique<NotebookNode>());
    endResetModel();
    // Nothing points into the old tree once the reset is over; a million nodes take longer to free
    // than the new tree takes to show, so another thread frees them.
    TreeDisposal::dispose(std::move(old));
}

// Passing nullopt takes the list away, while an empty list stays a list. The order of the group is
// not affected.
void NotebookModel::setDetailList(const QModelIndex &index, std::optional<QStringList> list)
{
    if (!index.isValid())
        return;
    NotebookNode *node = nodeFromIndex(index);
    node->setDetailList(std::move(list));
    // The caller's index may predate a sort that moved the node: signal its current row.
    const QModelIndex current = indexFromNode(node);
    Q_EMIT dataChanged(current, current, {DetailListRole});
}

void NotebookModel::setNodeRecord(const QModelIndex &index, NodeRecordRef record)
{
    if (!index.isValid())
        return;
    NotebookNode *node = nodeFromIndex(index);
    node->setRecord(std::move(record));
    const QModelIndex current = indexFromNode(node);
    Q_EMIT dataChanged(current, current, {RecordRole, IconRole, Qt::DecorationRole});
}

// Sets the text, then brings the node to its sorted place, so the caller's index may be out of
// date on return. previousOrders, when given, receives what restoreChildOrder needs to put the old
// order back.
void NotebookModel::setNodeText(const QModelIndex &index, const QString &text, ChildOrders *previousOrders)
{
    if (!index.isValid())
        return;
    NotebookNode *node = nodeFromIndex(index);
    NotebookNode *parent = node->parentNode();
    // Only this node's text changes: the rest of the group stays as much in order as it was.
    const bool othersSorted = parent->childrenSorted();
    node->setText(text);
    const QModelIndex current = indexFromNode(node);
    // Sent before the sort, so the index names the row where the node still stands; the move that
    // may follow has its own signals.
    Q_EMIT dataChanged(current, current, {Qt::DisplayRole, Qt::EditRole});
    // For an item only its own group is sorted. For a top-level node the whole tree is gone
    // through, though groups already marked as sorted cost no more than a look at their flag.
    if (node->hasParent())
        sortGroups(parent, false, node, othersSorted, previousOrders);
    else
        sortGroups(m_root.get(), true, node, othersSorted, previousOrders);
}

// Unlike setNodeText this leaves the node at its row; restoreChildOrder is what puts a recorded
// order back.
void NotebookModel::restoreNodeText(const QModelIndex &index, const QString &text)
{
    if (!index.isValid())
        return;
    NotebookNode *node = nodeFromIndex(index);
    node->setText(text);
    const QModelIndex current = indexFromNode(node);
    Q_EMIT dataChanged(current, current, {Qt::DisplayRole, Qt::EditRole});
}

// destinationRow is counted as Qt does it, with the node still in its old place. Returns false,
// having changed and signalled nothing, when the move is refused: from row 2, destinations 2 and 3
// in the same group both mean staying. The number of nodes stays the same, so m_nodeCount is kept.
bool NotebookModel::moveRow(NotebookNode *node, NotebookNode *newParent, int destinationRow)
{
    NotebookNode *oldParent = node->parentNode();
    const int sourceRow = node->row();
    // beginMoveRows refuses a move that would leave the node where it is.
    if (!beginMoveRows(indexFromNode(oldParent), sourceRow, sourceRow, indexFromNode(newParent),
                       destinationRow))
        return false;
    // moveChild wants the final row, counted without the node: moving row 1 to destination 4 ends
    // at row 3. Between two groups nothing shifts in the new one, so destinationRow is used as it
    // is.
    if (oldParent == newParent) {
        // Within the group: only the rows in between are renumbered.
        oldParent->moveChild(sourceRow, sourceRow < destinationRow ? destinationRow - 1 : destinationRow);
    } else {
        std::unique_ptr<NotebookNode> moving = oldParent->takeChild(sourceRow);
        newParent->insertChild(destinationRow, std::move(moving));
    }
    endMoveRows();
    return true;
}

// AddChild hangs the node below the target; any other mode makes it the target's sibling. The row
// asked for matters only among equal texts, since the node ends at its sorted place.
bool NotebookModel::moveNode(const QModelIndex &nodeIndex, const QModelIndex &targetIndex, AttachMode mode,
                             ChildOrders *previousOrders)
{
    if (!nodeIndex.isValid() || !targetIndex.isValid())
        return false;
    NotebookNode *node = nodeFromIndex(nodeIndex);
    NotebookNode *target = nodeFromIndex(targetIndex);
    // A node moved below itself or its own descendant would cut its subtree off from the root.
    if (node == target || node->isAncestorOf(target))
        return false;

    NotebookNode *newParent = mode == AttachMode::AddChild ? target : target->parentNode();
    NotebookNode *oldParent = node->parentNode();
    const bool sameParent = oldParent == newParent;
    const int destinationRow = mode == AttachMode::AddChild ? target->childCount() : target->row();
    // When the node stays in its group it is left out of the check, because its present place says
    // nothing about the others.
    if (othersInOrder(newParent, sameParent ? node : nullptr)) {
        // The sort that follows would only place this node: put it at its sorted row in one move.
        const int virtualRow =
            sameParent && node->row() < destinationRow ? destinationRow - 1 : destinationRow;
        // Both virtualRow and the result count rows without the node. With the node at row 1 and a
        // destination of 4, virtualRow is 3.
        const int row = placeAmongOthers(newParent, node, virtualRow);
        const bool oldWasSorted = oldParent->childrenSorted();
        // Goes back to Qt's way of counting: a later row in the same group is one higher while the
        // node still holds its old place.
        if (!sameParent || row != node->row())
            moveRow(node, newParent, sameParent && row > node->row() ? row + 1 : row);
        newParent->setChildrenSorted(true);
        if (!sameParent)
            oldParent->setChildrenSorted(oldWasSorted);
        const QModelIndex index = indexFromNode(node);
        Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        if (!node->hasParent())
            sortGroups(m_root.get(), true, nullptr, false, previousOrders);
        return true;
    }
    // A refused move does no harm here: the node is then already at that row, and the next call
    // sorts the group either way. Setting the unchanged text is what triggers the signal and the
    // sort.
    moveRow(node, newParent, destinationRow);
    setNodeText(indexFromNode(node), node->text(), previousOrders);
    return true;
}

// Puts the node at exactly this row and does not sort, unlike moveNode. The row is the final one,
// counted without the node.
bool NotebookModel::moveNodeTo(const QModelIndex &nodeIndex, const QModelIndex &parentIndex, int row)
{
    if (!nodeIndex.isValid())
        return false;
    NotebookNode *node = nodeFromIndex(nodeIndex);
    NotebookNode *newParent = nodeFromIndex(parentIndex);
    if (node == newParent || node->isAncestorOf(newParent))
        return false;
    NotebookNode *oldParent = node->parentNode();
    const bool sameParent = oldParent == newParent;
    const bool oldWasSorted = oldParent->childrenSorted();
    const bool newWasSorted = newParent->childrenSorted();
    // In its own group of five the node can end at rows 0 to 4; in another group of five it can
    // also go to row 5, after the last.
    const int maxRow = newParent->childCount() - (sameParent ? 1 : 0);
    row = std::clamp(row, 0, maxRow);
    // Qt counts the destination before the node leaves its place.
    moveRow(node, newParent, sameParent && row > node->row() ? row + 1 : row);
    if (!sameParent)
        oldParent->setChildrenSorted(oldWasSorted); // taking a node out keeps the rest in order
    keepSortedAfterInsert(newParent, node, newWasSorted);
    return true;
}

// Only forgets the old order and moves no rows: the groups stay as they are until something sorts
// them, such as sortChildren.
void NotebookModel::setSortLocale(const QLocale &locale)
{
    m_collator.setLocale(locale);
    // Every kept key and every group's order belonged to the old collation.
    std::vector<const NotebookNode *> pending{m_root.get()};
    while (!pending.empty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        node->clearSortKey();
        const_cast<NotebookNode *>(node)->setChildrenSorted(false);
        for (int i = 0; i < node->childCount(); ++i)
            pending.push_back(node->child(i));
    }
}

namespace {

bool isHyphenOrApostrophe(char16_t c)
{
    return c == u'-' || c == u'\'' || (c >= 0x2010 && c <= 0x2015) || c == 0x2019;
}

// The text with hyphens and apostrophes left out: they decide only between otherwise equal texts.
QString withoutHyphens(const QString &text)
{
    const QStringView view(text);
    if (std::none_of(view.begin(), view.end(), [](QChar c) { return isHyphenOrApostrophe(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : view)
        if (!isHyphenOrApostrophe(c.unicode()))
            out.append(c);
    return out;
}

} // namespace

// "co-op" and "coot" are decided by "coop" against "coot". "co-op" and "coop" tie in that first
// round, so the full texts decide.
int NotebookModel::compareTexts(const QString &a, const QString &b) const
{
    const int c = m_collator.compare(withoutHyphens(a), withoutHyphens(b));
    return c ? c : m_collator.compare(a, b);
}

// Makes the key on first use and keeps it on the node. It depends on the text and on the collator,
// which is why setSortLocale clears every key.
const QCollatorSortKey &NotebookModel::keyOf(const NotebookNode *node) const
{
    if (!node->sortKey())
        node->setSortKey(m_collator.sortKey(withoutHyphens(node->text())));
    return *node->sortKey();
}

// Gives the same order as compareTexts, but the first round uses the kept keys, so repeated
// comparisons in a sort do not strip and collate the texts again.
int NotebookModel::compareNodes(const NotebookNode *a, const NotebookNode *b) const
{
    const int c = keyOf(a).compare(keyOf(b));
    return c ? c : m_collator.compare(a->text(), b->text());
}

// Tells whether the children, leaving out skip, are in order; equal neighbours count as ordered. A
// null skip checks them all. Without the flag this costs up to one comparison per child, ending at
// the first pair out of order.
bool NotebookModel::othersInOrder(const NotebookNode *parent, const NotebookNode *skip) const
{
    if (parent->childrenSorted())
        return true;
    const NotebookNode *previous = nullptr;
    for (int i = 0, n = parent->childCount(); i < n; ++i) {
        const NotebookNode *c = parent->child(i);
        if (c == skip)
            continue;
        if (previous && compareNodes(previous, c) > 0)
            return false;
        previous = c;
    }
    return true;
}

// Binary search for the node's row, counted without the node; the others must already be in order.
// For others a, b, b, d and a node b with virtualRow 2, the first b stands before it and the
// second does not, so the result is 2.
int NotebookModel::placeAmongOthers(const NotebookNode *parent, const NotebookNode *node,
                                    int virtualRow) const
{
    const int skip = node->parentNode() == parent ? node->row() : -1;
    const int others = parent->childCount() - (skip >= 0 ? 1 : 0);
    // The others are in order, so "stands before the node" holds for a leading run of them: an
    // other with a smaller text, or an equal one that stood before it (the sort is stable).
    int low = 0, high = others;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        // Turns a position among the others into a real row by stepping over the node: with skip
        // at 1, position 0 is row 0 and position 1 is row 2.
        const NotebookNode *other = parent->child(skip >= 0 && mid >= skip ? mid + 1 : mid);
        const int c = compareNodes(other, node);
        if (c < 0 || (c == 0 && mid < virtualRow))
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// Looks at the two neighbours only, which proves the whole group's order only if the others were
// in order already.
bool NotebookModel::fitsAtItsRow(const NotebookNode *node) const
{
    const NotebookNode *parent = node->parentNode();
    const int row = node->row();
    return (row == 0 || compareNodes(parent->child(row - 1), node) <= 0) &&
           (row + 1 >= parent->childCount() || compareNodes(node, parent->child(row + 1)) <= 0);
}

// Only ever sets the flag; when the node does not fit, the flag is left as the insert made it.
void NotebookModel::keepSortedAfterInsert(NotebookNode *parent, const NotebookNode *node, bool wasSorted)
{
    if (wasSorted && fitsAtItsRow(node))
        parent->setChildrenSorted(true);
}

// Runs a reordering between Qt's two layout signals and carries the persistent indexes over.
// change may reorder nodes but must not delete any, because their pointers are used again
// afterwards.
template<typename Change>
void NotebookModel::changeLayout(const QList<QPersistentModelIndex> &parents, Change change)
{
    Q_EMIT layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
    // Read after the first signal, since views and proxies may make persistent indexes while
    // handling it, and those must be carried over too.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<NotebookNode *, int>> nodes;
    nodes.reserve(size_t(before.size()));
    for (const QModelIndex &i : before)
        nodes.emplace_back(nodeFromIndex(i), i.column());

    change();

    // Built in the same sequence as before, because changePersistentIndexList pairs the two lists
    // by position.
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto &[node, column] : nodes)
        after.append(createIndex(node->row(), column, node));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
}

// Sorts top's children, and every group below when recursive. changed is a node whose text or
// place is new, and changedOthersSorted promises that its siblings are in order, which saves
// checking them. Changes are noted in previousOrders for restoreChildOrder.
void NotebookModel::sortGroups(NotebookNode *top, bool recursive, NotebookNode *changed,
                               bool changedOthersSorted, ChildOrders *previousOrders)
{
    // Groups that need a whole sort, with their new order; applied in one layout change.
    std::vector<std::pair<NotebookNode *, std::vector<NotebookNode *>>> sortedGroups;
    std::vector<NotebookNode *> pending{top};
    while (!pending.empty()) {
        NotebookNode *parent = pending.back();
        pending.pop_back();
        if (recursive)
            for (int i = 0; i < parent->childCount(); ++i)
                pending.push_back(parent->child(i));
        // In the changed node's group the sorted flag is not relied on, since it may describe the
        // order before the change.
        NotebookNode *hint = changed && changed->parentNode() == parent ? changed : nullptr;
        if (parent->childCount() < 2 || (!hint && parent->childrenSorted())) {
            parent->setChildrenSorted(true);
            continue;
        }
        if ((hint && changedOthersSorted) || othersInOrder(parent, hint)) {
            if (hint) {
                // The one changed node goes to its place: a binary search and a single row move.
                const int from = hint->row();
                // Passing its present row keeps the node where it is among equal texts, as a
                // stable sort would.
                const int to = placeAmongOthers(parent, hint, from);
                if (to != from) {
                    const QModelIndex parentIndex = indexFromNode(parent);
                    beginMoveRows(parentIndex, from, from, parentIndex, to > from ? to + 1 : to);
                    parent->moveChild(from, to);
                    endMoveRows();
                    if (previousOrders)
                        previousOrders->emplace_back(parent, hint, from, to, true);
                }
            }
            parent->setChildrenSorted(true);
            continue;
        }
        // Works on a copy: the group itself changes only inside the layout change below, so that
        // several groups share one pair of signals.
        std::vector<NotebookNode *> order = parent->childOrder();
        for (const NotebookNode *node : order)
            keyOf(node);
        std::stable_sort(order.begin(), order.end(), [this](const NotebookNode *a, const NotebookNode *b) {
            return compareNodes(a, b) < 0;
        });
        sortedGroups.emplace_back(parent, std::move(order));
    }
    if (sortedGroups.empty())
        return;
    // An empty list tells views that the layout of the whole model may have changed, which fits a
    // recursive sort and one of the top level.
    QList<QPersistentModelIndex> parents;
    if (!recursive && top != m_root.get())
        parents.append(indexFromNode(top));
    changeLayout(parents, [&sortedGroups, previousOrders] {
        for (auto &[parent, order] : sortedGroups) {
            if (order != parent->childOrder()) {
                if (previousOrders)
                    previousOrders->emplace_back(parent, parent->childOrder());
                parent->setChildOrder(order);
            }
            parent->setChildrenSorted(true);
        }
    });
}

void NotebookModel::sortChildren(const QModelIndex &parentIndex, bool recursive, ChildOrders *previousOrders)
{
    sortGroups(nodeFromIndex(parentIndex), recursive, nullptr, false, previousOrders);
}

// Each record is either one moved node or a group's whole order, and they are applied from first
// to last. The groups themselves must still exist, as record.parent is used directly.
void NotebookModel::restoreChildOrder(const ChildOrders &orders)
{
    // Recorded nodes are only compared, never followed: a record may be older than the tree. An undo
    // in the history's order finds every group as the sort left it, so the fast paths apply.
    size_t i = 0;
    while (i < orders.size()) {
        const ChildOrder &record = orders[i];
        if (record.moved) {
            ++i;
            NotebookNode *parent = record.parent;
            int at =
                record.to < parent->childCount() && parent->child(record.to) == record.moved ? record.to : -1;
            // The node is not where the sort left it, so the group is searched for it; if it is no
            // longer there, the record is passed over.
            for (int r = 0; at < 0 && r < parent->childCount(); ++r)
                if (parent->child(r) == record.moved)
                    at = r;
            if (at < 0)
                continue;
            const bool exact = at == record.to;
            // The group may have shrunk since: a recorded row 6 in a group of five becomes row 4.
            const int to = std::clamp(record.from, 0, parent->childCount() - 1);
            if (to != at) {
                const QModelIndex parentIndex = indexFromNode(parent);
                beginMoveRows(parentIndex, at, at, parentIndex, to > at ? to + 1 : to);
                parent->moveChild(at, to);
                endMoveRows();
            }
            // The recorded flag is believed only if the node was found exactly where the sort had
            // put it and it fits between its neighbours again.
            if (exact && record.wasSorted && fitsAtItsRow(parent->child(to)))
                parent->setChildrenSorted(true);
            continue;
        }
        // A run of whole orders: one layout change.
        size_t end = i;
        while (end < orders.size() && !orders[end].moved)
            ++end;
        changeLayout({}, [&orders, i, end] {
            for (size_t k = i; k < end; ++k) {
                NotebookNode *group = orders[k].parent;
                const std::vector<NotebookNode *> &recorded = orders[k].order;
                const std::vector<NotebookNode *> current = group->childOrder();
                // The same nodes as recorded (the usual case): the recorded order as it stands.
                std::vector<NotebookNode *> a = current, b = recorded;
                // Sorting both copies by pointer value compares the two groups as sets, whatever
                // their order.
                std::sort(a.begin(), a.end());
                std::sort(b.begin(), b.end());
                if (a == b) {
                    if (recorded != current)
                        group->setChildOrder(recorded);
                    continue;
                }
                // Nodes have come or gone since the record: those still present take the recorded
                // order and the rest follow in their current one. Recorded A, B, C with C, D, A
                // present gives A, C, D. Erasing each node as it is placed keeps it from being
                // added twice.
                std::unordered_set<NotebookNode *> present(current.begin(), current.end());
                std::vector<NotebookNode *> order;
                order.reserve(current.size());
                for (NotebookNode *node : recorded)
                    if (present.erase(node))
                        order.push_back(node);
                for (NotebookNode *node : current)
                    if (present.count(node))
                        order.push_back(node);
                if (order != current)
                    group->setChildOrder(order);
            }
        });
        i = end;
    }
}

// A snapshot in the form restoreChildOrder takes. Groups with fewer than two children are left
// out, since they have only one possible order.
NotebookModel::ChildOrders NotebookModel::allChildOrders() const
{
    ChildOrders orders;
    std::vector<NotebookNode *> pending{m_root.get()};
    while (!pending.empty()) {
        NotebookNode *node = pending.back();
        pending.pop_back();
        if (node->childCount() > 1)
            orders.emplace_back(node, node->childOrder());
        for (int i = 0; i < node->childCount(); ++i)
            pending.push_back(node->child(i));
    }
    return orders;
}
