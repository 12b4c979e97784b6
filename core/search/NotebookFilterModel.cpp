// NotebookFilterModel: folding, the per-node cache of folded texts and the match test.
#include "NotebookFilterModel.h"

#include "DuplicateIndex.h"
#include "NotebookModel.h"

#include <QRegularExpression>
#include <QThread>

#include <cstring>

#include <algorithm>
#include <numeric>
#include <thread>
#include <vector>

namespace {

constexpr int PrefetchRows = 8;

bool isAscii(QStringView text)
{
    // No early exit, so the compiler can vectorise it; texts are short.
    const char16_t *c = text.utf16();
    char16_t bits = 0;
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        bits |= c[i];
    return bits < 0x80;
}

// Work shared out among threads comes in parts of at least this many nodes, on at most 4 threads.
size_t threadsFor(size_t nodes, int most = 4)
{
    constexpr size_t PerThread = 20'000;
    return std::clamp<size_t>(nodes / PerThread, 1, size_t(std::clamp(QThread::idealThreadCount(), 1, most)));
}

// Runs part(t) for every t below threads: part 0 on this thread, each other on a thread of its own.
template<typename Part> void runParts(size_t threads, const Part &part)
{
    std::vector<std::thread> workers;
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back(part, t);
    part(0);
    for (std::thread &w : workers)
        w.join();
}

} // namespace

NotebookFilterModel::NotebookFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // The filter keeps the ancestors of what it keeps by itself (shown()), once per node. The base
    // class's recursion would walk every rejected subtree again each time a group is mapped, and
    // again for every level of a deep chain, so it stays off for the notebook.
    connect(this, &QSortFilterProxyModel::recursiveFilteringEnabledChanged, this, [this](bool on) {
        if (on && m_notebook)
            setRecursiveFilteringEnabled(false);
    });
    setRecursiveFilteringEnabled(true);
}

NotebookFilterModel::~NotebookFilterModel() = default;

void NotebookFilterModel::setSourceModel(QAbstractItemModel *sourceModel)
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    clearCache();
    m_pinned.clear();
    m_matchCount = -1;
    m_notebook = qobject_cast<NotebookModel *>(sourceModel);
    // Any other model is filtered by the base class's recursion.
    setRecursiveFilteringEnabled(!m_notebook);
    // Connected before the base class connects its own handlers, so the cache is current by the
    // time the proxy filters changed or inserted rows.
    if (sourceModel) {
        m_connections << connect(sourceModel, &QAbstractItemModel::dataChanged, this,
                                 &NotebookFilterModel::sourceDataChanged)
                      << connect(sourceModel, &QAbstractItemModel::rowsInserted, this,
                                 &NotebookFilterModel::sourceRowsInserted)
                      << connect(sourceModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                 &NotebookFilterModel::sourceRowsAboutToBeRemoved)
                      << connect(sourceModel, &QAbstractItemModel::modelAboutToBeReset, this,
                                 &NotebookFilterModel::sourceAboutToBeReset)
                      << connect(sourceModel, &QAbstractItemModel::rowsRemoved, this,
                                 [this] { m_matchCount = -1; })
                      << connect(sourceModel, &QAbstractItemModel::rowsMoved, this,
                                 [this](const QModelIndex &from, int, int, const QModelIndex &to) {
                                     if (!m_notebook)
                                         return;
                                     forgetShownUpFrom(m_notebook->nodeFromIndex(from));
                                     forgetShownUpFrom(m_notebook->nodeFromIndex(to));
                                 });
    }
    QSortFilterProxyModel::setSourceModel(sourceModel);
}

void NotebookFilterModel::setFindText(const QString &text)
{
    NotebookQuery query = NotebookQuery::parse(text);
    m_text = text;
    if (!query.isValid()) {
        // What was found for the last text that made sense stays.
        m_error = query.error();
        return;
    }
    m_error = {};
    setQuery(std::move(query));
}

