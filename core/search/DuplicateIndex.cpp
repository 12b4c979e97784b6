// DuplicateIndex: address keys of every item in hashes, updated from the model's signals.
#include "DuplicateIndex.h"

#include "AddressKey.h"
#include "NotebookModel.h"

#include <QThread>

#include <algorithm>
#include <thread>

namespace {

// The rows from the top level down to node: comparing two of them gives the tree order.
std::vector<int> rowPath(const NotebookNode *node)
{
    // Climbs to the top collecting rows, so they come out bottom up and are reversed: row 2 under
    // top-level row 0 is gathered as {2, 0} and returned as {0, 2}. Compared element by element,
    // {0} sorts before {0, 2}, and that before {1}: a heading precedes what lies under it. Null
    // and the root give an empty path.
    std::vector<int> rows;
    for (const NotebookNode *n = node; n && !n->isRoot(); n = n->parentNode())
        rows.push_back(n->row());
    std::reverse(rows.begin(), rows.end());
    return rows;
}

void sortInTreeOrder(std::vector<NotebookNode *> &nodes)
{
    // Each path is worked out once here, so that the sort does not climb the tree again at each
    // comparison.
    std::vector<std::pair<std::vector<int>, NotebookNode *>> keyed;
    keyed.reserve(nodes.size());
    for (NotebookNode *n : nodes)
        keyed.emplace_back(rowPath(n), n);
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i] = keyed[i].second;
}

bool touchesGroups(const QList<int> &roles)
{
    // An empty list is Qt's way of saying that any role may have changed. Titles count as well as
    // details, because changed() also covers the titles and places shown.
    return roles.isEmpty() || roles.contains(NotebookModel::DetailListRole) ||
           roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole);
}

} // namespace

DuplicateIndex::DuplicateIndex(NotebookModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    connect(model, &QAbstractItemModel::rowsInserted, this, &DuplicateIndex::onRowsInserted);
    // The nodes leave the index while they can still be reached through the model; listeners hear
    // of it from rowsRemoved, when the tree has its new shape.
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &DuplicateIndex::onRowsAboutToBeRemoved);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &DuplicateIndex::changed);
    connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, &DuplicateIndex::onRowsAboutToBeMoved);
    connect(model, &QAbstractItemModel::rowsMoved, this, &DuplicateIndex::onRowsMoved);
    connect(model, &QAbstractItemModel::dataChanged, this, &DuplicateIndex::onDataChanged);
    // The old tree is gone once the reset ends: forget it before; the new one is indexed when asked.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_entries.clear();
        m_buckets.clear();
        m_duplicateKeys.clear();
        // This also makes the change handlers leave the hashes alone until a question rebuilds
        // them.
        m_built = false;
    });
    connect(model, &QAbstractItemModel::modelReset, this, &DuplicateIndex::changed);
    // Sorting reorders siblings; no node changes its parent, so only the places shown change.
    connect(model, &QAbstractItemModel::layoutChanged, this, &DuplicateIndex::changed);
}

DuplicateIndex::~DuplicateIndex() = default;

bool DuplicateIndex::contains(const NotebookNode *node) const
{
    ensureBuilt();
    return m_entries.contains(node);
}

int DuplicateIndex::groupCount() const
{
    ensureBuilt();
    return int(m_duplicateKeys.size());
}

QString DuplicateIndex::keyOf(const NotebookNode *node) const
{
    ensureBuilt();
    const auto it = m_entries.constFind(node);
    return it == m_entries.constEnd() ? QString() : it->key;
}

std::vector<NotebookNode *> DuplicateIndex::itemsWithKey(const QString &key) const
{
    ensureBuilt();
    const auto it = m_buckets.constFind(key);
    if (it == m_buckets.constEnd())
        return {};
    // A bucket's order is arbitrary once remove() has filled a gap from its end. The copy is
    // sorted, not the bucket, since the slots in m_entries point into the bucket.
    std::vector<NotebookNode *> items(it->begin(), it->end());
    sortInTreeOrder(items);
    return items;
}

std::vector<NotebookNode *> DuplicateIndex::othersFiledWith(const NotebookNode *node) const
{
    ensureBuilt();
    const auto entry = m_entries.constFind(node);
    // The set of duplicate keys answers for the common single address before anything is copied or
    // sorted.
    if (entry == m_entries.constEnd() || !m_duplicateKeys.contains(entry->key))
        return {};
    std::vector<NotebookNode *> others = itemsWithKey(entry->key);
    others.erase(std::remove(others.begin(), others.end(), node), others.end());
    return others;
}

bool DuplicateIndex::isDuplicate(const NotebookNode *node) const
{
    ensureBuilt();
    const auto entry = m_entries.constFind(node);
    return entry != m_entries.constEnd() && m_duplicateKeys.contains(entry->key);
}

