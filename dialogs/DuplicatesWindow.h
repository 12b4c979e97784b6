// DuplicatesWindow: the modeless list of addresses filed more than once, following the notebook as it
// changes.
#pragma once

#include "NotebookNode.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTimer>

class DuplicateIndex;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class DuplicatesWindow : public QDialog
{
    Q_OBJECT
public:
    // Shows the groups of index and follows its changes; index must outlive the window or be destroyed
    // with it.
    explicit DuplicatesWindow(DuplicateIndex *index, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(DuplicatesWindow)

    // Brings the list up to date now; changes are otherwise gathered and shown at the next turn of the
    // event loop, so a command that changes many items redraws the list once, and a hidden window
    // redraws it only when it is shown again.
    void refresh();

Q_SIGNALS:
    // An item was double-clicked (or Enter pressed on it): select it in the tree.
    void showNodeRequested(NotebookNode *node);
    // "Keep This, Delete Others": delete others, every other item of kept's group that can go without
    // kept (an item that holds kept stays). Deleting a node deletes the items below it.
    void deleteOthersRequested(NotebookNode *kept, const QList<NotebookNode *> &others);
    // "Delete Items": delete the selected items, in the order of the list; none of them lies below another.
    void deleteItemsRequested(const QList<NotebookNode *> &nodes);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRefresh();
    void updateButtons();
    // The item behind a row, or nullptr for a group row or an item that has changed since the row was made.
    NotebookNode *nodeOf(const QTreeWidgetItem *row) const;
    QList<NotebookNode *> selectedNodes() const;
    void itemActivated(QTreeWidgetItem *row);
    void keepClicked();
    void deleteClicked();

    QPointer<DuplicateIndex> m_index;
    QTimer m_refreshTimer;
    bool m_stale = false;      // the notebook changed since the list was drawn
    QSet<QString> m_collapsed; // groups the user closed, by key
    QLabel *m_summary = nullptr;
    QTreeWidget *m_tree = nullptr;
    QPushButton *m_keep = nullptr;
    QPushButton *m_delete = nullptr;
};
