// TMainForm: New, Open, Re-Open, Save, Save As and the close prompt.
#include "TMainForm.h"

#include "Dialogs.h"
#include "MRUManager.h"
#include "NotebookIO.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QTreeView>

#include <exception>

namespace {
const QString NotebookFilter = QStringLiteral("Linquary (*.lqy)");
const QString NotebookSuffix = QStringLiteral("lqy");

// Shared by Open and Save As so that both offer the same filter and suffix; only saving asks
// before overwriting.
Dialogs::FileRequest notebookFileRequest(bool save, const QString &fileName)
{
    Dialogs::FileRequest request;
    request.save = save;
    request.title = save ? QStringLiteral("Linquary") : QStringLiteral("Open Linquary");
    request.filter = NotebookFilter;
    request.defaultSuffix = NotebookSuffix;
    request.directory = QStringLiteral(".");
    request.fileName = fileName;
    request.confirmOverwrite = save;
    return request;
}

// Dialogs hand back full paths; a path from elsewhere (the command line) is made one.
QString fullPath(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

// For messages only: on Windows "C:/a/b.lqy" is shown with backslashes, while the stored paths
// keep Qt's forward slashes.
QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}
} // namespace

// ReOpenMenu must exist already. The list loaded here is written back by FormCloseQuery().
void TMainForm::createFileCommands()
{
    RUManager = new MRUManager(ReOpenMenu, this);
    RUManager->setObjectName(QStringLiteral("RUManager"));
    connect(RUManager, &MRUManager::click, this, &TMainForm::RUManagerClick);
    QSettings settings;
    RUManager->load(settings);
}

void TMainForm::NewItemClick()
{
    if (!CheckSaveChanges())
        return;
    ClearBook();
    setDisplayedCaption(windowCaption());
    AddModel(QStringLiteral("Linquary"));
    // With no current path, the next Save turns into Save As.
    FCurrentFile.clear();
    resetUndoHistory();
    // Comes last because it marks the stack's present state as clean, even when resetUndoHistory()
    // found the old mark set and removed the clean state.
    setModified(false);
}

void TMainForm::OpenItemClick()
{
    if (!CheckSaveChanges())
        return;
    const std::optional<QString> chosen =
        Dialogs::askFileName(this, notebookFileRequest(false, m_openDialogFileName));
    if (!chosen)
        return;
    openChosenFile(fullPath(*chosen));
}

// Shared by Open and the command line. The caller must have run CheckSaveChanges() first, since a
// readable file replaces the tree without asking.
void TMainForm::openChosenFile(const QString &path)
{
    // Nothing of the document changes unless the file could be read.
    const LoadOutcome outcome = LoadNotebook(path);
    if (outcome == LoadOutcome::Failed)
        return;
    // A partly read notebook has no current path: the next Save asks where to write it, starting
    // with this name, so the damaged original is not replaced unasked.
    FCurrentFile = outcome == LoadOutcome::Complete ? path : QString();
    m_openDialogFileName = path;
    // Reached only after a successful or partial read, so a file that could not be opened does not
    // enter the list.
    RUManager->add(path, 0);
    ShowFileInCaption(path);
}

void TMainForm::RUManagerClick(const QString &RecentName, const QString &, int)
{
    if (!CheckSaveChanges())
        return;
    // An entry whose file has gone stays in the list; the user may bring the file back.
    const LoadOutcome outcome = LoadNotebook(RecentName);
    if (outcome == LoadOutcome::Failed)
        return;
    if (outcome == LoadOutcome::Complete) {
        FCurrentFile = RecentName;
    } else {
        FCurrentFile.clear();
        m_openDialogFileName = RecentName;
    }
    ShowFileInCaption(RecentName);
}

void TMainForm::openNotebookFromCommandLine(const QString &path)
{
    // The empty path is tested first, so a start without a file argument never brings up the save
    // prompt.
    if (path.isEmpty() || !CheckSaveChanges())
        return;
    openChosenFile(fullPath(path));
}

void TMainForm::SaveResource1()
{
    saveNotebook();
}

void TMainForm::SaveResource()
{
    saveNotebookAs();
}

// True means nothing is left to save, false that the edits are still pending; CheckSaveChanges()
// passes this on to decide whether its caller may go on.
bool TMainForm::saveNotebook()
{
    // A notebook without nodes is not written at all: the mark is cleared and the caller goes on
    // as after a save.
    if (m_notebook->rowCount() == 0) {
        setModified(false);
        return true;
    }
    if (FCurrentFile.isEmpty())
        return saveNotebookAs();
    QString reason;
    if (!WriteNotebook(FCurrentFile, &reason)) {
        // The edits are still unsaved: the mark stays, and the file on disk is the old one.
        showErrorBox(this, QStringLiteral("Cannot save %1:\n%2").arg(shownPath(FCurrentFile), reason));
        return false;
    }
    m_openDialogFileName = FCurrentFile;
    markSaved();
    return true;
}