void NotebookFilterModel::setQuery(NotebookQuery query)
{
    if (!query.isValid())
        return;
    m_text = query.text();
    const bool plain = query.isPlainWords();
    const QStringList words = query.highlightWords();
    const bool active = !query.isEmpty();
    const bool same = plain ? m_plain && words == m_words
                            : !m_plain && query.text().simplified() == m_query.text().simplified();
    if (same && active == m_active && m_pinned.isEmpty())
        return;
    // Every old word inside a new one (more letters typed): nothing that was left out comes back.
    m_refines = plain && m_plain && m_active && m_pinned.isEmpty() &&
                std::all_of(m_words.begin(), m_words.end(), [&words](const QString &old) {
                    return std::any_of(words.begin(), words.end(),
                                       [&old](const QString &w) { return w.contains(old); });
                });
    m_words = words;
    m_words8 = plain ? query.plainWords8() : QList<QByteArray>();
    m_plain = plain;
    m_active = active;
    m_query = std::move(query);
    m_tooLong = false;
    ++m_generation;
    m_pinned.clear();
    m_matchCount = -1;
    // The index builds itself at the first question: before the threads below ask at once.
    if (m_duplicates && m_query.needsDuplicates())
        m_duplicates->groupCount();
    // A first search folds every text anyway (the count needs them all): at once, in bulk.
    if (m_notebook && m_active && m_entries.empty())
        foldEverything();
    // The count looks at every entry anyway: all of them at once, so the filter and the count that
    // follow only read the answers.
    if (m_notebook && m_active)
        matchEverything();
    // One layout change rather than invalidateFilter()'s signal per removed or inserted run of
    // rows: with many rows open, the view lays itself out once.
    invalidate();
}

void NotebookFilterModel::setDuplicateIndex(const DuplicateIndex *duplicates)
{
    m_duplicates = duplicates;
}

QString NotebookFilterModel::fold(QStringView text)
{
    if (isAscii(text))
        return text.toString().toCaseFolded();
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed.at(i + 1).isLowSurrogate()) {
            const char32_t ucs4 = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
            if (QChar::category(ucs4) != QChar::Mark_NonSpacing)
                out.append(decomposed.mid(i, 2));
            ++i;
        } else if (c.category() != QChar::Mark_NonSpacing) {
            out.append(c);
        }
    }
    return out.toCaseFolded();
}

QStringList NotebookFilterModel::foldWords(const QString &text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList words;
    for (const QString &w : text.split(space, Qt::SkipEmptyParts)) {
        QString f = fold(w);
        if (!f.isEmpty() && !words.contains(f))
            words.append(std::move(f));
    }
    return words;
}

QList<std::pair<int, int>> NotebookFilterModel::matchRanges(const QString &text,
                                                            const QStringList &foldedWords)
{
    QList<std::pair<int, int>> ranges;
    if (foldedWords.isEmpty() || text.isEmpty())
        return ranges;
    // Fold one code point at a time, remembering where each folded unit came from.
    QString folded;
    std::vector<int> origin; // for each folded unit, the start of its code point in text
    std::vector<int> ends(size_t(text.size()) + 1); // for each code point start, where it ends in text
    for (int i = 0; i < text.size();) {
        const int length =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString f = fold(QStringView(text).mid(i, length));
        folded += f;
        origin.insert(origin.end(), size_t(f.size()), i);
        ends[size_t(i)] = i + length;
        i += length;
    }
    for (const QString &w : foldedWords) {
        for (qsizetype at = folded.indexOf(w); at >= 0; at = folded.indexOf(w, at + 1)) {
            const int start = origin[size_t(at)];
            int end = ends[size_t(origin[size_t(at + w.size() - 1)])];
            // Marks that fold to nothing belong to the character before them.
            while (end < text.size() && fold(QStringView(text).mid(end, 1)).isEmpty())
                ++end;
            ranges.append({start, end - start});
        }
    }
    std::sort(ranges.begin(), ranges.end());
    QList<std::pair<int, int>> merged;
    for (const auto &r : std::as_const(ranges)) {
        if (!merged.isEmpty() && r.first <= merged.back().first + merged.back().second)
            merged.back().second = std::max(merged.back().second, r.first + r.second - merged.back().first);
        else
            merged.append(r);
    }
    return merged;
}

void NotebookFilterModel::clearCache() const
{
    m_buffer.clear();
    m_entries.clear();
    m_slots.clear();
    m_slotsIndexed = false;
    m_live = 0;
    m_complete = false;
    m_matchCount = -1;
}

qsizetype NotebookFilterModel::entryOf(const NotebookNode *node) const
{
    // The slot the node keeps is tried first: mapping a big group looks up every child, and the node
    // is in the cache already, the hash's buckets are not. The hash is made only when a slot is not
    // this filter's (another filter of the same notebook folded the node since).
    const qint32 kept = node->filterSlot();
    if (kept >= 0 && size_t(kept) < m_entries.size() && m_entries[size_t(kept)].node == node)
        return kept;
    if (kept < 0)
        return -1; // no filter has folded it yet
    if (!m_slotsIndexed) {
        m_slots.reserve(qsizetype(m_live));
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].node)
                m_slots.insert(m_entries[i].node, qsizetype(i));
        m_slotsIndexed = true;
    }
    const auto it = m_slots.constFind(node);
    if (it == m_slots.constEnd())
        return -1;
    node->setFilterSlot(qint32(*it));
    return *it;
}

