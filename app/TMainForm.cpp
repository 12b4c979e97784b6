// TMainForm: building the window, New, Exit, the caption rule, hints and the window placement.
#include "TMainForm.h"

#include "Dialogs.h"
#include "NotebookFilterModel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
const QString WindowCaption = QStringLiteral("Linquary");
}

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(WindowCaption);
    m_displayedCaption = WindowCaption;
    resize(555, 461);
    move(260, 149);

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
    TreeView->setFocus();
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate()
{
    FModified = false;
}

void TMainForm::createActions()
{
    auto make = [this](QAction *&action, const char *name, const QString &caption, void (TMainForm::*slot)()) {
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
    auto *bar = new QToolBar(QStringLiteral("Toolbar"), this);
    bar->setObjectName(QStringLiteral("Toolbar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->addAction(Exit1);
    bar->addAction(OpenItem);
    bar->addAction(SaveItem);
    bar->addAction(Connect1);
    bar->addSeparator();
    bar->addAction(Delete1);
    bar->addAction(Add1);
    bar->addAction(Edit1);
    addToolBar(Qt::TopToolBarArea, bar);
    Toolbar = bar;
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
    QFont memoFont(QStringLiteral("Courier New"));
    memoFont.setStyleHint(QFont::Monospace);
    memoFont.setPixelSize(12);
    Memo1->setFont(memoFont);

    TreeView = new QTreeView(Divider);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setModel(m_view);
    TreeView->setHeaderHidden(true);
    TreeView->setIndentation(19);
    TreeView->setUniformRowHeights(true);
    TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    QFont treeFont(QStringLiteral("Arial"));
    treeFont.setPixelSize(11);
    TreeView->setFont(treeFont);

    Divider->addWidget(Memo1);
    Divider->addWidget(TreeView);
    Divider->setStretchFactor(0, 0);
    Divider->setStretchFactor(1, 1);
    Divider->setSizes({88, 300});
    layout->addWidget(Divider);
    setCentralWidget(central);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    setStatusBar(StatusBar);

    setTabOrder(TreeView, Memo1);
    connect(TreeView->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TMainForm::TreeViewChange);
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

QModelIndex TMainForm::AddItemNode(const QString &title, const QModelIndex &parent, std::optional<QStringList> list)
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

void TMainForm::CustomizeToolbar1Click() {}

void TMainForm::ShowHint(const QString &hint)
{
    StatusBar->showMessage(hint);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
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

void TMainForm::restorePlacement() {}

void TMainForm::savePlacement()
{
    m_placementSaved = true;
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
