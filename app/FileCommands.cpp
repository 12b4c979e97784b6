// FileCommands: nothing of the document changes unless a file could be read; a failed save keeps the edits.
#include "FileCommands.h"

#include "Dialogs.h"
#include "MRUManager.h"
#include "Messages.h"
#include "NotebookDocument.h"
#include "TMainForm.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {
Dialogs::FileRequest notebookFileRequest(bool save, const QString &fileName)
{
    Dialogs::FileRequest request;
    request.save = save;
    request.title = save ? FileCommands::tr("Linquary") : FileCommands::tr("Open Linquary");
    request.filter = FileCommands::tr("Linquary (*.lqy)");
    request.defaultSuffix = QStringLiteral("lqy");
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
} // namespace

FileCommands::FileCommands(NotebookDocument *document, MRUManager *recent, QWidget *window)
    : QObject(window)
    , m_document(document)
    , m_recent(recent)
    , m_window(window)
{
    setObjectName(QStringLiteral("FileCommands"));
}

bool FileCommands::checkSaveChanges()
{
    if (!m_document->isModified())
        return true;
    Dialogs::MessageRequest request;
    request.icon = QMessageBox::Question;
    request.caption = tr("Confirm");
    // A damaged file read has no current file; the question names the file the tree came from.
    const QString name =
        m_document->currentFile().isEmpty() ? m_document->shownFile() : m_document->currentFile();
    request.text = tr("Save changes to %1?").arg(Messages::shownPath(name));
    request.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Yes;
    request.buttonTexts = {
        {QMessageBox::Yes, tr("&Yes")}, {QMessageBox::No, tr("&No")}, {QMessageBox::Cancel, tr("Cancel")}};
    switch (Dialogs::message(m_window, request)) {
    case QMessageBox::Yes:
        // A cancelled or failed save keeps the edits, and so stops what asked.
        return save();
    case QMessageBox::No:
        return true;
    default:
        // Cancel, Escape and the box's close button.
        return false;
    }
}

void FileCommands::open()
{
    if (!checkSaveChanges())
        return;
    const std::optional<QString> chosen =
        Dialogs::askFileName(m_window, notebookFileRequest(false, m_dialogFileName));
    if (chosen)
        openChosen(fullPath(*chosen));
}

void FileCommands::openChosen(const QString &path)
{
    const QString full = fullPath(path);
    Q_EMIT openRequested(full);
    if (!load(full))
        return;
    m_dialogFileName = full;
    m_recent->add(full, 0);
}

void FileCommands::reopen(const QString &path)
{
    if (!checkSaveChanges())
        return;
    // A partly read notebook has no current path; Save As starts with its name.
    if (load(path) && m_document->currentFile().isEmpty())
        m_dialogFileName = path;
}

bool FileCommands::load(const QString &path)
{
    Q_EMIT aboutToRead(path);
    const NotebookOpenResult result = m_document->open(path);
    if (!result.ok()) {
        TMainForm::showErrorBox(m_window, Messages::openFailed(result.error));
        return false;
    }
    Q_EMIT opened();
    noteRecord(result.record);
    if (result.status == NotebookLoadResult::Status::Damaged) {
        Dialogs::MessageRequest request;
        request.icon = QMessageBox::Warning;
        request.caption = NotebookDocument::baseCaption();
        request.text = Messages::damaged(result.error);
        Dialogs::message(m_window, request);
    }
    return true;
}

QString FileCommands::recordNote(const NodeRecordReadResult &record)
{
    if (record.status == NodeRecordReadResult::Status::Damaged)
        return tr(
            "The notebook's dates, tags and icons could not be read; the notebook itself opened as usual.");
    if (record.status != NodeRecordReadResult::Status::Read || record.dropped <= 0)
        return QString();
    const int dropped = int(std::min<qint64>(record.dropped, std::numeric_limits<int>::max()));
    return dropped == 1
               ? tr("%n entry of the notebook's dates, tags and icons did not match its tree and was left "
                    "out.",
                    nullptr, dropped)
               : tr("%n entries of the notebook's dates, tags and icons did not match its tree and were left "
                    "out.",
                    nullptr, dropped);
}

void FileCommands::noteRecord(const NodeRecordReadResult &record)
{
    const QString note = recordNote(record);
    if (!note.isEmpty())
        Q_EMIT recordNoted(note);
}

bool FileCommands::write(const QString &path)
{
    if (m_saveGuard)
        if (const std::optional<bool> answer = m_saveGuard(path))
            return *answer;
    const NotebookSaveResult result = m_document->save(path);
    if (!result.ok()) {
        // The edits are still unsaved: the mark stays, and the file on disk is the old one.
        TMainForm::showErrorBox(m_window, Messages::saveFailed(result.error));
        return false;
    }
    if (!result.warning.isEmpty()) {
        Dialogs::MessageRequest request;
        request.icon = QMessageBox::Warning;
        request.caption = NotebookDocument::baseCaption();
        request.text = Messages::savedWithWarning(path, result.warning);
        Dialogs::message(m_window, request);
    }
    if (m_document->model()->rowCount() > 0)
        m_dialogFileName = path;
    Q_EMIT saved(path);
    return true;
}

bool FileCommands::save()
{
    if (m_document->model()->rowCount() > 0 && m_document->currentFile().isEmpty())
        return saveAs();
    return write(m_document->currentFile());
}

bool FileCommands::saveAs()
{
    if (m_document->model()->rowCount() == 0) {
        m_document->setModified(false);
        return true;
    }
    const std::optional<QString> chosen =
        Dialogs::askFileName(m_window, notebookFileRequest(true, m_dialogFileName));
    if (!chosen)
        return false;
    const QString path = fullPath(*chosen);
    // The caption names the file while it is written, and goes back if it could not be.
    const QString shownBefore = m_document->shownFile();
    m_document->showFileInCaption(path);
    if (write(path))
        return true;
    m_document->showFileInCaption(shownBefore);
    return false;
}
