// TMainForm: building the window from the action table, the caption, hints and the window placement.
#include "TMainForm.h"

#include "ActionTable.h"
#include "BookmarkCommands.h"
#include "ClipboardCommands.h"
#include "Dialogs.h"
#include "DuplicateIndex.h"
#include "EmptyTreeInvitation.h"
#include "FileCommands.h"
#include "FindController.h"
#include "Fonts.h"
#include "ImageList.h"
#include "MRUManager.h"
#include "Messages.h"
#include "NodeIconDelegate.h"
#include "NotebookFilterModel.h"
#include "NotebookTreeView.h"
#include "RecoveryCommands.h"
#include "Resources.h"
#include "SpeedBar.h"
#include "StepTexts.h"
#include "TAboutBox.h"
#include "TListForm.h"
#include "TURL.h"
#include "TagCommands.h"
#include "Theme.h"
#include "ToolsCommands.h"
#include "TreeContextMenu.h"
#include "TreeSelection.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QUndoStack>
#include <QVBoxLayout>

#include <map>

namespace {
// Design sizes: the area below the menu bar is 547 by 415 pixels; the comment pane is 88 high.
constexpr int ClientWidth = 547;
constexpr int ClientHeight = 415;
constexpr int MemoHeight = 88;
constexpr int StatusBarHeight = 19;
// How long the bar says that a notebook opened without its dates, tags and icons, in milliseconds.
constexpr int RecordNoteTime = 15'000;

// The tooltips of the whole application: a plain rectangle with the text centred.
const QString ToolTipStyle = QStringLiteral(
    "QToolTip { color: black; background-color: #ffffe1; border: 1px solid black; padding: 1px 3px;"
    " qproperty-alignment: AlignCenter; }");

QFont sansFont(int pixels)
{
    return fontWithFallbacks({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                              QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")},
                             pixels, QFont::SansSerif);
}
} // namespace

// The order of the calls matters, as each step uses what earlier ones made. The document's history
// must exist for the Undo and Redo actions, the actions for the toolbar and the tree's menu, and
// the tree's image list and the reopen menu for FormCreate. FormCreate in turn makes the RUManager
// that FileCommands is given.
TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent)
{
    initLinquaryResources();
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(NotebookDocument::baseCaption());
    setWindowIcon(programIcon());

    m_document = new NotebookDocument(this);
    m_document->setObjectName(QStringLiteral("Document"));
    // The Undo and Redo entries name each step in the window's language.
    m_document->setStepNamer(&StepTexts::text);
    m_filter = new NotebookFilterModel(this);
    m_filter->setObjectName(QStringLiteral("NotebookFilter"));
    // A node that does not match stays visible while something below it does, so a match deep in
    // the tree can still be reached.
    m_filter->setRecursiveFilteringEnabled(true);
    // With this off, the proxy does not sort or filter again by itself each time the data of the
    // notebook changes.
    m_filter->setDynamicSortFilter(false);
    m_filter->setSourceModel(m_document->model());

    createActions();
    createToolbar();
    createCentralArea();
    // Possible only now that both the action and the delegate exist. setChecked does not emit
    // triggered, so ShowSiteIconsClick does not run and the setting just read is not written back.
    m_actions.value(QStringLiteral("ShowSiteIcons1"))->setChecked(m_nodeIcons->siteIconsShown());
    FormCreate();
    m_find = new FindController(this, m_selection, m_filter, notebook(), StatusBar);
    m_files = new FileCommands(m_document, RUManager, this);
    // Connected before RecoveryCommands is made, which listens to the same signal. Qt calls direct
    // connections in the order they were made, so the window shows the opened tree before any
    // recovery question comes up over it.
    connect(m_files, &FileCommands::opened, this, &TMainForm::showOpened);
    // After the opened tree's first selection, which writes the bar too.
    connect(m_files, &FileCommands::recordNoted, this,
            [this](const QString &note) { StatusBar->showMessage(note, RecordNoteTime); });
    m_clipboard = new ClipboardCommands(m_document, m_selection, Memo1, StatusBar, this);
    m_bookmarks = new BookmarkCommands(m_document, this);
    connect(m_bookmarks, &BookmarkCommands::imported, this, [this](const QModelIndex &model) {
        m_selection->select(model);
        m_selection->expand(model);
    });
    m_duplicates = new DuplicateIndex(notebook(), this);
    m_duplicates->setObjectName(QStringLiteral("DuplicateIndex"));
    m_filter->setDuplicateIndex(m_duplicates); // for is:duplicate in the find field
    m_tools = new ToolsCommands(m_document, m_duplicates, m_selection, this);
    new TagCommands(this); // the Tags dock, owned by the window
    connectDocument();
    // Made late because its constructor already connects to the file commands and reads the
    // document's path and changed mark, and because its handler for opened has to come after
    // showOpened.
    m_recovery = new RecoveryCommands(m_document, m_files, StatusBar, this);
    connect(m_recovery, &RecoveryCommands::opened, this, &TMainForm::showOpened);
    // A reload shows the node that was selected, found by its place, and leaves the keys to the tree.
    connect(m_recovery, &RecoveryCommands::reloadAsked, this,
            [this] { m_reloadKept = m_selection->pathOf(m_selection->current()); });
    // Runs after a Yes and after a No. The place kept before the question is looked up again,
    // because a reload replaces the tree and would leave an old index useless. When nothing is
    // found at that place, the window falls back to what it shows for a newly opened notebook.
    connect(m_recovery, &RecoveryCommands::reloadAnswered, this, [this] {
        const QModelIndex node = m_selection->find(m_reloadKept);
        if (node.isValid()) {
            m_selection->select(node);
            m_selection->scrollTo(node);
        } else {
            showOpened();
        }
        TreeView->setFocus();
    });
    // Needs the actions, the tree and the RUManager, all made above.
    createInvitation();
    // Below the menu bar the window keeps its design size; it opens at its design position.
    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    move(260, 149);
    TreeView->setFocus();
}

