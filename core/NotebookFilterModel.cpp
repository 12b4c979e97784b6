// NotebookFilterModel: folding, the per-node cache of folded texts and the match test.
#include "NotebookFilterModel.h"

#include "NotebookModel.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

bool isAscii(QStringView text) {
    // Plain ASCII holds no combining marks and no compatibility forms, so fold() can skip
    // normalisation for it. Empty text counts as ASCII, because all_of() is true for an empty
    // range.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// True when one line of the folded text holds every word. The words hold no line feed, so a
// text without some word anywhere is refused before its lines are looked at.
bool holdsEveryWord(QStringView folded, const QStringList &words) {
    for (const QString &w : words)
        if (!folded.contains(w))
            return false;
    // The loop above has proved that the text holds the single word, and a word without a line
    // feed cannot straddle two lines, so some line holds it.
    if (words.size() == 1)
        return true;
    // With the words "red" and "car", the text "red bus\nblue car" gets past the first loop but is
    // refused here, since neither line has both. A line "car, red" is accepted: the order of the
    // words plays no part.
    for (QStringView line : folded.tokenize(u'\n')) {
        if (std::all_of(words.begin(), words.end(), [line](const QString &w) { return line.contains(w); }))
            return true;
    }
    return false;
}

void appendFolded(QString &out, const QString &text) {
    out += NotebookFilterModel::fold(text);
}

} // namespace

NotebookFilterModel::NotebookFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent) {
    // Recursive filtering keeps the ancestors of an accepted row visible, so filterAcceptsRow()
    // can judge each node by its own text without looking at its children.
    setRecursiveFilteringEnabled(true);
}

NotebookFilterModel::~NotebookFilterModel() = default;

void NotebookFilterModel::setSourceModel(QAbstractItemModel *sourceModel) {
    // Cuts just this class's own connections to the former source. The caches are emptied with
    // them because their keys are addresses of that source's nodes.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_folded.clear();
    m_pinned.clear();
    // -1 means not counted yet; matchCount() counts again at its next call.
    m_matchCount = -1;
    // Null when the source is another kind of model. The tests then go through indexMatches() and
    // the item roles, without a cache.
    m_notebook = qobject_cast<NotebookModel *>(sourceModel);
    // Connected before the base class connects its own handlers, so the cache is current by the
    // time the proxy filters changed or inserted rows.
    if (sourceModel) {
        // The count is dropped in rowsRemoved and not before the removal: a count taken between
        // the two signals would still include the departing rows and would then be kept.
        m_connections << connect(sourceModel, &QAbstractItemModel::dataChanged, this,
                                 &NotebookFilterModel::sourceDataChanged)
                      << connect(sourceModel, &QAbstractItemModel::rowsInserted, this,
                                 &NotebookFilterModel::sourceRowsInserted)
                      << connect(sourceModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                 &NotebookFilterModel::sourceRowsAboutToBeRemoved)
                      << connect(sourceModel, &QAbstractItemModel::modelAboutToBeReset, this,
                                 &NotebookFilterModel::sourceAboutToBeReset)
                      << connect(sourceModel, &QAbstractItemModel::rowsRemoved, this,
                                 [this] { m_matchCount = -1; });
    }
    QSortFilterProxyModel::setSourceModel(sourceModel);
}

void NotebookFilterModel::setFindText(const QString &text) {
    const QStringList words = foldWords(text);
    // Stored before the early return, because "Foo " and "foo" give the same words but are
    // different texts.
    m_text = text;
    // The same words leave the rows as they are, unless nodes are pinned. Then repeating the
    // search has to drop the pins, so that nodes which no longer match disappear.
    if (words == m_words && m_pinned.isEmpty())
        return;
    m_words = words;
    m_pinned.clear();
    m_matchCount = -1;
    // A full remap rather than invalidateFilter(): that one reports every removed or inserted run
    // of rows on its own, which costs a view far more than one layout change at 100,000 nodes.
    invalidate();
}

