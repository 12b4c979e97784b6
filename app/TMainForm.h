// TMainForm: the main window: menus, toolbar, comment pane, notebook tree, status bar and the commands.
#pragma once

#include "NotebookModel.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QSortFilterProxyModel;
class QStatusBar;
class QTreeView;
class QUndoStack;
class ImageList;
class MRUManager;
class NodeIconDelegate;
class SpeedBar;
class NotebookFilterModel;
class QTimer;
class QToolBar;
class TAboutBox;
class TListForm;
class TURL;

// The implementation is split by area: TMainForm.cpp (window, Exit, caption, hints, placement),
// TMainForm_edit.cpp (Add, Edit, Delete, selection, drag and drop, rename, undo),
// TMainForm_file.cpp (New, Open, Re-Open, Save, Save As, close prompt), TMainForm_connect.cpp
// (Connect, About, bookmark import and export), TMainForm_find.cpp (the find filter).
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;
    Q_DISABLE_COPY_MOVE(TMainForm)

    // Document state.
    const QString &currentFile() const { return FCurrentFile; }
    bool isModified() const { return FModified; }
    // The caption the title bar shows ("Linquary", or "Linquary - [path]").
    QString displayedCaption() const { return m_displayedCaption; }
    NotebookModel *notebook() const { return m_notebook; }
    QTreeView *treeView() const { return TreeView; }

    // The tree's selected node as an index of the notebook model; invalid when none is selected.
    QModelIndex selectedIndex() const;
    // Selects a node given by its notebook index (invalid clears the selection).
    void selectIndex(const QModelIndex &index);
    // The view's index for a notebook index and back (the tree may show the notebook through a filter).
    QModelIndex toView(const QModelIndex &notebookIndex) const;
    QModelIndex fromView(const QModelIndex &viewIndex) const;

    // Tree building.
    QModelIndex AddModel(const QString &title);
    QModelIndex AddItemNode(const QString &title, const QModelIndex &parent, std::optional<QStringList> list);
    void ClearBook();
    void ClearModel();
    void ShowFileInCaption(const QString &path);

    // Opens a notebook as the Open command does, without the dialog (the command line's path).
    void openNotebookFromCommandLine(const QString &path);

    // Shows an error as the program's error box does (caption "Linquary", full stop added).
    static void showErrorBox(QWidget *parent, const QString &message);

public Q_SLOTS:
    void NewItemClick();
    void OpenItemClick();
    void RUManagerClick(const QString &RecentName, const QString &Caption, int UserData);
    void SaveResource1();
    void SaveResource();
    void BrowseBtnClick();
    void CustomizeToolbar1Click();
    void ExitItemClick();
    void Add1Click();
    void Edit1Click();
    void Delete1Click();
    void About1Click();
    void ShowHint(const QString &hint);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    void TreeViewChange();

