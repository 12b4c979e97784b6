// BookmarkConversion: the conversions through the window's reader, writer, importer and exporter.
#include "BookmarkConversion.h"

#include "BookmarkSources.h"
#include "CliMessages.h"
#include "NotebookExport.h"

#include <QFileInfo>

#include <new>

// Both conversions fill one ConversionResult, whose exit code stays ExitOk unless a step goes
// wrong. Import reads the source into a model, hangs it under a new root and writes that tree;
// export loads a tree and hands it to the exporter. A step that fails returns at once with the
// exit code and message for its kind of error. Running out of memory anywhere on the way is caught
// and becomes an ordinary result too.
ConversionResult importToNotebook(const QString &htmlPath, const QString &notebookPath)
{
    ConversionResult command;
    try {
        BookmarkImport imported = BookmarkSources::importAny(htmlPath);
        if (!imported.ok) {
            command.exitCode = exitFor(imported.error);
            command.error = CliMessages::bookmarkFailure(imported.error);
            return command;
        }
        // Made while the import is still whole: its model is moved into the root below.
        const QString summary = CliMessages::importSummary(imported, htmlPath);
        NotebookNode root;
        root.appendChild(std::move(imported.model));
        NotebookIO io;
        if (!io.WriteNotebook(root, notebookPath)) {
            NotebookError error = io.lastError();
            // The message names the file the user asked for, whatever name the writer's error
            // carried.
            error.fileName = notebookPath;
            command.exitCode = exitForWrite(error);
            command.error = CliMessages::cannotWrite(error);
            return command;
        }
        command.output = summary + u'\n';
    } catch (const std::bad_alloc &) {
        const BookmarkError error{BookmarkErrorKind::OutOfMemory, htmlPath};
        command = ConversionResult{exitFor(error), {}, CliMessages::bookmarkFailure(error)};
    }
    return command;
}

ConversionResult exportNotebook(const QString &notebookPath, const QString &htmlPath)
{
    ConversionResult command;
    try {
        NotebookIO io;
        const NotebookLoadResult loaded = io.LoadNotebook(notebookPath);
        if (readFailed(loaded)) {
            command.exitCode = exitForRead(loaded.error);
            command.error = CliMessages::cannotRead(loaded.error);
            return command;
        }
        // Only the last extension goes: "links.old.lqy" gives the title "links.old".
        const QString title = QFileInfo(notebookPath).completeBaseName();
        const BookmarkExport exported = NotebookExport::exportFile(
            *loaded.root, htmlPath, NotebookExport::formatForName(htmlPath), title);
        if (!exported.ok) {
            command.exitCode = exitFor(exported.error);
            command.error = CliMessages::bookmarkFailure(exported.error);
            return command;
        }
        // Looked at only after the export succeeded, so the output file exists by now and the exit
        // code still tells that it may be incomplete. A failed export returned above with its own
        // error instead.
        if (loaded.status == NotebookLoadResult::Status::Damaged) {
            command.exitCode = ExitDamaged;
            command.error =
                QStringLiteral("%1 is damaged (%2): what could be read was exported")
                    .arg(CliMessages::shown(notebookPath), CliMessages::notebookReason(loaded.error));
        }
    } catch (const std::bad_alloc &) {
        const NotebookError error{NotebookErrorKind::OutOfMemory, notebookPath, {}, {}, S_OK};
        command = ConversionResult{exitForRead(error), {}, CliMessages::cannotRead(error)};
    }
    return command;
}
