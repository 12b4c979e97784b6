// CliMessages: linquary-cli's sentences for failures: one line, lower case, no full stop.
#pragma once

#include "BookmarkFile.h"
#include "NotebookIO.h"
#include "NotebookMerge.h"
#include "NotebookQuery.h"

#include <QString>

namespace CliMessages {

QString shown(const QString &path);
// What a storage result code means, as a sentence: "Access is denied."
QString storageResult(HRESULT code);
// What went wrong with a notebook, as a clause: "the file is not a compound file".
QString notebookReason(const NotebookError &error);
// A search (find, duplicates) that went on over the part of a damaged notebook that could be read.
QString searchedDamaged(const QString &file, const NotebookError &error);
// "cannot read FILE: ..." / "cannot write FILE: ..."
QString cannotRead(const NotebookError &error);
QString cannotWrite(const NotebookError &error);
// "FILE is damaged: ..."
QString damaged(const NotebookError &error);
// A bookmark file that could not be read or written: "cannot read FILE: it is a folder".
QString bookmarkFailure(const BookmarkError &error);
// Why a bookmark source could not be read or written, as a clause: "it is a pipe, not a file".
QString bookmarkReason(const BookmarkError &error);
// What the import of fileName brought in and what it left out, in a few lines.
QString importSummary(const BookmarkImport &result, const QString &fileName);
// What a merge did: "merged into FILE: 3 changes from mine, 5 from theirs, 1 conflict" and how the
// nodes were matched, then one line per conflict.
QString mergeSummary(const MergeResult &result, const QString &outFile);
// One conflict as the default rule settled it: "both changed the title of A › B: theirs kept after it".
QString mergeConflict(const MergeConflict &conflict);
// An input of a merge that was read only in part: nothing is merged from it.
QString mergeDamaged(const NotebookError &error);
// Why a find query does not parse, as a clause: "OR needs a term on each side".
QString queryFault(const QueryError &error);

} // namespace CliMessages
