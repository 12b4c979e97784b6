// ToolsCommands: every action of the tool windows is one undo step of the document.
#include "ToolsCommands.h"

#include "CancelProgressDialog.h"
#include "Dialogs.h"
#include "DuplicateIndex.h"
#include "DuplicatesWindow.h"
#include "LinkCheckWindow.h"
#include "MessageText.h"
#include "Messages.h"
#include "NotebookDocument.h"
#include "SiteIconFetcher.h"
#include "TURL.h"
#include "TreeSelection.h"

#include <QAction>
#include <QHash>
#include <QProgressDialog>
#include <QTreeView>
#include <QUrl>

#include <vector>

namespace {
// Showing alone does not restack a window that is already open, so it is also raised and
// activated.
void bringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

// The most items a summary names.
constexpr int MaxNamedFailures = 200;
} // namespace

// The window is the QObject parent and deletes this object with its other children. The other
// pointers are just stored, so their objects have to outlive the commands.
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

// The window is looked up by the notebook model instead of being kept in a member, so the result
// is null when none exists and callers must test it.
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
    // With nothing selected the index is invalid, which checkLinks takes as the whole notebook.
    checkLinks(m_selection->current());
}

void ToolsCommands::checkLinks(const QModelIndex &root)
{
    LinkCheckWindow *window = linkCheckWindow();
    // The connections are made along with the window and not on each call; otherwise a second
    // check would make one click delete or change items twice.
    if (!window) {
        window = new LinkCheckWindow(m_document->model(), root, m_window);
        connect(window, &LinkCheckWindow::selectNodeRequested, this, &ToolsCommands::showNode);
        connect(window, &LinkCheckWindow::useNewAddressRequested, this, &ToolsCommands::useNewAddresses);
        connect(window, &LinkCheckWindow::deleteItemsRequested, this, &ToolsCommands::deleteItems);
        connect(window, &LinkCheckWindow::historyRecorded, this, &ToolsCommands::recordHistory);
        connect(window, &LinkCheckWindow::useArchivedCopyRequested, this, &ToolsCommands::useArchivedCopies);
        connect(window, &LinkCheckWindow::openAddressRequested, this, &ToolsCommands::openArchivedCopy);
        // Undo and Redo reach the notebook from the results too: the main window's own actions, so
        // their keys and state are the same.
        for (const char *name : {"Undo1", "Redo1"})
            if (QAction *action = m_window->findChild<QAction *>(QLatin1String(name)))
                window->addAction(action);
        // Another notebook in the window (New, Open, a reload): these results are of the old one.
        connect(m_document->model(), &QAbstractItemModel::modelReset, window, &QDialog::reject);
    }
    // A check in progress keeps its root: asking for another subtree meanwhile just brings the
    // window to the front. A finished one is started again with the new root.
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
                    // The others are deleted before the kept node is selected, so the selection is
                    // made in the tree as it is after the deletion. selectNode is used rather than
                    // showNode because the latter would bring the main window to the front.
                    deleteItems(others);
                    // The list stays in front for the next group; the tree shows what was kept.
                    selectNode(kept);
                });
        connect(m_duplicatesWindow, &DuplicatesWindow::deleteItemsRequested, this,
                &ToolsCommands::deleteItems);
    }
    // The refresh runs at each call, also for a window that was open already, so the list matches
    // the notebook as it is now.
    m_duplicatesWindow->refresh();
    bringToFront(m_duplicatesWindow);
}

QString ToolsCommands::alsoFiledMessage(const NotebookNode *node) const
{
    return node ? Messages::alsoFiled(m_duplicates->alsoFiled(node)) : QString();
}

void ToolsCommands::useNewAddresses(const QList<LinkAddressChange> &changes)
{
    std::vector<NotebookDocument::AddressChange> applied;
    applied.reserve(size_t(changes.size()));
    for (const LinkAddressChange &change : changes) {
        // The kind changes only with the scheme: an item of a kind of its own keeps it.
        const QString oldKind = change.node->line(LineType);
        // Both addresses pass through checkedAddress with their own kind before the schemes are
        // compared, so the comparison is made on what the link checker would request.
        const QString oldScheme =
            QUrl(LinkChecker::checkedAddress(oldKind, change.node->line(LineAddress))).scheme();
        const QString newScheme = QUrl(LinkChecker::checkedAddress(change.kind, change.address)).scheme();
        const QString kind = oldScheme.compare(newScheme, Qt::CaseInsensitive) == 0 ? oldKind : change.kind;
        applied.push_back({m_document->model()->indexFromNode(change.node), change.address, kind});
    }
    // All changes go to the document in one call, so a single Undo takes back the whole batch.
    m_document->setAddresses(applied);
}

