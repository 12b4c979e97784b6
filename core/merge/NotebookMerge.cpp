// NotebookMerge: the nodes of the three trees are joined into entities (by identity, else by parent,
// title and address), each entity's fields are merged on their own, and the result is built group by
// group. Every step is linear in the nodes (hash maps by id, one pass per sibling group), so a
// notebook of a million items merges in about the time its three reads take.
#include "NotebookMerge.h"

#include "AddressKey.h"
#include "NotebookSnapshot.h"
#include "NotebookWalk.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace {

// A tree laid out breadth first: the children of a node stand together, every parent before them.
struct Flat
{
    // Holds borrowed pointers, so the tree must outlive the Flat. The loop in the constructor uses
    // this vector as its own queue. For a root with children A and B, and C below A, nodes is
    // root, A, B, C, parent is -1, 0, 0, 1 and first is 1, 3, 4, 4.
    std::vector<const NotebookNode *> nodes;
    std::vector<int> parent; // -1 for the root
    // A leaf also gets an index here, the place where its children would have stood, so a reader
    // must take childCount() with it and not compare neighbouring entries for a missing value.
    std::vector<int> first;  // index of the first child

    explicit Flat(const NotebookNode &root)
    {
        nodes.push_back(&root);
        parent.push_back(-1);
        // nodes grows while it is walked, so the loop goes by index and reads the size again on
        // each turn; an iterator would be lost when push_back reallocates. The node pointer is
        // copied out first for the same reason.
        for (size_t i = 0; i < nodes.size(); ++i) {
            const NotebookNode *node = nodes[i];
            first.push_back(int(nodes.size()));
            for (int r = 0; r < node->childCount(); ++r) {
                nodes.push_back(node->child(r));
                parent.push_back(int(i));
            }
        }
    }
    int size() const { return int(nodes.size()); }
    int childCount(int i) const { return nodes[size_t(i)]->childCount(); }
};

// Open addressing from id to index; ids are random and never 0, files from elsewhere may count up,
// so the hash mixes them.
class IdMap
{
public:
    explicit IdMap(size_t expected)
    {
        size_t capacity = 16;
        // The capacity is a power of two, so that m_mask can replace a division, and at least
        // twice the expected count. Probing has no other end than a hit or a free slot, so the
        // table must not fill up: there is no growth. For 100 expected ids the capacity goes from
        // 16 up to 256.
        while (capacity < expected * 2)
            capacity *= 2;
        m_keys.assign(capacity, 0);
        m_values.assign(capacity, -1);
        m_mask = capacity - 1;
    }
    // False when the id is already there (the first one keeps it).
    bool insert(quint64 key, int value)
    {
        // Key 0 marks a free slot, so it can't be stored. Nodes without an identity are therefore
        // left out of the map, and callers see the same false as for a duplicate.
        if (key == 0)
            return false;
        for (size_t slot = hash(key);; slot = (slot + 1) & m_mask) {
            if (m_keys[slot] == key)
                return false;
            if (m_keys[slot] == 0) {
                m_keys[slot] = key;
                m_values[slot] = value;
                return true;
            }
        }
    }
    int find(quint64 key) const
    {
        if (key == 0)
            return -1;
        for (size_t slot = hash(key);; slot = (slot + 1) & m_mask) {
            if (m_keys[slot] == key)
                return m_values[slot];
            if (m_keys[slot] == 0)
                return -1;
        }
    }

private:
    // The low bits of a product depend only on the low bits of the key. Taking the bits from 20
    // upwards lets more of the key decide the slot before the mask cuts it to the table's size.
    size_t hash(quint64 key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> 20) & m_mask; }
    std::vector<quint64> m_keys;
    std::vector<int> m_values;
    size_t m_mask = 0;
};

// Starts at 1, so the root is not in the map and a hit is above 0; the roots are joined by their
// position in match() instead. When an id occurs twice in a tree, the node that comes first
// breadth first is the one found.
IdMap idMapOf(const Flat &flat)
{
    IdMap map(size_t(flat.size()));
    for (int i = 1; i < flat.size(); ++i)
        map.insert(flat.nodes[size_t(i)]->id(), i);
    return map;
}

// The key under which nodes without a common identity count as the same: parent, title, address.
struct PathKey
{
    // An entity index, not a node index. Nodes of two different trees can only share a key once
    // their parents have been joined to the same entity.
    int parent;
    QString title;
    QString address;
    bool operator==(const PathKey &) const = default;
};
struct PathKeyHash
{
    // The parent goes in as the seed of the title's hash, so that equal titles in different groups
    // spread out. Collisions do no harm, because operator== compares the full key.
    size_t operator()(const PathKey &k) const
    {
        return qHash(k.title, size_t(k.parent)) ^ (qHash(k.address) * 31u);
    }
};
// The nodes of one key in tree order, taken from the front.
struct Candidates
{
    // Several nodes may share a key, such as two links with the same title and address in one
    // folder. They are handed out from next onwards, so the first on one side pairs with the first
    // on the other, and the second with the second.
    std::vector<int> nodes;
    size_t next = 0;
};
using PathIndex = std::unordered_map<PathKey, Candidates, PathKeyHash>;

enum Pick : quint8 {
    Same,       // nobody changed it
    MineOnly,   // take mine
    TheirsOnly, // take theirs
    BothSame,   // the same change on both sides
    Differ,     // a conflict (mine is taken)
};

// Needs only operator== of T. With base 1, mine 2 and theirs 1 it gives MineOnly; with 1, 2, 2 it
// gives BothSame; with 1, 2, 3 it gives Differ. A caller without a base has to pass a value for b
// that suits its case.
template<typename T> Pick pick(const T &b, const T &m, const T &t)
{
    const bool mineChanged = !(m == b);
    const bool theirsChanged = !(t == b);
    if (!mineChanged && !theirsChanged)
        return Same;
    if (!theirsChanged)
        return MineOnly;
    if (!mineChanged)
        return TheirsOnly;
    return m == t ? BothSame : Differ;
}

// Theirs is returned for TheirsOnly alone: for Same and BothSame the two are equal, and Differ
// keeps mine. The result refers to one of the arguments, so it must be copied or used before a
// temporary passed in ends.
template<typename T> const T &taken(Pick p, const T &m, const T &t)
{
    return p == TheirsOnly ? t : m;
}

