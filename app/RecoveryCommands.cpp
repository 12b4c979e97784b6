// RecoveryCommands: a recovered or restored tree is shown as unsaved under its notebook's path, so only
// an explicit Save puts it on disk; nothing of the user's is overwritten or removed unasked.
#include "RecoveryCommands.h"

#include "Dialogs.h"
#include "ExternalChangeWatcher.h"
#include "FileCommands.h"
#include "MergeCommands.h"
#include "Messages.h"
#include "NotebookDocument.h"
#include "RecoveryWriter.h"
#include "TMainForm.h"
#include "WindowPlacement.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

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
    // A long path is shortened in the middle, so the window fits its screen; the whole is the tooltip.
    const QString text = RecoveryCommands::tr("Backups of %1, newest first:");
    auto *label = new QLabel(&dialog);
    label->setTextFormat(Qt::PlainText);
    const QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const QFontMetrics metrics(label->font());
    const int room = std::max(120, (screen ? screen->availableGeometry().width() : 800) - 80 -
                                       metrics.horizontalAdvance(text.arg(QString())));
    label->setText(text.arg(metrics.elidedText(Messages::shownPath(path), Qt::ElideMiddle, room)));
    label->setToolTip(Messages::shownPath(path));
    layout->addWidget(label);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("BackupList"));
    for (const BackupEntry &backup : backups)
        list->addItem(Messages::backupLabel(backup));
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
    WindowPlacement::keepWithinAtShow(&dialog);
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
    m_writer->setDocumentPath(document->currentFile());
    m_writer->setModified(document->isModified());
    connect(document, &NotebookDocument::modifiedChanged, m_writer, &RecoveryWriter::setModified);
    connect(document, &NotebookDocument::currentFileChanged, this, [this](const QString &path) {
        m_writer->setDocumentPath(path);
        if (path.isEmpty())
            m_watcher->stop();
    });
    // The file the edits are made on is the one the watcher knows: as opened, saved or recovered, and
    // not a version another program left there since.
    m_writer->setFileIdentitySource([this]() -> std::optional<FileIdentity> {
        const QString path = m_document->currentFile();
        if (path.isEmpty() || absolute(path) != m_watcher->path())
            return std::nullopt;
        return m_watcher->knownIdentity();
    });
    connect(m_writer, &RecoveryWriter::recoveryFailed, status, [status](const RecoveryWriteFailure &failure) {
        status->showMessage(Messages::recoveryFailed(failure));
    });

    files->setSaveGuard([this](const QString &path) { return beforeSave(path); });
    connect(files, &FileCommands::opened, this, &RecoveryCommands::notebookOpened);
    connect(files, &FileCommands::openRequested, this, [this](const QString &path) { m_named = path; });
    connect(files, &FileCommands::aboutToRead, this, [this](const QString &path) {
        m_readPath = absolute(path);
        m_beforeRead = FileIdentity::statOf(path);
    });
    connect(files, &FileCommands::saved, this, &RecoveryCommands::notebookSaved);
    m_merges = new MergeCommands(document, files, m_watcher, m_backups.folder(), status, window);
    connect(m_watcher, &ExternalChangeWatcher::changedExternally, this, &RecoveryCommands::changedOnDisk);
    connect(m_watcher, &ExternalChangeWatcher::removedExternally, status,
            [status](const QString &path) { status->showMessage(Messages::removedOnDisk(path)); });
}

// The window's other commands may be gone already: nothing of theirs is touched here.
RecoveryCommands::~RecoveryCommands() = default;

// Recovery -----------------------------------------------------------------------------------------

void RecoveryCommands::offerAllOrphans()
{
    // Never another notebook's edits in place of the one asked for: those wait for a plain start or
    // the menu entry.
    const RecoveryStore store(m_writer->folder());
    offer(m_named.isEmpty() ? store.claimAllOrphans() : store.claimOrphans(m_named));
}

void RecoveryCommands::recoverUnsaved()
{
    std::vector<RecoveryClaim> claims = RecoveryStore(m_writer->folder()).claimAllOrphans();
    if (claims.empty()) {
        inform(tr("There are no unsaved changes to recover: every notebook was saved or closed in order, "
                  "or is open in a window."));
        return;
    }
    offer(std::move(claims), true);
}

void RecoveryCommands::offer(std::vector<RecoveryClaim> claims, bool askedFor)
{
    for (RecoveryClaim &claim : claims) {
        if (!askedFor && m_postponed.contains(claim.info().id)) {
            claim.release();
            continue;
        }
        const RecoveredFile file = claim.info().fileNow();
        switch (askRecovery(claim.info(), file)) {
        case Answer::Recover:
            recover(std::move(claim), file);
            break;
        case Answer::Discard: {
            FileFailure failure;
            if (!claim.discard(&failure))
                TMainForm::showErrorBox(m_window, Messages::fileFailure(failure));
            break;
        }
        case Answer::NotNow:
            m_postponed.insert(claim.info().id);
            claim.release();
            break;
        }
    }
}

