// TMainForm: the main window, a view over NotebookDocument: menus, toolbar, comment pane, tree, status bar.
#pragma once

#include "NotebookDocument.h"
#include "TreeSelection.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPersistentModelIndex>

#include <optional>
#include <utility>

class BookmarkCommands;
class ClipboardCommands;
class DuplicateIndex;
class FileCommands;
class FindController;
class ImageList;
class MRUManager;
class NodeIconDelegate;
class NotebookFilterModel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStatusBar;
class QTreeView;
class RecoveryCommands;
class SpeedBar;
class TAboutBox;
class TListForm;
class TURL;
class ToolsCommands;
namespace ActionTable {
struct Receivers;
struct Rows;
} // namespace ActionTable

// The window hosts; the document works. Handlers check their guard, ask a seam what the user chose
// and call the document.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;
    Q_DISABLE_COPY_MOVE(TMainForm)
    friend struct ActionTable::Rows; // the table's rows call the window's handlers

    // Document state, as the document reports it.
    const QString &currentFile() const { return FCurrentFile; }
    bool isModified() const { return FModified; }
    // The caption the title bar shows ("Linquary", or "Linquary - [path]").
    QString displayedCaption() const { return m_document->caption(); }
    NotebookDocument *document() const { return m_document; }
    NotebookModel *notebook() const { return m_document->model(); }
    QTreeView *treeView() const { return TreeView; }
    // The tree's selection in the notebook's indexes (the tree shows the notebook through a filter).
    TreeSelection *selection() const { return m_selection; }
    // The address the last Connect handed to the launcher.
    const QString &connectURL() const { return FConnectURL; }

    // Tree building (New and the loader's vocabulary).
    QModelIndex AddModel(const QString &title);
    QModelIndex AddItemNode(const QString &title, const QModelIndex &parent, std::optional<QStringList> list);
    void ClearBook();
    void ShowFileInCaption(const QString &path);

    // Opens a notebook as the Open command does, without the dialog (the command line's path).
    void openNotebookFromCommandLine(const QString &path);
    // At a start that names no notebook: the most recent one, when the user asked for that and it is
    // still there; else the tree stays empty with its invitation.
    void openLastNotebookAtStart();
    // At start: offers the recovery files of windows that did not close.
    void offerRecovery();
    RecoveryCommands *recovery() const { return m_recovery; }

    // Shows an error as the program's error box does (caption "Linquary", full stop added).
    static void showErrorBox(QWidget *parent, const QString &message);
    // An information box under the program's caption; the text as it stands.
    static void showInformation(QWidget *parent, const QString &text);
    // None: the bars are not to be hidden by a right-click.
    QMenu *createPopupMenu() override;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    // The window's commands, reached through their actions: the action table's rows call them.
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
    // View › Show Site Icons changed: the tree draws the items' site icons or their folders.
    void ShowSiteIconsClick();
    void ShowHint(const QString &hint);
    void TreeViewChange();

private:
    // "No Browser  ... !!": nothing could open the address.
    void showNoBrowser();
    // Building the window.
    void FormCreate();
    void createActions();
    // The commands' receivers as they are now (the controllers come after the actions).
    ActionTable::Receivers receivers();
    void createToolbar();
    void createCentralArea();
    void createCommentPane();
    void createTree();
    // The empty tree's links to New, Open, Import and the recent notebooks.
    void createInvitation();
    void createStatusBar();
    void connectDocument();
    void ShowItemAddress();

    // Editing.
    // The editor's fields as a detail list, each cut to its limit; a value that was longer than its
    // limit when the editor opened (an imported or pasted one) keeps its length.
    QStringList detailListFromEditor(const NotebookNode *original = nullptr) const;
    // A drop on the tree: the view's index under the point and its hit-test zones.
    void TreeViewDragDrop(const QModelIndex &viewTarget, int zones);

    // The close prompt; true when the close may go on.
    bool FormCloseQuery();
    // A file's tree was read: its first model selected and expanded.
    void showOpened();
    // After the editor was accepted: "Also filed under ..." in the status bar when node's address is.
    void showAlsoFiled(const NotebookNode *node);

    NotebookDocument *m_document = nullptr;
    NotebookFilterModel *m_filter = nullptr; // what the tree shows of the notebook: the find field's filter
    TreeSelection *m_selection = nullptr;
    // The node selected when a reload was offered, to show it again after.
    TreeSelection::Path m_reloadKept;
    RecoveryCommands *m_recovery = nullptr;
    FindController *m_find = nullptr;
    FileCommands *m_files = nullptr;
    BookmarkCommands *m_bookmarks = nullptr;
    DuplicateIndex *m_duplicates = nullptr;
    ToolsCommands *m_tools = nullptr;
    ClipboardCommands *m_clipboard = nullptr;

    // Document state, mirrored from the document.
    QString FCurrentFile;
    bool FModified = false;
    QString FConnectURL;
    // The items whose addresses the opener has not answered for yet, with the text it was handed.
    QList<std::pair<QString, QPersistentModelIndex>> m_connecting;
    QString m_currentHint;
    bool m_placementRestored = false;
    bool m_placementSaved = false;
    bool m_moving = false;         // a drop's move is being carried out: the views keep the moved node
    QMenu *m_reopenMenu = nullptr; // Re-Open's entries, the recent files

    // Components, named as their object names.
    SpeedBar *Toolbar = nullptr;
    ImageList *Small = nullptr;
    NodeIconDelegate *m_nodeIcons = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QSplitter *Divider = nullptr;
    QTreeView *TreeView = nullptr;
    QStatusBar *StatusBar = nullptr;
    TURL *URL1 = nullptr;
    TAboutBox *AboutBox = nullptr;
    TListForm *ListForm = nullptr;
    MRUManager *RUManager = nullptr;
    // The commands by object name, as the action table made them.
    QHash<QString, QAction *> m_actions;
};