// Longest common subsequence of two line lists as a map from a's lines to b's (-1: not kept).
// Comment lists are short; a pair too large for the table gives no common lines.
std::vector<int> commonLines(const QStringList &a, const QStringList &b)
{
    // The entries of match that are not -1 rise strictly from the first line to the last, through
    // the head, the middle and the tail. mergeLines() depends on that to move forward on each
    // turn.
    const qsizetype n = a.size(), m = b.size();
    std::vector<int> match(size_t(n), -1);
    // The common head and tail cost nothing, and an edit of a long list usually touches its middle.
    qsizetype head = 0;
    while (head < n && head < m && a[head] == b[head]) {
        match[size_t(head)] = int(head);
        ++head;
    }
    qsizetype tail = 0;
    while (tail < n - head && tail < m - head && a[n - 1 - tail] == b[m - 1 - tail]) {
        match[size_t(n - 1 - tail)] = int(m - 1 - tail);
        ++tail;
    }
    // What is left between the common head and tail. Above 4,194,304 pairs the table is not built
    // and the middle stays at -1, while the matches of the head and tail still stand. 2048 by 2048
    // lines is just within the limit.
    const qsizetype rn = n - head - tail, rm = m - head - tail;
    if (rn == 0 || rm == 0 || rn * rm > (1 << 22))
        return match;
    // at(i, j) is the length of the longest common subsequence of the lines from i and from j to
    // the end. The extra row and column stay 0 as the case where one list has run out, which is
    // why the filling goes backwards from there.
    std::vector<int> table(size_t((rn + 1) * (rm + 1)), 0);
    auto at = [&](qsizetype i, qsizetype j) -> int & {
        return table[size_t(i * (rm + 1) + j)];
    };
    for (qsizetype i = rn - 1; i >= 0; --i)
        for (qsizetype j = rm - 1; j >= 0; --j)
            at(i, j) =
                a[head + i] == b[head + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    // Follows the table forwards and takes equal lines as they meet. On a tie the line of a is
    // skipped: for a = x, y and b = y, x the lengths on both ways are 1, so x is dropped and the
    // result is -1, 0.
    for (qsizetype i = 0, j = 0; i < rn && j < rm;) {
        if (a[head + i] == b[head + j]) {
            match[size_t(head + i)] = int(head + j);
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
    return match;
}

// A line-wise three-way merge as diff3 makes it: the lines both sides kept from the base split the
// lists into stable and changed stretches; a stretch changed on one side takes that side's lines, one
// changed alike on both sides is taken once, and one changed differently keeps mine (a conflict).
QStringList mergeLines(const QStringList &b, const QStringList &m, const QStringList &t, bool &conflict)
{
    conflict = false;
    if (m == t || b == t)
        return m;
    if (b == m)
        return t;
    // Both maps start from the base, so a base line with two matches is a point where the three
    // lists can be lined up again.
    const std::vector<int> toMine = commonLines(b, m);
    const std::vector<int> toTheirs = commonLines(b, t);
    QStringList merged;
    const int nb = int(b.size()), nm = int(m.size()), nt = int(t.size());
    int i = 0, j = 0, k = 0;
    // i, j and k are the first lines not yet dealt with in base, mine and theirs. For base a, b,
    // c, mine a, x, b, c and theirs a, b, d the loop takes a, then x as mine's insertion, then b,
    // then d as theirs' change, and reports no conflict.
    while (i < nb || j < nm || k < nt) {
        if (i < nb && toMine[size_t(i)] == j && toTheirs[size_t(i)] == k) {
            merged.append(b[i]);
            ++i, ++j, ++k;
            continue;
        }
        // Looks for the next base line both sides kept, and takes the stretch before it. ni may
        // equal i, when lines were only inserted before a kept line; then base is empty and mine
        // or theirs is not, so the loop still moves on. Without such a line the stretch runs to
        // the end of the three lists.
        int ni = i;
        while (ni < nb && (toMine[size_t(ni)] < 0 || toTheirs[size_t(ni)] < 0))
            ++ni;
        const int nj = ni < nb ? toMine[size_t(ni)] : nm;
        const int nk = ni < nb ? toTheirs[size_t(ni)] : nt;
        const QStringList base = b.mid(i, ni - i), mine = m.mid(j, nj - j), theirs = t.mid(k, nk - k);
        if (mine == base)
            merged.append(theirs);
        else if (theirs == base || mine == theirs)
            merged.append(mine);
        else {
            merged.append(mine);
            conflict = true;
        }
        i = ni, j = nj, k = nk;
    }
    return merged;
}

// A missing list and one with nothing after the fixed lines both give an empty list, so they count
// as the same comments in a comparison.
QStringList commentsOf(const std::optional<QStringList> &lines)
{
    return lines && lines->size() > LineFirstComment ? lines->mid(LineFirstComment) : QStringList();
}

// A list that is missing or too short reads as an empty string, so an absent line and an empty one
// are no difference to the callers.
QString lineOf(const std::optional<QStringList> &lines, int i)
{
    return lines && i < lines->size() ? lines->at(i) : QString();
}

// Tags as a set: kept by both, or added by one; a tag one side removed goes.
QStringList mergeTags(const QStringList &b, const QStringList &m, const QStringList &t)
{
    // Lists are compared with their order here, so a mere reordering is a change too. Only when
    // both sides differ from the base and each other are the tags treated as sets.
    const Pick p = pick(b, m, t);
    if (p != Differ)
        return taken(p, m, t);
    // With base a, b, mine b, c and theirs a, b, d the result is b, c, d: a goes since mine
    // removed it, c and d are additions. The tags from mine come first in mine's order, then those
    // only theirs added.
    const QSet<QString> base(b.begin(), b.end()), mine(m.begin(), m.end()), theirs(t.begin(), t.end());
    QStringList merged;
    for (const QString &tag : m)
        if (theirs.contains(tag) || !base.contains(tag))
            merged.append(tag);
    for (const QString &tag : t)
        if (!mine.contains(tag) && !base.contains(tag))
            merged.append(tag);
    return merged;
}

// The root's lines: the saved searches, as name, query, name, query. Merged by name: each side's
// additions and removals are taken, a query changed on one side is taken; two different queries under
// one name keep mine under it and theirs beside it, under a name of its own, so neither is lost.
std::optional<QStringList> mergeRootLines(const std::optional<QStringList> &b,
                                          const std::optional<QStringList> &m,
                                          const std::optional<QStringList> &t)
{
    const Pick p = pick(b, m, t);
    if (p != Differ)
        return taken(p, m, t);
    // A last name without a query is passed over. If a name occurs twice in a list, the hash keeps
    // its later query, and that is what the other side is compared with.
    auto pairs = [](const std::optional<QStringList> &lines) {
        QHash<QString, QString> map;
        for (qsizetype i = 0; lines && i + 1 < lines->size(); i += 2)
            map.insert(lines->at(i), lines->at(i + 1));
        return map;
    };
    const QHash<QString, QString> base = pairs(b), mine = pairs(m), theirs = pairs(t);
    QStringList merged, theirVersions;
    for (qsizetype i = 0; m && i + 1 < m->size(); i += 2) {
        const QString &name = m->at(i), &query = m->at(i + 1);
        const auto other = theirs.constFind(name);
        const auto was = base.constFind(name);
        // Both sides have the name. If mine left the base's query alone, theirs is taken whether
        // it changed or not. With base a, mine b and theirs c, b stays under the name and c is set
        // aside in theirVersions; a name both sides added with different queries goes the same
        // way.
        if (other != theirs.cend()) {
            const bool mineKept = was != base.cend() && query == *was;
            const bool theirsKept = was != base.cend() && *other == *was;
            merged << name << (mineKept ? *other : query);
            if (!mineKept && !theirsKept && *other != query)
                theirVersions << name << *other;
        } else if (was == base.cend() || query != *was)
            merged << name << query; // added by mine, or changed by mine where theirs removed it
    }
    // Names that mine lacks. One whose query still equals the base's was removed by mine and stays
    // out; a new one or one theirs changed is added, so a change outweighs a removal on this side
    // as well.
    for (qsizetype i = 0; t && i + 1 < t->size(); i += 2) {
        const QString &name = t->at(i), &query = t->at(i + 1);
        const auto was = base.constFind(name);
        if (!mine.contains(name) && (was == base.cend() || query != *was))
            merged << name << query;
    }
    // Done after both lists are through, so that the new name is checked against the names already
    // taken, including the renamed ones before it. A taken name gets " 2", then " 3" and so on.
    // The number is formatted apart from the name, so a "%1" inside a search's own name is left as
    // it is.
    for (qsizetype i = 0; i + 1 < theirVersions.size(); i += 2) {
        QSet<QString> names;
        for (qsizetype j = 0; j < merged.size(); j += 2)
            names.insert(merged.at(j));
        QString name = QString::fromLatin1(MergeTheirSearchName).arg(theirVersions.at(i));
        for (int n = 2; names.contains(name); ++n)
            name = QString::fromLatin1(MergeTheirSearchName).arg(theirVersions.at(i)) +
                   QStringLiteral(" %1").arg(n);
        merged << name << theirVersions.at(i + 1);
    }
    // When the merge leaves nothing, the root gets no list at all rather than an empty one.
    if (merged.isEmpty())
        return std::nullopt;
    return merged;
}

// A date: one side's change is taken; two changes give the later.
qint64 mergeDate(qint64 b, qint64 m, qint64 t)
{
    // With base 10, mine 20 and theirs 30 the result is 30. With base 10, mine 5 and theirs 10 it
    // is 5: a single change is taken even when it goes back in time.
    const Pick p = pick(b, m, t);
    return p == Differ ? std::max(m, t) : taken(p, m, t);
}

enum class Source : quint8 { Base, Mine, Theirs };

struct Entity
{
    // Node indices in the three Flats, -1 where a tree does not have the entity. Index 0 is the
    // root in each tree and entity 0 here, which is why the loops over entities start at 1.
    int b = -1, m = -1, t = -1;
    // Set once any join to this entity was made by path. It decides which of the two match
    // counters the entity goes to and has no effect on the merge itself.
    bool byPath = false;
};

struct Merger
{
    // Null when there is no base; then no entity has a b of 0 or more, and nodeB() and parentB()
    // don't touch it.
    const Flat *B = nullptr;
    Flat M, T;
    std::vector<Entity> ents;
    // Filled completely by the end of match(). parentM() and parentT() read them without a check,
    // so they can't be used before that.
    std::vector<int> entOfM, entOfT; // base node i is entity i
    MergeResult result;

    // Changes and conflicts are noted against an entity, because ids and paths in the result are
    // settled only later. finish() fills them in.
    struct PendingChange
    {
        MergeChange change;
        int entity;
    };
    struct PendingConflict
    {
        MergeConflict conflict;
        int entity;
    };
    std::vector<PendingChange> changes;
    std::vector<PendingConflict> conflicts;
    // Holds indices rather than pointers because conflicts may reallocate as it grows. Nothing is
    // removed from conflicts before finish(), so the indices stay right.
    std::vector<int> conflictOf; // entity -> index in conflicts of its Fields conflict, -1

    std::vector<int> parentOf; // merged parent entity; -1 for the root and for nobody's
    std::vector<Source> placeFrom;
    std::vector<char> kept;
    std::vector<quint64> resultId;
    // built and sibling own the nodes until attach() moves them into the tree. siblingRaw and
    // builtRaw keep the addresses, which do not change with the move, so finish() can still reach
    // the nodes.
    std::vector<std::unique_ptr<NotebookNode>> built;
    std::vector<std::unique_ptr<NotebookNode>> sibling;
    std::vector<NotebookNode *> siblingRaw;
    std::vector<NotebookNode *> builtRaw;

    Merger(const Flat *base, const NotebookNode &mine, const NotebookNode &theirs)
        : B(base)
        , M(mine)
        , T(theirs)
    {}

    const NotebookNode *nodeB(int e) const
    {
        return ents[size_t(e)].b >= 0 ? B->nodes[size_t(ents[size_t(e)].b)] : nullptr;
    }
    const NotebookNode *nodeM(int e) const
    {
        return ents[size_t(e)].m >= 0 ? M.nodes[size_t(ents[size_t(e)].m)] : nullptr;
    }
    const NotebookNode *nodeT(int e) const
    {
        return ents[size_t(e)].t >= 0 ? T.nodes[size_t(ents[size_t(e)].t)] : nullptr;
    }
    // Base node i is entity i, so the parent's node index is already the entity wanted. The root
    // and an entity the base lacks give -1.
    int parentB(int e) const
    {
        const int b = ents[size_t(e)].b;
        return b > 0 ? B->parent[size_t(b)] : -1;
    }
    int parentM(int e) const
    {
        const int m = ents[size_t(e)].m;
        return m > 0 ? entOfM[size_t(M.parent[size_t(m)])] : -1;
    }
    int parentT(int e) const
    {
        const int t = ents[size_t(e)].t;
        return t > 0 ? entOfT[size_t(T.parent[size_t(t)])] : -1;
    }

    // The counts go up per listed change, not per node: a node with a new title and new tags on
    // one side adds two. A move counts among the changed ones, and MergeSide::Both raises the
    // counters of both sides.
    void addChange(MergeChange::Kind kind, MergeField field, MergeSide side, int entity)
    {
        changes.push_back({{kind, field, side, 0, {}}, entity});
        qint64 &mine = kind == MergeChange::Kind::Added     ? result.counts.addedMine
                       : kind == MergeChange::Kind::Removed ? result.counts.removedMine
                                                            : result.counts.changedMine;
        qint64 &theirs = kind == MergeChange::Kind::Added     ? result.counts.addedTheirs
                         : kind == MergeChange::Kind::Removed ? result.counts.removedTheirs
                                                              : result.counts.changedTheirs;
        if (side != MergeSide::Theirs)
            ++mine;
        if (side != MergeSide::Mine)
            ++theirs;
    }
    void notePick(Pick p, MergeField field, int entity)
    {
        if (p == MineOnly)
            addChange(MergeChange::Kind::Changed, field, MergeSide::Mine, entity);
        else if (p == TheirsOnly)
            addChange(MergeChange::Kind::Changed, field, MergeSide::Theirs, entity);
        else if (p == BothSame)
            addChange(MergeChange::Kind::Changed, field, MergeSide::Both, entity);
    }
    // Gives one Fields conflict per entity, made at the first field in dispute, so later fields
    // join the same entry. The reference is good only until conflicts grows again.
    MergeConflict &fieldConflict(int entity)
    {
        int &index = conflictOf[size_t(entity)];
        if (index < 0) {
            index = int(conflicts.size());
            conflicts.push_back({{}, entity});
            conflicts.back().conflict.kind = MergeConflict::Kind::Fields;
        }
        return conflicts[size_t(index)].conflict;
    }
    void noteConflict(MergeField field, int entity)
    {
        MergeConflict &conflict = fieldConflict(entity);
        if (!conflict.fields.contains(field))
            conflict.fields.append(field);
    }

    // Joins the nodes of `from` (mine or theirs) to entities: first by identity, then, for the rest,
    // by parent, title and address among the nodes `candidates` allows (BFS order, so a parent is
    // joined before its children). Returns the entity of each node of from.
    template<typename Eligible, typename Join>
    void joinSide(const Flat &from, std::vector<int> &entOfFrom, const Flat &to,
                  const std::vector<int> &entOfTo, const IdMap &toIds, Eligible eligible, Join join,
                  bool byAddress)
    {
        // Marks nodes of `to` already used in this call, so none is joined twice. The root is
        // marked from the start, as it was joined by hand.
        std::vector<char> claimed(size_t(to.size()), 0);
        claimed[0] = 1;
        for (int i = 1; i < from.size(); ++i) {
            // Theirs goes through here twice when there is a base, first against the base and then
            // against mine's additions. Nodes joined in the first call keep their entity.
            if (entOfFrom[size_t(i)] >= 0)
                continue;
            const int j = toIds.find(from.nodes[size_t(i)]->id());
            if (j > 0 && !claimed[size_t(j)] && eligible(entOfTo[size_t(j)])) {
                claimed[size_t(j)] = 1;
                entOfFrom[size_t(i)] = entOfTo[size_t(j)];
                join(i, entOfTo[size_t(j)], false);
            }
        }
        std::vector<int> unmatched;
        for (int i = 1; i < from.size(); ++i)
            if (entOfFrom[size_t(i)] < 0)
                unmatched.push_back(i);
        if (unmatched.empty())
            return;
        // Only the groups where a node is still alone are keyed, each when first needed (its parent
        // may itself be joined by path just before).
        PathIndex index;
        // With byAddress a node that has an address is keyed without its title, so one address
        // added by both sides under different titles still joins. The braces are evaluated from
        // left to right, so the address is tested before it is moved into the key.
        auto keyOf = [&](int parentEntity, const NotebookNode &node) {
            QString address = addressKey(node);
            return PathKey{parentEntity, byAddress && !address.isEmpty() ? QString() : node.text(),
                           std::move(address)};
        };
        QSet<int> indexed;
        // A group is indexed once, with the nodes still free at that time. Some may be claimed
        // later through this same index, which is why the look-up skips claimed nodes before it
        // takes one.
        auto indexGroup = [&](int parentEntity, int toParent) {
            if (indexed.contains(parentEntity))
                return;
            indexed.insert(parentEntity);
            const int firstChild = to.first[size_t(toParent)];
            for (int c = 0; c < to.childCount(toParent); ++c) {
                const int j = firstChild + c;
                if (!claimed[size_t(j)] && eligible(entOfTo[size_t(j)]))
                    index[keyOf(parentEntity, *to.nodes[size_t(j)])].nodes.push_back(j);
            }
        };
        // The to-node of each entity, for the groups' look-up.
        auto toNodeOf = [&](int entity) -> int {
            return toNodeOfEntity(to, entity);
        };
        for (int i : unmatched) {
            if (entOfFrom[size_t(i)] >= 0)
                continue;
            // The parent comes earlier in breadth-first order, so it has had its turn. If it
            // stayed without an entity, or its entity has no node in `to`, there is no group to
            // search and this node stays unjoined too, to become an entity of its own later.
            const int pe = entOfFrom[size_t(from.parent[size_t(i)])];
            int joined = -1;
            const int toParent = pe >= 0 ? toNodeOf(pe) : -1;
            if (toParent >= 0) {
                indexGroup(pe, toParent);
                auto found = index.find(keyOf(pe, *from.nodes[size_t(i)]));
                if (found != index.end()) {
                    Candidates &list = found->second;
                    while (list.next < list.nodes.size() && claimed[size_t(list.nodes[list.next])])
                        ++list.next;
                    if (list.next < list.nodes.size()) {
                        const int j = list.nodes[list.next++];
                        claimed[size_t(j)] = 1;
                        joined = entOfTo[size_t(j)];
                    }
                }
            }
            if (joined >= 0) {
                entOfFrom[size_t(i)] = joined;
                join(i, joined, true);
            }
        }
    }

    // The node of `to` that belongs to entity e, or -1.
    int toNodeOfEntity(const Flat &to, int e) const
    {
        // Tells the trees apart by address, so joinSide() has to be given *B or M themselves, not
        // copies. What is not B or M is taken as T.
        const Entity &entity = ents[size_t(e)];
        if (&to == B)
            return entity.b;
        if (&to == &M)
            return entity.m;
        return entity.t;
    }

    // Gives the nodes still alone an entity of their own. They are added breadth first behind the
    // existing entities, so the indices handed out before remain valid.
    void newEntities(const Flat &from, std::vector<int> &entOfFrom, bool mine)
    {
        for (int i = 1; i < from.size(); ++i)
            if (entOfFrom[size_t(i)] < 0) {
                entOfFrom[size_t(i)] = int(ents.size());
                Entity e;
                (mine ? e.m : e.t) = i;
                ents.push_back(e);
            }
    }

    // Entities stand in this order: the base's nodes, or mine's if there is no base, then mine's
    // additions, then theirs. After the last newEntities() their number is fixed, and later steps
    // size their arrays by it.
    void match()
    {
        entOfM.assign(size_t(M.size()), -1);
        entOfT.assign(size_t(T.size()), -1);
        entOfM[0] = 0;
        entOfT[0] = 0;
        const IdMap mineIds = idMapOf(M);
        if (B) {
            ents.resize(size_t(B->size()));
            for (int i = 0; i < B->size(); ++i)
                ents[size_t(i)].b = i;
            ents[0].m = 0;
            ents[0].t = 0;
            std::vector<int> entOfB(size_t(B->size()));
            for (int i = 0; i < B->size(); ++i)
                entOfB[size_t(i)] = i;
            const IdMap baseIds = idMapOf(*B);
            // Mine to the base, in two rounds: first by identity for the whole tree, then by path
            // in tree order, so that a parent joined by path lets its children be found.
            joinSide(
                M, entOfM, *B, entOfB, baseIds, [&](int e) { return ents[size_t(e)].m < 0; },
                [&](int i, int e, bool byPath) {
                    ents[size_t(e)].m = i;
                    ents[size_t(e)].byPath |= byPath;
                },
                false);
            // Must come before theirs is compared with mine, because that call reads an entity for
            // each node of mine. Only those with no base node and no node of theirs yet may be
            // joined there.
            newEntities(M, entOfM, true);
            joinSide(
                T, entOfT, *B, entOfB, baseIds, [&](int e) { return ents[size_t(e)].t < 0; },
                [&](int i, int e, bool byPath) {
                    ents[size_t(e)].t = i;
                    ents[size_t(e)].byPath |= byPath;
                },
                false);
            // What both sides added: the same node (one identity), or the same address under the
            // same parent.
            joinSide(
                T, entOfT, M, entOfM, mineIds,
                [&](int e) { return ents[size_t(e)].t < 0 && ents[size_t(e)].b < 0; },
                [&](int i, int e, bool byPath) {
                    ents[size_t(e)].t = i;
                    ents[size_t(e)].byPath |= byPath;
                },
                true);
        } else {
            // Two trees only: mine takes the place of the base in the numbering, so node i of mine
            // is entity i. Theirs joins by identity, else by parent, title and address together.
            ents.resize(size_t(M.size()));
            for (int i = 0; i < M.size(); ++i) {
                ents[size_t(i)].m = i;
                entOfM[size_t(i)] = i;
            }
            ents[0].t = 0;
            joinSide(
                T, entOfT, M, entOfM, mineIds, [&](int e) { return ents[size_t(e)].t < 0; },
                [&](int i, int e, bool byPath) {
                    ents[size_t(e)].t = i;
                    ents[size_t(e)].byPath |= byPath;
                },
                false);
        }
        newEntities(T, entOfT, false);
        // Counts entities that at least two trees share, each once, however many joins it took.
        // The root is left out.
        for (size_t e = 1; e < ents.size(); ++e) {
            const Entity &entity = ents[e];
            const int sides = (entity.b >= 0) + (entity.m >= 0) + (entity.t >= 0);
            if (sides >= 2)
                ++(entity.byPath ? result.counts.matchedByPath : result.counts.matchedById);
        }
    }

    // Parent and place ----------------------------------------------------------------------------

    void mergePlaces()
    {
        const size_t n = ents.size();
        parentOf.assign(n, -1);
        placeFrom.assign(n, Source::Mine);
        for (size_t e = 1; e < n; ++e) {
            const Entity &entity = ents[e];
            // Parents are compared as entities, so a folder that one side renamed is still the
            // same place. The order within a group plays no part here; attach() deals with it.
            const int pb = parentB(int(e)), pm = parentM(int(e)), pt = parentT(int(e));
            if (entity.m >= 0 && entity.t >= 0) {
                // Without a base both sides placed it: differing places are a conflict.
                const Pick p = pick(entity.b >= 0 ? pb : -2, pm, pt);
                parentOf[e] = taken(p, pm, pt);
                placeFrom[e] = p == TheirsOnly ? Source::Theirs : Source::Mine;
                if (entity.b >= 0)
                    notePlace(p, int(e));
                if (p == Differ) {
                    PendingConflict c{{}, int(e)};
                    c.conflict.kind = MergeConflict::Kind::MovedBoth;
                    c.conflict.fields = {MergeField::Place};
                    conflicts.push_back(std::move(c));
                }
            } else if (entity.m >= 0) {
                parentOf[e] = pm;
                placeFrom[e] = Source::Mine;
            } else if (entity.t >= 0) {
                parentOf[e] = pt;
                placeFrom[e] = Source::Theirs;
            } else {
                parentOf[e] = pb;
                placeFrom[e] = Source::Base;
            }
        }
        breakCycles();
    }

    // Differ adds nothing here, as mergePlaces() records it as a conflict instead.
    void notePlace(Pick p, int e)
    {
        if (p == MineOnly)
            addChange(MergeChange::Kind::Moved, MergeField::Place, MergeSide::Mine, e);
        else if (p == TheirsOnly)
            addChange(MergeChange::Kind::Moved, MergeField::Place, MergeSide::Theirs, e);
        else if (p == BothSame)
            addChange(MergeChange::Kind::Moved, MergeField::Place, MergeSide::Both, e);
    }

    // Two moves that each made sense can together put a node below itself (mine moved A into B,
    // theirs B into A). A cycle always holds a node placed by theirs that mine also has: it goes
    // back to mine's place, listed as a move on both sides.
    void breakCycles()
    {
        // Follows the parents from each entity until it meets one known to reach the root. Meeting
        // a node with state 1 means the walk has come back to itself, and the part of walk from
        // that node on is the cycle; the nodes before it merely lead there.
        const size_t n = ents.size();
        std::vector<char> state(n, 0); // 0 not seen, 1 on the current walk, 2 reaches the root
        state[0] = 2;
        std::vector<int> walk;
        for (size_t start = 1; start < n; ++start) {
            if (state[start] == 2)
                continue;
            walk.clear();
            int e = int(start);
            while (e >= 0 && state[size_t(e)] == 0) {
                state[size_t(e)] = 1;
                walk.push_back(e);
                e = parentOf[size_t(e)];
            }
            if (e >= 0 && state[size_t(e)] == 1) {
                const auto cycleStart = std::find(walk.begin(), walk.end(), e);
                int fix = -1;
                // With A put below B by mine and B below A by theirs, B is found here and goes
                // back to its parent in mine, while A stays below B. The next loop covers nodes
                // placed by the base, and a cycle with neither gets its first node put under the
                // root.
                for (auto it = cycleStart; it != walk.end() && fix < 0; ++it)
                    if (placeFrom[size_t(*it)] != Source::Mine && ents[size_t(*it)].m >= 0)
                        fix = *it;
                for (auto it = cycleStart; it != walk.end() && fix < 0; ++it)
                    if (placeFrom[size_t(*it)] == Source::Base)
                        fix = *it;
                if (fix < 0)
                    fix = *cycleStart;
                const Entity &entity = ents[size_t(fix)];
                parentOf[size_t(fix)] = entity.m >= 0 && placeFrom[size_t(fix)] != Source::Mine ? parentM(fix)
                                        : entity.t >= 0 && placeFrom[size_t(fix)] == Source::Base
                                            ? parentT(fix)
                                            : 0;
                // Marking the node as placed by mine keeps the first two searches from choosing it
                // again, and a node put under the root can't be in a cycle. So the number of
                // repairs is bounded and the repeated walk ends.
                placeFrom[size_t(fix)] = Source::Mine;
                PendingConflict c{{}, fix};
                c.conflict.kind = MergeConflict::Kind::MovedBoth;
                c.conflict.fields = {MergeField::Place};
                conflicts.push_back(std::move(c));
                // The states are cleared because the repaired parent may lead somewhere else, even
                // into another cycle. start is at least 1 here, so taking one off before the
                // loop's increment does not wrap around.
                for (int w : walk)
                    state[size_t(w)] = 0;
                --start; // walk again from the same node
                continue;
            }
            for (int w : walk)
                state[size_t(w)] = 2;
        }
    }

    // What stays ----------------------------------------------------------------------------------

    // The pictures are left out: a file does not keep them (its reader chooses them), so the window's
    // tree and the same notebook read from disk may differ there without a change.
    static bool sameNode(const NotebookNode &a, const NotebookNode &b)
    {
        // Compares the record references first, so nodes that share one record skip the
        // field-by-field comparison. Ids, children and place are not looked at, so callers that
        // care about a move compare the parents themselves.
        return a.text() == b.text() && a.detailList() == b.detailList() &&
               (a.recordRef() == b.recordRef() || a.record() == b.record());
    }

    void decideKept()
    {
        const size_t n = ents.size();
        kept.assign(n, 0);
        kept[0] = 1;
        std::vector<MergeSide> deletedBy(n, MergeSide::Both);
        for (size_t e = 1; e < n; ++e) {
            const Entity &entity = ents[e];
            // Nodes the base does not have can't have been deleted, so they stay. With a base they
            // are listed as added by whoever has them; without one, only those that theirs alone
            // has are listed.
            if (!B || entity.b < 0) {
                kept[e] = entity.m >= 0 || entity.t >= 0;
                // Without a base, what only mine has is no addition: the merge adds theirs to mine.
                if (B && entity.m >= 0 && entity.t >= 0)
                    addChange(MergeChange::Kind::Added, MergeField::Node, MergeSide::Both, int(e));
                else if (B && entity.t < 0)
                    addChange(MergeChange::Kind::Added, MergeField::Node, MergeSide::Mine, int(e));
                else if (entity.m < 0)
                    addChange(MergeChange::Kind::Added, MergeField::Node, MergeSide::Theirs, int(e));
                continue;
            }
            if (entity.m >= 0 && entity.t >= 0) {
                kept[e] = 1;
                continue;
            }
            const NotebookNode &base = *B->nodes[size_t(entity.b)];
            // One side deleted the node. It stays if the other side changed its text, lines or
            // record or moved it to another parent; an untouched one goes. One that both sides
            // deleted falls through with kept still 0.
            if (entity.m >= 0) {
                deletedBy[e] = MergeSide::Theirs;
                kept[e] = !sameNode(base, *M.nodes[size_t(entity.m)]) || parentM(int(e)) != parentB(int(e));
            } else if (entity.t >= 0) {
                deletedBy[e] = MergeSide::Mine;
                kept[e] = !sameNode(base, *T.nodes[size_t(entity.t)]) || parentT(int(e)) != parentB(int(e));
            }
            if (kept[e])
                deletedChanged(int(e), deletedBy[e]);
        }
        // A node one side deleted stays while anything kept is below it.
        for (size_t e = 1; e < n; ++e) {
            if (!kept[e])
                continue;
            for (int p = parentOf[e]; p > 0 && !kept[size_t(p)]; p = parentOf[size_t(p)]) {
                kept[size_t(p)] = 1;
                deletedChanged(p, deletedBy[size_t(p)]);
            }
        }
        // Runs after the climb, so a folder that was brought back is not listed as removed as
        // well.
        for (size_t e = 1; e < n; ++e)
            if (!kept[e] && ents[e].b >= 0) {
                const Entity &entity = ents[e];
                addChange(MergeChange::Kind::Removed, MergeField::Node,
                          entity.m >= 0   ? MergeSide::Theirs
                          : entity.t >= 0 ? MergeSide::Mine
                                          : MergeSide::Both,
                          int(e));
            }
    }

    void deletedChanged(int e, MergeSide by)
    {
        PendingConflict c{{}, e};
        c.conflict.kind = MergeConflict::Kind::DeletedChanged;
        c.conflict.deletedBy = by;
        conflicts.push_back(std::move(c));
    }

    // The fields ----------------------------------------------------------------------------------

    std::unique_ptr<NotebookNode> copyOf(const NotebookNode &node) const
    {
        auto copy = std::make_unique<NotebookNode>(node.text(), node.detailList(), node.imageIndex(),
                                                   node.selectedImageIndex());
        copy->setId(node.id());
        copy->setRecord(node.recordRef());
        return copy;
    }

    std::unique_ptr<NotebookNode> mergeNode(int e)
    {
        const NotebookNode *b = nodeB(e), *m = nodeM(e), *t = nodeT(e);
        if (!m || !t) {
            // One version only (an addition, or a deletion that had to stay).
            return copyOf(m ? *m : t ? *t : *b);
        }
        // compareWithBase() has answered the comparison for entities that all three trees have.
        // Without the Known flag, as when there is no base, the nodes are compared here.
        const quint8 same = sameAsBase[size_t(e)];
        const bool theirsSame = same & Known ? same & TheirsSame : b && sameNode(*b, *t);
        if (theirsSame) {
            if (!(same & Known ? same & MineSame : sameNode(*b, *m)))
                noteAllChanges(*b, *m, e, MergeSide::Mine);
            return copyOf(*m);
        }
        // Only theirs changed the node, so its content is taken whole, but the id stays mine's, as
        // it does for the other nodes both sides have.
        if (b && (same & Known ? same & MineSame : sameNode(*b, *m))) {
            noteAllChanges(*b, *t, e, MergeSide::Theirs);
            auto node = copyOf(*t);
            node->setId(m->id());
            return node;
        }
        if (sameNode(*m, *t)) {
            if (b)
                noteAllChanges(*b, *m, e, MergeSide::Both);
            return copyOf(*m);
        }
        // Without a base a default node stands in for it. A field that one side still has at its
        // default then takes the other side's value, and one that both filled in differently is a
        // conflict.
        static const NotebookNode emptyNode;
        const NotebookNode &base = b ? *b : emptyNode;

        // Title (the text and line 0), address, kind, comments.
        const Pick text = pick(base.text(), m->text(), t->text());
        noteField(text, MergeField::Title, e);
        std::optional<QStringList> lines;
        // The list is first compared as a whole, which also covers the case where one side has no
        // list. Only when all three differ is it taken apart, so that an address changed by mine
        // and a comment added by theirs both get through.
        const Pick whole = pick(base.detailList(), m->detailList(), t->detailList());
        if (whole != Differ) {
            lines = taken(whole, m->detailList(), t->detailList());
            if (whole != Same)
                noteLineChanges(base.detailList(), *(whole == TheirsOnly ? t : m), e,
                                whole == MineOnly     ? MergeSide::Mine
                                : whole == TheirsOnly ? MergeSide::Theirs
                                                      : MergeSide::Both);
        } else {
            QStringList merged;
            for (int i = 0; i < LineFirstComment; ++i) {
                const QString bl = lineOf(base.detailList(), i), ml = lineOf(m->detailList(), i),
                              tl = lineOf(t->detailList(), i);
                const Pick p = pick(bl, ml, tl);
                // Line 0 goes with the text: a title conflict is told once.
                if (i != LineTitle || text != Differ)
                    noteField(p,
                              i == LineTitle     ? MergeField::Title
                              : i == LineAddress ? MergeField::Address
                                                 : MergeField::Kind,
                              e);
                merged.append(taken(p, ml, tl));
            }
            bool conflict = false;
            const QStringList comments =
                mergeLines(commentsOf(base.detailList()), commentsOf(m->detailList()),
                           commentsOf(t->detailList()), conflict);
            // This pick is for the report only; the lines themselves come from mergeLines().
            // Differ without a conflict means the edits fell on separate stretches, so one change
            // is listed for each side.
            const Pick p =
                pick(commentsOf(base.detailList()), commentsOf(m->detailList()), commentsOf(t->detailList()));
            if (conflict) {
                noteConflict(MergeField::Comments, e);
            } else if (p == Differ) {
                // Different lines changed on each side: both are taken.
                addChange(MergeChange::Kind::Changed, MergeField::Comments, MergeSide::Mine, e);
                addChange(MergeChange::Kind::Changed, MergeField::Comments, MergeSide::Theirs, e);
            } else {
                noteField(p, MergeField::Comments, e);
            }
            // With no comments left, the fixed lines are cut to the longer of the two sides'
            // lists. A node that had two lines on both sides does not grow to LineFirstComment
            // lines through the merge.
            if (comments.isEmpty()) {
                const qsizetype size = std::max(m->detailList().value_or(QStringList()).size(),
                                                t->detailList().value_or(QStringList()).size());
                merged = merged.mid(0, std::min<qsizetype>(size, LineFirstComment));
            } else {
                merged.append(comments);
            }
            lines = std::move(merged);
        }

        // The record.
        const NodeRecord &br = base.record(), &mr = m->record(), &tr = t->record();
        NodeRecord record;
        // Mine's record serves both when the two agree and when theirs left the base's alone. Only
        // if both changed it, in different ways, are the fields merged one by one below.
        if (mr == tr || br == tr) {
            record = mr;
            if (b && !(mr == br))
                noteRecordChanges(br, mr, e, mr == tr ? MergeSide::Both : MergeSide::Mine);
        } else if (br == mr) {
            record = tr;
            noteRecordChanges(br, tr, e, MergeSide::Theirs);
        } else {
            record.added = mergeDate(br.added, mr.added, tr.added);
            record.modified = mergeDate(br.modified, mr.modified, tr.modified);
            record.opened = mergeDate(br.opened, mr.opened, tr.opened);
            // The three dates are picked together for the report, so they make one Dates entry
            // even if mine changed one date and theirs another.
            noteField(pick(std::tuple(br.added, br.modified, br.opened),
                           std::tuple(mr.added, mr.modified, mr.opened),
                           std::tuple(tr.added, tr.modified, tr.opened)),
                      MergeField::Dates, e, true);
            record.tags = mergeTags(br.tags, mr.tags, tr.tags);
            noteField(pick(br.tags, mr.tags, tr.tags), MergeField::Tags, e, true);
            const Pick keyword = pick(br.keyword, mr.keyword, tr.keyword);
            record.keyword = taken(keyword, mr.keyword, tr.keyword);
            noteField(keyword, MergeField::Keyword, e);
            const Pick browser = pick(br.browserId, mr.browserId, tr.browserId);
            record.browserId = taken(browser, mr.browserId, tr.browserId);
            noteField(browser, MergeField::BrowserId, e);
            const Pick icon = pick(br.icon, mr.icon, tr.icon);
            record.icon = taken(icon, mr.icon, tr.icon);
            noteField(icon, MergeField::Icon, e);
            const Pick check = pick(br.check, mr.check, tr.check);
            // When both changed the check, the one with the later lastChecked is taken whole, so
            // its values stay together. On equal times mine is kept.
            record.check = check == Differ
                               ? (tr.check.lastChecked > mr.check.lastChecked ? tr.check : mr.check)
                               : taken(check, mr.check, tr.check);
            noteField(check, MergeField::Check, e, true);
        }

        // The two image indices are picked as a pair, so a node does not end up with one from each
        // side. A difference keeps mine and is neither listed as a change nor as a conflict.
        const Pick picture = pick(std::pair(base.imageIndex(), base.selectedImageIndex()),
                                  std::pair(m->imageIndex(), m->selectedImageIndex()),
                                  std::pair(t->imageIndex(), t->selectedImageIndex()));
        const NotebookNode &pictured = picture == TheirsOnly ? *t : *m;

        auto node = std::make_unique<NotebookNode>(taken(text, m->text(), t->text()), std::move(lines),
                                                   pictured.imageIndex(), pictured.selectedImageIndex());
        node->setId(m->id());
        // If the merged record equals one side's, that side's reference is used again, and a new
        // record is made only for a real mixture.
        if (record == mr)
            node->setRecord(m->recordRef());
        else if (record == tr)
            node->setRecord(t->recordRef());
        else
            node->setRecord(record);
        return node;
    }

    // A field's pick as a change or, where the sides differ, a conflict. `merges`: a field whose two
    // changes are merged (dates, tags, check history), never a conflict.
    void noteField(Pick p, MergeField field, int e, bool merges = false)
    {
        // Without a base, a field that mine alone filled in is not reported, since mine is what
        // theirs is added to. With a base, notePick() lists the change under the side or sides
        // that made it.
        if (p == Differ && merges)
            addChange(MergeChange::Kind::Changed, field, MergeSide::Both, e);
        else if (p == Differ)
            noteConflict(field, e);
        else if (ents[size_t(e)].b >= 0)
            notePick(p, field, e);
        else if (p == TheirsOnly)
            addChange(MergeChange::Kind::Changed, field, MergeSide::Theirs, e);
    }

    void noteLineChanges(const std::optional<QStringList> &base, const NotebookNode &side, int e,
                         MergeSide who)
    {
        // Without a base, what mine holds is the starting point and no change, so only theirs is
        // listed. noteRecordChanges() keeps the same rule.
        if (ents[size_t(e)].b < 0 && who != MergeSide::Theirs)
            return;
        const std::optional<QStringList> &lines = side.detailList();
        // Read with the line number as index, so the order has to follow the line numbers, with an
        // entry for each line below LineFirstComment. LineTitle is passed over in the loop because
        // a new title is noted from the node's text.
        const MergeField fields[] = {MergeField::Title, MergeField::Address, MergeField::Kind};
        for (int i = 0; i < LineFirstComment; ++i)
            if (lineOf(base, i) != lineOf(lines, i) && (i != LineTitle))
                addChange(MergeChange::Kind::Changed, fields[i], who, e);
        if (commentsOf(base) != commentsOf(lines))
            addChange(MergeChange::Kind::Changed, MergeField::Comments, who, e);
    }

    // Lists one change per field that differs; the three dates together make a single one. It
    // expects `side` to be the version that was taken, as nothing is picked here.
    void noteRecordChanges(const NodeRecord &base, const NodeRecord &side, int e, MergeSide who)
    {
        if (ents[size_t(e)].b < 0 && who != MergeSide::Theirs)
            return;
        if (base.added != side.added || base.modified != side.modified || base.opened != side.opened)
            addChange(MergeChange::Kind::Changed, MergeField::Dates, who, e);
        if (base.tags != side.tags)
            addChange(MergeChange::Kind::Changed, MergeField::Tags, who, e);
        if (base.keyword != side.keyword)
            addChange(MergeChange::Kind::Changed, MergeField::Keyword, who, e);
        if (base.browserId != side.browserId)
            addChange(MergeChange::Kind::Changed, MergeField::BrowserId, who, e);
        if (base.icon != side.icon)
            addChange(MergeChange::Kind::Changed, MergeField::Icon, who, e);
        if (!(base.check == side.check))
            addChange(MergeChange::Kind::Changed, MergeField::Check, who, e);
    }

    void noteAllChanges(const NotebookNode &base, const NotebookNode &side, int e, MergeSide who)
    {
        if (base.text() != side.text())
            addChange(MergeChange::Kind::Changed, MergeField::Title, who, e);
        noteLineChanges(base.detailList(), side, e, who);
        if (!(base.record() == side.record()))
            noteRecordChanges(base.record(), side.record(), e, who);
    }

    // One-sided entities: their changes against the base, for the list.
    void noteOneSided(int e)
    {
        // Applies when the base and exactly one side have the node, so it was kept in spite of a
        // deletion. One that was brought back merely for something below it equals the base and
        // adds nothing to the list.
        const Entity &entity = ents[size_t(e)];
        if (entity.b < 0 || (entity.m >= 0) == (entity.t >= 0))
            return;
        const NotebookNode *side = entity.m >= 0 ? nodeM(e) : nodeT(e);
        if (!sameNode(*nodeB(e), *side))
            noteAllChanges(*nodeB(e), *side, e, entity.m >= 0 ? MergeSide::Mine : MergeSide::Theirs);
    }

    std::unique_ptr<NotebookNode> theirVersion(int e) const
    {
        const NotebookNode &t = *nodeT(e);
        // Works on a copy of the list. Short lists are filled up to LineFirstComment, so the
        // inserted line becomes the first comment and not an address or kind. choiceEdits()
        // recognises that exact line and takes it out again. A node without a list gets no such
        // line.
        std::optional<QStringList> lines = t.detailList();
        if (lines) {
            while (lines->size() < LineFirstComment)
                lines->append(QString());
            lines->insert(LineFirstComment, QString::fromLatin1(MergeConflictLine).arg(t.text()));
        }
        auto node = std::make_unique<NotebookNode>(t.text(), std::move(lines), t.imageIndex(),
                                                   t.selectedImageIndex());
        node->setRecord(t.recordRef());
        return node;
    }

    // Which sides left a node as the base had it, found for all nodes at once on a few threads (and
    // the nodes nobody changed copied): the comparisons read every text of three trees, and their
    // cache misses are most of the merge.
    enum SameFlags : quint8 { Known = 1, TheirsSame = 2, MineSame = 4 };
    // One entry per entity. 0 means not compared, and Known together with neither of the other
    // flags means that both sides changed the node, which is why Known needs a flag of its own.
    std::vector<quint8> sameAsBase;

    void compareWithBase()
    {
        const size_t n = ents.size();
        sameAsBase.assign(n, 0);
        if (!B)
            return;
        // Needs kept to be decided and built to have its full size. An entity's entries in
        // sameAsBase and built are written by the one part whose range holds it, and everything
        // else is only read, so no lock is needed.
        auto compare = [this](size_t from, size_t to) {
            for (size_t e = from; e < to; ++e) {
                const Entity &entity = ents[e];
                if (!kept[e] || entity.b < 0 || entity.m < 0 || entity.t < 0)
                    continue;
                const NotebookNode &b = *B->nodes[size_t(entity.b)];
                const bool theirs = sameNode(b, *T.nodes[size_t(entity.t)]);
                const bool mine = sameNode(b, *M.nodes[size_t(entity.m)]);
                sameAsBase[e] = quint8(Known | (theirs ? TheirsSame : 0) | (mine ? MineSame : 0));
                // Most nodes nobody changed: they are copied here too.
                if (theirs && mine)
                    built[e] = copyOf(*M.nodes[size_t(entity.m)]);
            }
        };
        // hardware_concurrency() may return 0 when the number is unknown; the clamp makes that 1.
        // Below 20,000 entities the work stays on this thread.
        const size_t threads = n < 20'000 ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
        // Rounded up so that the parts cover everything. 50,001 entities on 4 threads give a chunk
        // of 12,501, and the last part is cut off at 50,001. Part 0 starts at 1, which leaves out
        // the root.
        const size_t chunk = (n + threads - 1) / threads;
        // Out of memory on a helper is told on this thread, as anywhere else in the merge.
        std::vector<std::exception_ptr> failures(threads);
        // An exception that leaves a thread's function ends the program, so it is caught and
        // stored in the slot of its own part. It is rethrown only after the joins, since the
        // helpers use locals of this function.
        auto part = [&](size_t i) {
            try {
                compare(std::max<size_t>(1, std::min(n, i * chunk)), std::min(n, (i + 1) * chunk));
            } catch (...) {
                failures[i] = std::current_exception();
            }
        };
        std::vector<std::thread> helpers;
        for (size_t i = 1; i < threads; ++i) {
            try {
                helpers.emplace_back(part, i);
            } catch (const std::system_error &) {
                part(i); // no thread to be had: this one does the part
            }
        }
        part(0);
        for (std::thread &helper : helpers)
            helper.join();
        for (const std::exception_ptr &failure : failures)
            if (failure)
                std::rethrow_exception(failure);
    }

    // compareWithBase() may already have filled built for nodes nobody changed; mergeNode() makes
    // the others and notes their changes and conflicts. The conflict index is read after that
    // call, because mergeNode() is what sets it.
    void buildNodes()
    {
        const size_t n = ents.size();
        built.resize(n);
        sibling.resize(n);
        siblingRaw.assign(n, nullptr);
        builtRaw.assign(n, nullptr);
        compareWithBase();
        for (size_t e = 1; e < n; ++e) {
            if (!kept[e])
                continue;
            if (!built[e])
                built[e] = mergeNode(int(e));
            noteOneSided(int(e));
            const int c = conflictOf[e];
            if (c >= 0) {
                const QList<MergeField> &fields = conflicts[size_t(c)].conflict.fields;
                // These are the fields where mine's value wins and theirs would be lost, so theirs
                // gets a node of its own next to the merged one. Dates, tags and checks are merged
                // instead and need none.
                const bool needsSibling = std::any_of(fields.begin(), fields.end(), [](MergeField f) {
                    return f == MergeField::Title || f == MergeField::Address || f == MergeField::Kind ||
                           f == MergeField::Comments || f == MergeField::Keyword ||
                           f == MergeField::BrowserId || f == MergeField::Icon;
                });
                if (needsSibling) {
                    sibling[e] = theirVersion(int(e));
                    siblingRaw[e] = sibling[e].get();
                }
            }
        }
        // Identities stay unique: the first kept node keeps an id, a later one with the same id (a
        // file with duplicates, a "their version") gets a new one.
        IdMap used(n + n / 8);
        resultId.assign(n, 0);
        // insert() also refuses 0, so a node still without an identity gets a new id from the same
        // loop. The table is large enough even if each entity has a second node: fewer than 2n ids
        // go into at least 2n slots, so a probe finds a free one.
        auto unique = [&](NotebookNode &node) {
            while (!used.insert(node.id(), 0))
                node.setId(newNodeId());
            return node.id();
        };
        // The merged nodes come before the siblings, so if an id is contested it is the merged
        // node that keeps it. resultId is what versionOf() and finish() later use to point into
        // the result.
        for (size_t e = 1; e < n; ++e)
            if (built[e]) {
                // A node without an identity (a file from before them) takes the other sides' one.
                for (const NotebookNode *other : {nodeT(int(e)), nodeB(int(e))})
                    if (built[e]->id() == 0 && other)
                        built[e]->setId(other->id());
                resultId[e] = unique(*built[e]);
            }
        for (size_t e = 1; e < n; ++e)
            if (sibling[e]) {
                sibling[e]->setId(newNodeId());
                unique(*sibling[e]);
            }
    }

    // The order of the groups ---------------------------------------------------------------------

    // Each kept entity under its merged parent, ordered by the side that reordered the group (mine
    // when both did), the other side's nodes put after the node they follow there.
    void attach()
    {
        const size_t n = ents.size();
        const NotebookNode &mineRoot = *M.nodes[0];
        // The root's text, pictures, id and record are mine's; of its content only the saved
        // searches are merged. It is entity 0, but it is held in result.root and not in built.
        result.root =
            std::make_unique<NotebookNode>(mineRoot.text(),
                                           mergeRootLines(B ? B->nodes[0]->detailList() : std::nullopt,
                                                          mineRoot.detailList(), T.nodes[0]->detailList()),
                                           mineRoot.imageIndex(), mineRoot.selectedImageIndex());
        result.root->setId(mineRoot.id());
        result.root->setRecord(mineRoot.recordRef());
        for (size_t e = 1; e < n; ++e)
            builtRaw[e] = built[e].get();
        builtRaw[0] = result.root.get();

        std::vector<char> placed(n + 1, 0);
        std::vector<int> head(n + 1, -1), tail(n + 1, -1), next(n, -1);
        const int start = int(n);
        std::vector<int> touchedBuckets;
        std::vector<int> skeleton, order, mineList, theirsList, baseList, stack, bucket;

        auto inGroup = [&](int e, int group) {
            return e > 0 && kept[size_t(e)] && parentOf[size_t(e)] == group;
        };
        // Lists a node's children in that tree's order, leaving out those that were dropped or
        // that the merge put under another parent. entOf is null for the base, whose node indices
        // are the entities themselves.
        auto listOf = [&](const Flat *flat, const std::vector<int> *entOf, int node, int group,
                          std::vector<int> &out) {
            out.clear();
            if (!flat || node < 0)
                return;
            const int firstChild = flat->first[size_t(node)];
            for (int c = 0; c < flat->childCount(node); ++c) {
                const int j = firstChild + c;
                const int e = entOf ? (*entOf)[size_t(j)] : j;
                if (inGroup(e, group))
                    out.push_back(e);
            }
        };

        for (size_t g = 0; g < n; ++g) {
            if (!kept[g])
                continue;
            const int group = int(g);
            listOf(&M, &entOfM, ents[g].m, group, mineList);
            listOf(&T, &entOfT, ents[g].t, group, theirsList);
            listOf(B, nullptr, ents[g].b, group, baseList);
            if (mineList.empty() && theirsList.empty() && baseList.empty())
                continue;
            // Theirs leads if it alone reordered the group, or if mine has nothing here. Otherwise
            // mine's order stands, and nodes that just theirs has are fitted into it.
            const bool mineMoved = changedOrder(mineList, baseList, true);
            const bool theirsMoved = changedOrder(theirsList, baseList, false);
            const bool theirsLead = (theirsMoved && !mineMoved) || mineList.empty();
            skeleton = theirsLead ? theirsList : mineList;
            for (int e : skeleton)
                placed[size_t(e)] = 1;
            // Hangs each node not yet placed behind the one before it in its own list. With the
            // order A, B, C and a second list A, X, Y, C, X waits behind A and Y behind X, which
            // gives A, X, Y, B, C. The base comes last and fills in only what neither side's list
            // placed.
            auto insertRest = [&](const std::vector<int> &list) {
                int prev = start;
                for (int e : list) {
                    if (!placed[size_t(e)]) {
                        placed[size_t(e)] = 1;
                        if (head[size_t(prev)] < 0) {
                            head[size_t(prev)] = e;
                            touchedBuckets.push_back(prev);
                        } else {
                            next[size_t(tail[size_t(prev)])] = e;
                        }
                        tail[size_t(prev)] = e;
                    }
                    prev = e;
                }
            };
            insertRest(theirsLead ? mineList : theirsList);
            insertRest(baseList);
            order.clear();
            // Puts out a node and then what waits behind it, at any depth. A long run of added
            // nodes is one long chain, since each waits behind the last, so a stack of its own is
            // used and not recursion. The bucket goes on in reverse so that its first node comes
            // off first.
            auto emitFrom = [&](int from) {
                stack.clear();
                stack.push_back(from);
                while (!stack.empty()) {
                    const int x = stack.back();
                    stack.pop_back();
                    if (x != start)
                        order.push_back(x);
                    bucket.clear();
                    for (int y = head[size_t(x)]; y >= 0; y = next[size_t(y)])
                        bucket.push_back(y);
                    stack.insert(stack.end(), bucket.rbegin(), bucket.rend());
                }
            };
            // Nodes that waited at the front go before the leading order. Nodes of the skeleton
            // were marked as placed before the inserting, so they are in no bucket and come out
            // once.
            emitFrom(start);
            for (int e : skeleton)
                emitFrom(e);
            // Clears just the entries this group used. Resetting the full arrays for each group
            // would make the work grow with groups times nodes.
            for (int b : touchedBuckets) {
                head[size_t(b)] = -1;
                tail[size_t(b)] = -1;
            }
            touchedBuckets.clear();
            // The parent may not be attached yet itself. That does not matter, because builtRaw
            // points at the node and not at the unique_ptr that gets moved, so the groups can be
            // built in any order.
            NotebookNode *parentNode = builtRaw[g];
            for (int e : order) {
                next[size_t(e)] = -1;
                parentNode->appendChild(std::move(built[size_t(e)]));
                if (sibling[size_t(e)])
                    parentNode->appendChild(std::move(sibling[size_t(e)]));
            }
        }
        // A node placed where no side had it (a cycle broken to the root) goes last in its group.
        for (size_t e = 1; e < n; ++e)
            if (built[e]) {
                // What was attached above has been moved out and is null in built, so this loop
                // meets only the rest. A parent of -1 is read as the root.
                const int p = std::max(parentOf[e], 0);
                builtRaw[size_t(p)]->appendChild(std::move(built[e]));
                if (sibling[e])
                    builtRaw[size_t(p)]->appendChild(std::move(sibling[e]));
            }
    }

    // Whether a side's order of a group differs from the base's for the nodes both hold there.
    bool changedOrder(const std::vector<int> &side, const std::vector<int> &base, bool mine) const
    {
        if (base.empty() || side.empty())
            return false;
        // Goes through both lists at once and skips nodes that the other does not hold in this
        // group. With base A, B, C and side A, X, C, where the side deleted B and added X, A and C
        // are compared with A and C and the order counts as unchanged; C, A would be a change.
        size_t i = 0, j = 0;
        auto inBoth = [&](int e, bool fromSide) {
            const Entity &entity = ents[size_t(e)];
            if (fromSide)
                return entity.b >= 0 && parentB(e) == parentOf[size_t(e)];
            return (mine ? entity.m >= 0 && parentM(e) == parentOf[size_t(e)]
                         : entity.t >= 0 && parentT(e) == parentOf[size_t(e)]);
        };
        for (;;) {
            while (i < side.size() && !inBoth(side[i], true))
                ++i;
            while (j < base.size() && !inBoth(base[j], false))
                ++j;
            if (i == side.size() || j == base.size())
                return (i == side.size()) != (j == base.size());
            if (side[i] != base[j])
                return true;
            ++i, ++j;
        }
    }

    // The lists -----------------------------------------------------------------------------------

    QStringList pathIn(const NotebookNode *node) const
    {
        // The titles from just below the root down to the node itself. The root's own title is
        // left out, and a null node or the root gives an empty list. For nodes of the result this
        // works only after attach().
        QStringList path;
        for (; node && node->parentNode(); node = node->parentNode())
            path.prepend(node->text());
        return path;
    }

    NotebookNode *resultNode(int e) const { return e >= 0 ? builtRaw[size_t(e)] : nullptr; }

    MergeVersion versionOf(int e, Source side) const
    {
        MergeVersion v;
        const Flat *flat = side == Source::Base ? B : side == Source::Mine ? &M : &T;
        const Entity &entity = ents[size_t(e)];
        const int i = side == Source::Base ? entity.b : side == Source::Mine ? entity.m : entity.t;
        if (!flat || i < 0)
            return v;
        const NotebookNode &node = *flat->nodes[size_t(i)];
        v.present = true;
        v.id = node.id();
        v.text = node.text();
        v.lines = node.detailList();
        // A version that is present gets an empty record when the node has none, so its record is
        // not null.
        v.record = node.recordRef() ? node.recordRef() : std::make_shared<const NodeRecord>();
        auto entityOf = [&](int index) {
            return side == Source::Base   ? index
                   : side == Source::Mine ? entOfM[size_t(index)]
                                          : entOfT[size_t(index)];
        };
        const int parent = flat->parent[size_t(i)];
        const int pe = entityOf(parent);
        // parentId and afterId are ids in the result, unlike v.id, which is the side's own. A
        // parentId of 0 stands for the root or for a parent that was not kept; an afterId of 0 for
        // the first row or for a neighbour that was not kept.
        v.parentId = pe > 0 && kept[size_t(pe)] ? resultId[size_t(pe)] : 0;
        const int row = node.row();
        if (row > 0) {
            const int before = entityOf(flat->first[size_t(parent)] + row - 1);
            v.afterId = kept[size_t(before)] ? resultId[size_t(before)] : 0;
        }
        return v;
    }

    // Has to come last: the ids are settled in buildNodes() and the paths need the attached tree.
    // A removed node has no place in the result, so its id and path are read from the base.
    void finish()
    {
        result.changes.reserve(changes.size());
        for (PendingChange &c : changes) {
            const int e = c.entity;
            if (kept[size_t(e)]) {
                c.change.id = resultId[size_t(e)];
                c.change.path = pathIn(resultNode(e));
            } else {
                const NotebookNode *base = nodeB(e);
                c.change.id = base ? base->id() : 0;
                c.change.path = pathIn(base);
            }
            result.changes.push_back(std::move(c.change));
        }
        result.conflicts.reserve(conflicts.size());
        for (PendingConflict &c : conflicts) {
            const int e = c.entity;
            MergeConflict &conflict = c.conflict;
            conflict.keptId = resultId[size_t(e)];
            // Conflicts noted for an entity that was dropped afterwards are left out here. That is
            // why the count below is taken from the result's list and not from the pending one.
            if (!kept[size_t(e)])
                continue;
            if (conflict.kind == MergeConflict::Kind::Fields && siblingRaw[size_t(e)])
                conflict.theirVersionId = siblingRaw[size_t(e)]->id();
            conflict.base = versionOf(e, Source::Base);
            conflict.mine = versionOf(e, Source::Mine);
            conflict.theirs = versionOf(e, Source::Theirs);
            conflict.path = pathIn(resultNode(e));
            result.conflicts.push_back(std::move(conflict));
        }
        result.counts.conflicts = qint64(result.conflicts.size());
    }

    // The order is fixed by what each step reads: places need the joined entities, keeping needs
    // the merged parents to climb, and building needs the kept flags. conflictOf is set up after
    // the place and deletion conflicts, which it does not index.
    void run()
    {
        match();
        mergePlaces();
        decideKept();
        conflictOf.assign(ents.size(), -1);
        buildNodes();
        attach();
        finish();
    }
};

} // namespace

MergeResult mergeNotebooks(const NotebookNode *base, const NotebookNode &mine, const NotebookNode &theirs)
{
    // Declared before the merger, which holds a pointer to it, so it is destroyed after it. The
    // trees passed in are read and not changed.
    std::optional<Flat> baseFlat;
    if (base)
        baseFlat.emplace(*base);
    Merger merger(baseFlat ? &*baseFlat : nullptr, mine, theirs);
    merger.result.threeWay = base != nullptr;
    merger.run();
    // The result is a member, which a plain return would copy, and it owns the new tree through a
    // unique_ptr, so it has to be moved out.
    return std::move(merger.result);
}

// The choices ---------------------------------------------------------------------------------------

namespace {

// The edit carries the full text, lines and record and not just what differs, so the caller must
// pass the present value for whatever is to stay the same.
MergeEdit setNode(const NotebookNode &node, QString text, std::optional<QStringList> lines,
                  NodeRecordRef record)
{
    MergeEdit edit;
    edit.kind = MergeEdit::Kind::SetNode;
    edit.id = node.id();
    edit.text = std::move(text);
    edit.lines = std::move(lines);
    edit.record = std::move(record);
    return edit;
}

MergeEdit removeNode(const NotebookNode &node)
{
    MergeEdit edit;
    edit.kind = MergeEdit::Kind::Remove;
    edit.id = node.id();
    return edit;
}

void setLine(std::optional<QStringList> &lines, int i, const QString &text)
{
    if (!lines)
        lines.emplace();
    while (lines->size() <= i)
        lines->append(QString());
    (*lines)[i] = text;
}

} // namespace

// Changes nothing itself: the answer is a list of edits that name their nodes by id. It is empty
// when the tree already shows the choice or when the nodes concerned are no longer found.
std::vector<MergeEdit> choiceEdits(const NotebookNode &root, const MergeConflict &conflict,
                                   MergeChoice choice)
{
    std::vector<MergeEdit> edits;
    const NotebookNode *kept = findNodeById(root, conflict.keptId);
    const NotebookNode *theirVersion =
        conflict.theirVersionId ? findNodeById(root, conflict.theirVersionId) : nullptr;
    switch (conflict.kind) {
    case MergeConflict::Kind::Fields: {
        // Both nodes stay, and just the marker line is taken out of their version. It is compared
        // with the text theirVersion() wrote, so if that comment was edited since, nothing is
        // removed.
        if (choice == MergeChoice::Both) {
            if (theirVersion && theirVersion->hasDetailList()) {
                std::optional<QStringList> lines = theirVersion->detailList();
                if (lines->size() > LineFirstComment &&
                    lines->at(LineFirstComment) ==
                        QString::fromLatin1(MergeConflictLine).arg(conflict.theirs.text)) {
                    lines->removeAt(LineFirstComment);
                    edits.push_back(setNode(*theirVersion, theirVersion->text(), std::move(lines),
                                            theirVersion->recordRef()));
                }
            }
            break;
        }
        // Starts from the kept node as it is now and replaces only the fields in conflict, so what
        // the merge took from mine elsewhere, and later edits to other fields, remain.
        if (choice == MergeChoice::Theirs && kept) {
            QString text = kept->text();
            std::optional<QStringList> lines = kept->detailList();
            NodeRecord record = kept->record();
            const MergeVersion &t = conflict.theirs;
            const NodeRecord theirsRecord = t.record ? *t.record : NodeRecord();
            for (MergeField field : conflict.fields) {
                switch (field) {
                case MergeField::Title:
                    text = t.text;
                    // The title's line is set only where a list exists, so a node without one does
                    // not get a list through a new title. Address and kind have no other home, so
                    // for them setLine() makes the list.
                    if (lines)
                        setLine(lines, LineTitle, lineOf(t.lines, LineTitle));
                    break;
                case MergeField::Address:
                    setLine(lines, LineAddress, lineOf(t.lines, LineAddress));
                    break;
                case MergeField::Kind:
                    setLine(lines, LineType, lineOf(t.lines, LineType));
                    break;
                case MergeField::Comments: {
                    // The fixed lines stay as they are now and are filled up to LineFirstComment,
                    // so that their first comment does not slip into one of those places. The
                    // comments themselves are replaced as a block, not merged.
                    QStringList merged = lines ? lines->mid(0, LineFirstComment) : QStringList();
                    while (merged.size() < LineFirstComment)
                        merged.append(QString());
                    merged.append(commentsOf(t.lines));
                    lines = std::move(merged);
                    break;
                }
                case MergeField::Tags:
                    record.tags = theirsRecord.tags;
                    break;
                case MergeField::Keyword:
                    record.keyword = theirsRecord.keyword;
                    break;
                case MergeField::BrowserId:
                    record.browserId = theirsRecord.browserId;
                    break;
                case MergeField::Icon:
                    record.icon = theirsRecord.icon;
                    break;
                case MergeField::Dates:
                case MergeField::Check:
                case MergeField::Picture:
                case MergeField::Place:
                case MergeField::Node:
                    break;
                }
            }
            edits.push_back(setNode(*kept, std::move(text), std::move(lines),
                                    std::make_shared<const NodeRecord>(record)));
        }
        // Reached for Mine and for Theirs. With Mine this is the only edit, as the kept node
        // already holds mine's values.
        if (theirVersion)
            edits.push_back(removeNode(*theirVersion));
        break;
    }
    case MergeConflict::Kind::DeletedChanged:
        // The merge kept the node, so choosing the side that deleted it means removing it now.
        // Choosing the other side needs no edit.
        if (kept && ((choice == MergeChoice::Mine && conflict.deletedBy == MergeSide::Mine) ||
                     (choice == MergeChoice::Theirs && conflict.deletedBy == MergeSide::Theirs)))
            edits.push_back(removeNode(*kept));
        break;
    case MergeConflict::Kind::MovedBoth: {
        if (choice != MergeChoice::Theirs || !kept || !conflict.theirs.present)
            break;
        const NotebookNode *parent =
            conflict.theirs.parentId ? findNodeById(root, conflict.theirs.parentId) : &root;
        // A node can't move below itself. Their parent may by now be inside the kept node, and
        // then no edit is made.
        if (!parent || parent == kept || kept->isAncestorOf(parent))
            break;
        // The front of the group is used when there is no neighbour to follow, or when it is gone
        // or now stands under another parent.
        int row = 0;
        if (conflict.theirs.afterId) {
            const NotebookNode *after = findNodeById(root, conflict.theirs.afterId);
            if (after && after->parentNode() == parent && after != kept)
                row = after->row() + 1;
        }
        // The row it ends at: rows after its present one move up once it is taken out.
        if (kept->parentNode() == parent && kept->row() < row)
            --row;
        if (kept->parentNode() == parent && kept->row() == row)
            break;
        MergeEdit edit;
        edit.kind = MergeEdit::Kind::Move;
        edit.id = kept->id();
        edit.parentId = conflict.theirs.parentId;
        edit.row = row;
        edits.push_back(std::move(edit));
        break;
    }
    }
    return edits;
}

const NotebookNode *findNodeById(const NotebookNode &root, quint64 id)
{
    // The first match is kept even if the walk goes on to call the visitor again. There is no
    // index behind this, so a look-up may cost a walk through the whole tree.
    const NotebookNode *found = nullptr;
    walkNotebook(root, [&](const NotebookNode &node, int) {
        if (!found && node.id() == id)
            found = &node;
        return !found;
    });
    return found;
}