NotebookFilterModel::Folded &NotebookFilterModel::folded(const NotebookNode *node) const
{
    if (const qsizetype at = entryOf(node); at >= 0)
        return m_entries[size_t(at)];
    Folded entry;
    entry.node = node;
    entry.offset = m_buffer.size();
    NotebookQuery::appendFoldedTexts(m_buffer, *node);
    entry.length = m_buffer.size() - entry.offset;
    if (m_slotsIndexed)
        m_slots.insert(node, qsizetype(m_entries.size()));
    node->setFilterSlot(qint32(m_entries.size()));
    m_entries.push_back(entry);
    ++m_live;
    return m_entries.back();
}

void NotebookFilterModel::foldEverything() const
{
    std::vector<const NotebookNode *> nodes;
    nodes.reserve(size_t(m_notebook->nodeCount()));
    std::vector<const NotebookNode *> pending{m_notebook->root()};
    while (!pending.empty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        if (!node->isRoot())
            nodes.push_back(node);
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
    // Reading the texts is most of the work (each lies in its own block of memory) and changes nothing
    // shared: a large notebook shares it out among a few threads, each folding into a part of its own.
    struct Part
    {
        QByteArray buffer;
        std::vector<Folded> entries;
    };
    const size_t threads = threadsFor(nodes.size());
    const size_t chunk = (nodes.size() + threads - 1) / threads;
    std::vector<Part> parts(threads);
    // Node i gets entry base + i; each thread marks its own nodes while it has them at hand.
    const size_t base = m_entries.size();
    auto foldPart = [&nodes, &parts, chunk, base](size_t t) {
        Part &part = parts[t];
        const size_t from = std::min(nodes.size(), t * chunk);
        const size_t to = std::min(nodes.size(), from + chunk);
        part.entries.reserve(to - from);
        for (size_t i = from; i < to; ++i) {
            Folded entry;
            entry.node = nodes[i];
            entry.offset = part.buffer.size();
            NotebookQuery::appendFoldedTexts(part.buffer, *nodes[i]);
            entry.length = part.buffer.size() - entry.offset;
            part.entries.push_back(entry);
            nodes[i]->setFilterSlot(qint32(base + i));
        }
    };
    runParts(threads, foldPart);

    qsizetype bytes = m_buffer.size();
    for (const Part &part : parts)
        bytes += part.buffer.size();
    m_buffer.reserve(bytes);
    m_entries.reserve(m_entries.size() + nodes.size());
    for (Part &part : parts) {
        const qsizetype at = m_buffer.size();
        m_buffer += part.buffer;
        part.buffer = QByteArray();
        for (Folded &entry : part.entries) {
            entry.offset += at;
            if (m_slotsIndexed)
                m_slots.insert(entry.node, qsizetype(m_entries.size()));
            m_entries.push_back(entry);
        }
    }
    m_live += nodes.size();
    m_complete = true;
}

void NotebookFilterModel::matchEverything() const
{
    // Each thread answers for a part of the entries of its own; the texts and words are only read.
    // Past the budget the rest count as not matching, and the search says it took too long.
    const size_t n = m_entries.size();
    // Regular expressions cost some ten times a word's test per node: more threads for them.
    const bool regex = !m_plain && m_query.hasRegex();
    const size_t threads =
        regex ? std::clamp<size_t>(n / 10'000, 1, size_t(std::clamp(QThread::idealThreadCount(), 1, 8)))
              : threadsFor(n);
    const size_t chunk = (n + threads - 1) / threads;
    std::vector<int> counts(threads, 0);
    std::vector<char> late(threads, 0);
    QueryContext context = queryContext();
    context.deadline = QDeadlineTimer(m_budgetMs);
    // A regular expression shared by threads makes them wait on each other: each gets its own.
    std::vector<NotebookQuery> copies(threads);
    if (regex)
        for (size_t t = 1; t < threads; ++t)
            copies[t] = m_query.threadCopy();
    auto matchPart = [this, &counts, &late, &context, &copies, n, chunk](size_t t) {
        const NotebookQuery &query = t > 0 && !copies[t].isEmpty() ? copies[t] : m_query;
        int count = 0;
        for (size_t i = std::min(n, t * chunk), end = std::min(n, i + chunk); i < end; ++i) {
            Folded &entry = m_entries[i];
            if (!entry.node)
                continue;
            if (!m_plain && context.deadline.hasExpired()) {
                late[t] = 1;
                for (; i < end; ++i) {
                    m_entries[i].matches = false;
                    m_entries[i].generation = m_generation;
                }
                break;
            }
            if (entryMatches(entry, query, context))
                ++count;
        }
        counts[t] = count;
    };
    runParts(threads, matchPart);
    m_tooLong = std::any_of(late.begin(), late.end(), [](char c) { return c != 0; }) ||
                (!m_plain && context.deadline.hasExpired());
    if (m_complete)
        m_matchCount = std::accumulate(counts.begin(), counts.end(), 0);
}

QueryContext NotebookFilterModel::queryContext() const
{
    QueryContext context;
    context.duplicates = m_duplicates;
    return context;
}

bool NotebookFilterModel::entryMatches(Folded &entry) const
{
    if (entry.generation == m_generation)
        return entry.matches;
    return entryMatches(entry, m_query, queryContext());
}

bool NotebookFilterModel::entryMatches(Folded &entry, const NotebookQuery &query,
                                       const QueryContext &context) const
{
    if (entry.generation != m_generation) {
        if (m_refines && entry.generation + 1 == m_generation && !entry.matches) {
            entry.generation = m_generation;
            return false;
        }
        const QByteArrayView texts = QByteArrayView(m_buffer).sliced(entry.offset, entry.length);
        entry.matches = m_plain ? NotebookQuery::holdsEveryWord(texts, m_words8)
                                : query.matches(*entry.node, texts, context);
        entry.generation = m_generation;
    }
    return entry.matches;
}

bool NotebookFilterModel::nodeMatches(const NotebookNode *node) const
{
    return !m_active || entryMatches(folded(node));
}

bool NotebookFilterModel::indexMatches(const QModelIndex &sourceIndex) const
{
    if (!m_active)
        return true;
    if (m_notebook)
        return nodeMatches(m_notebook->nodeFromIndex(sourceIndex));
    // Any other model: its display text and detail lines, folded each time.
    QString joined = fold(sourceIndex.data(Qt::DisplayRole).toString());
    for (const QString &line : sourceIndex.data(NotebookModel::DetailListRole).toStringList())
        joined += u'\n' + fold(line);
    QList<QByteArray> words8;
    for (const QString &w : m_words)
        words8.append(w.toUtf8());
    return NotebookQuery::holdsEveryWord(joined.toUtf8(), words8);
}

bool NotebookFilterModel::nodeMatches(const QModelIndex &sourceIndex) const
{
    return sourceIndex.isValid() && indexMatches(sourceIndex);
}

bool NotebookFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_active)
        return true;
    if (!m_notebook)
        return indexMatches(sourceModel()->index(sourceRow, 0, sourceParent));
    const NotebookNode *parent = m_notebook->nodeFromIndex(sourceParent);
    // The proxy asks about a group's rows in order: fetching a node a few rows ahead hides the
    // cache miss of each one (nodes lie apart in memory, between their texts).
    if (sourceRow + PrefetchRows < parent->childCount())
        parent->child(sourceRow + PrefetchRows)->prefetch();
    return shown(parent->child(sourceRow));
}

