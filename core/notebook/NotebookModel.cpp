// NotebookModel: tree surgery and sibling sorting, each change wrapped in the model's signals.
#include "NotebookModel.h"

#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <unordered_set>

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

NotebookModel::NotebookModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(std::make_unique<NotebookNode>())
    , m_collator(collationLocale())
{
    m_collator.setCaseSensitivity(Qt::CaseSensitive);
    m_collator.setIgnorePunctuation(true);
    m_collator.setNumericMode(false);
}

NotebookModel::~NotebookModel() = default;

NotebookNode *NotebookModel::nodeFromIndex(const QModelIndex &index) const
{
    if (!index.isValid())
        return m_root.get();
    return static_cast<NotebookNode *>(index.internalPointer());
}

QModelIndex NotebookModel::indexFromNode(const NotebookNode *node) const
{
    if (!node || node->isRoot())
        return {};
    return createIndex(node->row(), 0, const_cast<NotebookNode *>(node));
}

QModelIndex NotebookModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    return createIndex(row, column, nodeFromIndex(parent)->child(row));
}

QModelIndex NotebookModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    return indexFromNode(nodeFromIndex(child)->parentNode());
}

int NotebookModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return nodeFromIndex(parent)->childCount();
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
        return node->hasDetailList() ? QVariant(*node->detailList()) : QVariant();
    case HasParentRole:
        return node->hasParent();
    default:
        return {};
    }
}

bool NotebookModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    if (m_renameHandler) {
        m_renameHandler(index, value.toString());
        return true;
    }
    const QString oldText = nodeFromIndex(index)->text();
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
    int count = 0;
    std::vector<const NotebookNode *> pending{m_root.get()};
    while (!pending.empty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        count += node->childCount();
        for (int i = 0; i < node->childCount(); ++i)
            pending.push_back(node->child(i));
    }
    return count;
}

QModelIndex NotebookModel::addModel(const QString &title)
{
    return insertNode({}, -1, std::make_unique<NotebookNode>(title, std::nullopt, ImageGlobe, ImageGlobe));
}

QModelIndex NotebookModel::addItemNode(const QString &title, const QModelIndex &parent,
                                       std::optional<QStringList> list)
{
    return insertNode(
        parent, -1,
        std::make_unique<NotebookNode>(title, std::move(list), ImageClosedFolder, ImageOpenFolder));
}

QModelIndex NotebookModel::insertNode(const QModelIndex &parent, int row, std::unique_ptr<NotebookNode> node)
{
    NotebookNode *parentNode = nodeFromIndex(parent);
    if (row < 0 || row > parentNode->childCount())
        row = parentNode->childCount();
    beginInsertRows(parent, row, row);
    NotebookNode *raw = parentNode->insertChild(row, std::move(node));
    endInsertRows();
    return indexFromNode(raw);
}

std::unique_ptr<NotebookNode> NotebookModel::takeNode(const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    NotebookNode *node = nodeFromIndex(index);
    const QModelIndex parentIndex = index.parent();
    const int row = node->row();
    beginRemoveRows(parentIndex, row, row);
    std::unique_ptr<NotebookNode> taken = node->parentNode()->takeChild(row);
    endRemoveRows();
    return taken;
}

void NotebookModel::removeNode(const QModelIndex &index)
{
    takeNode(index);
}

void NotebookModel::clear()
{
    resetRoot(std::make_unique<NotebookNode>());
}

void NotebookModel::resetRoot(std::unique_ptr<NotebookNode> root)
{
    beginResetModel();
    m_root = root ? std::move(root) : std::make_unique<NotebookNode>();
    endResetModel();
}

void NotebookModel::setDetailList(const QModelIndex &index, std::optional<QStringList> list)
{
    if (!index.isValid())
        return;
    nodeFromIndex(index)->setDetailList(std::move(list));
    Q_EMIT dataChanged(index, index, {DetailListRole});
}

void NotebookModel::setNodeText(const QModelIndex &index, const QString &text, ChildOrders *previousOrders)
{
    if (!index.isValid())
        return;
    NotebookNode *node = nodeFromIndex(index);
    node->setText(text);
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    if (node->hasParent())
        sortChildren(index.parent(), false, previousOrders);
    else
        sortChildren({}, true, previousOrders);
}

void NotebookModel::restoreNodeText(const QModelIndex &index, const QString &text)
{
    if (!index.isValid())
        return;
    nodeFromIndex(index)->setText(text);
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
}

