// TMainForm: building the window, New, Exit, the caption rule, hints and the window placement.
#include "TMainForm.h"

#include "Dialogs.h"
#include "Fonts.h"
#include "ImageList.h"
#include "NodeIconDelegate.h"
#include "NotebookFilterModel.h"
#include "NotebookTreeView.h"
#include "SpeedBar.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
const QString WindowCaption = QStringLiteral("Linquary");

// Where the window placement and the comment pane's size are kept in the settings.
const QString PlaceGroup = QStringLiteral("FormPlace");
const QString StorageGroup = QStringLiteral("FormStorage");
const QString GeometryKey = QStringLiteral("Geometry");
const QString PixelsPerInchKey = QStringLiteral("PixelsPerInch");
const QString MemoHeightKey = QStringLiteral("Memo1.Height");
const QString MemoWidthKey = QStringLiteral("Memo1.Width");

// Design sizes: the area below the menu bar is 547 by 415 pixels; the comment pane is 88 high.
constexpr int ClientWidth = 547;
constexpr int ClientHeight = 415;
constexpr int MemoHeight = 88;
constexpr int StatusBarHeight = 19;

// The tooltips of the whole application: a plain rectangle with the text centred.
const QString ToolTipStyle = QStringLiteral(
    "QToolTip { color: black; background-color: #ffffe1; border: 1px solid black; padding: 1px 3px;"
    " qproperty-alignment: AlignCenter; }");

} // namespace

// The pictures live in the GUI library, a static library: its resources are registered here.
static void initResources()
{
    Q_INIT_RESOURCE(linquary);
}

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent)
{
    initResources();
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(WindowCaption);
    m_displayedCaption = WindowCaption;
    setWindowIcon(QIcon(QStringLiteral(":/linquary.png")));

    m_notebook = new NotebookModel(this);
    m_notebook->setObjectName(QStringLiteral("Notebook"));
    m_view = m_filter = new NotebookFilterModel(this);
    m_view->setObjectName(QStringLiteral("NotebookView"));
    m_view->setRecursiveFilteringEnabled(true);
    m_view->setDynamicSortFilter(false);
    m_view->setSourceModel(m_notebook);

    createActions();
    createMenus();
    createToolbar();
    createCentralArea();
    FormCreate();
    createConnect();
    createEditing();
    createFileCommands();
    createFind();
    // Below the menu bar the window keeps its design size; it opens at its design position.
    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    move(260, 149);
    TreeView->setFocus();
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate()
{
    // Tooltips of every window take the program's style.
    if (!qApp->styleSheet().contains(ToolTipStyle))
        qApp->setStyleSheet(qApp->styleSheet() + ToolTipStyle);
    // Status tips reach the status bar through event(), which applies the hint rule.
    // The node pictures; without them the tree shows its nodes without pictures.
    Small->loadStrip(QStringLiteral(":/NetImages.bmp"), QColor(128, 128, 0));
    FModified = false;
}

void TMainForm::createActions()
{
    auto make = [this](QAction *&action, const char *name, const QString &caption,
                       void (TMainForm::*slot)()) {
        action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        if (slot)
            connect(action, &QAction::triggered, this, slot);
    };
    make(NewItem, "NewItem", QStringLiteral("&New"), &TMainForm::NewItemClick);
    make(OpenItem, "OpenItem", QStringLiteral("Open"), &TMainForm::OpenItemClick);
    make(SaveItem, "SaveItem", QStringLiteral("&Save"), &TMainForm::SaveResource1);
    make(SaveAs1, "SaveAs1", QStringLiteral("&Save As"), &TMainForm::SaveResource);
    make(Connect1, "Connect1", QStringLiteral("&Connect"), &TMainForm::BrowseBtnClick);
    make(CustomizeToolbar1, "CustomizeToolbar1", QStringLiteral("&Customize Toolbar..."),
         &TMainForm::CustomizeToolbar1Click);
    make(Exit1, "Exit1", QStringLiteral("&Exit"), &TMainForm::ExitItemClick);
    make(Add1, "Add1", QStringLiteral("&Add New Item"), &TMainForm::Add1Click);
    make(Edit1, "Edit1", QStringLiteral("&Edit"), &TMainForm::Edit1Click);
    make(Delete1, "Delete1", QStringLiteral("&Delete"), &TMainForm::Delete1Click);
    make(About1, "About1", QStringLiteral("&About..."), &TMainForm::About1Click);
    Add1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    Edit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    Delete1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
}

void TMainForm::createMenus()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    mFile = menuBar()->addMenu(QStringLiteral("&File"));
    mFile->setObjectName(QStringLiteral("mFile"));
    mFile->addAction(NewItem);
    mFile->addAction(OpenItem);
    ReOpenMenu = mFile->addMenu(QStringLiteral("Re-Open"));
    ReOpenMenu->setObjectName(QStringLiteral("ReOpenMenu"));
    ReOpen1 = ReOpenMenu->menuAction();
    ReOpen1->setObjectName(QStringLiteral("ReOpen1"));
    ReOpen1->setEnabled(false);
    mFile->addAction(SaveItem);
    mFile->addAction(SaveAs1);
    mFile->addSeparator()->setObjectName(QStringLiteral("N3"));
    mFile->addAction(Connect1);
    mFile->addSeparator()->setObjectName(QStringLiteral("N2"));
    mFile->addAction(CustomizeToolbar1);
    mFile->addSeparator()->setObjectName(QStringLiteral("N1"));
    mFile->addAction(Exit1);

    List1 = menuBar()->addMenu(QStringLiteral("Edit"));
    List1->setObjectName(QStringLiteral("List1"));
    List1->addAction(Add1);
    List1->addAction(Edit1);
    List1->addAction(Delete1);

    Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Help1->addAction(About1);
}

