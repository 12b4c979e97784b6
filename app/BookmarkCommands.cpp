// BookmarkCommands: an import becomes one undo step; an export reports links of unknown kinds.
#include "BookmarkCommands.h"

#include "BookmarkFile.h"
#include "BookmarkSources.h"
#include "BrowserProfiles.h"
#include "CancelProgressDialog.h"
#include "Dialogs.h"
#include "ImportAgain.h"
#include "ImportSourceDialog.h"
#include "Messages.h"
#include "NotebookDocument.h"
#include "NotebookExport.h"
#include "TMainForm.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <memory>
#include <new>

namespace {
// Brings bookmarks into the notebook and writes the notebook out again, with the dialogs around
// both. An import picks a source, reads it on a worker thread while a nested event loop keeps the
// window painting, and touches the document only after the thread has ended, on the window's own
// thread. It then either merges into an earlier import of the same browser or adds a new model. An
// export runs directly on the calling thread and takes its format from the final file name.
// Failures of both, running out of memory included, end in the same error box.
QString exportFilter()
{
    return BookmarkCommands::tr("Bookmark files (*.html *.htm);;XBEL files (*.xbel);;Markdown files (*.md "
                                "*.markdown);;CSV files (*.csv);;JSON files (*.json);;All files (*)");
}

} // namespace

// The window is also the QObject parent and so deletes this object. The default importer can be
// swapped through setImporter(); either kind is called on the worker thread and must not touch
// widgets or the document.
BookmarkCommands::BookmarkCommands(NotebookDocument *document, QWidget *window)
    : QObject(window)
    , m_document(document)
    , m_window(window)
    , m_profileHome(QDir::homePath())
    , m_configHome(BrowserProfiles::userConfigHome())
    , m_importer([](const BookmarkSource &source, const BookmarkCancel *cancel) {
        return BookmarkSources::importSource(source, cancel);
    })
{
    setObjectName(QStringLiteral("BookmarkCommands"));
}

