// DuplicateIndex: which items of a notebook file the same address, kept current as the notebook changes.
#pragma once

#include <QHash>
#include <QModelIndex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <vector>

class NotebookModel;
class NotebookNode;

// One address filed more than once.
struct DuplicateGroup
{
    QString key;                       // the address brought to one form (AddressKey.h)
    QString address;                   // the address as its first item opens it, for showing
    std::vector<NotebookNode *> items; // in tree order, at least two
};

// Where else an item's address is filed: how many other copies, and their places in tree order, each
// once ("Reading › Rust"), however many copies it holds. No copies: filed nowhere else.
struct AlsoFiled
{
    int copies = 0;
    QStringList places;
};

class DuplicateIndex : public QObject
{
    Q_OBJECT
public:
    // Follows model, which must outlive the index. The items are indexed at the first question asked
    // (and again at the first one after the model is reset), so an index that nobody asks costs nothing
    // when a notebook is opened; from then on every change is applied as the model reports it.
    explicit DuplicateIndex(NotebookModel *model, QObject *parent = nullptr);
    ~DuplicateIndex() override;
    Q_DISABLE_COPY_MOVE(DuplicateIndex)

    NotebookModel *model() const { return m_model; }

    // Whether node is an item of the notebook with an address (models and blank addresses are not).
    bool contains(const NotebookNode *node) const;
    // The key node is filed under; empty when the index does not hold it.
    QString keyOf(const NotebookNode *node) const;
    // Every item filed under key, in tree order.
    std::vector<NotebookNode *> itemsWithKey(const QString &key) const;
    // The other items with node's address, in tree order; empty when there are none.
    std::vector<NotebookNode *> othersFiledWith(const NotebookNode *node) const;
    // Whether node's address is filed at least once more (without listing where).
    bool isDuplicate(const NotebookNode *node) const;
    // The number of addresses filed more than once.
    int groupCount() const;
    // Every address filed more than once, ordered by the address shown.
    std::vector<DuplicateGroup> groups() const;

    // The other copies of node's address and where they are filed.
    AlsoFiled alsoFiled(const NotebookNode *node) const;

    // The headings above node, from its model down to its parent: {"Reading", "Rust"}.
    static QStringList placeOf(const NotebookNode *node);
    // The same joined as the window shows it: "Reading › Rust".
    static QString placeText(const NotebookNode *node);

Q_SIGNALS:
    // The groups, or the titles and places of their items, may have changed.
    void changed();

private:
    struct Entry
    {
        QString key;
        qsizetype slot = 0; // the node's place in its bucket, so leaving costs nothing
    };

    void ensureBuilt() const;
    void rebuild() const;
    void insert(NotebookNode *node, QString key) const;
    void add(NotebookNode *node);
    void remove(const NotebookNode *node);
    void addSubtree(NotebookNode *top);
    void removeSubtree(const NotebookNode *top);
    void reconsider(NotebookNode *node);

    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void onRowsAboutToBeMoved(const QModelIndex &parent, int first, int last);
    void onRowsMoved();
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);

    NotebookModel *m_model;
    // Filled at the first question: mutable, since asking is what builds them.
    mutable bool m_built = false;
    mutable QHash<const NotebookNode *, Entry> m_entries;
    // Most addresses are filed once or twice: room for two without an allocation.
    using Bucket = QVarLengthArray<NotebookNode *, 2>;
    mutable QHash<QString, Bucket> m_buckets;
    mutable QSet<QString> m_duplicateKeys;
    std::vector<NotebookNode *> m_moving;
};