RecoveryCommands::Answer RecoveryCommands::askRecovery(const RecoveryInfo &info, RecoveredFile file)
{
    Dialogs::MessageRequest request = question(Messages::recoveryQuestion(info, file));
    request.buttons = QMessageBox::Yes | QMessageBox::Discard | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Yes;
    request.buttonTexts = {{QMessageBox::Yes, tr("&Recover")},
                           {QMessageBox::Discard, tr("&Discard")},
                           {QMessageBox::Cancel, tr("&Not Now")}};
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

void RecoveryCommands::recover(RecoveryClaim claim, RecoveredFile file)
{
    // The notebook shown now gives way only as New or Open would let it.
    if (!m_files->checkSaveChanges()) {
        claim.release();
        return;
    }
    const QString original = claim.info().originalPath;
    // Edits made on another file than the one there now (or on a file we cannot tell) are not saved
    // over it unasked: they come without a file name, and Save asks where.
    const bool samePlace = file == RecoveredFile::Same;
    const QString path = samePlace ? original : QString();
    if (!showUnsaved(claim.load(), path, original, claim.notebookFile())) {
        claim.release();
        return;
    }
    // Every later save is checked against the file the edits were made on, not the one read now.
    if (samePlace && m_document->currentFile() == path)
        m_watcher->watch(path, claim.info().file);
    else
        m_watcher->stop();
    if (!original.isEmpty() && m_document->currentFile().isEmpty())
        m_files->setDialogFileName(original);
    // The file now keeps this notebook's changes, until they are saved or discarded.
    m_writer->adopt(std::move(claim));
}

bool RecoveryCommands::showUnsaved(NotebookLoadResult loaded, const QString &path, const QString &shown,
                                   const QString &readFrom)
{
    loaded.error.fileName = readFrom;
    if (loaded.status == NotebookLoadResult::Status::NotANotebook) {
        TMainForm::showErrorBox(m_window, Messages::openFailed(loaded.error));
        return false;
    }
    // What could be read only in part is not saved over the notebook unasked: Save asks where.
    const bool complete = loaded.status == NotebookLoadResult::Status::Complete;
    m_document->adoptTree(std::move(loaded.root), complete ? path : QString(), shown);
    Q_EMIT opened();
    m_files->noteRecord(loaded.record);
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
    showUnsaved(BackupStore::openBackup(backup, path), path, path, backup.file);
}

void RecoveryCommands::inform(const QString &text)
{
    TMainForm::showInformation(m_window, text);
}

// Opens and saves, and the file changed by another program -----------------------------------------

void RecoveryCommands::notebookOpened()
{
    const QString path = m_document->currentFile();
    // A file replaced while it was read is not the one the window shows: known by its stat from
    // before the read, so that a save asks first.
    if (!path.isEmpty() && absolute(path) == m_readPath && !FileIdentity::statOf(path).sameStat(m_beforeRead))
        m_watcher->watch(path, m_beforeRead);
    else
        m_watcher->watch(path);
    if (!path.isEmpty())
        offer(RecoveryStore(m_writer->folder()).claimOrphans(path));
}

std::optional<bool> RecoveryCommands::beforeSave(const QString &path)
{
    if (path.isEmpty() || m_document->model()->rowCount() == 0)
        return std::nullopt;
    if (absolute(path) == m_watcher->path() && m_watcher->check() == FileIdentity::State::Changed) {
        Dialogs::MessageRequest request = question(Messages::changedOnDiskQuestion(path));
        request.icon = QMessageBox::Warning;
        request.buttons = QMessageBox::Apply | QMessageBox::Yes | QMessageBox::Save | QMessageBox::Cancel;
        request.defaultButton = QMessageBox::Cancel;
        request.buttonTexts = {{QMessageBox::Apply, tr("&Merge")},
                               {QMessageBox::Yes, tr("&Overwrite it")},
                               {QMessageBox::Save, tr("Save &As...")},
                               {QMessageBox::Cancel, tr("Cancel")}};
        m_asking = true;
        const QMessageBox::StandardButton button = Dialogs::message(m_window, request);
        m_asking = false;
        if (button == QMessageBox::Save)
            return m_files->saveAs();
        // Merge: the other program's changes join these, and the save goes on with both.
        if (button == QMessageBox::Apply) {
            if (!m_merges->mergeFromDisk())
                return false;
        } else if (button != QMessageBox::Yes) {
            return false;
        }
    }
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
    // While another question is open, Save's check asks instead.
    if (m_asking || absolute(m_document->currentFile()) != path)
        return;
    if (m_document->isModified()) {
        // Unsaved changes are never thrown away by a reload: the offer is to merge.
        Dialogs::MessageRequest request = question(Messages::mergeOfferQuestion(path));
        request.buttons = QMessageBox::Apply | QMessageBox::Cancel;
        request.defaultButton = QMessageBox::Apply;
        request.buttonTexts = {{QMessageBox::Apply, tr("&Merge")}, {QMessageBox::Cancel, tr("&Not Now")}};
        m_asking = true;
        const QMessageBox::StandardButton button = Dialogs::message(m_window, request);
        m_asking = false;
        if (button == QMessageBox::Apply)
            m_merges->mergeFromDisk();
        return;
    }
    Dialogs::MessageRequest request = question(Messages::reloadQuestion(path));
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::Yes;
    request.buttonTexts = {{QMessageBox::Yes, tr("&Yes")}, {QMessageBox::No, tr("&No")}};
    Q_EMIT reloadAsked();
    m_asking = true;
    const QMessageBox::StandardButton button = Dialogs::message(m_window, request);
    m_asking = false;
    if (button == QMessageBox::Yes && !m_document->isModified())
        m_files->reopen(m_document->currentFile());
    Q_EMIT reloadAnswered();
}