void ToolsCommands::recordHistory(const QList<LinkHistoryChange> &changes)
{
    std::vector<NotebookDocument::RecordChange> records;
    records.reserve(size_t(changes.size()));
    for (const LinkHistoryChange &change : changes) {
        const QModelIndex index = m_document->model()->indexFromNode(change.node);
        // A node without a valid index cannot be addressed in the model, so it is skipped and the
        // rest are still recorded.
        if (!index.isValid())
            continue;
        // The record is copied and only its check history replaced, so title, address, icon and
        // the other fields go back unchanged.
        NodeRecord record = change.node->record();
        record.check = change.history;
        records.push_back({index, std::make_shared<const NodeRecord>(std::move(record))});
    }
    m_document->setRecords(records, StepKind::CheckLinks);
}

void ToolsCommands::useArchivedCopies(const QList<LinkAddressChange> &changes, const QStringList &comments)
{
    std::vector<NotebookDocument::AddressChange> applied;
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const LinkAddressChange &change = changes[i];
        // Comments belong to changes by position. QList::value gives an empty string past the end,
        // so a shorter list of comments is harmless. The kind is taken as given, without the
        // scheme comparison of useNewAddresses.
        applied.push_back({m_document->model()->indexFromNode(change.node), change.address, change.kind,
                           comments.value(i)});
    }
    m_document->setAddresses(applied, StepKind::UseArchivedCopy);
}

void ToolsCommands::openArchivedCopy(const QString &address)
{
    // Results above 32 mean success, by the convention of the Windows ShellExecute function.
    // SW_SHOWNOACTIVATE opens the page without taking the focus from the results.
    if (ShellOpen(address, QString(), QString(), SW_SHOWNOACTIVATE) > 32)
        return;
    Dialogs::MessageRequest message;
    message.icon = QMessageBox::Warning;
    message.caption = QStringLiteral("Linquary");
    message.text = tr("Cannot open the archived copy \"%1\".").arg(address);
    // The message belongs over the results window the request came from, and over the main window
    // if that one no longer exists.
    Dialogs::message(linkCheckWindow() ? static_cast<QWidget *>(linkCheckWindow()) : m_window, message);
}