TMainForm::~TMainForm() = default;

// Runs after createActions and createTree, since it fills the Small image list and hands
// m_reopenMenu to the RUManager. The style sheet belongs to the application, so the tooltip rule
// is added only when it is not in there yet; a second window would otherwise append it again.
void TMainForm::FormCreate()
{
    // Tooltips of every window take the program's style.
    if (!qApp->styleSheet().contains(ToolTipStyle))
        qApp->setStyleSheet(qApp->styleSheet() + ToolTipStyle);
    // The node pictures; without them the tree shows its nodes without pictures.
    Small->loadStrip(QStringLiteral(":/NetImages.bmp"), QColor(128, 128, 0));
    URL1 = new TURL(this);
    URL1->setObjectName(QStringLiteral("URL1"));
    URL1->setURLType(utTelnet);
    // The opener answers in the background: a refusal known only later is shown then, and only an
    // address that was opened notes the time in its item.
    connect(URL1, &TURL::launchFinished, this, [this](const QString &target, bool accepted) {
        // Persistent, because the tree may change while the opener is still working. If the item
        // is deleted meanwhile the index becomes invalid, and no time is noted.
        QPersistentModelIndex opened;
        for (qsizetype i = 0; i < m_connecting.size(); ++i) {
            if (m_connecting.at(i).first == target) {
                // One answer takes out one entry, the first with its target. With two entries for
                // the same address, the second stays for the second answer.
                opened = m_connecting.takeAt(i).second;
                break;
            }
        }
        // The entry has been taken out by now whatever the answer was, so a refused launch leaves
        // nothing behind that a later answer could match.
        if (!accepted)
            showNoBrowser();
        else if (opened.isValid())
            m_document->noteOpened(opened);
    });
    AboutBox = new TAboutBox(this);
    ListForm = new TListForm(this);
    RUManager = new MRUManager(m_reopenMenu, this);
    RUManager->setObjectName(QStringLiteral("RUManager"));
    connect(RUManager, &MRUManager::click, this, &TMainForm::RUManagerClick);
    QSettings settings;
    RUManager->load(settings);
}

