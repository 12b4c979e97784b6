// NotebookFilterModel: the find filter: keeps the nodes that match the query typed (NotebookQuery),
// with their ancestors. Plain words, the common case, are those whose text, one line of whose detail
// list, or whose tags or keyword hold every word typed (case and accents ignored).
#pragma once

#include "NotebookQuery.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <utility>
#include <vector>

class DuplicateIndex;
class NotebookModel;
class NotebookNode;

class NotebookFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit NotebookFilterModel(QObject *parent = nullptr);
    ~NotebookFilterModel() override;
    Q_DISABLE_COPY_MOVE(NotebookFilterModel)

    void setSourceModel(QAbstractItemModel *sourceModel) override;

    // Sets the query to find (NotebookQuery::parse) and filters again at once. A blank text shows
    // every node. Nodes kept visible since the last change of query are let go. A text that is not a
    // query leaves the filter as it was and sets findError().
    void setFindText(const QString &text);
    const QString &findText() const { return m_text; }
    // The same with a query parsed already; an invalid one is ignored.
    void setQuery(NotebookQuery query);
    const NotebookQuery &query() const { return m_query; }
    // Why the last text given to setFindText is not a query; Kind::None when it is one.
    const QueryError &findError() const { return m_error; }
    // The last search stopped at its time budget: nodes not looked at by then are left out.
    bool searchTooLong() const { return m_tooLong; }
    void setSearchBudget(int milliseconds) { m_budgetMs = milliseconds; }
    // For is:duplicate; must outlive the filter or be unset.
    void setDuplicateIndex(const DuplicateIndex *duplicates);
    bool isFiltering() const { return m_active; }
    // The words being found (not those under a minus), folded: what a view marks.
    const QStringList &findWords() const { return m_words; }

    // True when the node behind a source index holds every word itself (always true without a filter).
    bool nodeMatches(const QModelIndex &sourceIndex) const;
    // The number of nodes that hold every word themselves; 0 without a filter. Counted over the
    // whole notebook once per change of words or of the notebook.
    int matchCount() const;

    // Every index of this model that someone holds on to: a view holds its expanded, current and
    // selected rows so. Saving a view's expansion needs to ask the view about these only, rather than
    // map every inner node of the notebook (which makes the proxy map every group).
    QModelIndexList heldIndexes() const { return persistentIndexList(); }

    // While a filter is active nothing can be dragged or dropped: a drop position among filtered
    // rows is ambiguous.
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Compatibility decomposition, non-spacing marks dropped, then case folding: "Café" -> "cafe".
    static QString fold(QStringView text);
    // The folded words of a typed text, empty ones dropped.
    static QStringList foldWords(const QString &text);
    // Where the folded words occur in a text: sorted, merged (start, length) ranges of the text.
    static QList<std::pair<int, int>> matchRanges(const QString &text, const QStringList &foldedWords);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    // A node's text and detail lines, each folded, joined by line feeds, at [offset, offset + length)
    // of the buffer; with whether it holds the words of one generation. No node once it is gone.
    struct Folded
    {
        const NotebookNode *node = nullptr;
        qsizetype offset = 0;
        qsizetype length = 0;
        quint32 generation = 0;
        bool matches = false;
        quint32 subtreeGeneration = 0; // when `shown` was last worked out
        bool shown = false;            // the node or one below it is kept (a match or pinned)
    };
    // The node's entry, folded on first use.
    Folded &folded(const NotebookNode *node) const;
    // The index of the node's entry, or -1 when it has none.
    qsizetype entryOf(const NotebookNode *node) const;
    // Folds every node of the notebook into an empty cache, in tree order.
    void foldEverything() const;
    // Answers for every entry whether it matches the words, and counts the matches when every node
    // has an entry; on a few threads for a large notebook.
    void matchEverything() const;
    bool entryMatches(Folded &entry) const;
    bool entryMatches(Folded &entry, const NotebookQuery &query, const QueryContext &context) const;
    QueryContext queryContext() const;
    // The node is kept: it matches, is pinned, or leads to such a node. Worked out once per node and
    // change of words, for a whole subtree at a time.
    bool shown(const NotebookNode *node) const;
    // The nodes from node up to the root must work out `shown` again.
    void forgetShownUpFrom(const NotebookNode *node);
    void clearCache() const;
    bool nodeMatches(const NotebookNode *node) const;
    bool indexMatches(const QModelIndex &sourceIndex) const;
    void forget(const NotebookNode *node);
    void forgetSubtree(const NotebookNode *node);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QList<int> &roles);
    void sourceRowsInserted(const QModelIndex &parent, int first, int last);
    void sourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void sourceAboutToBeReset();

    NotebookModel *m_notebook = nullptr;
    QList<QMetaObject::Connection> m_connections;
    QString m_text;
    NotebookQuery m_query;
    QueryError m_error;
    bool m_plain = true;   // the query is plain words: m_words8 answers it
    bool m_active = false; // the query asks something: not every node is kept
    QStringList m_words;
    QList<QByteArray> m_words8; // the plain words, UTF-8
    const DuplicateIndex *m_duplicates = nullptr;
    int m_budgetMs = 2000;
    mutable bool m_tooLong = false;
    // The folded texts (UTF-8) end to end and their entries, in the order they were first needed
    // (tree order for a first search): a count reads memory in sequence, without a lookup per node.
    mutable QByteArray m_buffer;
    mutable std::vector<Folded> m_entries;
    // node -> its entry, made the first time a node's own slot is not this filter's; kept after.
    mutable QHash<const NotebookNode *, qsizetype> m_slots;
    mutable bool m_slotsIndexed = false;
    mutable size_t m_live = 0;       // entries of nodes still there
    mutable bool m_complete = false; // every node of the notebook has an entry
    quint32 m_generation = 1;        // grows with every change of words
    bool m_refines = false;          // the words of this generation narrow those of the one before
    // Nodes added or changed while the words stay the same: they stay visible, so an Add or Edit
    // under a filter never makes its node vanish.
    QSet<const NotebookNode *> m_pinned;
    mutable int m_matchCount = -1;
};