bool TMainForm::saveNotebookAs()
{
    if (m_notebook->rowCount() == 0) {
        setModified(false);
        return true;
    }
    const std::optional<QString> chosen =
        Dialogs::askFileName(this, notebookFileRequest(true, m_openDialogFileName));
    // A cancelled dialog counts as not saved, which also stops a New, Open or close that led here.
    if (!chosen)
        return false;
    const QString path = fullPath(*chosen);
    ShowFileInCaption(path);
    QString reason;
    if (!WriteNotebook(path, &reason)) {
        showErrorBox(this, QStringLiteral("Cannot save %1:\n%2").arg(shownPath(path), reason));
        return false;
    }
    m_openDialogFileName = path;
    // Set only after the write succeeded, so after a failed Save As a plain Save still goes to the
    // previous file.
    FCurrentFile = path;
    markSaved();
    return true;
}

// Returns true when the caller may discard the current tree: nothing was changed, the save
// succeeded, or the user chose No. Whatever replaces the notebook or closes the window has to ask
// here first.
bool TMainForm::CheckSaveChanges()
{
    if (!FModified)
        return true;
    Dialogs::MessageRequest request;
    request.icon = QMessageBox::Question;
    request.caption = QStringLiteral("Confirm");
    request.text = QStringLiteral("Save changes to %1?").arg(FCurrentFile);
    request.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Yes;
    request.buttonTexts = {{QMessageBox::Yes, QStringLiteral("&Yes")},
                           {QMessageBox::No, QStringLiteral("&No")},
                           {QMessageBox::Cancel, QStringLiteral("Cancel")}};
    switch (Dialogs::message(this, request)) {
    case QMessageBox::Yes:
        // A cancelled or failed save keeps the edits, and so stops what asked.
        return saveNotebook();
    case QMessageBox::No:
        return true;
    default:
        // Cancel, Escape and the box's close button.
        return false;
    }
}

bool TMainForm::FormCloseQuery()
{
    bool canClose = false;
    try {
        canClose = CheckSaveChanges();
    } catch (const std::exception &) {
        // Whatever went wrong while saving, the window stays open with the edits.
        canClose = false;
    }
    // The recent list is stored only when the window really closes; a refused close writes no
    // settings.
    if (canClose) {
        QSettings settings;
        RUManager->save(settings);
    }
    return canClose;
}

// Exceptions from the writer are turned into false plus a reason, so both save methods handle one
// kind of failure. The reason pointer may be null, and it is left untouched on success.
bool TMainForm::WriteNotebook(const QString &path, QString *reason)
{
    NotebookIO io;
    bool written = false;
    QString why;
    try {
        written = io.WriteNotebook(*m_notebook->root(), path);
        why = io.errorString();
    } catch (const std::exception &error) {
        written = false;
        why = QString::fromLocal8Bit(error.what());
    }
    if (!written && reason)
        *reason = why.isEmpty() ? QStringLiteral("The file could not be written.") : why;
    return written;
}

// Reads into a separate result and replaces the tree only when there is something to show. It does
// not set FCurrentFile: the callers do that from the outcome, because a damaged file must not
// become the target of Save.
TMainForm::LoadOutcome TMainForm::LoadNotebook(const QString &path)
{
    NotebookIO io;
    NotebookLoadResult result;
    try {
        result = io.LoadNotebook(path);
    } catch (const std::exception &error) {
        showErrorBox(
            this,
            QStringLiteral("Cannot open %1:\n%2").arg(shownPath(path), QString::fromLocal8Bit(error.what())));
        return LoadOutcome::Failed;
    }
    if (result.status == NotebookLoadResult::Status::NotANotebook) {
        showErrorBox(this, QStringLiteral("Cannot open %1:\n%2").arg(shownPath(path), result.reason));
        return LoadOutcome::Failed;
    }

    // The selection is dropped while the old nodes still exist, before resetRoot() replaces them.
    selectIndex({});
    m_notebook->resetRoot(std::move(result.root));
    const QModelIndex first = m_notebook->index(0, 0);
    if (first.isValid()) {
        selectIndex(first);
        TreeView->expand(toView(first));
    }
    resetUndoHistory();
    // Follows the reset so that the freshly loaded tree is the clean state that undo can return
    // to.
    setModified(false);

    // The partial tree is already in place when this box opens, so the user sees what the message
    // describes.
    if (result.status == NotebookLoadResult::Status::Damaged) {
        Dialogs::MessageRequest request;
        request.icon = QMessageBox::Warning;
        request.caption = windowCaption();
        QString reason = result.reason;
        if (!reason.isEmpty() && reason.back().unicode() > u'.')
            reason += u'.';
        request.text = QStringLiteral("Only part of %1 could be read:\n%2\n\n"
                                      "The tree shows what was read. Save asks for a file name, so "
                                      "that the damaged file is not replaced unasked.")
                           .arg(shownPath(path), reason);
        Dialogs::message(this, request);
        return LoadOutcome::Damaged;
    }
    return LoadOutcome::Complete;
}
