// MergeCommands: a merge replaces the tree's models in one undo step and writes nothing; every conflict
// is kept both ways until the user settles it in the merge window, each choice a step of its own.
#include "MergeCommands.h"

#include "Dialogs.h"
#include "ExternalChangeWatcher.h"
#include "FileCommands.h"
#include "MergeWindow.h"
#include "Messages.h"
#include "NotebookDocument.h"
#include "NotebookWalk.h"
#include "TMainForm.h"
#include "TreeSelection.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QUndoStack>

#include <unordered_set>

namespace {
// Merges another notebook file into the open one: a file the user picks, the version on disk, or a
// conflict copy found beside the notebook. Reading and saving keep a base copy, which lets
// mergeFrom tell a deletion from an addition. mergeFrom then replaces the models, remembers its
// undo command and fills m_conflicts and m_chosen, which run parallel by row. choose turns a
// decision in the merge window into a further undo step, and historyMoved keeps the window's marks
// in line with Undo and Redo. A folder watch drives the offer of conflict copies in the status
// bar.
QString absolute(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

// Whether two versions come from one notebook: a node of the one has the identity of a node of the
// other. Otherwise the base says nothing about them and the merge compares only the two.
bool sharesIdentities(const NotebookNode &a, const NotebookNode &b)
{
    // The ids of the first tree are collected whole, then the second is searched until one
    // matches. An id of 0 is no identity, so two trees with only zero ids share nothing.
    std::unordered_set<quint64> ids;
    walkNotebook(a, [&](const NotebookNode &node, int) { ids.insert(node.id()); });
    bool shared = false;
    walkNotebook(b, [&](const NotebookNode &node, int) {
        shared = shared || (node.id() != 0 && ids.count(node.id()) > 0);
        return !shared;
    });
    return shared;
}

// A Yes and No question with Yes as the default. Callers change the icon or the default button
// where agreeing has a heavier outcome.
Dialogs::MessageRequest question(const QString &text)
{
    Dialogs::MessageRequest request;
    request.icon = QMessageBox::Question;
    request.caption = NotebookDocument::baseCaption();
    request.text = text;
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::Yes;
    request.buttonTexts = {{QMessageBox::Yes, MergeCommands::tr("&Yes")},
                           {QMessageBox::No, MergeCommands::tr("&No")}};
    return request;
}
} // namespace

// The connections carry the order the base copy needs: aboutToRead notes the file's state, opened
// uses that note, and saved renews the base.
MergeCommands::MergeCommands(NotebookDocument *document, FileCommands *files, ExternalChangeWatcher *watcher,
                             const QString &backupsFolder, QStatusBar *status, QWidget *window)
    : QObject(window)
    , m_document(document)
    , m_files(files)
    , m_watcher(watcher)
    , m_status(status)
    , m_window(window)
    , m_base(backupsFolder)
{
    setObjectName(QStringLiteral("MergeCommands"));
    m_settle.setSingleShot(true);
    m_settle.setInterval(200);
    connect(&m_settle, &QTimer::timeout, this, &MergeCommands::lookForConflictCopies);
    // Each change in the folder starts the 200 ms again, so a burst of changes leads to one search
    // after the last of them.
    connect(&m_folderWatch, &QFileSystemWatcher::directoryChanged, this, [this] { m_settle.start(); });
    connect(files, &FileCommands::aboutToRead, this, &MergeCommands::notebookRead);
    connect(files, &FileCommands::opened, this, &MergeCommands::notebookOpened);
    connect(files, &FileCommands::saved, this, &MergeCommands::notebookSaved);
    connect(document, &NotebookDocument::currentFileChanged, this, [this] {
        watchFolder();
        lookForConflictCopies();
    });
    connect(document->history(), &QUndoStack::indexChanged, this, &MergeCommands::historyMoved);
}

// The base copy ------------------------------------------------------------------------------------

void MergeCommands::notebookRead(const QString &path)
{
    // The state is taken before the file is read. If another program writes it meanwhile, the file
    // no longer matches this note, and the newer content can be told from what was read.
    m_readPath = absolute(path);
    m_beforeRead = FileIdentity::statOf(path);
}

void MergeCommands::notebookOpened()
{
    const QString path = m_document->currentFile();
    // Only a notebook read whole has a current file; a damaged read is no base to merge against.
    if (!path.isEmpty() && absolute(path) == m_readPath)
        keepBase(path, m_beforeRead);
    // What was merged earlier belonged to the notebook as it was; after opening, every conflict
    // copy still in the folder is offered again.
    m_merged.clear();
    watchFolder();
    lookForConflictCopies();
}

void MergeCommands::notebookSaved(const QString &path)
{
    if (m_document->model()->rowCount() == 0)
        return; // nothing was written
    // The file on disk is now what the notebook holds, so its state after the save describes the
    // new base.
    keepBase(path, FileIdentity::statOf(path));
}

// A failure here does not stop the open, save or merge that led to it; it is only noted in the
// status bar.
void MergeCommands::keepBase(const QString &path, const FileIdentity &known)
{
    const BaseCopyResult result = m_base.keep(path, known);
    if (result.ok())
        return;
    // Never over another note: the backup of the same save says so first when the folder is the cause.
    if (m_status->currentMessage().isEmpty())
        m_status->showMessage(Messages::baseCopyFailed(result));
}

// Merging -----------------------------------------------------------------------------------------

void MergeCommands::mergeFile()
{
    Dialogs::FileRequest request;
    request.title = tr("Merge Linquary");
    request.filter = tr("Linquary (*.lqy)");
    request.defaultSuffix = QStringLiteral("lqy");
    request.directory = QFileInfo(m_document->currentFile()).absolutePath();
    // A cancelled dialog gives no value, and nothing is merged.
    if (const std::optional<QString> chosen = Dialogs::askFileName(m_window, request))
        mergeFrom(*chosen);
}

// Returns false only when the file could not be read as a notebook, and the document is then
// untouched. A damaged file still counts as merged, with what could be read of it.
bool MergeCommands::mergeFrom(const QString &path)
{
    const QString full = absolute(path);
    NotebookLoadResult theirs;
    try {
        NotebookIO io;
        theirs = io.LoadNotebook(full);
    } catch (const std::bad_alloc &) {
        // Running out of memory while loading is turned into an ordinary load failure, so it takes
        // the error box path below and the notebook stays as it was.
        theirs.status = NotebookLoadResult::Status::NotANotebook;
        theirs.error = {NotebookErrorKind::OutOfMemory, full, {}, {}, S_OK};
    }
    theirs.error.fileName = full;
    if (theirs.status == NotebookLoadResult::Status::NotANotebook) {
        TMainForm::showErrorBox(m_window, Messages::mergeFailed(theirs.error));
        return false;
    }
    if (theirs.status == NotebookLoadResult::Status::Damaged) {
        // What could be read is merged; what could not is said.
        Dialogs::MessageRequest request;
        request.icon = QMessageBox::Warning;
        request.caption = NotebookDocument::baseCaption();
        request.text = Messages::damaged(theirs.error);
        Dialogs::message(m_window, request);
    }

    // Against a base, what a damaged file could not give would read as deleted there: merged two
    // ways, it only adds and lists.
    std::unique_ptr<NotebookNode> base;
    const QString current = m_document->currentFile();
    if (theirs.status == NotebookLoadResult::Status::Complete && !current.isEmpty() && m_base.has(current)) {
        NotebookLoadResult kept = m_base.load(current);
        // The base is used only if the other file descends from it. Against an unrelated file with
        // 4 nodes, a base of 10 nodes would make all 10 look deleted there.
        if (kept.status == NotebookLoadResult::Status::Complete && sharesIdentities(*kept.root, *theirs.root))
            base = std::move(kept.root);
    }
    // A null base makes this a comparison of the two versions alone.
    MergeResult result = mergeNotebooks(base.get(), *m_document->model()->root(), *theirs.root);
    const QString text = summary(result, full);
    m_conflicts = std::move(result.conflicts);
    // One empty list of choices per conflict. It is set before the models are replaced, because
    // that step moves the history and so calls historyMoved, which must not find the choices of an
    // earlier merge.
    m_chosen.assign(m_conflicts.size(), {});
    m_document->replaceModels(std::move(result.root), {StepKind::Merge, QFileInfo(full).fileName(), 1});
    QUndoStack *history = m_document->history();
    // The index counts the steps done, so the merge is the command just below it: after 4 earlier
    // steps the index is 5 and the merge is command 4. choose uses both values to see whether the
    // merge still stands.
    m_mergeIndex = history->index();
    m_mergeStep = history->command(m_mergeIndex - 1);
    m_status->showMessage(text);
    // A merge without conflicts closes a window left from an earlier one, whose rows no longer
    // apply.
    if (!m_conflicts.empty())
        showConflicts(text);
    else if (m_mergeWindow)
        m_mergeWindow->close();
    Q_EMIT merged(int(m_conflicts.size()));
    return true;
}

bool MergeCommands::mergeFromDisk()
{
    const QString path = m_document->currentFile();
    if (path.isEmpty())
        return false;
    // Taken before mergeFrom loads the file, so that a write during the load or during a message
    // box shows up as a difference afterwards.
    const FileIdentity read = FileIdentity::of(path);
    if (!mergeFrom(path))
        return false;
    // The version merged in is what the edits now build on: a save writes over it without asking, and
    // it is the base of the next merge. Written again since, it is news still.
    if (FileIdentity::statOf(path).sameStat(read)) {
        m_watcher->setKnownIdentity(read);
        keepBase(path, read);
    }
    return true;
}

// The counts tell what the other file brought in. The further sentences appear only where they
// apply, so a plain merge with a base and no conflicts gives one sentence.
QString MergeCommands::summary(const MergeResult &result, const QString &path) const
{
    const MergeCounts &c = result.counts;
    QStringList parts;
    parts << tr("Merged %1: %2 added, %3 changed, %4 removed.")
                 .arg(Messages::shownPath(path), QString::number(c.addedTheirs),
                      QString::number(c.changedTheirs), QString::number(c.removedTheirs));
    if (!result.threeWay)
        parts << tr("No earlier version of both was known, so nothing was removed.");
    if (c.matchedByPath > 0)
        parts << tr("%n node(s) matched by place, title and address.", nullptr, int(c.matchedByPath));
    if (c.conflicts > 0)
        parts << tr("%n conflict(s), kept both ways and listed.", nullptr, int(c.conflicts));
    return parts.join(QLatin1Char(' '));
}

// The merge window -------------------------------------------------------------------------------

void MergeCommands::showConflicts(const QString &summary)
{
    // The window is made at the first conflict and used again for later merges, so its connections
    // are made once.
    if (!m_mergeWindow) {
        m_mergeWindow = new MergeWindow(m_window);
        connect(m_mergeWindow, &MergeWindow::choiceRequested, this, &MergeCommands::choose);
        connect(m_mergeWindow, &MergeWindow::showNodeRequested, this, &MergeCommands::showNode);
        // Undo and Redo reach the notebook from the list too, with the main window's keys.
        for (const char *name : {"Undo1", "Redo1"})
            if (QAction *action = m_window->findChild<QAction *>(QLatin1String(name)))
                m_mergeWindow->addAction(action);
        // Another notebook in the window: the conflicts are of the old one.
        connect(m_document->model(), &QAbstractItemModel::modelReset, m_mergeWindow, &QDialog::close);
    }
    m_mergeWindow->setConflicts(m_conflicts, summary);
    m_mergeWindow->show();
    m_mergeWindow->raise();
    m_mergeWindow->activateWindow();
}

// Settles one conflict as a single undo step. A row may be decided more than once; each decision
// is added to its list.
void MergeCommands::choose(int row, MergeChoice choice)
{
    if (row < 0 || size_t(row) >= m_conflicts.size())
        return;
    QUndoStack *history = m_document->history();
    // Both tests are needed. With the merge at index 5, undoing it gives index 4, which the first
    // catches. A new edit after that brings the index back to 5 with another command in the
    // merge's place, which the second catches.
    if (history->index() < m_mergeIndex || history->command(m_mergeIndex - 1) != m_mergeStep) {
        m_status->showMessage(tr("The merge was undone: redo it to settle its conflicts."));
        return;
    }
    const MergeConflict &conflict = m_conflicts[size_t(row)];
    NotebookModel *model = m_document->model();
    const NotebookNode &root = *model->root();
    std::vector<NotebookDocument::NodeEdit> edits;
    // The edits name nodes by id and are turned into indexes of the present tree. All are gathered
    // before any is carried out, so every index refers to the same state.
    for (const MergeEdit &edit : choiceEdits(root, conflict, choice)) {
        const NotebookNode *node = findNodeById(root, edit.id);
        // The user may have deleted the node since the merge; that edit is left out and the others
        // still run.
        if (!node)
            continue;
        NotebookDocument::NodeEdit e;
        e.index = model->indexFromNode(node);
        switch (edit.kind) {
        case MergeEdit::Kind::SetNode:
            e.kind = NotebookDocument::NodeEdit::Kind::Set;
            e.text = edit.text;
            e.list = edit.lines;
            e.record = edit.record;
            break;
        case MergeEdit::Kind::Remove:
            e.kind = NotebookDocument::NodeEdit::Kind::Remove;
            break;
        case MergeEdit::Kind::Move: {
            e.kind = NotebookDocument::NodeEdit::Kind::Move;
            // A parentId of 0 stands for the root. If the parent is no longer there, continue
            // leaves the switch and goes to the next edit, so no half-filled move is added.
            const NotebookNode *parent = edit.parentId == 0 ? &root : findNodeById(root, edit.parentId);
            if (!parent)
                continue;
            e.parent = model->indexFromNode(parent);
            e.row = edit.row;
            break;
        }
        }
        edits.push_back(std::move(e));
    }
    const StepKind kind = choice == MergeChoice::Mine     ? StepKind::KeepMine
                          : choice == MergeChoice::Theirs ? StepKind::TakeTheirs
                                                          : StepKind::KeepBoth;
    // The step is named after the last part of the conflict's path, or after the text of the
    // user's own version when there is no path.
    const QString name = conflict.path.isEmpty() ? conflict.mine.text : conflict.path.back();
    const int before = history->index();
    m_document->editNodes(std::move(edits), {kind, name, 1});
    const int after = history->index();
    // If the edits made no step, the index has not grown and no command is stored. Going from 6 to
    // 7 stores index 7 with command 6; staying at 6 stores index 6 with null.
    m_chosen[size_t(row)].push_back({after, after > before ? history->command(after - 1) : nullptr, choice});
    // The history moved while editNodes ran, before the choice was on record, so historyMoved
    // could not mark it and it is marked here.
    if (m_mergeWindow)
        m_mergeWindow->setChosen(row, choice);
}

// Works out for every row which choice is in force at this point of the history.
void MergeCommands::historyMoved(int index)
{
    QUndoStack *history = m_document->history();
    // The history also says so while it goes, with the document.
    if (!history || !m_mergeWindow || m_chosen.empty())
        return;
    for (size_t row = 0; row < m_chosen.size(); ++row) {
        std::vector<Chosen> &made = m_chosen[row];
        // A step taken back and then replaced by another one is gone for good.
        std::erase_if(made, [&](const Chosen &c) {
            return c.command && (c.index > history->count() || history->command(c.index - 1) != c.command);
        });
        // The last choice made at or below the index wins. With Mine at 6 and Theirs at 8, index 7
        // shows Mine, index 8 shows Theirs and index 5 shows none.
        std::optional<MergeChoice> shown;
        for (const Chosen &c : made)
            if (c.index <= index)
                shown = c.choice;
        m_mergeWindow->setChosen(int(row), shown);
    }
}

// Does nothing when the conflict's node is no longer in the tree or the window is not the main
// form.
void MergeCommands::showNode(int row)
{
    if (row < 0 || size_t(row) >= m_conflicts.size())
        return;
    const NotebookNode *node = conflictNode(*m_document->model()->root(), m_conflicts[size_t(row)]);
    auto *form = qobject_cast<TMainForm *>(m_window);
    if (!node || !form)
        return;
    const QModelIndex index = m_document->model()->indexFromNode(node);
    form->selection()->select(index);
    form->selection()->scrollTo(index);
}

// Conflict copies ------------------------------------------------------------------------------

void MergeCommands::watchFolder()
{
    // Only the folder of the current notebook is watched, so the old one is dropped first. The
    // check avoids Qt's warning about an empty list.
    if (!m_folderWatch.directories().isEmpty())
        m_folderWatch.removePaths(m_folderWatch.directories());
    const QString path = m_document->currentFile();
    if (!path.isEmpty()) {
        const QString folder = QFileInfo(path).absolutePath();
        // A folder that is not there cannot be watched and is passed over.
        if (QFileInfo(folder).isDir())
            m_folderWatch.addPath(folder);
    }
}

// Searches afresh each time, so the offer also disappears when the copies do.
void MergeCommands::lookForConflictCopies()
{
    const QString path = m_document->currentFile();
    QStringList found;
    if (!path.isEmpty())
        for (const QString &copy : ConflictCopy::besides(path))
            if (!m_merged.contains(copy))
                found << copy;
    // The button works on this list, so it is set even when empty.
    m_offered = found;
    if (found.isEmpty()) {
        if (m_offer)
            m_offer->hide();
        return;
    }
    // The offer is built the first time a copy turns up, and afterwards only hidden and shown.
    if (!m_offer) {
        m_offer = new QWidget(m_status);
        m_offer->setObjectName(QStringLiteral("ConflictCopyOffer"));
        auto *layout = new QHBoxLayout(m_offer);
        layout->setContentsMargins(0, 0, 0, 0);
        m_offerText = new QLabel(m_offer);
        m_offerText->setObjectName(QStringLiteral("ConflictCopyText"));
        m_offerText->setTextFormat(Qt::PlainText);
        m_offerButton = new QPushButton(tr("Merge it..."), m_offer);
        m_offerButton->setObjectName(QStringLiteral("MergeConflictCopy"));
        m_offerButton->setFlat(true);
        layout->addWidget(m_offerText);
        layout->addWidget(m_offerButton);
        connect(m_offerButton, &QPushButton::clicked, this, &MergeCommands::mergeConflictCopy);
        // A permanent widget is not covered by the passing messages in the status bar.
        m_status->addPermanentWidget(m_offer);
    }
    m_offerText->setText(found.size() == 1 ? tr("A conflicting copy of this notebook was found:")
                                           : tr("%n conflicting copies of this notebook were found:", nullptr,
                                                int(found.size())));
    QStringList shown;
    for (const QString &copy : found)
        shown << Messages::shownPath(copy);
    m_offer->setToolTip(shown.join(QLatin1Char('\n')));
    m_offer->show();
}

void MergeCommands::mergeConflictCopy()
{
    if (m_offered.isEmpty())
        return;
    // One copy is merged per click. With 3 found, the search after the merge offers the other 2.
    const QString copy = m_offered.front();
    if (!mergeFrom(copy))
        return;
    // Noted before the search below, which would otherwise offer the same copy again while its
    // file is still there. If the user keeps the file, it stays noted until a notebook is opened.
    m_merged.insert(copy);
    lookForConflictCopies();
    if (Dialogs::message(m_window, question(Messages::removeConflictCopyQuestion(copy))) != QMessageBox::Yes)
        return;
    // The trash comes first, as the file can be brought back from there. If that fails, deleting
    // for good needs a second question, with No as the default.
    if (!QFile::moveToTrash(copy)) {
        Dialogs::MessageRequest request = question(Messages::deleteConflictCopyQuestion(copy));
        request.icon = QMessageBox::Warning;
        request.defaultButton = QMessageBox::No;
        if (Dialogs::message(m_window, request) != QMessageBox::Yes)
            return;
        if (!QFile::remove(copy))
            TMainForm::showErrorBox(m_window, Messages::conflictCopyNotRemoved(copy));
    }
    // The name is forgotten so that a new conflict copy under the same name is offered.
    m_merged.remove(copy);
    lookForConflictCopies();
}
