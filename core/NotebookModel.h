// NotebookModel: the notebook tree as a Qt item model, with the operations the commands use.
#pragma once

#include "NotebookNode.h"

#include <QAbstractItemModel>
#include <QCollator>

#include <memory>

class NotebookModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role {
        ImageIndexRole = Qt::UserRole + 1, // int: picture while not selected
        SelectedImageIndexRole,            // int: picture while selected
        DetailListRole,                    // QStringList, or an invalid QVariant when the node has none
        HasParentRole,                     // bool: the node is an item (sits below a top-level node)
    };
    // Where a moved node goes relative to the target.
    enum class AttachMode { AddChild, Insert };

    explicit NotebookModel(QObject *parent = nullptr);
    ~NotebookModel() override;
    Q_DISABLE_COPY_MOVE(NotebookModel)

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Editing the label in place: sets the text (also empty) and sorts as setNodeText does.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The invisible root; its children are the top-level nodes.
    NotebookNode *root() const { return m_root.get(); }
    // The node behind an index; the root for an invalid index.
    NotebookNode *nodeFromIndex(const QModelIndex &index) const;
    // The index of a node; invalid for the root or nullptr.
    QModelIndex indexFromNode(const NotebookNode *node) const;
    int nodeCount() const;

    // Appends a top-level node (no detail list, globe picture in both states) after the last one.
    // Never sorts.
    QModelIndex addModel(const QString &title);
    // Appends a child after the parent's last child, owning the list; closed folder, open while
    // selected. Never sorts.
    QModelIndex addItemNode(const QString &title, const QModelIndex &parent, std::optional<QStringList> list);
    // Inserts a whole subtree at a row of the parent (a row of -1 appends). Never sorts.
    QModelIndex insertNode(const QModelIndex &parent, int row, std::unique_ptr<NotebookNode> node);
    // Takes a subtree out of the tree and hands it to the caller.
    std::unique_ptr<NotebookNode> takeNode(const QModelIndex &index);
    // Deletes a node with its subtree and every detail list in it.
    void removeNode(const QModelIndex &index);
    // Deletes every node.
    void clear();
    // Replaces the whole tree (a loaded notebook).
    void resetRoot(std::unique_ptr<NotebookNode> root);

    // Sets a node's text and sorts: the parent's children for an item, the whole tree for a
    // top-level node.
    void setNodeText(const QModelIndex &index, const QString &text);
    // Replaces the detail list; never sorts.
    void setDetailList(const QModelIndex &index, std::optional<QStringList> list);
    void setImages(const QModelIndex &index, int image, int selectedImage);

    // Moves a node with its subtree. Refused (false, nothing changed) when the target is the node
    // or lies in its subtree. Afterwards the node's text is applied again, which sorts its new group.
    bool moveNode(const QModelIndex &node, const QModelIndex &target, AttachMode mode);

    // Sorts the children of one node, or of every node below it when recursive.
    void sortChildren(const QModelIndex &parent, bool recursive);
    // Puts children back into a recorded order (each list a permutation of the node's children).
    void restoreChildOrder(const std::vector<std::pair<NotebookNode *, std::vector<NotebookNode *>>> &orders);

    // The comparison by which sibling groups sort: locale-aware, case-sensitive, lower case
    // first, punctuation ignored.
    int compareTexts(const QString &a, const QString &b) const;

Q_SIGNALS:
    // A label edit in place was ended with this text (the model has already applied it).
    void nodeRenamed(const QModelIndex &index, const QString &oldText);

private:
    void sortGroup(NotebookNode *parent);
    template<typename Change> void changeLayout(const QList<QPersistentModelIndex> &parents, Change change);

    std::unique_ptr<NotebookNode> m_root;
    QCollator m_collator;
};
