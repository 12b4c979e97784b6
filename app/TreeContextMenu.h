// TreeContextMenu: the tree's context menu, built from the action table out of the window's own
// actions (the same objects the menus and the toolbar show).
#pragma once

#include <QHash>
#include <QObject>

class NotebookTreeView;
class QAction;
class QMenu;
class QModelIndex;
class QPoint;
class QWidget;

class TreeContextMenu : public QObject
{
    Q_OBJECT
public:
    // Shows the menu whenever tree asks for it; actions are the window's by object name.
    TreeContextMenu(NotebookTreeView *tree, const QHash<QString, QAction *> &actions, QWidget *parent);
    Q_DISABLE_COPY_MOVE(TreeContextMenu)

    // "TreeMenu" on a node, "TreeSpaceMenu" on empty space.
    QMenu *nodeMenu() const { return m_nodeMenu; }
    QMenu *emptySpaceMenu() const { return m_emptySpaceMenu; }

private:
    void show(const QModelIndex &index, const QPoint &globalPos);
    // While the node's menu is open its entries carry the menu's own captions: a letter of their own
    // among its entries, and the keys the tree answers to.
    void useMenuCaptions();
    void restoreCaptions();

    QMenu *m_nodeMenu;
    QMenu *m_emptySpaceMenu;
    QHash<QAction *, QString> m_savedCaptions;
};