std::vector<DuplicateGroup> DuplicateIndex::groups() const
{
    ensureBuilt();
    std::vector<DuplicateGroup> result;
    result.reserve(size_t(m_duplicateKeys.size()));
    for (const QString &key : m_duplicateKeys) {
        // A key in m_duplicateKeys has a bucket of at least two nodes, so front() below has an
        // item to return.
        DuplicateGroup group{key, QString(), itemsWithKey(key)};
        const NotebookNode *first = group.items.front();
        group.address = addressAsTyped(addressAsOpened(first->line(LineAddress), first->line(LineType)));
        result.push_back(std::move(group));
    }
    std::sort(result.begin(), result.end(), [](const DuplicateGroup &a, const DuplicateGroup &b) {
        const int byText = QString::compare(a.address, b.address, Qt::CaseInsensitive);
        return byText != 0 ? byText < 0 : a.key < b.key;
    });
    return result;
}

AlsoFiled DuplicateIndex::alsoFiled(const NotebookNode *node) const
{
    ensureBuilt();
    const auto entry = m_entries.constFind(node);
    if (entry == m_entries.constEnd() || !m_duplicateKeys.contains(entry->key))
        return {};
    // The other places, each once, in tree order; several copies in one place are one place.
    struct Place
    {
        const NotebookNode *parent;
        const NotebookNode *first; // its first copy in tree order
        std::vector<int> path;     // of that copy
    };
    std::vector<Place> places;
    int others = 0;
    // An entry and its bucket are made and dropped together, so the key found above is known to
    // have a bucket here.
    for (const NotebookNode *other : *m_buckets.constFind(entry->key)) {
        if (other == node)
            continue;
        // Copies are counted before places are merged: with two others under one heading and one
        // under another, copies is 3 and places holds two texts.
        ++others;
        std::vector<int> path = rowPath(other);
        const auto place = std::find_if(places.begin(), places.end(),
                                        [other](const Place &p) { return p.parent == other->parentNode(); });
        if (place == places.end()) {
            places.push_back({other->parentNode(), other, std::move(path)});
        } else if (path < place->path) {
            // The bucket is not in tree order, so a copy met later may lie earlier; the place is
            // then ordered by that one.
            place->first = other;
            place->path = std::move(path);
        }
    }
    std::sort(places.begin(), places.end(), [](const Place &a, const Place &b) { return a.path < b.path; });
    AlsoFiled filed;
    filed.copies = others;
    // Places are told apart by parent node, not by title, so two headings of the same name are
    // both listed.
    for (const Place &place : places)
        filed.places.append(placeText(place.first));
    return filed;
}

QStringList DuplicateIndex::placeOf(const NotebookNode *node)
{
    QStringList place;
    for (const NotebookNode *n = node ? node->parentNode() : nullptr; n && !n->isRoot(); n = n->parentNode())
        place.prepend(n->text());
    return place;
}

QString DuplicateIndex::placeText(const NotebookNode *node)
{
    return placeOf(node).join(QStringLiteral(" \u203a "));
}

void DuplicateIndex::ensureBuilt() const
{
    // The build writes the hashes without a lock, so the first question has to come from one
    // thread alone. NotebookFilterModel::setQuery calls groupCount() for this before its threads
    // start asking.
    if (!m_built)
        rebuild();
}