bool NotebookFilterModel::shown(const NotebookNode *node) const
{
    // Depth first without recursion. A node that is kept itself, or has one kept child, is settled
    // at once: the children not looked at are worked out when their own group is mapped.
    struct Step
    {
        const NotebookNode *node;
        int next;
    };
    std::vector<Step> stack;
    auto settle = [this](const NotebookNode *n, bool &known) {
        Folded &entry = folded(n);
        known = true;
        if (entry.subtreeGeneration == m_generation)
            return entry.shown;
        if (m_refines && entry.subtreeGeneration + 1 == m_generation && !entry.shown) {
            // More letters typed: what was not kept before cannot be kept now.
            entry.subtreeGeneration = m_generation;
            return false;
        }
        if ((!m_pinned.isEmpty() && m_pinned.contains(n)) || entryMatches(entry)) {
            entry.shown = true;
            entry.subtreeGeneration = m_generation;
            return true;
        }
        known = n->childCount() == 0;
        if (known) {
            entry.shown = false;
            entry.subtreeGeneration = m_generation;
        }
        return false;
    };
    auto finish = [this](const NotebookNode *n, bool value) {
        Folded &entry = folded(n);
        entry.shown = value;
        entry.subtreeGeneration = m_generation;
    };
    bool known = false;
    bool result = settle(node, known);
    if (known)
        return result;
    stack.push_back({node, 0});
    while (!stack.empty()) {
        Step &top = stack.back();
        if (top.next == top.node->childCount()) {
            // No child kept: neither is this node; its parent looks at its next child.
            finish(top.node, false);
            stack.pop_back();
            result = false;
            continue;
        }
        const NotebookNode *child = top.node->child(top.next++);
        const bool childShown = settle(child, known);
        if (!known) {
            stack.push_back({child, 0});
            continue;
        }
        if (childShown) {
            // A kept child keeps every node on the way down to it.
            for (const Step &step : stack)
                finish(step.node, true);
            return true;
        }
    }
    return result;
}

