// ToolsCommands: every action of the tool windows is one undo step of the document.
#include "ToolsCommands.h"

#include "DuplicateIndex.h"
#include "DuplicatesWindow.h"
#include "LinkCheckWindow.h"
#include "NotebookDocument.h"
#include "TreeSelection.h"

#include <QAction>
#include <QTreeView>
#include <QUrl>

#include <vector>

namespace {
void bringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
} // namespace

ToolsCommands::ToolsCommands(NotebookDocument *document, DuplicateIndex *duplicates, TreeSelection *selection,
                             QWidget *window)
    : QObject(window)
    , m_document(document)
    , m_duplicates(duplicates)
    , m_selection(selection)
    , m_window(window)
{
    setObjectName(QStringLiteral("ToolsCommands"));
}

LinkCheckWindow *ToolsCommands::linkCheckWindow() const
{
    return LinkCheckWindow::existing(m_document->model());
}

void ToolsCommands::checkAllLinks()
{
    checkLinks(QModelIndex());
}

void ToolsCommands::checkLinksBelowSelection()
{
    checkLinks(m_selection->current());
}

void ToolsCommands::checkLinks(const QModelIndex &root)
{
    LinkCheckWindow *window = linkCheckWindow();
    if (!window) {
        window = new LinkCheckWindow(m_document->model(), root, m_window);
        connect(window, &LinkCheckWindow::selectNodeRequested, this, &ToolsCommands::showNode);
        connect(window, &LinkCheckWindow::useNewAddressRequested, this, &ToolsCommands::useNewAddresses);
        connect(window, &LinkCheckWindow::deleteItemsRequested, this, &ToolsCommands::deleteItems);
        // Undo and Redo reach the notebook from the results too: the main window's own actions, so
        // their keys and state are the same.
        for (const char *name : {"Undo1", "Redo1"})
            if (QAction *action = m_window->findChild<QAction *>(QLatin1String(name)))
                window->addAction(action);
        // Another notebook in the window (New, Open, a reload): these results are of the old one.
        connect(m_document->model(), &QAbstractItemModel::modelReset, window, &QDialog::reject);
    }
    if (!window->isRunning()) {
        window->setRoot(root);
        window->start();
    }
    bringToFront(window);
}

void ToolsCommands::findDuplicates()
{
    if (!m_duplicatesWindow) {
        m_duplicatesWindow = new DuplicatesWindow(m_duplicates, m_window);
        connect(m_duplicatesWindow, &DuplicatesWindow::showNodeRequested, this, &ToolsCommands::showNode);
        connect(m_duplicatesWindow, &DuplicatesWindow::deleteOthersRequested, this,
                [this](NotebookNode *kept, const QList<NotebookNode *> &others) {
                    deleteItems(others);
                    // The list stays in front for the next group; the tree shows what was kept.
                    selectNode(kept);
                });
        connect(m_duplicatesWindow, &DuplicatesWindow::deleteItemsRequested, this,
                &ToolsCommands::deleteItems);
    }
    m_duplicatesWindow->refresh();
    bringToFront(m_duplicatesWindow);
}

QString ToolsCommands::alsoFiledMessage(const NotebookNode *node) const
{
    return node ? m_duplicates->alsoFiledMessage(node) : QString();
}

void ToolsCommands::useNewAddresses(const QList<LinkAddressChange> &changes)
{
    std::vector<NotebookDocument::AddressChange> applied;
    applied.reserve(size_t(changes.size()));
    for (const LinkAddressChange &change : changes) {
        // The kind changes only with the scheme: an item of a kind of its own keeps it.
        const QString oldKind = change.node->line(LineType);
        const QString oldScheme =
            QUrl(LinkChecker::checkedAddress(oldKind, change.node->line(LineAddress))).scheme();
        const QString newScheme = QUrl(LinkChecker::checkedAddress(change.kind, change.address)).scheme();
        const QString kind = oldScheme.compare(newScheme, Qt::CaseInsensitive) == 0 ? oldKind : change.kind;
        applied.push_back({m_document->model()->indexFromNode(change.node), change.address, kind});
    }
    m_document->setAddresses(applied);
}

void ToolsCommands::deleteItems(const QList<NotebookNode *> &nodes)
{
    QModelIndexList indexes;
    for (const NotebookNode *node : nodes)
        indexes << m_document->model()->indexFromNode(node);
    m_document->deleteNodes(indexes);
}

void ToolsCommands::selectNode(const NotebookNode *node)
{
    const QModelIndex index = m_document->model()->indexFromNode(node);
    if (!index.isValid())
        return;
    m_selection->select(index);
    // The find field may hide the node: then the tree keeps what it shows.
    m_selection->scrollTo(index);
}

void ToolsCommands::showNode(const NotebookNode *node)
{
    selectNode(node);
    bringToFront(m_window);
    m_selection->tree()->setFocus();
}
