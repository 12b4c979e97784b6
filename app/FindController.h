// FindController: the find field and the filter it drives: its timers, the tree's expansion and
// selection kept while a filter is active, and the count in the status bar.
#pragma once

#include "TreeSelection.h"

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QStringList>

class NotebookFilterModel;
class QCompleter;
class QStringListModel;
struct QueryError;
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
    // A text that is not a query: underlined where it goes wrong, the reason in the tooltip and the
    // status bar.
    void showFault(const QueryError &error);
    void clearFault();
    // The completer: term names, tags and hosts for the word at the cursor.
    void offerCompletions();
    void refreshCompletions();
    void insertCompletion(const QString &completion);

    TreeSelection *m_selection;
    QTreeView *m_tree;
    NotebookFilterModel *m_filter;
    NotebookModel *m_notebook;
    QLineEdit *m_edit = nullptr;
    QLabel *m_count = nullptr;
    QTimer *m_findTimer = nullptr;
    QTimer *m_countTimer = nullptr;
    QCompleter *m_completer = nullptr;
    QStringListModel *m_completions = nullptr;
    QStringList m_termNames;
    bool m_vocabularyStale = true;
    QString m_fault; // why the field's text is not a query; empty when it is one
    // What a filter saves while it is active, to give the tree back as it was.
    QList<QPersistentModelIndex> m_expanded; // notebook nodes expanded before the filter
    TreeSelection::Kept m_selected;          // the node selected before the filter
    int m_dragDropMode = 0;                  // QAbstractItemView::DragDropMode
    bool m_dragEnabled = false;
    bool m_acceptDrops = false;
    bool m_viewportAcceptDrops = false;
};
