// SmartFolderModel: the tree as its source shows it, with the smart folders after the last top-level
// row: saved searches and the built-in ones, each listing the notebook's nodes that match it, kept
// current as the notebook changes.
//
// The source rows pass through unchanged (the source is the find filter, or the notebook itself, or
// none: then only the folders are shown). A folder's rows are the matching nodes, flat and without
// children; their data is the real node's, and notebookIndex() gives the real node, so that what is
// done to a match is done to the item in the tree.
#pragma once

#include "NotebookQuery.h"
#include "SmartFolderFile.h"

#include <QHash>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QMetaObject>

#include <memory>
#include <vector>

class NotebookModel;
class NotebookNode;

class SmartFolderModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    enum Role {
        // int on a folder row: its place among the notebook's saved searches, -1 for a built-in one;
        // an invalid QVariant on every other row.
        SmartFolderRole = Qt::UserRole + 40,
        // QString on a folder row: its query (empty for a built-in one).
        SmartFolderQueryRole,
        // true on a match inside a folder.
        SmartFolderMatchRole,
    };
    // What a folder asks: a saved query, or one of the built-in questions.
    enum class Kind { Saved, RecentlyAdded, RecentlyOpened, DeadLinks };
    // What the built-in folders take as recent.
    static constexpr qint64 RecentMs = 30LL * 24 * 3600 * 1000;

    explicit SmartFolderModel(QObject *parent = nullptr);
    ~SmartFolderModel() override;
    Q_DISABLE_COPY_MOVE(SmartFolderModel)

    // The notebook whose nodes the folders list; set after the source (whose changes of the notebook
    // must reach it first).
    void setNotebook(NotebookModel *notebook);
    NotebookModel *notebook() const { return m_notebook; }
    // The saved searches shown after the built-in ones (their order is the notebook's); each change
    // lists them again. Names of built-in folders come from setBuiltInNames.
    void setSavedFolders(const SmartFolders &folders);
    // The built-in folders' names, in Kind order from RecentlyAdded (the window's words); empty
    // names leave the built-in folders out.
    void setBuiltInNames(const QStringList &names);
    // The picture of a folder row.
    void setFolderIcon(const QIcon &icon) { m_icon = icon; }
    // What is:duplicate and status: ask of.
    void setQueryContext(const QueryContext &context) { m_context = context; }

    int folderCount() const { return int(m_folders.size()); }
    // The proxy index of folder i (built-in ones first).
    QModelIndex folderIndex(int i) const;
    // The folder of a folder row, -1 for every other row.
    int folderOf(const QModelIndex &index) const;
    Kind folderKind(int i) const { return m_folders[size_t(i)]->kind; }
    // The matches of folder i, in their order.
    const std::vector<const NotebookNode *> &matches(int i) const { return m_folders[size_t(i)]->matches; }
    bool isMatch(const QModelIndex &index) const;
    // The notebook's index behind a row of this model: a match's node, or what a passed-through row
    // shows (mapped through the source when the source is a proxy of the notebook).
    QModelIndex notebookIndex(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &idx) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

private:
    struct Folder
    {
        Kind kind = Kind::Saved;
        int saved = -1; // place among the saved searches
        QString name;
        QString queryText;
        NotebookQuery query;
        std::vector<const NotebookNode *> matches;
    };
    bool isOwn(const QModelIndex &index) const;
    Folder *folderOfMatch(const QModelIndex &index) const;
    int sourceRows() const;
    // The folders as the built-in names and the saved searches say, each listed again.
    // keepLists: a folder asking what it asked before keeps its list (false when the notebook changed).
    void rebuildFolders(bool keepLists = true);
    void listFolder(Folder &folder) const;
    bool nodeMatches(const Folder &folder, const NotebookNode &node, const QueryContext &context) const;
    // Whether a comes before b among a folder's matches.
    bool before(const Folder &folder, const NotebookNode *a, const NotebookNode *b) const;
    // Where node belongs among the folder's matches.
    int placeOf(const Folder &folder, const NotebookNode *node) const;
    void insertMatch(int folder, const NotebookNode *node);
    void removeMatch(int folder, int row);
    // The node changed: its rows in the folders follow.
    void recheck(const NotebookNode *node);
    void notebookDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                             const QList<int> &roles);
    void notebookRowsInserted(const QModelIndex &parent, int first, int last);
    void notebookRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void notebookAboutToBeReset();
    void notebookReset();

    NotebookModel *m_notebook = nullptr;
    QList<QMetaObject::Connection> m_connections;
    SmartFolders m_saved;
    QStringList m_builtInNames;
    QIcon m_icon;
    QueryContext m_context;
    std::vector<std::unique_ptr<Folder>> m_folders;
    // The internal pointer of every folder row (a match row's is its Folder).
    char m_folderMark = 0;
    bool m_inReset = false;  // this model is between modelAboutToBeReset and modelReset
    bool m_ownReset = false; // that reset is this model's own (not the source's)
};
