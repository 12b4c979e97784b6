// TagsPanel: a list of tags that takes the tree's drops, a tree of smart folders, and their menus.
#include "TagsPanel.h"

#include "SmartFolderModel.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

// The tags' list: a drop of the tree's items lands on the tag under the pointer.
class TagList : public QListWidget
{
public:
    explicit TagList(TagsPanel *panel)
        : QListWidget(panel)
        , m_panel(panel)
    {
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DropOnly);
    }

protected:
    // Returns null both when the drop is not acceptable and when no tag lies under the pointer.
    // While no m_accepts function is set, everything is refused.
    QListWidgetItem *target(const QDropEvent *event) const
    {
        if (!m_panel->m_accepts || !m_panel->m_accepts(event->mimeData(), event->source()))
            return nullptr;
        return itemAt(event->position().toPoint());
    }
    // Accepts over the whole list, even between tags, because a refused enter would bring no move
    // events; dragMoveEvent then checks the tag under the pointer.
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (m_panel->m_accepts && m_panel->m_accepts(event->mimeData(), event->source()))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (target(event)) {
            // Giving a tag leaves the items where they are, so the source is told of a link and
            // not of a move, after which it might remove them.
            event->setDropAction(Qt::LinkAction);
            event->accept();
        } else {
            event->ignore();
        }
    }
    // Checks the target again and just reports the tag. The base class is not called, so the list
    // itself takes in no data from the drop.
    void dropEvent(QDropEvent *event) override
    {
        QListWidgetItem *item = target(event);
        if (!item) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::LinkAction);
        event->accept();
        Q_EMIT m_panel->droppedOnTag(item->data(TagsPanel::TagRole).toString());
    }

private:
    TagsPanel *m_panel;
};

TagsPanel::TagsPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TagsPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The tag list goes above and the folder tree below; addWidget makes the splitter the parent
    // of both.
    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("TagsSplitter"));
    layout->addWidget(split);

    m_list = new TagList(this);
    m_list->setObjectName(QStringLiteral("TagsList"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setToolTip(tr("Click a tag to find its items; drop items on a tag to give it to them."));
    // Sends the tag from TagRole, as the visible text also holds the count.
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { Q_EMIT tagClicked(item->data(TagRole).toString()); });
    connect(m_list, &QWidget::customContextMenuRequested, this, &TagsPanel::showTagMenu);
    split->addWidget(m_list);

    m_folders = new QTreeView(this);
    m_folders->setObjectName(QStringLiteral("SmartFoldersView"));
    m_folders->setHeaderHidden(true);
    // Lets the tree measure one row for all, which is quicker with many rows but requires rows of
    // equal height.
    m_folders->setUniformRowHeights(true);
    // Names are not edited in place; renaming goes through the menu and renameFolderRequested.
    m_folders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_folders->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_folders, &QAbstractItemView::activated, this, &TagsPanel::folderActivated);
    connect(m_folders, &QWidget::customContextMenuRequested, this, &TagsPanel::showFolderMenu);
    split->addWidget(m_folders);
}

// Rebuilds the list and carries the selection and the current entry over by tag name. If "work
// (3)" was selected and the new count is 4, "work (4)" is selected again, since TagRole holds
// "work" in both. A tag missing from the new list drops out of the selection.
void TagsPanel::setTags(const std::vector<std::pair<QString, int>> &tags)
{
    // Both are copied as strings before clear, which deletes the items.
    const QStringList selected = selectedTags();
    const QString current =
        m_list->currentItem() ? m_list->currentItem()->data(TagRole).toString() : QString();
    m_list->clear();
    for (const auto &[tag, count] : tags) {
        auto *item = new QListWidgetItem(tr("%1 (%2)").arg(tag).arg(count), m_list);
        item->setData(TagRole, tag);
        item->setData(CountRole, count);
        item->setSelected(selected.contains(tag));
        // NoUpdate moves the current entry without touching the selection restored above.
        if (tag == current)
            m_list->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    }
}

QStringList TagsPanel::tags() const
{
    QStringList shown;
    for (int i = 0; i < m_list->count(); ++i)
        shown.append(m_list->item(i)->data(TagRole).toString());
    return shown;
}

// Follows the list's order, not the order in which the tags were clicked; mergeTagsRequested
// passes the tags on in this order.
QStringList TagsPanel::selectedTags() const
{
    QStringList selected;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected())
            selected.append(m_list->item(i)->data(TagRole).toString());
    return selected;
}

// Returns null for a tag that is not listed. The pointer is good until the next setTags, which
// deletes all items.
QListWidgetItem *TagsPanel::itemOf(const QString &tag) const
{
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(TagRole).toString() == tag)
            return m_list->item(i);
    return nullptr;
}

void TagsPanel::setFolderModel(QAbstractItemModel *model)
{
    // The view does not take ownership, so the caller must keep the model alive while it is shown.
    m_folders->setModel(model);
}

void TagsPanel::showTagMenu(const QPoint &pos)
{
    QListWidgetItem *item = m_list->itemAt(pos);
    if (!item)
        return;
    // A right click on a selected tag keeps the whole selection, so it can be merged. With A and B
    // selected, a click on B offers to merge both; a click on C selects C alone and leaves merging
    // disabled.
    if (!item->isSelected())
        m_list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    // The actions capture copies of the strings and not the item, because the menu runs its own
    // event loop, during which setTags could delete the item.
    const QString tag = item->data(TagRole).toString();
    const QStringList selected = selectedTags();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("TagMenu"));
    menu.addAction(tr("&Find Items with This Tag"), this, [this, tag] { Q_EMIT tagClicked(tag); });
    menu.addAction(tr("&Rename Tag..."), this, [this, tag] { Q_EMIT renameTagRequested(tag); });
    QAction *merge = menu.addAction(tr("&Merge Selected Tags..."), this,
                                    [this, selected] { Q_EMIT mergeTagsRequested(selected); });
    merge->setEnabled(selected.size() > 1);
    // The position is in the viewport's coordinates, as itemAt expects, so the viewport does the
    // mapping.
    menu.exec(m_list->viewport()->mapToGlobal(pos));
}

void TagsPanel::showFolderMenu(const QPoint &pos)
{
    const QModelIndex index = m_folders->indexAt(pos);
    // For a click on empty space the index is invalid and its data is empty, so this test is false
    // and the next one returns.
    if (index.data(SmartFolderModel::SmartFolderMatchRole).toBool()) {
        // The menu for a match is left to the signal's receiver, which gets the position already
        // in screen coordinates.
        Q_EMIT matchMenuRequested(index, m_folders->viewport()->mapToGlobal(pos));
        return;
    }
    const QVariant saved = index.data(SmartFolderModel::SmartFolderRole);
    if (!saved.isValid() || saved.toInt() < 0)
        return; // a match, or a built-in folder: nothing to change
    // The number is captured instead of the index, which may no longer be valid if the model
    // changes while the menu is open. The actions only ask for the change; the folders are not
    // altered here.
    const int place = saved.toInt();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("SmartFolderMenu"));
    menu.addAction(tr("&Rename Smart Folder..."), this,
                   [this, place] { Q_EMIT renameFolderRequested(place); });
    menu.addAction(tr("&Edit Smart Folder..."), this, [this, place] { Q_EMIT editFolderRequested(place); });
    menu.addAction(tr("&Delete Smart Folder"), this, [this, place] { Q_EMIT deleteFolderRequested(place); });
    menu.exec(m_folders->viewport()->mapToGlobal(pos));
}