QString NotebookFilterModel::fold(QStringView text) {
    if (isAscii(text))
        return text.toString().toCaseFolded();
    // Compatibility decomposition parts a letter from its accent: "É" becomes "E" and U+0301, the
    // loop drops the mark and case folding leaves "e". The ligature U+FB01 becomes "fi", so the
    // result can be longer than the text.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        // A character above U+FFFF takes two units, and its category has to be asked for the pair.
        // A lone surrogate goes to the branch below, where it is kept.
        if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed.at(i + 1).isLowSurrogate()) {
            const char32_t ucs4 = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
            if (QChar::category(ucs4) != QChar::Mark_NonSpacing)
                out.append(decomposed.mid(i, 2));
            // Steps over the low surrogate whether the pair was kept or dropped.
            ++i;
        } else if (c.category() != QChar::Mark_NonSpacing) {
            out.append(c);
        }
    }
    return out.toCaseFolded();
}

QStringList NotebookFilterModel::foldWords(const QString &text) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList words;
    for (const QString &w : text.split(space, Qt::SkipEmptyParts)) {
        QString f = fold(w);
        // A word made of marks alone folds to nothing and must stay out: matchRanges() reads the
        // last unit of each word. Dropping repeats turns "Foo foo" into one word, which
        // holdsEveryWord() can settle without splitting lines.
        if (!f.isEmpty() && !words.contains(f))
            words.append(std::move(f));
    }
    return words;
}

// Returns (start, length) pairs in units of the unfolded text, sorted and without overlap. For
// "Été" and the word "te" the folded text is "ete", the match at 1 maps back to unit 1, and the
// result is (1, 2).
QList<std::pair<int, int>> NotebookFilterModel::matchRanges(const QString &text,
                                                            const QStringList &foldedWords) {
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
        // One entry for each folded unit: the ligature U+FB01 at index 3 adds the origin 3 twice,
        // so a match on its "i" alone covers the whole ligature. A mark that folds to nothing adds
        // no entry.
        origin.insert(origin.end(), size_t(f.size()), i);
        ends[size_t(i)] = i + length;
        i += length;
    }
    for (const QString &w : foldedWords) {
        // Going on by one unit finds overlapping matches too: "aa" in "aaa" gives (0, 2) and (1,
        // 2), merged below into (0, 3).
        for (qsizetype at = folded.indexOf(w); at >= 0; at = folded.indexOf(w, at + 1)) {
            const int start = origin[size_t(at)];
            // The end comes from the last matched unit and not from start plus the word's length,
            // since folding can change lengths.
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
        // Touching ranges are joined as well: (0, 2) and (2, 3) become (0, 5). The maximum keeps a
        // longer range whole when the next one lies inside it.
        if (!merged.isEmpty() && r.first <= merged.back().first + merged.back().second)
            merged.back().second = std::max(merged.back().second, r.first + r.second - merged.back().first);
        else
            merged.append(r);
    }
    return merged;
}

// Folds a node once and keeps the text under the node's address until a source signal removes it.
// The reference points into the cache, so use it before the next insertion or removal there.
const QString &NotebookFilterModel::foldedText(const NotebookNode *node) const {
    auto it = m_folded.find(node);
    if (it != m_folded.end())
        return *it;
    QString joined;
    appendFolded(joined, node->text());
    if (const auto &list = node->detailList()) {
        for (const QString &line : *list) {
            // The line feed keeps the label and the details apart, so that holdsEveryWord() looks
            // for all words within one of them.
            joined += u'\n';
            appendFolded(joined, line);
        }
    }
    return *m_folded.insert(node, std::move(joined));
}

bool NotebookFilterModel::nodeMatches(const NotebookNode *node) const {
    return m_words.isEmpty() || holdsEveryWord(foldedText(node), m_words);
}

bool NotebookFilterModel::indexMatches(const QModelIndex &sourceIndex) const {
    if (m_words.isEmpty())
        return true;
    if (m_notebook)
        return nodeMatches(m_notebook->nodeFromIndex(sourceIndex));
    // Any other model: its display text and detail lines, folded each time.
    QString joined = fold(sourceIndex.data(Qt::DisplayRole).toString());
    for (const QString &line : sourceIndex.data(NotebookModel::DetailListRole).toStringList())
        joined += u'\n' + fold(line);
    return holdsEveryWord(joined, m_words);
}

bool NotebookFilterModel::nodeMatches(const QModelIndex &sourceIndex) const {
    // An invalid index is refused even without words; nodeFromIndex() would otherwise answer with
    // the root.
    return sourceIndex.isValid() && indexMatches(sourceIndex);
}