// Uses the current file and falls back on the shown one; with neither, the result is empty. For
// "/home/me/notes/work.dat" it is "/home/me/notes".
QString BookmarkCommands::startFolder() const
{
    const QString file =
        m_document->currentFile().isEmpty() ? m_document->shownFile() : m_document->currentFile();
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

void BookmarkCommands::inform(const QString &text)
{
    TMainForm::showInformation(m_window, text);
}

// The dialog asked about the name as typed; the one with the extension added is asked about here.
bool BookmarkCommands::confirmReplace(const QString &path)
{
    Dialogs::MessageRequest question;
    question.icon = QMessageBox::Warning;
    question.caption = NotebookDocument::baseCaption();
    question.text = tr("%1 already exists.\nDo you want to replace it?").arg(Messages::shownPath(path));
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    // Pressing Enter without reading must not overwrite a file. Any answer but Yes, such as
    // closing the box, counts as a refusal below.
    question.defaultButton = QMessageBox::No;
    question.buttonTexts = {{QMessageBox::Yes, tr("&Yes")}, {QMessageBox::No, tr("&No")}};
    return Dialogs::message(m_window, question) == QMessageBox::Yes;
}

// Each early return up to the merge offer leaves the document as it was, since the source is read
// into a model of its own first.
void BookmarkCommands::importBookmarks()
{
    ImportSourceDialog chooser(m_profileHome, m_window, m_configHome);
    if (Dialogs::exec(&chooser) != QDialog::Accepted)
        return;
    std::optional<BookmarkSource> source = chooser.chosenSource();
    if (!source)
        return;
    if (source->needsFile()) {
        Dialogs::FileRequest request;
        request.title = tr("Import Bookmarks");
        request.filter = ImportSourceDialog::fileFilter(source->kind);
        request.directory = startFolder();
        const std::optional<QString> path = Dialogs::askFileName(m_window, request);
        if (!path)
            return;
        source->path = *path;
    }
    BookmarkImport result = runImport(*source);
    // Tested before ok, so that a cancelled import ends silently instead of showing an error box.
    if (result.cancelled)
        return;
    if (!result.ok) {
        TMainForm::showErrorBox(m_window, Messages::bookmarkFailed(result.error));
        return;
    }
    // The same browser again: merged into its earlier import.
    QModelIndex again;
    // A source read from a file names no browser and skips the offer. The offer only borrows the
    // model: when it returns false, result still owns it for the import as a new model below.
    if (!source->browser.isEmpty() &&
        ImportAgain::offer(m_document, m_window, *result.model, source->shownName(), &again)) {
        Q_EMIT imported(again);
        return;
    }
    // Built before the next line moves the model out of result, because the summary is made from
    // that result.
    const QString summary = Messages::importSummary(result, source->shownName());
    Q_EMIT imported(m_document->importModel(std::move(result.model)));
    inform(summary);
}

// Waits in up to two rounds: at most ProgressDelayMs with user input held back, then without limit
// behind a progress dialog. The result is read only once the thread has ended and no cancel was
// asked for.
BookmarkImport BookmarkCommands::runImport(const BookmarkSource &source)
{
    // What the thread reads into; it is waited for on every way out of here.
    struct Job
    {
        // Set on the window's thread and read by the importer through the pointer it is given.
        BookmarkCancel cancel{false};
        BookmarkImport result;
    };
    // Shared by the thread's function and the dialog's Cancel handler, so it lives until the last
    // of them is gone.
    const auto job = std::make_shared<Job>();
    // Source and importer are copied into the thread's function, so it does not depend on the
    // caller's objects while it runs.
    const std::unique_ptr<QThread> thread(QThread::create([job, source, importer = m_importer] {
        // An exception that leaves a thread's function ends the whole program, so running out of
        // memory is turned into an ordinary failed result. The half-filled result is dropped first
        // to free what it holds.
        try {
            job->result = importer(source, &job->cancel);
        } catch (const std::bad_alloc &) {
            job->result = BookmarkImport();
            job->result.error = {BookmarkErrorKind::OutOfMemory, source.path};
        }
    }));
    thread->setObjectName(QStringLiteral("BookmarkImport"));
    QEventLoop wait;
    // The signal comes from the worker while the loop lives on this thread, so the quit is queued.
    // A thread that ends just before exec() still ends the wait.
    connect(thread.get(), &QThread::finished, &wait, &QEventLoop::quit);
    thread->start();
    // A quick import shows nothing: the window paints meanwhile, and what is typed or clicked waits
    // for its end, as it would for any command.
    QTimer::singleShot(ProgressDelayMs, &wait, &QEventLoop::quit);
    if (!thread->isFinished())
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    if (!thread->isFinished()) {
        const QString name =
            source.browser.isEmpty() ? Messages::shownPath(source.path) : u'"' + source.shownName() + u'"';
        // Minimum and maximum are both 0, which shows a busy bar: the number of bookmarks is not
        // known in advance.
        CancelProgressDialog progress(tr("Importing bookmarks from %1...").arg(name), tr("Cancel"), 0, 0,
                                      m_window);
        progress.setObjectName(QStringLiteral("ImportProgress"));
        progress.setWindowTitle(tr("Import Bookmarks"));
        // Cancel asks the import to stop; the dialog stays, blocking the window, until it has.
        connect(&progress, &QProgressDialog::canceled, &progress, [&progress, job] {
            job->cancel = true;
            progress.setLabelText(tr("Cancelling the import..."));
            if (auto *button = progress.findChild<QPushButton *>())
                button->setEnabled(false);
        });
        progress.show();
        // User input is let through this time, or Cancel could not be clicked; the modal dialog
        // keeps it from the main window.
        wait.exec();
    }
    if (!thread->isFinished()) {
        // The wait was ended from outside (the program quits): the import stops at its next check.
        job->cancel = true;
        thread->wait();
    }
    // Cancel wins even if the import finished in the meantime: its result is thrown away.
    if (job->cancel) {
        BookmarkImport cancelled;
        cancelled.cancelled = true;
        return cancelled;
    }
    return std::move(job->result);
}

// The success message appears only if some links were of other kinds; a plain export ends without
// one.
void BookmarkCommands::exportBookmarks()
{
    if (m_document->model()->rowCount() == 0) {
        inform(tr("The notebook is empty: there are no bookmarks to export."));
        return;
    }
    const QString current = m_document->currentFile();
    // completeBaseName() cuts just the last extension: "work.2.dat" suggests "work.2.html".
    const QString name =
        current.isEmpty() ? NotebookDocument::baseCaption() : QFileInfo(current).completeBaseName();
    Dialogs::FileRequest request;
    request.save = true;
    request.title = tr("Export Bookmarks");
    request.filter = exportFilter();
    request.defaultSuffix = QStringLiteral("html");
    request.directory = startFolder();
    request.fileName = name + QStringLiteral(".html");
    request.confirmOverwrite = true;
    const std::optional<Dialogs::FileAnswer> answer = Dialogs::askFile(m_window, request);
    if (!answer)
        return;
    QString path = answer->fileName;
    // A name typed without an extension under "XBEL files", "CSV files" ... is meant as one of those.
    const std::optional<ExportFormat> filtered =
        NotebookExport::formatForSuffix(Dialogs::filterSuffix(answer->selectedFilter));
    // "links" typed under the CSV filter becomes "links.csv", a name the file dialog never asked
    // about, hence the second question. A suffix that was typed is left alone.
    if (QFileInfo(path).suffix().isEmpty() && filtered && *filtered != ExportFormat::BookmarkFile) {
        path += u'.' + NotebookExport::suffixOf(*filtered);
        if (QFileInfo::exists(path) && !confirmReplace(path))
            return;
    }
    BookmarkExport result;
    try {
        const NotebookNode &root = *m_document->model()->root();
        // The format is read from the path as it now stands, so the extension must have been added
        // before.
        result = NotebookExport::exportFile(root, path, NotebookExport::formatForName(path), name);
    } catch (const std::bad_alloc &) {
        result = BookmarkExport();
        result.error = {BookmarkErrorKind::OutOfMemory, path};
    }
    if (!result.ok) {
        TMainForm::showErrorBox(m_window, Messages::bookmarkFailed(result.error));
        return;
    }
    // The four texts go into one arg() call, which fills all places in a single pass; a path that
    // contains "%4" is therefore not filled in again.
    if (result.otherKinds > 0)
        inform(
            tr("Exported %1 links and %2 folders to \"%3\".\n%4 of a kind other than Http, Https, "
               "Ftp, Email, Gopher and Telnet: written with their own scheme, or as http.")
                .arg(QString::number(result.links), QString::number(result.folders),
                     Messages::shownPath(path),
                     result.otherKinds == 1 ? tr("1 item is") : tr("%1 items are").arg(result.otherKinds)));
}