bool NotebookModel::moveRow(NotebookNode *node, NotebookNode *newParent, int destinationRow)
{
    NotebookNode *oldParent = node->parentNode();
    const int sourceRow = node->row();
    // beginMoveRows refuses a move that would leave the node where it is.
    if (!beginMoveRows(indexFromNode(oldParent), sourceRow, sourceRow, indexFromNode(newParent),
                       destinationRow))
        return false;
    std::unique_ptr<NotebookNode> moving = oldParent->takeChild(sourceRow);
    if (oldParent == newParent && sourceRow < destinationRow)
        --destinationRow;
    newParent->insertChild(destinationRow, std::move(moving));
    endMoveRows();
    return true;
}

bool NotebookModel::moveNode(const QModelIndex &nodeIndex, const QModelIndex &targetIndex, AttachMode mode,
                             ChildOrders *previousOrders)
{
    if (!nodeIndex.isValid() || !targetIndex.isValid())
        return false;
    NotebookNode *node = nodeFromIndex(nodeIndex);
    NotebookNode *target = nodeFromIndex(targetIndex);
    if (node == target || node->isAncestorOf(target))
        return false;

    NotebookNode *newParent = mode == AttachMode::AddChild ? target : target->parentNode();
    const int destinationRow = mode == AttachMode::AddChild ? target->childCount() : target->row();
    moveRow(node, newParent, destinationRow);
    setNodeText(indexFromNode(node), node->text(), previousOrders);
    return true;
}

bool NotebookModel::moveNodeTo(const QModelIndex &nodeIndex, const QModelIndex &parentIndex, int row)
{
    if (!nodeIndex.isValid())
        return false;
    NotebookNode *node = nodeFromIndex(nodeIndex);
    NotebookNode *newParent = nodeFromIndex(parentIndex);
    if (node == newParent || node->isAncestorOf(newParent))
        return false;
    const bool sameParent = node->parentNode() == newParent;
    const int maxRow = newParent->childCount() - (sameParent ? 1 : 0);
    row = std::clamp(row, 0, maxRow);
    // Qt counts the destination before the node leaves its place.
    moveRow(node, newParent, sameParent && row > node->row() ? row + 1 : row);
    return true;
}

template<typename Change>
void NotebookModel::changeLayout(const QList<QPersistentModelIndex> &parents, Change change)
{
    Q_EMIT layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<NotebookNode *, int>> nodes;
    nodes.reserve(size_t(before.size()));
    for (const QModelIndex &i : before)
        nodes.emplace_back(nodeFromIndex(i), i.column());

    change();

    QModelIndexList after;
    after.reserve(before.size());
    for (const auto &[node, column] : nodes)
        after.append(createIndex(node->row(), column, node));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
}

void NotebookModel::sortGroup(NotebookNode *parent, ChildOrders *previousOrders)
{
    const int n = parent->childCount();
    if (n < 2)
        return;
    std::vector<NotebookNode *> order = parent->childOrder();
    // Sort keys make large groups cheap: each text is collated once instead of at every comparison.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(n));
    for (NotebookNode *node : order)
        keys.push_back(m_collator.sortKey(node->text()));
    std::vector<int> permutation(static_cast<size_t>(n));
    std::iota(permutation.begin(), permutation.end(), 0);
    std::stable_sort(permutation.begin(), permutation.end(),
                     [&keys](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    std::vector<NotebookNode *> sorted;
    sorted.reserve(size_t(n));
    for (int i : permutation)
        sorted.push_back(order[size_t(i)]);
    if (sorted != order) {
        parent->setChildOrder(sorted);
        if (previousOrders)
            previousOrders->emplace_back(parent, std::move(order));
    }
}

void NotebookModel::sortChildren(const QModelIndex &parentIndex, bool recursive, ChildOrders *previousOrders)
{
    NotebookNode *parent = nodeFromIndex(parentIndex);
    QList<QPersistentModelIndex> parents;
    if (!recursive && parentIndex.isValid())
        parents.append(parentIndex);
    changeLayout(parents, [this, parent, recursive, previousOrders] {
        std::vector<NotebookNode *> pending{parent};
        while (!pending.empty()) {
            NotebookNode *node = pending.back();
            pending.pop_back();
            sortGroup(node, previousOrders);
            if (recursive)
                for (int i = 0; i < node->childCount(); ++i)
                    pending.push_back(node->child(i));
        }
    });
}

void NotebookModel::restoreChildOrder(const ChildOrders &orders)
{
    if (orders.empty())
        return;
    changeLayout({}, [&orders] {
        for (const auto &[parent, recorded] : orders) {
            const std::vector<NotebookNode *> current = parent->childOrder();
            // Recorded pointers are only compared, never followed: a record may be older than the tree.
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
                parent->setChildOrder(order);
        }
    });
}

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