// Turns the rows of the action table into menus and actions, and files each action in m_actions
// under its object name. The toolbar, the tree's menu and the invitation look their actions up
// there, so this runs before they are built.
void TMainForm::createActions()
{
    using namespace ActionTable;
    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    std::map<Menu, QMenu *> menus;
    for (const MenuRow &row : ActionTable::menus()) {
        QMenu *menu = menuBar()->addMenu(translated(row.title));
        menu->setObjectName(QLatin1String(row.objectName));
        menus[row.menu] = menu;
    }
    for (const EntryRow &row : ActionTable::entries()) {
        QMenu *menu = menus.count(row.menu) ? menus.at(row.menu) : nullptr; // none: the tree's menu only
        QAction *action = nullptr;
        switch (row.kind) {
        case EntryKind::Action:
            action = new QAction(translated(row.caption), this);
            // The handler is copied into the lambda, but receivers() is called only when the
            // action is triggered. Most of the objects it returns do not exist yet at this point;
            // a set captured here would keep its null pointers.
            connect(action, &QAction::triggered, this,
                    [this, handler = row.handler] { handler(receivers()); });
            break;
        case EntryKind::Toggle:
            action = new QAction(translated(row.caption), this);
            // Qt flips the check mark before it emits triggered, so the handler finds the new
            // state. A setChecked from code changes the mark without running the handler.
            action->setCheckable(true);
            connect(action, &QAction::triggered, this,
                    [this, handler = row.handler] { handler(receivers()); });
            break;
        case EntryKind::Separator:
            action = new QAction(this);
            action->setSeparator(true);
            break;
        case EntryKind::Submenu:
            // There is one m_reopenMenu, the menu FormCreate gives to the RUManager, so the table
            // should hold a single row of this kind: a second would take the first one's place in
            // the member.
            m_reopenMenu = new QMenu(translated(row.caption), this);
            m_reopenMenu->setObjectName(QStringLiteral("ReOpenMenu"));
            action = m_reopenMenu->menuAction();
            // Starts disabled, as the recent names are loaded only later, in FormCreate.
            action->setEnabled(false);
            break;
        case EntryKind::Undo:
            // Qt keeps this action's text and enabled state in step with the history. The caption
            // is the word put before the step's name, as in "Undo" followed by "Edit 'Zeta'".
            action = m_document->history()->createUndoAction(this, translated(row.caption));
            break;
        case EntryKind::Redo:
            action = m_document->history()->createRedoAction(this, translated(row.caption));
            break;
        }
        // The name is also the key in m_actions, so it must be unique among the rows that are
        // looked up: a later action with the same name replaces the earlier one there.
        action->setObjectName(QLatin1String(row.objectName));
        action->setShortcuts(shortcutsOf(row));
        // A row without a menu still gets its action, which the tree's context menu can then find
        // in m_actions.
        if (menu)
            menu->addAction(action);
        m_actions.insert(action->objectName(), action);
    }
}

// Built afresh for each triggered action from the members as they are at that moment. The values
// are matched by position, so their order has to follow the fields of ActionTable::Receivers.
ActionTable::Receivers TMainForm::receivers()
{
    return {this, m_document, m_selection, m_files, m_recovery, m_bookmarks, m_clipboard, m_tools, m_find};
}

