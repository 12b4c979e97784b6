// FindController: the find field and the filter it drives: its timers, the tree's expansion and
// selection kept while a filter is active, and the count in the status bar.
#pragma once

#include "TreeSelection.h"

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>

class NotebookFilterModel;
class NotebookModel;
class QLabel;
class QLineEdit;
class QMainWindow;
class QStatusBar;
class QTimer;
class QTreeView;

class FindController : public QObject
{
    Q_OBJECT
public:
    // Adds the find bar to window's top area and the count to statusBar. The selection's tree shows
    // notebook through filter.
    FindController(QMainWindow *window, TreeSelection *selection, NotebookFilterModel *filter,
                   NotebookModel *notebook, QStatusBar *statusBar);
    Q_DISABLE_COPY_MOVE(FindController)

    // Puts the focus in the field with its text selected (Edit, Find).
    void focusField();

private:
    void scheduleFind();
    void applyFind();
    void beginFilter();
    void endFilter(bool restoreView);
    void expandMatches();
    void updateCount();
    void leave(bool clear);
    // The field cleared without restoring the view: the notebook was replaced.
    void dropFilter();

    TreeSelection *m_selection;
    QTreeView *m_tree;
    NotebookFilterModel *m_filter;
    NotebookModel *m_notebook;
    QLineEdit *m_edit = nullptr;
    QLabel *m_count = nullptr;
    QTimer *m_findTimer = nullptr;
    QTimer *m_countTimer = nullptr;
    // What a filter saves while it is active, to give the tree back as it was.
    QList<QPersistentModelIndex> m_expanded; // notebook nodes expanded before the filter
    TreeSelection::Kept m_selected;          // the node selected before the filter
    int m_dragDropMode = 0;                  // QAbstractItemView::DragDropMode
    bool m_dragEnabled = false;
    bool m_acceptDrops = false;
    bool m_viewportAcceptDrops = false;
};
