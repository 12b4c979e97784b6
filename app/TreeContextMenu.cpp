// TreeContextMenu: the entries as the table lists them; nothing runs until one is chosen.
#include "TreeContextMenu.h"

#include "ActionTable.h"
#include "NotebookTreeView.h"

#include <QAction>
#include <QMenu>

namespace {
// Builds both menus once, in the constructor, and afterwards only pops up one of them per request.
// In a name list "-" becomes a separator, and a name without an action is skipped silently, so a
// misspelt entry just goes missing from the menu. The parent widget owns the menus.
QMenu *buildMenu(std::span<const char *const> names, const QHash<QString, QAction *> &actions,
                 const QString &objectName, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(objectName);
    for (const char *name : names) {
        if (qstrcmp(name, "-") == 0)
            menu->addSeparator();
        else if (QAction *action = actions.value(QLatin1String(name)))
            menu->addAction(action);
    }
    return menu;
}
} // namespace

TreeContextMenu::TreeContextMenu(NotebookTreeView *tree, const QHash<QString, QAction *> &actions,
                                 QWidget *parent)
    : QObject(parent)
    , m_nodeMenu(buildMenu(ActionTable::nodeMenu(), actions, QStringLiteral("TreeMenu"), parent))
    , m_emptySpaceMenu(
          buildMenu(ActionTable::emptySpaceMenu(), actions, QStringLiteral("TreeSpaceMenu"), parent))
{
    setObjectName(QStringLiteral("TreeContextMenu"));
    connect(tree, &NotebookTreeView::contextMenuWanted, this, &TreeContextMenu::show);
}

// An invalid index means the click hit no node. popup() returns at once, and the chosen action
// reports through its own triggered signal.
void TreeContextMenu::show(const QModelIndex &index, const QPoint &globalPos)
{
    (index.isValid() ? m_nodeMenu : m_emptySpaceMenu)->popup(globalPos);
}