bool NotebookFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    if (m_words.isEmpty())
        return true;
    if (!m_notebook)
        return indexMatches(sourceModel()->index(sourceRow, 0, sourceParent));
    // Reaches the node by its row without building a source index. An invalid parent gives the
    // root, so top-level rows work as well.
    const NotebookNode *node = m_notebook->nodeFromIndex(sourceParent)->child(sourceRow);
    // A pinned node was changed or inserted while the filter was on, and stays visible whatever
    // its text until setFindText() drops the pins.
    return (!m_pinned.isEmpty() && m_pinned.contains(node)) || nodeMatches(node);
}

// Counts the nodes whose own text matches. Ancestors shown for a child's sake and pinned nodes
// without a match are left out, so the count can be lower than the number of visible rows. Without
// words it is 0, although every node passes the filter then.
int NotebookFilterModel::matchCount() const {
    if (m_words.isEmpty() || !sourceModel())
        return 0;
    if (m_matchCount >= 0)
        return m_matchCount;
    int count = 0;
    if (m_notebook) {
        // A stack of its own instead of recursion, so a deep tree costs no call stack. The root is
        // a starting point and is not tested itself.
        std::vector<const NotebookNode *> pending{m_notebook->root()};
        while (!pending.empty()) {
            const NotebookNode *node = pending.back();
            pending.pop_back();
            for (int i = 0; i < node->childCount(); ++i) {
                const NotebookNode *child = node->child(i);
                count += nodeMatches(child) ? 1 : 0;
                pending.push_back(child);
            }
        }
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

Qt::ItemFlags NotebookFilterModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags f = QSortFilterProxyModel::flags(index);
    // While filtering, hidden siblings may lie between two rows that look adjacent, so a drop
    // between them would not name one place in the source.
    if (isFiltering())
        f &= ~(Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    return f;
}

// Must run while the nodes still exist, since it walks their children. An entry left behind could
// give its text to a later node at the same address.
void NotebookFilterModel::forgetSubtree(const NotebookNode *node) {
    std::vector<const NotebookNode *> pending{node};
    while (!pending.empty()) {
        const NotebookNode *n = pending.back();
        pending.pop_back();
        m_folded.remove(n);
        m_pinned.remove(n);
        for (int i = 0; i < n->childCount(); ++i)
            pending.push_back(n->child(i));
    }
}

void NotebookFilterModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                            const QList<int> &roles) {
    m_matchCount = -1;
    if (!m_notebook || !topLeft.isValid())
        return;
    // By Qt's convention an empty role list means that anything may have changed. A change of
    // pictures alone keeps the folded text.
    const bool textChanged = roles.isEmpty() || roles.contains(Qt::DisplayRole) ||
                             roles.contains(Qt::EditRole) || roles.contains(NotebookModel::DetailListRole);
    if (!textChanged)
        return;
    const NotebookNode *parent = m_notebook->nodeFromIndex(topLeft.parent());
    for (int row = topLeft.row(); row <= bottomRight.row() && row < parent->childCount(); ++row) {
        const NotebookNode *node = parent->child(row);
        m_folded.remove(node);
        // Without the pin, an edited row whose new text lacks a word would vanish as soon as the
        // proxy handles the same signal.
        if (isFiltering())
            m_pinned.insert(node);
    }
}

void NotebookFilterModel::sourceRowsInserted(const QModelIndex &parent, int first, int last) {
    m_matchCount = -1;
    if (!m_notebook)
        return;
    const NotebookNode *parentNode = m_notebook->nodeFromIndex(parent);
    for (int row = first; row <= last; ++row) {
        // A whole subtree can arrive at once, and its nodes may lie at addresses the cache knows
        // from earlier ones.
        forgetSubtree(parentNode->child(row));
        // Pins the inserted node but not its descendants, which are still judged by their text.
        if (isFiltering())
            m_pinned.insert(parentNode->child(row));
    }
}

void NotebookFilterModel::sourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last) {
    if (!m_notebook)
        return;
    const NotebookNode *parentNode = m_notebook->nodeFromIndex(parent);
    for (int row = first; row <= last; ++row)
        forgetSubtree(parentNode->child(row));
}

void NotebookFilterModel::sourceAboutToBeReset() {
    // The old nodes go; their addresses may be taken by new ones.
    m_folded.clear();
    m_pinned.clear();
    m_matchCount = -1;
}