void ToolsCommands::deleteItems(const QList<NotebookNode *> &nodes)
{
    // The indexes are all collected before anything is deleted, since removing a row shifts those
    // after it. The single deleteNodes call keeps the deletion one undo step.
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

// The focus goes to the tree last, after the main window is active, so that keys and commands act
// on the node just selected.
void ToolsCommands::showNode(const NotebookNode *node)
{
    selectNode(node);
    bringToFront(m_window);
    m_selection->tree()->setFocus();
}

SiteIconFetcher *ToolsCommands::siteIconFetcher() const
{
    return m_iconFetcher;
}

void ToolsCommands::fetchSiteIcons()
{
    // One fetch runs at a time; asking again brings its progress to the front, if the dialog still
    // exists.
    if (m_iconFetcher && m_iconFetcher->isRunning()) {
        if (m_iconProgress)
            bringToFront(m_iconProgress);
        return;
    }
    const NotebookModel *model = m_document->model();
    const NotebookNode *root = model->nodeFromIndex(QModelIndex());
    // The selected node limits the fetch to its subtree. Without a selection, or if the node found
    // is the root itself, the whole notebook is used.
    if (const NotebookNode *selected = model->nodeFromIndex(m_selection->current());
        selected && selected->hasParent())
        root = selected;
    std::vector<SiteIconTarget> targets = SiteIconFetcher::snapshot(*root);
    if (targets.empty()) {
        Dialogs::MessageRequest request;
        request.icon = QMessageBox::Information;
        request.caption = NotebookDocument::baseCaption();
        request.text =
            root->isRoot()
                ? tr("Every web item of the notebook has its site icon already.")
                : tr("Every web item of \"%1\" has its site icon already.").arg(escapeControls(root->text()));
        Dialogs::message(m_window, request);
        return;
    }
    // The fetcher is kept for later runs and connected to siteIconsFetched just once, so a second
    // fetch does not report its results twice.
    if (!m_iconFetcher) {
        m_iconFetcher = new SiteIconFetcher(this);
        connect(m_iconFetcher, &SiteIconFetcher::finished, this, &ToolsCommands::siteIconsFetched);
    }
    // The number is taken now because the targets are moved into start() further down.
    const int total = int(targets.size());
    auto *progress = new CancelProgressDialog(tr("Fetching site icons..."), tr("Cancel"), 0, total, m_window);
    m_iconProgress = progress;
    progress->setObjectName(QStringLiteral("SiteIconProgress"));
    progress->setWindowTitle(tr("Fetch Site Icons"));
    progress->setAttribute(Qt::WA_DeleteOnClose);
    // Cancel stops the requests; the icons found so far still go into the notebook.
    connect(progress, &QProgressDialog::canceled, m_iconFetcher, &SiteIconFetcher::cancel);
    // The dialog is the context object, so this connection ends with it and a later run does not
    // reach a deleted dialog.
    connect(m_iconFetcher, &SiteIconFetcher::progressChanged, progress, [progress](int done, int all) {
        progress->setMaximum(all);
        progress->setValue(done);
        progress->setLabelText(tr("Fetching site icons: %1 of %2 items...").arg(done).arg(all));
    });
    progress->show();
    // Sharing gets the notebook's root even when the fetch covers a subtree. It comes before
    // start(), as do the connections, so nothing the run reports can be missed.
    m_iconFetcher->shareWith(*model->nodeFromIndex(QModelIndex()));
    m_iconFetcher->start(std::move(targets));
}

void ToolsCommands::siteIconsFetched()
{
    // Hiding does not close the dialog, so WA_DeleteOnClose would not take effect here and the
    // deletion is asked for explicitly.
    if (m_iconProgress) {
        m_iconProgress->hide();
        m_iconProgress->deleteLater();
    }
    const std::vector<SiteIconResult> &results = m_iconFetcher->results();
    // The tree may have changed meanwhile: each item is found again by its identity, and keeps an
    // icon or an address it was given since.
    QHash<quint64, const SiteIconResult *> fetched;
    // The hash points into the fetcher's results, which must not change until the walk below is
    // done. Results with other outcomes are left for the summary.
    for (const SiteIconResult &r : results)
        if (r.outcome == SiteIconResult::Outcome::Fetched)
            fetched.insert(r.target.id, &r);
    std::vector<NotebookDocument::RecordChange> changes;
    NotebookModel *model = m_document->model();
    std::vector<const NotebookNode *> pending{model->nodeFromIndex(QModelIndex())};
    // The walk stops as soon as each fetched icon has met its node. Icons of items deleted
    // meanwhile stay in the hash, and the walk then covers the whole tree.
    while (!pending.empty() && !fetched.isEmpty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        for (int i = 0; i < node->childCount(); ++i)
            pending.push_back(node->child(i));
        // take() removes the entry and gives null for an id that was not fetched. Children are
        // pushed before this, so skipping a node does not skip its subtree.
        const SiteIconResult *r = fetched.take(node->id());
        if (!r || !node->record().icon.isEmpty() ||
            LinkChecker::checkedAddress(node->line(LineType), node->line(LineAddress)) != r->target.url)
            continue;
        auto record = std::make_shared<NodeRecord>(node->record());
        record->icon = r->icon;
        changes.push_back({model->indexFromNode(node), std::move(record)});
    }
    // The records are set after the walk, so the tree does not change under it. With no icon to
    // store, the document gets no empty undo step.
    if (!changes.empty())
        m_document->setRecords(changes, StepKind::FetchIcons);

    int notFound = 0, cancelled = 0;
    QStringList failures;
    for (const SiteIconResult &r : results) {
        if (r.outcome == SiteIconResult::Outcome::Cancelled)
            ++cancelled;
        if (r.outcome != SiteIconResult::Outcome::NotFound)
            continue;
        // The count goes on past the limit while the list stops: 250 failures give 200 named lines
        // and the line "... and 50 more".
        if (++notFound <= MaxNamedFailures)
            failures << QStringLiteral("%1: %2").arg(escapeControls(r.target.path),
                                                     escapeControls(Messages::siteIconFailures(r.failures)));
    }
    if (notFound > MaxNamedFailures)
        failures << tr("... and %n more", nullptr, notFound - MaxNamedFailures);
    // Each text in the English form its number takes, as the German ones are made from them.
    const int found = int(changes.size());
    // The number is that of icons stored, not fetched: if five were fetched and one item was
    // deleted meanwhile, it says 4.
    QStringList parts{found == 1 ? tr("%n site icon fetched", nullptr, found)
                                 : tr("%n site icons fetched", nullptr, found),
                      tr("%n not found", nullptr, notFound)};
    if (cancelled)
        parts << tr("%n not asked for (cancelled)", nullptr, cancelled);
    Dialogs::MessageRequest request;
    request.icon = notFound ? QMessageBox::Warning : QMessageBox::Information;
    request.caption = NotebookDocument::baseCaption();
    request.text = parts.join(QStringLiteral(", ")) + u'.';
    if (notFound) {
        // The message names at most five failures, and the details hold the full list. With six
        // failures the text shows five and then "...".
        const QStringList named = failures.mid(0, 5);
        request.text += u'\n' + named.join(u'\n');
        if (failures.size() > named.size())
            request.text += QStringLiteral("\n...");
        request.details = failures.join(u'\n');
    }
    Dialogs::message(m_window, request);
}
