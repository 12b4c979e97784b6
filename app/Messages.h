// Messages: the window's sentences for failures, made from the typed results of the core.
#pragma once

#include "BackupStore.h"
#include "BaseCopy.h"
#include "BookmarkFile.h"
#include "DuplicateIndex.h"
#include "LinkDetail.h"
#include "NotebookIO.h"
#include "NotebookQuery.h"
#include "RecoveryStore.h"
#include "RecoveryWriter.h"

#include <QString>

namespace Messages {

// The one full-stop rule of the window's boxes: a full stop follows text that ends in a character
// above it (a letter or a digit, not "!", ")" or "." itself).
QString withFullStop(QString text);
// A file's name as the window shows it: quoted as the command line quotes it (controls escaped).
QString shownPath(const QString &path);
// The same for a message box: on one line, elided in the middle when it is wider than a box can be.
QString shownPathInBox(const QString &path);
// What a storage result code means, as a sentence: "Access is denied."
QString storageResult(HRESULT code);

// "Cannot open FILE:\nwhat went wrong"
QString openFailed(const NotebookError &error);
// "Cannot save FILE:\nwhat went wrong"
QString saveFailed(const NotebookError &error);
// "Saved FILE, but:\nwarning": a save that worked but could not keep something of the old file.
QString savedWithWarning(const QString &path, const QString &warning);
// The warning after a damaged notebook was read.
QString damaged(const NotebookError &error);
// What was found damaged in it, as a sentence: "Model 2 (MODEL1) is missing."
QString damageReason(const NotebookError &error);
// An import or export that failed: "Cannot read file FILE:\n...", "Cannot write file FILE:\n...".
QString bookmarkFailed(const BookmarkError &error);
// Why a bookmark source could not be read or written, as a clause: "it is a pipe, not a file".
QString bookmarkReason(const BookmarkError &error);
// What the import of fileName brought in and what it left out, in a few lines.
QString importSummary(const BookmarkImport &result, const QString &fileName);

// Recovery files, backups, files changed by another program.
// "Linquary was not closed properly. Recover the changes to PATH made before TIME?", and when the file is
// no longer the one the edits were made on, that it has changed and Recover opens them without a name.
QString recoveryQuestion(const RecoveryInfo &info, RecoveredFile file);
// How the question shows a path.
using PathShown = QString (*)(const QString &path);
// A path quoted and kept on one line.
QString unbrokenPath(const QString &path);
// The same question at now in locale: PATH as shown gives it, or "an unsaved notebook"; TIME the time of
// day when it was written today, else date and time.
QString recoveryQuestion(const RecoveryInfo &info, RecoveredFile file, const QDateTime &now,
                         const QLocale &locale, PathShown shown = unbrokenPath);
// "PATH was changed by another program since it was opened." (asked before Save overwrites it)
QString changedOnDiskQuestion(const QString &path);
// "PATH was changed by another program. Reload it?"
QString reloadQuestion(const QString &path);
// For the status bar: the open notebook's file was removed or renamed.
QString removedOnDisk(const QString &path);
// For the status bar: the save went on without a backup of the file it replaced.
QString backupFailed(const BackupResult &result);
// For the status bar: "The recovery file PATH could not be written: ...."
QString recoveryFailed(const RecoveryWriteFailure &failure);
// A recovery file, backup or report that could not be made, written or removed, as a clause:
// "PATH could not be removed: permission denied".
QString fileFailure(const FileFailure &failure);
// One line of the Restore Backup list: "22/12/2026 08:38:12 - 48.1 MB, 100 models, 100,000 items".
QString backupLabel(const BackupEntry &backup, const QLocale &locale = QLocale());
// For the status bar: "Also filed under Reading › Rust", with " and 1 more place" or " and N more
// places" for further ones; empty when filed says nowhere else.
QString alsoFiled(const AlsoFiled &filed);

// Why a link check or an icon fetch failed for an address: "Redirect to ADDRESS".
QString linkDetail(const LinkDetail &detail);
// The addresses an icon fetch tried for an item and why each failed: "ADDRESS: REASON; ADDRESS: REASON".
QString siteIconFailures(const QList<SiteIconFailure> &failures);

// Restore Backup with nothing to list.
QString noBackups(const QString &path);
QString noBackupsOfUnsaved();

// Merging another version of a notebook.
// "Cannot merge FILE:\nwhat went wrong": the version to merge could not be read.
QString mergeFailed(const NotebookError &error);
// For the status bar: the base copy (the notebook as last loaded or saved) could not be kept, so a
// later merge compares two ways.
QString baseCopyFailed(const BaseCopyResult &result);
// "PATH was changed by another program, and this window holds unsaved changes. Merge ...?"
QString mergeOfferQuestion(const QString &path);
// After a conflict copy was merged: "Remove the conflicting copy PATH? ..."
QString removeConflictCopyQuestion(const QString &path);
// The copy could not go to the trash: "... Delete it for good?"
QString deleteConflictCopyQuestion(const QString &path);
// "The conflicting copy PATH could not be removed."
QString conflictCopyNotRemoved(const QString &path);

// Why the find field's text is not a query, as a sentence: "The parenthesis is not closed."
QString queryFault(const QueryError &error);

} // namespace Messages