void TMainForm::createToolbar()
{
    Toolbar = new SpeedBar(tr("Toolbar"), this);
    Toolbar->setObjectName(QStringLiteral("Toolbar"));
    Toolbar->setFont(
        fontWithFallbacks({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                           QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")},
                          11, QFont::SansSerif));
    // The customize window lists the sections by these captions; the bar knows them by their names.
    const auto sectionCaption = [this](const QString &name) {
        // Only these two names get a translated caption of their own; any other section shows its
        // name as it is.
        return name == QLatin1String("FileMenu")   ? tr("File Menu")
               : name == QLatin1String("EditMenu") ? tr("Edit Menu")
                                                   : name;
    };
    // Maps a section's name to the number addSection returned. A section is added when the first
    // row naming it comes up, so the sections are created in the order of their first rows in the
    // table.
    QHash<QString, int> sections;
    for (const ActionTable::ToolbarRow &item : ActionTable::toolbar()) {
        const QString section = QLatin1String(item.section);
        if (!sections.contains(section))
            sections.insert(section, Toolbar->addSection(section, sectionCaption(section)));
        const QString base = QStringLiteral(":/toolbar/");
        const QIcon picture = SpeedBar::makePicture(
            base + QLatin1String(item.picture),
            item.disabledPicture ? base + QLatin1String(item.disabledPicture) : QString());
        // The button shares the menu's action, found by name. The name in the toolbar table must
        // therefore exist among the entries, since a lookup that fails gives a null pointer.
        Toolbar->addItem(sections.value(section), m_actions.value(QLatin1String(item.action)),
                         QLatin1String(item.objectName), ActionTable::translated(item.buttonCaption),
                         ActionTable::translated(item.caption), ActionTable::translated(item.hint), picture);
    }
    addToolBar(Qt::TopToolBarArea, Toolbar);
}

void TMainForm::createCentralArea()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Made before the two panes, which take it as their parent in createCommentPane and
    // createTree.
    Divider = new QSplitter(Qt::Vertical, central);
    Divider->setObjectName(QStringLiteral("Divider"));
    Divider->setChildrenCollapsible(false);
    Divider->setHandleWidth(3);
    createCommentPane();
    createTree();
    // Adding the panes in this order makes the comment pane number 0 and the tree number 1, the
    // numbers the stretch factors and sizes below go by.
    Divider->addWidget(Memo1);
    Divider->addWidget(TreeView);
    // When the window grows, the tree takes the extra height and the comment pane keeps its own.
    Divider->setStretchFactor(0, 0);
    Divider->setStretchFactor(1, 1);
    // The tree gets what is left of the client height: 415 less 88 for the comment pane, 3 for the
    // splitter's handle and 19 for the status bar is 305, less the height of the toolbar. A change
    // to setHandleWidth above has to be repeated in the 3 here.
    Divider->setSizes({MemoHeight, ClientHeight - SpeedBar::BarHeight - MemoHeight - 3 - StatusBarHeight});
    layout->addWidget(Divider);
    setCentralWidget(central);
    createStatusBar();
    // Tab goes from the tree to the comment pane, although the pane lies above the tree and was
    // created first.
    setTabOrder(TreeView, Memo1);
}

void TMainForm::createCommentPane()
{
    Memo1 = new QPlainTextEdit(Divider);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Both scroll bars stay visible, so the room for the text does not change with the length of a
    // comment.
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFont(fontWithFallbacks({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                                      QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")},
                                     12, QFont::Monospace));
    // One empty line, as a fresh comment pane shows.
    Memo1->setPlainText(QString());
}

void TMainForm::createTree()
{
    auto *tree = new NotebookTreeView(Divider);
    TreeView = tree;
    TreeView->setObjectName(QStringLiteral("TreeView"));
    // Must come before the connection to selectionModel() further down: setModel gives the view a
    // new selection model, and a connection to the earlier one would never report a selection in
    // this tree.
    TreeView->setModel(m_filter);
    m_selection = new TreeSelection(TreeView, m_filter, this);
    TreeView->setHeaderHidden(true);
    TreeView->setIndentation(19);
    // Lets the view measure one row and use that height for the others, which holds only while
    // every row is equally high. A delegate that draws taller rows for some nodes would need this
    // off.
    TreeView->setUniformRowHeights(true);
    TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Renaming in place starts with the platform's edit key or with a click on the node already
    // selected. A double click is not among the triggers.
    TreeView->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    TreeView->setRootIsDecorated(true);
    TreeView->setFrameShape(QFrame::StyledPanel);
    TreeView->setFrameShadow(QFrame::Sunken);
    TreeView->setIconSize(QSize(16, 16));
    TreeView->setFont(sansFont(11));
    Small = new ImageList(QSize(16, 16), this);
    Small->setObjectName(QStringLiteral("Small"));
    auto *delegate = new NodeIconDelegate(Small, NotebookModel::ImageIndexRole,
                                          NotebookModel::SelectedImageIndexRole, TreeView);
    delegate->setObjectName(QStringLiteral("NodeIconDelegate"));
    delegate->setSiteIconRoles(NotebookModel::IconRole, NotebookModel::HasParentRole);
    // The saved choice is applied to the delegate here; the constructor later copies it from the
    // delegate to the check mark in the menu.
    delegate->setSiteIconsShown(WindowPlacement::showsSiteIcons());
    m_nodeIcons = delegate;
    TreeView->setItemDelegate(delegate);
    delegate->hideSelectionWithoutFocus(TreeView);
    connect(tree, &NotebookTreeView::nodeDropped, this,
            [this](const QModelIndex &target, NotebookTreeView::HitTests zones) {
                TreeViewDragDrop(target, int(zones));
            });
    connect(TreeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMainForm::TreeViewChange);
    connect(tree, &NotebookTreeView::connectRequested, this, &TMainForm::BrowseBtnClick);
    // Receives m_actions, which createActions must have filled by now.
    new TreeContextMenu(tree, m_actions, this);
}

void TMainForm::createInvitation()
{
    auto *invitation = new EmptyTreeInvitation(TreeView, notebook(),
                                               {m_actions.value(QStringLiteral("NewItem")),
                                                m_actions.value(QStringLiteral("OpenItem")),
                                                m_actions.value(QStringLiteral("ImportBookmarks1"))});
    // A function rather than a list, so the names can be fetched when needed and include notebooks
    // that joined the recent ones after this call.
    invitation->setRecentSource([this] { return RUManager->names(); });
    // A name chosen here takes the same way as one clicked in the reopen menu. The handler is
    // given an empty string and 0 for the two arguments this signal does not carry.
    connect(invitation, &EmptyTreeInvitation::recentChosen, this,
            [this](const QString &path) { RUManagerClick(path, QString(), 0); });
}

void TMainForm::createStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    QFont statusFont = sansFont(13);
    statusFont.setBold(true);
    StatusBar->setFont(statusFont);
    Theme::setFixedTextColor(StatusBar, Qt::black);
    StatusBar->setMinimumHeight(StatusBarHeight);
    setStatusBar(StatusBar);
}