void NotebookFilterModel::forgetShownUpFrom(const NotebookNode *node)
{
    for (; node && !node->isRoot(); node = node->parentNode())
        if (const qsizetype at = entryOf(node); at >= 0)
            m_entries[size_t(at)].subtreeGeneration = 0;
}

int NotebookFilterModel::matchCount() const
{
    if (!m_active || !sourceModel())
        return 0;
    if (m_matchCount >= 0)
        return m_matchCount;
    int count = 0;
    if (m_notebook) {
        if (!m_complete) {
            // More than half the entries are of changed or removed nodes: start again.
            if (m_entries.size() > 2 * m_live + 1024)
                clearCache();
            if (m_entries.empty()) {
                foldEverything();
            } else {
                std::vector<const NotebookNode *> pending{m_notebook->root()};
                while (!pending.empty()) {
                    const NotebookNode *node = pending.back();
                    pending.pop_back();
                    for (int i = node->childCount() - 1; i >= 0; --i) {
                        folded(node->child(i));
                        pending.push_back(node->child(i));
                    }
                }
                m_complete = true;
            }
        }
        for (Folded &entry : m_entries)
            if (entry.node && entryMatches(entry))
                ++count;
    } else {
        std::vector<QModelIndex> pending{QModelIndex()};
        while (!pending.empty()) {
            const QModelIndex parent = pending.back();
            pending.pop_back();
            for (int i = 0; i < sourceModel()->rowCount(parent); ++i) {
                const QModelIndex child = sourceModel()->index(i, 0, parent);
                count += indexMatches(child) ? 1 : 0;
                pending.push_back(child);
            }
        }
    }
    m_matchCount = count;
    return count;
}

Qt::ItemFlags NotebookFilterModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QSortFilterProxyModel::flags(index);
    if (isFiltering())
        f &= ~(Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    return f;
}

void NotebookFilterModel::forget(const NotebookNode *node)
{
    const qsizetype at = entryOf(node);
    if (at < 0)
        return;
    m_entries[size_t(at)].node = nullptr;
    m_slots.remove(node);
    --m_live;
}

void NotebookFilterModel::forgetSubtree(const NotebookNode *node)
{
    std::vector<const NotebookNode *> pending{node};
    while (!pending.empty()) {
        const NotebookNode *n = pending.back();
        pending.pop_back();
        forget(n);
        m_pinned.remove(n);
        for (int i = 0; i < n->childCount(); ++i)
            pending.push_back(n->child(i));
    }
}

void NotebookFilterModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                            const QList<int> &roles)
{
    m_matchCount = -1;
    if (!m_notebook || !topLeft.isValid())
        return;
    const bool textChanged = roles.isEmpty() || roles.contains(Qt::DisplayRole) ||
                             roles.contains(Qt::EditRole) || roles.contains(NotebookModel::DetailListRole) ||
                             roles.contains(NotebookModel::RecordRole);
    if (!textChanged)
        return;
    const NotebookNode *parent = m_notebook->nodeFromIndex(topLeft.parent());
    forgetShownUpFrom(parent);
    for (int row = topLeft.row(); row <= bottomRight.row() && row < parent->childCount(); ++row) {
        const NotebookNode *node = parent->child(row);
        forget(node);
        m_complete = false;
        if (isFiltering())
            m_pinned.insert(node);
    }
}

void NotebookFilterModel::sourceRowsInserted(const QModelIndex &parent, int first, int last)
{
    m_matchCount = -1;
    if (!m_notebook)
        return;
    m_complete = false;
    const NotebookNode *parentNode = m_notebook->nodeFromIndex(parent);
    forgetShownUpFrom(parentNode);
    for (int row = first; row <= last; ++row) {
        forgetSubtree(parentNode->child(row));
        if (isFiltering())
            m_pinned.insert(parentNode->child(row));
    }
}

void NotebookFilterModel::sourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    if (!m_notebook)
        return;
    const NotebookNode *parentNode = m_notebook->nodeFromIndex(parent);
    forgetShownUpFrom(parentNode);
    for (int row = first; row <= last; ++row)
        forgetSubtree(parentNode->child(row));
}

void NotebookFilterModel::sourceAboutToBeReset()
{
    // The old nodes go; their addresses may be taken by new ones.
    clearCache();
    m_pinned.clear();
}
