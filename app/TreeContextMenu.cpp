// TreeContextMenu: the entries as the table lists them; nothing runs until one is chosen.
#include "TreeContextMenu.h"

#include "ActionTable.h"
#include "NotebookTreeView.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace {
// Fills a new menu in the order of names. A "-" becomes a separator, and a name that actions
// doesn't hold looks up as nullptr and is passed over, so the menu simply lacks that entry. The
// menu belongs to parent; the actions are only shown in it and keep their own owner.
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
    connect(m_nodeMenu, &QMenu::aboutToShow, this, &TreeContextMenu::useMenuCaptions);
    connect(m_nodeMenu, &QMenu::aboutToHide, this, &TreeContextMenu::restoreCaptions);
}

void TreeContextMenu::useMenuCaptions()
{
    // Puts back any captions still saved, so a second opening can't store a menu caption as the
    // original or append the key text twice.
    restoreCaptions();
    const auto keyText = [](Qt::Key key) {
        // The text after the tab is only drawn in the menu's shortcut column; it registers no
        // shortcut on the action.
        return QKeySequence(key).toString(QKeySequence::NativeText);
    };
    for (QAction *action : m_nodeMenu->actions()) {
        QString caption;
        const QString name = action->objectName();
        // "&Connect" of the File menu would share its letter with "&Copy" here.
        if (name == QLatin1String("Connect1"))
            caption = tr("Co&nnect") + QLatin1Char('\t') + keyText(Qt::Key_Return);
        else if (name == QLatin1String("Rename1"))
            caption = action->text() + QLatin1Char('\t') + keyText(Qt::Key_F2);
        else if (name == QLatin1String("Delete1"))
            caption = action->text() + QLatin1Char('\t') + keyText(Qt::Key_Delete);
        else
            continue;
        // Saved before setText, since the action is shared and its own text would otherwise be
        // lost.
        m_savedCaptions.insert(action, action->text());
        action->setText(caption);
    }
}

void TreeContextMenu::restoreCaptions()
{
    for (auto it = m_savedCaptions.cbegin(); it != m_savedCaptions.cend(); ++it)
        it.key()->setText(it.value());
    // With the table emptied, a further call changes nothing.
    m_savedCaptions.clear();
}

void TreeContextMenu::show(const QModelIndex &index, const QPoint &globalPos)
{
    (index.isValid() ? m_nodeMenu : m_emptySpaceMenu)->popup(globalPos);
}