// Ties the window to the document's signals. FModified and FCurrentFile are copies kept up to date
// by the two connections below, so a change has to go through the document to reach them.
void TMainForm::connectDocument()
{
    // "[*]" in a title is Qt's mark of unsaved changes; in a path it is text, written "[*][*]".
    connect(m_document, &NotebookDocument::captionChanged, this, [this](const QString &caption) {
        // replace works in place, so it is applied to a copy of the constant argument. A file
        // named "a[*].txt" is passed on as "a[*][*].txt" and reads "a[*].txt" in the title.
        setWindowTitle(QString(caption).replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
    });
    connect(m_document, &NotebookDocument::modifiedChanged, this,
            [this](bool modified) { FModified = modified; });
    connect(m_document, &NotebookDocument::currentFileChanged, this,
            [this](const QString &path) { FCurrentFile = path; });
    // A replaced tree has no selection; the comment pane keeps what it showed.
    connect(notebook(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_selection->select({}); });
    // An edit or an undo that changes the selected item's address shows the new one.
    connect(notebook(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                if (m_moving)
                    return; // a drop leaves the views as they were
                const QModelIndex selected = m_selection->current();
                // Row numbers count within one parent, so the parents are compared first. A change
                // of rows 2 to 4 covers a selected row 3 under the same parent, but not a row 3
                // somewhere else in the tree.
                if (selected.isValid() && selected.parent() == topLeft.parent() &&
                    selected.row() >= topLeft.row() && selected.row() <= bottomRight.row())
                    ShowItemAddress();
            });
    // A sort after a rename or an edit may carry the selected node out of sight: follow it.
    const auto followSelection = [this] {
        const QModelIndex selected = m_selection->current();
        if (selected.isValid())
            m_selection->scrollTo(selected);
    };
    // Two signals are needed: a sort reports a changed layout, whereas a node put in another place
    // is reported as moved rows.
    connect(notebook(), &QAbstractItemModel::layoutChanged, this, followSelection);
    connect(notebook(), &QAbstractItemModel::rowsMoved, this, followSelection);
}

// The selection is emptied before the tree changes and set to the new node afterwards, so the
// views end up on the node just added.
QModelIndex TMainForm::AddModel(const QString &title)
{
    m_selection->select({});
    const QModelIndex index = m_document->addModel(title);
    m_selection->select(index);
    return index;
}

// Unlike AddModel, this leaves the selection to the caller. No list at all and an empty list are
// different arguments, and the difference is passed on to the document.
QModelIndex TMainForm::AddItemNode(const QString &title, const QModelIndex &parent,
                                   std::optional<QStringList> list)
{
    return m_document->addItemNode(title, parent, std::move(list));
}

void TMainForm::ClearBook()
{
    // Done first, while the selected index still belongs to a node that exists.
    m_selection->select({});
    m_document->clear();
}

void TMainForm::ShowFileInCaption(const QString &path)
{
    m_document->showFileInCaption(path);
}

QMenu *TMainForm::createPopupMenu()
{
    // Qt's menu of bars would let a right-click hide the toolbar or the find field for good.
    return nullptr;
}

void TMainForm::ExitItemClick()
{
    // Goes through closeEvent, so leaving by the menu asks the same question as closing the window
    // does.
    close();
}

void TMainForm::CustomizeToolbar1Click()
{
    Toolbar->customize();
}

void TMainForm::About1Click()
{
    Dialogs::exec(AboutBox);
}

void TMainForm::ShowSiteIconsClick()
{
    const bool shown = m_actions.value(QStringLiteral("ShowSiteIcons1"))->isChecked();
    WindowPlacement::setShowsSiteIcons(shown);
    m_nodeIcons->setSiteIconsShown(shown);
    // The tree's data has not changed, so the view is told to repaint with the delegate's new
    // setting.
    TreeView->viewport()->update();
}

void TMainForm::ShowHint(const QString &hint)
{
    // No time limit is given, so the hint stays until another message replaces it; an empty hint
    // clears the bar.
    StatusBar->showMessage(hint);
}

bool TMainForm::event(QEvent *event)
{
    // Status tips (toolbar buttons, highlighted menu entries, an empty one when a menu closes) are
    // the application's hint text; ShowHint runs only when it changes. The toolbar's hints were
    // split at "|" already, so a tip arrives as the text to show.
    if (event->type() == QEvent::StatusTip) {
        const QString text = static_cast<QStatusTipEvent *>(event)->tip();
        // A repeated tip is dropped, so it cannot wipe out a message written in between. If the
        // last hint was empty and a note is shown since, another empty tip leaves that note
        // standing.
        if (text != m_currentHint) {
            m_currentHint = text;
            ShowHint(text);
        }
        // The tip counts as handled even when nothing was shown. Passed on, it would reach
        // QMainWindow, which writes every tip to the status bar itself.
        return true;
    }
    return QMainWindow::event(event);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Asked before anything is put away: after a refusal the window stays open with its recovery
    // file and its watcher still at work.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // A window can receive more than one close event; the flag keeps the placement saved at the
    // first accepted one.
    if (!m_placementSaved) {
        m_placementSaved = true;
        WindowPlacement::save(this, Memo1);
    }
    // Comes only once closing is certain, because it ends the recovery file of this notebook. It
    // also waits for the writer to finish before the event is accepted.
    m_recovery->windowClosed();
    event->accept();
}

void TMainForm::showEvent(QShowEvent *event)
{
    // A window gets a show event each time it reappears, for example after being hidden. Restoring
    // only at the first keeps the place and size the user has given it since.
    if (!m_placementRestored) {
        m_placementRestored = true;
        WindowPlacement::restore(this, Divider);
    }
    QMainWindow::showEvent(event);
}

void TMainForm::showErrorBox(QWidget *parent, const QString &message)
{
    Dialogs::MessageRequest request;
    request.icon = QMessageBox::Critical;
    request.caption = NotebookDocument::baseCaption();
    // The full stop is added here, so callers can pass a bare message. showInformation below shows
    // its text exactly as given.
    request.text = Messages::withFullStop(message);
    Dialogs::message(parent, request);
}

// Like showErrorBox it needs no window object, only a parent for the box, which is how
// RecoveryCommands calls both.
void TMainForm::showInformation(QWidget *parent, const QString &text)
{
    Dialogs::MessageRequest request;
    request.icon = QMessageBox::Information;
    request.caption = NotebookDocument::baseCaption();
    request.text = text;
    Dialogs::message(parent, request);
}
