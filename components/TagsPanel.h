// TagsPanel: the notebook's tags with how many nodes carry each, and the smart folders with their
// matches; what is clicked, dropped or chosen from a menu goes out as a signal, the panel changes
// nothing itself.
#pragma once

#include <QListWidget>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QAbstractItemModel;
class QMimeData;
class QTreeView;

class TagsPanel : public QWidget
{
    Q_OBJECT
public:
    // Which drops onto a tag are taken (the tree's own drags).
    using DropAccepts = std::function<bool(const QMimeData *data, const QObject *source)>;
    enum Role { TagRole = Qt::UserRole + 1, CountRole };

    explicit TagsPanel(QWidget *parent = nullptr);

    // The tags with their counts, in this order; the selection is kept where the tags stay.
    void setTags(const std::vector<std::pair<QString, int>> &tags);
    QStringList tags() const;
    QStringList selectedTags() const;
    // The list item of a tag, or nullptr.
    QListWidgetItem *itemOf(const QString &tag) const;
    QListWidget *tagList() const { return m_list; }
    void setDropAccepts(DropAccepts accepts) { m_accepts = std::move(accepts); }

    // The smart folders (a SmartFolderModel) below the tags.
    void setFolderModel(QAbstractItemModel *model);
    QTreeView *folderView() const { return m_folders; }

Q_SIGNALS:
    void tagClicked(const QString &tag);
    void renameTagRequested(const QString &tag);
    void mergeTagsRequested(const QStringList &tags);
    // Something the tree dragged was dropped on this tag.
    void droppedOnTag(const QString &tag);
    // A folder row or a match was activated (double click, Enter): an index of the folder model.
    void folderActivated(const QModelIndex &index);
    // A saved folder's menu entries: its place among the notebook's saved searches.
    void renameFolderRequested(int saved);
    void editFolderRequested(int saved);
    void deleteFolderRequested(int saved);
    // A match's menu was asked for at pos (global): an index of the folder model.
    void matchMenuRequested(const QModelIndex &index, const QPoint &pos);

private:
    friend class TagList;
    void showTagMenu(const QPoint &pos);
    void showFolderMenu(const QPoint &pos);

    QListWidget *m_list = nullptr;
    QTreeView *m_folders = nullptr;
    DropAccepts m_accepts;
};