void TMainForm::createToolbar()
{
    m_speedBar = new SpeedBar(QStringLiteral("Toolbar"), this);
    m_speedBar->setObjectName(QStringLiteral("Toolbar"));
    m_speedBar->setFont(
        fontWithFallbacks({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                           QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")},
                          11, QFont::SansSerif));
    auto picture = [](const char *name, const char *disabledName = nullptr) {
        const QString base = QStringLiteral(":/toolbar/");
        return SpeedBar::makePicture(QPixmap(base + QLatin1String(name)),
                                     disabledName ? QPixmap(base + QLatin1String(disabledName)) : QPixmap());
    };
    const int fileMenu = m_speedBar->addSection(QStringLiteral("FileMenu"));
    m_speedBar->addItem(fileMenu, Exit1, QStringLiteral("ExitBtn"), QStringLiteral("Exit"),
                        QStringLiteral("Exit"), QStringLiteral("Exit|"), picture("exit.png"));
    m_speedBar->addItem(fileMenu, OpenItem, QStringLiteral("OpenBtn"), QStringLiteral("Open"),
                        QStringLiteral("Open"), QStringLiteral("Open|"), picture("open.png"));
    m_speedBar->addItem(fileMenu, SaveItem, QStringLiteral("SaveBtn"), QStringLiteral("Save"),
                        QStringLiteral("Save"), QStringLiteral("Save|"), picture("save.png"));
    m_speedBar->addItem(fileMenu, Connect1, QStringLiteral("BrowseBtn"), QStringLiteral("Connect"),
                        QStringLiteral("Connect"), QStringLiteral("Connect|"), picture("browse.png"));
    const int editMenu = m_speedBar->addSection(QStringLiteral("EditMenu"));
    m_speedBar->addItem(editMenu, Delete1, QStringLiteral("SpeedItem1"), QStringLiteral("Delete\nItem"),
                        QStringLiteral("Delete Notebook Item"), QStringLiteral("Delete Notebook Item|"),
                        picture("delete.png"));
    m_speedBar->addItem(editMenu, Add1, QStringLiteral("SpeedItem2"), QStringLiteral("New\nItem"),
                        QStringLiteral("Add Notebook Item"), QStringLiteral("Add Notebook Item|"),
                        picture("new.png", "new-disabled.png"));
    m_speedBar->addItem(editMenu, Edit1, QStringLiteral("SpeedItem3"), QStringLiteral("Edit\nItem"),
                        QStringLiteral("Edit Notebook Item"), QStringLiteral("Edit Notebook Item|"),
                        picture("edit.png", "edit-disabled.png"));
    addToolBar(Qt::TopToolBarArea, m_speedBar);
    Toolbar = m_speedBar;
}

void TMainForm::createCentralArea()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Divider = new QSplitter(Qt::Vertical, central);
    Divider->setObjectName(QStringLiteral("Divider"));
    Divider->setChildrenCollapsible(false);
    Divider->setHandleWidth(3);

    Memo1 = new QPlainTextEdit(Divider);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFont(fontWithFallbacks({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                                      QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")},
                                     12, QFont::Monospace));
    // One empty line, as a fresh comment pane shows.
    Memo1->setPlainText(QString());

    TreeView = new NotebookTreeView(Divider);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setModel(m_view);
    TreeView->setHeaderHidden(true);
    TreeView->setIndentation(19);
    TreeView->setUniformRowHeights(true);
    TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    TreeView->setRootIsDecorated(true);
    TreeView->setFrameShape(QFrame::StyledPanel);
    TreeView->setFrameShadow(QFrame::Sunken);
    TreeView->setIconSize(QSize(16, 16));
    TreeView->setFont(fontWithFallbacks({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                                         QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")},
                                        11, QFont::SansSerif));
    Small = new ImageList(QSize(16, 16), this);
    Small->setObjectName(QStringLiteral("Small"));
    m_nodeDelegate = new NodeIconDelegate(Small, NotebookModel::ImageIndexRole,
                                          NotebookModel::SelectedImageIndexRole, TreeView);
    m_nodeDelegate->setObjectName(QStringLiteral("NodeIconDelegate"));
    TreeView->setItemDelegate(m_nodeDelegate);
    m_nodeDelegate->hideSelectionWithoutFocus(TreeView);

    Divider->addWidget(Memo1);
    Divider->addWidget(TreeView);
    Divider->setStretchFactor(0, 0);
    Divider->setStretchFactor(1, 1);
    Divider->setSizes({MemoHeight, ClientHeight - SpeedBar::BarHeight - MemoHeight - 3 - StatusBarHeight});
    layout->addWidget(Divider);
    setCentralWidget(central);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    QFont statusFont = fontWithFallbacks({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                                          QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")},
                                         13, QFont::SansSerif);
    statusFont.setBold(true);
    StatusBar->setFont(statusFont);
    QPalette statusPalette = StatusBar->palette();
    statusPalette.setColor(QPalette::WindowText, Qt::black);
    StatusBar->setPalette(statusPalette);
    StatusBar->setMinimumHeight(StatusBarHeight);
    setStatusBar(StatusBar);

    setTabOrder(TreeView, Memo1);
    connect(TreeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMainForm::TreeViewChange);
}

QModelIndex TMainForm::toView(const QModelIndex &notebookIndex) const
{
    return m_view->mapFromSource(notebookIndex);
}

QModelIndex TMainForm::fromView(const QModelIndex &viewIndex) const
{
    return m_view->mapToSource(viewIndex);
}

QModelIndex TMainForm::selectedIndex() const
{
    const QModelIndexList selected = TreeView->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : fromView(selected.constFirst());
}

void TMainForm::selectIndex(const QModelIndex &index)
{
    QItemSelectionModel *selection = TreeView->selectionModel();
    if (!index.isValid()) {
        selection->clear();
        return;
    }
    const QModelIndex viewIndex = toView(index);
    selection->setCurrentIndex(viewIndex, QItemSelectionModel::ClearAndSelect);
}

QModelIndex TMainForm::AddModel(const QString &title)
{
    selectIndex({});
    const QModelIndex index = m_notebook->addModel(title);
    selectIndex(index);
    return index;
}

QModelIndex TMainForm::AddItemNode(const QString &title, const QModelIndex &parent,
                                   std::optional<QStringList> list)
{
    return m_notebook->addItemNode(title, parent, std::move(list));
}

void TMainForm::ClearBook()
{
    selectIndex({});
    m_notebook->clear();
}

void TMainForm::ClearModel()
{
    ClearBook();
}

QString TMainForm::windowCaption()
{
    return WindowCaption;
}

void TMainForm::setDisplayedCaption(const QString &caption)
{
    m_displayedCaption = caption;
    setWindowTitle(caption);
}

void TMainForm::ShowFileInCaption(const QString &path)
{
    setDisplayedCaption(WindowCaption + QStringLiteral(" - [%1]").arg(path));
}

void TMainForm::ExitItemClick()
{
    close();
}

void TMainForm::CustomizeToolbar1Click()
{
    m_speedBar->customize();
}

void TMainForm::ShowHint(const QString &hint)
{
    StatusBar->showMessage(hint);
}

void TMainForm::applyHint(const QString &text)
{
    if (text == m_currentHint)
        return;
    m_currentHint = text;
    ShowHint(text);
}

bool TMainForm::event(QEvent *event)
{
    // Status tips (toolbar buttons, highlighted menu entries, an empty one when a menu closes)
    // are the application's hint text. The toolbar's hints were already split at "|" into
    // tooltip and status tip, so a tip arrives as the text to show: a recent file's name is
    // shown whole, whatever characters it holds.
    if (event->type() == QEvent::StatusTip) {
        applyHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    if (!m_placementSaved)
        savePlacement();
    event->accept();
}

void TMainForm::showEvent(QShowEvent *event)
{
    if (!m_placementRestored) {
        m_placementRestored = true;
        restorePlacement();
    }
    QMainWindow::showEvent(event);
}

void TMainForm::restorePlacement()
{
    QSettings settings;
    settings.beginGroup(PlaceGroup);
    const QByteArray geometry = settings.value(GeometryKey).toByteArray();
    // A placement stored at another resolution would put the window in the wrong place.
    if (!geometry.isEmpty() && settings.value(PixelsPerInchKey).toInt() == logicalDpiY())
        restoreGeometry(geometry);
    settings.endGroup();

    settings.beginGroup(StorageGroup);
    bool ok = false;
    const int height = settings.value(MemoHeightKey).toInt(&ok);
    // The pane's width follows the window's; its height is what the divider sets.
    if (ok && height > 0) {
        const QList<int> sizes = Divider->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        Divider->setSizes({height, qMax(total - height, 1)});
    }
    settings.endGroup();
}

void TMainForm::savePlacement()
{
    m_placementSaved = true;
    QSettings settings;
    settings.beginGroup(PlaceGroup);
    settings.setValue(GeometryKey, saveGeometry());
    settings.setValue(PixelsPerInchKey, logicalDpiY());
    settings.endGroup();
    settings.beginGroup(StorageGroup);
    settings.setValue(MemoHeightKey, Memo1->height());
    settings.setValue(MemoWidthKey, Memo1->width());
    settings.endGroup();
}

void TMainForm::showErrorBox(QWidget *parent, const QString &message)
{
    QString text = message;
    // A full stop follows text that ends in a character above it (a letter or digit, not "!" or ")").
    if (!text.isEmpty() && text.back().unicode() > u'.')
        text += u'.';
    Dialogs::MessageRequest request;
    request.icon = QMessageBox::Critical;
    request.caption = WindowCaption;
    request.text = text;
    Dialogs::message(parent, request);
}