void DuplicateIndex::rebuild() const
{
    m_built = true;
    m_entries.clear();
    m_buckets.clear();
    m_duplicateKeys.clear();
    std::vector<NotebookNode *> items;
    items.reserve(size_t(m_model->nodeCount()));
    // A stack of its own instead of recursion, so a deep tree does not use up the call stack.
    std::vector<NotebookNode *> pending{m_model->root()};
    while (!pending.empty()) {
        NotebookNode *node = pending.back();
        pending.pop_back();
        // The same test as in add(), so that a rebuild and later updates agree on what counts as
        // an item.
        if (node->hasParent())
            items.push_back(node);
        // Pushed last to first, so that children are popped in row order.
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
    // Making the keys is most of the work and touches nothing shared: a large notebook shares it out
    // among a few threads while this one waits; the hashes are then filled here alone.
    std::vector<QString> keys(items.size());
    // Each call writes only keys[from] up to keys[to - 1]. The vector has its full size already
    // and the ranges do not overlap, so no lock is needed.
    auto makeKeys = [&items, &keys](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            keys[i] = addressKey(*items[i]);
    };
    // 50,000 items give 2 threads where the machine offers as many; fewer than 40,000 give 1,
    // which is this thread alone. The inner clamp keeps the upper bound at 1 or more, as
    // std::clamp needs it not below the lower one.
    constexpr size_t PerThread = 20'000;
    const size_t threads = std::clamp<size_t>(items.size() / PerThread, 1,
                                              size_t(std::clamp(QThread::idealThreadCount(), 1, 4)));
    std::vector<std::thread> workers;
    // Rounded up, so that no item is left over: 50,001 items on 2 threads make parts of 25,001 and
    // 25,000.
    const size_t chunk = (items.size() + threads - 1) / threads;
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back(makeKeys, t * chunk, std::min(items.size(), (t + 1) * chunk));
    makeKeys(0, std::min(items.size(), chunk));
    // The workers hold references to the local items and keys, and the filling below reads what
    // they wrote, so all must have ended first.
    for (std::thread &w : workers)
        w.join();

    m_entries.reserve(qsizetype(items.size()));
    m_buckets.reserve(qsizetype(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        insert(items[i], std::move(keys[i]));
}

void DuplicateIndex::add(NotebookNode *node)
{
    if (node->hasParent())
        insert(node, addressKey(*node));
}

// The node must not be in the index yet, or its bucket would hold it twice: rebuild() clears the
// hashes first and reconsider() removes the node first.
void DuplicateIndex::insert(NotebookNode *node, QString key) const
{
    if (key.isEmpty())
        return;
    Bucket &bucket = m_buckets[key];
    // The size before push_back is the slot the node is about to take, so these two lines must
    // keep their order.
    m_entries.insert(node, Entry{key, bucket.size()});
    bucket.push_back(node);
    // Buckets grow by one, so the key is entered just as the second node arrives; later ones find
    // it there.
    if (bucket.size() == 2)
        m_duplicateKeys.insert(key);
}

void DuplicateIndex::remove(const NotebookNode *node)
{
    // The node is found by its pointer and the key stored with it, not by reading its address,
    // which may have changed since.
    const auto entry = m_entries.constFind(node);
    if (entry == m_entries.constEnd())
        return;
    // Both values are copied out because erasing the entry destroys them.
    const QString key = entry->key;
    const qsizetype slot = entry->slot;
    m_entries.erase(entry);
    const auto found = m_buckets.find(key);
    Bucket &bucket = *found;
    // The last member takes the leaving one's place.
    NotebookNode *last = bucket.back();
    // Taking A (slot 0) out of {A, B, C} puts C in its place and leaves {C, B}; C's entry must
    // then say slot 0.
    bucket[size_t(slot)] = last;
    bucket.pop_back();
    // When the node was itself the last one, its entry is already erased, and operator[] would
    // create it anew.
    if (last != node)
        m_entries[last].slot = slot;
    // Going from two to one ends the group. A bucket that becomes empty held one node, so its key
    // had left the set earlier.
    if (bucket.size() == 1)
        m_duplicateKeys.remove(key);
    else if (bucket.empty())
        m_buckets.erase(found);
}

void DuplicateIndex::addSubtree(NotebookNode *top)
{
    std::vector<NotebookNode *> pending{top};
    while (!pending.empty()) {
        NotebookNode *node = pending.back();
        pending.pop_back();
        add(node);
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
}

void DuplicateIndex::removeSubtree(const NotebookNode *top)
{
    std::vector<const NotebookNode *> pending{top};
    while (!pending.empty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        remove(node);
        for (int i = 0; i < node->childCount(); ++i)
            pending.push_back(node->child(i));
    }
}

void DuplicateIndex::reconsider(NotebookNode *node)
{
    // Removal goes by the old key and add() makes the new one, so the node may change groups, or
    // drop out if its address is now blank.
    remove(node);
    add(node);
}

void DuplicateIndex::onRowsInserted(const QModelIndex &parent, int first, int last)
{
    // Until the first question there is nothing to keep current.
    if (!m_built) {
        // Listeners are told even so: what they show may be out of date, and their next question
        // builds the index from the current tree.
        Q_EMIT changed();
        return;
    }
    NotebookNode *parentNode = m_model->nodeFromIndex(parent);
    for (int row = first; row <= last && row < parentNode->childCount(); ++row)
        addSubtree(parentNode->child(row));
    Q_EMIT changed();
}

void DuplicateIndex::onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    if (!m_built)
        return;
    const NotebookNode *parentNode = m_model->nodeFromIndex(parent);
    for (int row = first; row <= last && row < parentNode->childCount(); ++row)
        removeSubtree(parentNode->child(row));
}

void DuplicateIndex::onRowsAboutToBeMoved(const QModelIndex &parent, int first, int last)
{
    m_moving.clear();
    if (!m_built)
        return;
    const NotebookNode *parentNode = m_model->nodeFromIndex(parent);
    // The nodes are kept by pointer, since their rows and perhaps their parent differ once the
    // move is done.
    for (int row = first; row <= last && row < parentNode->childCount(); ++row)
        m_moving.push_back(parentNode->child(row));
}

void DuplicateIndex::onRowsMoved()
{
    // A node moved to or from the top level becomes a model or an item; its descendants stay items.
    for (NotebookNode *node : std::exchange(m_moving, {}))
        reconsider(node);
    Q_EMIT changed();
}

void DuplicateIndex::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                   const QList<int> &roles)
{
    if (!touchesGroups(roles) || !topLeft.isValid())
        return;
    if (!m_built) {
        Q_EMIT changed();
        return;
    }
    if (topLeft.row() == bottomRight.row()) {
        reconsider(m_model->nodeFromIndex(topLeft));
    } else {
        // The range covers siblings under one parent; both ends are included.
        const NotebookNode *parentNode = m_model->nodeFromIndex(topLeft.parent());
        for (int row = topLeft.row(); row <= bottomRight.row() && row < parentNode->childCount(); ++row)
            reconsider(parentNode->child(row));
    }
    Q_EMIT changed();
}