private:
    // Window (TMainForm.cpp).
    void FormCreate();
    void createActions();
    void createMenus();
    void createToolbar();
    void createCentralArea();
    void restorePlacement();
    void savePlacement();
    // The application's current hint text changed to text: ShowHint runs only on a change.
    void applyHint(const QString &text);
    void setDisplayedCaption(const QString &caption);
    // The window's own caption, base of every displayed caption: "Linquary".
    static QString windowCaption();
    void ShowItemAddress();
    // Each area sets up its own parts; the constructor calls them in this order.
    void createConnect();      // URL1 and the about box (TMainForm_connect.cpp)
    void createEditing();      // the item editor, the tree's events (TMainForm_edit.cpp)
    void createFileCommands(); // recent files, file dialogs' state (TMainForm_file.cpp)
    void createFind();         // the find field (TMainForm_find.cpp)

    // Changed mark and undo history (TMainForm_edit.cpp). Every change of the notebook sets the
    // mark; undoing back to the saved state clears it.
    void setModified(bool modified);
    // Save and Save As: the mark is cleared and this state becomes the saved one.
    void markSaved();
    // New, Open, Re-Open: a new document, no history.
    void resetUndoHistory();

    // Editing (TMainForm_edit.cpp).
    // The editing commands' guard: the tree has the keyboard focus.
    bool treeHasFocus() const;
    // Edit's and Delete's guard: the tree has the focus and the selected node is an item.
    NotebookNode *selectedItemForCommand() const;
    // A drop on the tree: the view's index under the point and its hit-test zones.
    void TreeViewDragDrop(const QModelIndex &viewTarget, int zones);
    // A label edited in place and ended: the text set through the history.
    void renameInPlace(const QModelIndex &index, const QString &text);
    // The editor's fields as a detail list, cut to the lengths the list allows.
    QStringList detailListFromEditor() const;
    // The notebook changed other than through the history, which no longer fits it.
    void forgetHistory();
    void clearHistory();
    QAction *Undo1 = nullptr;
    QAction *Redo1 = nullptr;
    bool m_moving = false;          // a drop's move is being carried out
    bool m_clearingHistory = false; // the history is being cleared: the mark stays as it is
    // The history goes before the window's parts, so its last signals still find a whole window.
    struct HistoryDeleter
    {
        void operator()(QUndoStack *stack) const;
    };
    std::unique_ptr<QUndoStack, HistoryDeleter> m_history;
    friend class TstEditing; // drives the editing commands and the history
    friend class TstUndo;

    // File commands (TMainForm_file.cpp).
    // The close prompt; true when the close (or the command that asked) may go on.
    bool FormCloseQuery();
    bool CheckSaveChanges();
    // Writes the tree to path; false with the reason when the file could not be written.
    bool WriteNotebook(const QString &path, QString *reason = nullptr);
    // How reading a notebook into the window ended.
    enum class LoadOutcome { Failed, Damaged, Complete };
    // Reads path and, unless it failed, shows its tree with the first model selected and expanded;
    // reports a failure or a damaged file in a message box.
    LoadOutcome LoadNotebook(const QString &path);
    // Open without its dialog: the path chosen, already asked about unsaved changes.
    void openChosenFile(const QString &path);
    // Save and Save As; true when the notebook was written (or there was nothing to write).
    bool saveNotebook();
    bool saveNotebookAs();
    MRUManager *RUManager = nullptr;
    friend class TstFileCommands; // sets the changed mark as an edit would

    // Document state.
    QString FCurrentFile;
    bool FModified = false;
    QString FConnectURL;
    QString m_displayedCaption;
    bool m_placementRestored = false;
    bool m_placementSaved = false;
    QString m_currentHint;

    // Notebook and its view.
    NotebookModel *m_notebook = nullptr;
    QSortFilterProxyModel *m_view = nullptr;
    QUndoStack *m_undoStack = nullptr;

    // Components, named as their object names.
    QWidget *Toolbar = nullptr; // the speed bar below, as a widget
    SpeedBar *m_speedBar = nullptr;
    ImageList *Small = nullptr;
    NodeIconDelegate *m_nodeDelegate = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QSplitter *Divider = nullptr;
    QTreeView *TreeView = nullptr;
    QStatusBar *StatusBar = nullptr;
    TURL *URL1 = nullptr;
    TAboutBox *AboutBox = nullptr;
    TListForm *ListForm = nullptr;
    QMenu *mFile = nullptr;
    QMenu *List1 = nullptr;
    QMenu *Help1 = nullptr;
    QMenu *ReOpenMenu = nullptr;

    // Commands; the menus and the toolbar share them.
    QAction *NewItem = nullptr;
    QAction *OpenItem = nullptr;
    QAction *ReOpen1 = nullptr;
    QAction *SaveItem = nullptr;
    QAction *SaveAs1 = nullptr;
    QAction *Connect1 = nullptr;
    QAction *CustomizeToolbar1 = nullptr;
    QAction *Exit1 = nullptr;
    QAction *Add1 = nullptr;
    QAction *Edit1 = nullptr;
    QAction *Delete1 = nullptr;
    QAction *About1 = nullptr;

    // The open dialog's file name, which both file dialogs start with.
    QString m_openDialogFileName;

    // Find (TMainForm_find.cpp): the filter field and the state a filter saves while it is active.
    void scheduleFind();
    void applyFind();
    void beginFilter();
    void endFilter(bool restoreView);
    void expandMatches();
    void updateFindCount();
    void leaveFind(bool clear);
    NotebookFilterModel *m_filter = nullptr; // m_view, typed
    QToolBar *FindBar = nullptr;
    QLineEdit *FindEdit = nullptr;
    QLabel *FindCount = nullptr;
    QAction *Find1 = nullptr;
    QTimer *m_findTimer = nullptr;
    QTimer *m_findCountTimer = nullptr;
    QList<QPersistentModelIndex> m_findExpanded; // notebook nodes expanded before the filter
    QPersistentModelIndex m_findSelected;        // the notebook node selected before the filter
    int m_findDragDropMode = 0;                  // QAbstractItemView::DragDropMode
    bool m_findDragEnabled = false;
    bool m_findAcceptDrops = false;
    bool m_findViewportAcceptDrops = false;

    // Connect, about, bookmarks (TMainForm_connect.cpp).
public:
    // The address the last Connect handed to the launcher.
    const QString &connectURL() const { return FConnectURL; }
public Q_SLOTS:
    void ImportBookmarks1Click();
    void ExportBookmarks1Click();

private:
    QAction *ImportBookmarks1 = nullptr;
    QAction *ExportBookmarks1 = nullptr;
};
