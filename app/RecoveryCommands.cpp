// RecoveryCommands: a recovered or restored tree is shown as unsaved under its notebook's path, so only
// an explicit Save puts it on disk; nothing of the user's is overwritten or removed unasked.
#include "RecoveryCommands.h"

#include "Dialogs.h"
#include "ExternalChangeWatcher.h"
#include "FileCommands.h"
#include "Messages.h"
#include "NotebookDocument.h"
#include "RecoveryWriter.h"
#include "TMainForm.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// Brings recovered changes and backups into the window and guards saves against changes made by
// other programs. Recovery files arrive as claims, either all at once or for the notebook just
// opened, and the user's answer decides what becomes of each. Recovered and restored trees both
// pass through showUnsaved, which puts them in the document without writing to the notebook's
// file. FileCommands calls beforeSave ahead of a save and reports back afterwards, so that the
// watcher learns of our own write. While a question is open, m_asking keeps the watcher's reload
// question from appearing on top of it.
QString absolute(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

Dialogs::MessageRequest question(const QString &text)
{
    Dialogs::MessageRequest request;
    request.icon = QMessageBox::Question;
    request.caption = NotebookDocument::baseCaption();
    request.text = text;
    return request;
}

// The list of Restore Backup; the chosen row, or nothing when the dialog was cancelled.
std::optional<int> chooseBackup(QWidget *parent, const QString &path, const std::vector<BackupEntry> &backups)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("RestoreBackupDialog"));
    dialog.setWindowTitle(RecoveryCommands::tr("Restore Backup"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *label =
        new QLabel(RecoveryCommands::tr("Backups of %1, newest first:").arg(Messages::shownPath(path)));
    // Plain text, so that a path with "<" or "&" in it is not read as markup.
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("BackupList"));
    // Items are added in the order of the vector and not sorted, so the row returned below is also
    // the index into backups.
    for (const BackupEntry &backup : backups)
        list->addItem(backupLabel(backup));
    list->setCurrentRow(0);
    list->setMinimumWidth(list->sizeHintForColumn(0) + 40);
    label->setBuddy(list);
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(RecoveryCommands::tr("&Restore"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    // The row is below 0 when nothing is current, as in an empty list; the caller then gets no
    // choice instead of a bad index.
    if (Dialogs::exec(&dialog) != QDialog::Accepted || list->currentRow() < 0)
        return std::nullopt;
    return list->currentRow();
}
} // namespace

RecoveryCommands::RecoveryCommands(NotebookDocument *document, FileCommands *files, QStatusBar *status,
                                   QWidget *window)
    : QObject(window)
    , m_document(document)
    , m_files(files)
    , m_status(status)
    , m_window(window)
    , m_writer(new RecoveryWriter(document->model(), this))
    , m_watcher(new ExternalChangeWatcher(this))
{
    setObjectName(QStringLiteral("RecoveryCommands"));
    // The writer is given the present path and state by hand, because the signals connected next
    // report only later changes.
    m_writer->setDocumentPath(document->currentFile());
    m_writer->setModified(document->isModified());
    connect(document, &NotebookDocument::modifiedChanged, m_writer, &RecoveryWriter::setModified);
    connect(document, &NotebookDocument::currentFileChanged, this, [this](const QString &path) {
        m_writer->setDocumentPath(path);
        if (path.isEmpty())
            m_watcher->stop();
    });
    // The status bar is also the context object, so the connection ends with it and the lambda
    // cannot use a destroyed bar.
    connect(m_writer, &RecoveryWriter::recoveryFailed, status,
            [status](const QString &message) { status->showMessage(message); });

    // The guard runs before the file is replaced, the only time at which the old contents can
    // still be compared and backed up.
    files->setSaveGuard([this](const QString &path) { return beforeSave(path); });
    connect(files, &FileCommands::opened, this, &RecoveryCommands::notebookOpened);
    connect(files, &FileCommands::saved, this, &RecoveryCommands::notebookSaved);
    connect(m_watcher, &ExternalChangeWatcher::changedExternally, this, &RecoveryCommands::changedOnDisk);
    connect(m_watcher, &ExternalChangeWatcher::removedExternally, status,
            [status](const QString &path) { status->showMessage(Messages::removedOnDisk(path)); });
}

// The window's other commands may be gone already: nothing of theirs is touched here.
RecoveryCommands::~RecoveryCommands() = default;

// Recovery -----------------------------------------------------------------------------------------

void RecoveryCommands::offerAllOrphans()
{
    offer(RecoveryStore(m_writer->folder()).claimAllOrphans());
}

// Each claim leaves the loop settled: released, discarded, or handed to recover. When several are
// recovered in a row, each later one first asks for the notebook shown by then to give way.
void RecoveryCommands::offer(std::vector<RecoveryClaim> claims)
{
    for (RecoveryClaim &claim : claims) {
        // A file put off with Not Now is not asked about again while this object lives, even when
        // its notebook is opened once more. It is released, not discarded, so a later start can
        // offer it.
        if (m_postponed.contains(claim.info().id)) {
            claim.release();
            continue;
        }
        switch (askRecovery(claim.info())) {
        case Answer::Recover:
            recover(std::move(claim));
            break;
        case Answer::Discard: {
            QString error;
            if (!claim.discard(&error))
                TMainForm::showErrorBox(m_window, error);
            break;
        }
        case Answer::NotNow:
            // The id is noted while the claim is still held, before it is let go.
            m_postponed.insert(claim.info().id);
            claim.release();
            break;
        }
    }
}

RecoveryCommands::Answer RecoveryCommands::askRecovery(const RecoveryInfo &info)
{
    Dialogs::MessageRequest request = question(Messages::recoveryQuestion(info));
    request.buttons = QMessageBox::Yes | QMessageBox::Discard | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Yes;
    request.buttonTexts = {{QMessageBox::Yes, tr("&Recover")},
                           {QMessageBox::Discard, tr("&Discard")},
                           {QMessageBox::Cancel, tr("&Not Now")}};
    // The box runs its own event loop, in which the watcher can still report changes; the flag
    // makes changedOnDisk ignore them until the answer is in.
    m_asking = true;
    const QMessageBox::StandardButton button = Dialogs::message(m_window, request);
    m_asking = false;
    switch (button) {
    case QMessageBox::Yes:
        return Answer::Recover;
    case QMessageBox::Discard:
        return Answer::Discard;
    default:
        // Not Now, Escape and the box's close button: the file waits for the next start.
        return Answer::NotNow;
    }
}

void RecoveryCommands::recover(RecoveryClaim claim)
{
    // The notebook shown now gives way only as New or Open would let it.
    if (!m_files->checkSaveChanges()) {
        // Released without an entry in m_postponed: the user did want this recovery, so the
        // question may come again in this session.
        claim.release();
        return;
    }
    const QString path = claim.info().originalPath;
    // False means that the file was no notebook. The user has been told and the document is
    // untouched, so the claim is given back with its file kept.
    if (!showUnsaved(claim.load(), path, claim.notebookFile())) {
        claim.release();
        return;
    }
    // The file now keeps this notebook's changes, until they are saved or discarded.
    m_writer->adopt(std::move(claim));
    // The document's own path is used, not the one from the claim, because a partial load was
    // given an empty path and must not be tied to the original file.
    m_watcher->watch(m_document->currentFile());
}

bool RecoveryCommands::showUnsaved(NotebookLoadResult loaded, const QString &path, const QString &readFrom)
{
    // Messages name the file that was really read, the recovery file or the backup, and not the
    // notebook it stands for.
    loaded.error.fileName = readFrom;
    if (loaded.status == NotebookLoadResult::Status::NotANotebook) {
        TMainForm::showErrorBox(m_window, Messages::openFailed(loaded.error));
        return false;
    }
    // What could be read only in part is not saved over the notebook unasked: Save asks where.
    const bool complete = loaded.status == NotebookLoadResult::Status::Complete;
    // The second argument is empty for a partial tree, while the third passes the notebook's path
    // in both cases.
    m_document->adoptTree(std::move(loaded.root), complete ? path : QString(), path);
    Q_EMIT opened();
    // The warning comes after the tree is in place, since its text speaks of what the tree shows.
    if (!complete) {
        Dialogs::MessageRequest request;
        request.icon = QMessageBox::Warning;
        request.caption = NotebookDocument::baseCaption();
        request.text = Messages::damaged(loaded.error);
        Dialogs::message(m_window, request);
    }
    return true;
}

void RecoveryCommands::windowClosed()
{
    m_writer->notebookClosed();
    // The wait comes after notebookClosed so that it also covers work started by that call.
    m_writer->waitForIdle();
    m_watcher->stop();
}

// Backups ------------------------------------------------------------------------------------------

void RecoveryCommands::restoreBackup()
{
    if (m_document->currentFile().isEmpty()) {
        inform(Messages::noBackupsOfUnsaved());
        return;
    }
    // Unsaved changes are settled before the list is read, because a save made at this prompt can
    // itself add a backup.
    if (!m_files->checkSaveChanges())
        return;
    // The prompt's save may have gone to another file (Save As).
    const QString path = m_document->currentFile();
    const std::vector<BackupEntry> list = m_backups.backups(path);
    if (list.empty()) {
        inform(Messages::noBackups(path));
        return;
    }
    const std::optional<int> chosen = chooseBackup(m_window, path, list);
    if (!chosen)
        return;
    const BackupEntry &backup = list.at(size_t(*chosen));
    // Nothing is written to the notebook's file here. The Save that later replaces it passes
    // through beforeSave, which first tries to back up the version on disk. The result is not
    // needed, as showUnsaved reports a failure itself.
    showUnsaved(BackupStore::openBackup(backup, path), path, backup.file);
}

void RecoveryCommands::inform(const QString &text)
{
    TMainForm::showInformation(m_window, text);
}

// Opens and saves, and the file changed by another program -----------------------------------------

void RecoveryCommands::notebookOpened()
{
    const QString path = m_document->currentFile();
    m_watcher->watch(path);
    // Only recovery files of this notebook are claimed here. Accepting one replaces the tree just
    // opened; showUnsaved then emits this class's own opened signal, not the one from
    // FileCommands, so this slot is not entered again.
    if (!path.isEmpty())
        offer(RecoveryStore(m_writer->folder()).claimOrphans(path));
}

// An empty result lets the save go on. A value settles it instead: false when the user cancels, or
// the outcome of Save As.
std::optional<bool> RecoveryCommands::beforeSave(const QString &path)
{
    if (path.isEmpty() || m_document->model()->rowCount() == 0)
        return std::nullopt;
    // The comparison is for the watched file alone, so a save to some other name skips the
    // question. A removed file does not ask either, as only Changed counts.
    if (absolute(path) == m_watcher->path() && m_watcher->check() == FileIdentity::State::Changed) {
        Dialogs::MessageRequest request = question(Messages::changedOnDiskQuestion(path));
        request.icon = QMessageBox::Warning;
        request.buttons = QMessageBox::Yes | QMessageBox::Save | QMessageBox::Cancel;
        // Return pressed without reading must not overwrite the other program's work, so Cancel is
        // the default.
        request.defaultButton = QMessageBox::Cancel;
        request.buttonTexts = {{QMessageBox::Yes, tr("&Overwrite it")},
                               {QMessageBox::Save, tr("Save &As...")},
                               {QMessageBox::Cancel, tr("Cancel")}};
        m_asking = true;
        const QMessageBox::StandardButton button = Dialogs::message(m_window, request);
        m_asking = false;
        if (button == QMessageBox::Save)
            return m_files->saveAs();
        if (button != QMessageBox::Yes)
            return false;
    }
    // A failed backup is only reported in the status bar; the save still goes on.
    const BackupResult backup = m_backups.backUpBeforeSave(path);
    if (!backup.ok())
        m_status->showMessage(Messages::backupFailed(backup));
    return std::nullopt;
}

void RecoveryCommands::notebookSaved(const QString &path)
{
    // The same test as in beforeSave: an empty tree is neither guarded nor recorded with the
    // watcher.
    if (m_document->model()->rowCount() == 0)
        return; // nothing was written
    // Before the event loop sees our own write, so that it is not taken for another program's.
    if (absolute(path) == m_watcher->path())
        m_watcher->fileSaved();
    else
        m_watcher->watch(path);
}

void RecoveryCommands::changedOnDisk(const QString &path)
{
    // With unsaved changes, or while another question is open, Save's check asks instead.
    if (m_asking || m_document->isModified() || absolute(m_document->currentFile()) != path)
        return;
    Dialogs::MessageRequest request = question(Messages::reloadQuestion(path));
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::Yes;
    request.buttonTexts = {{QMessageBox::Yes, tr("&Yes")}, {QMessageBox::No, tr("&No")}};
    m_asking = true;
    const QMessageBox::StandardButton button = Dialogs::message(m_window, request);
    m_asking = false;
    // The state is tested again because the notebook can have been edited while the box was open,
    // and reopening would lose those edits.
    if (button == QMessageBox::Yes && !m_document->isModified())
        m_files->reopen(m_document->currentFile());
}
