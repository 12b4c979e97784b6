// Messages: the window's sentences for failures, made from the typed results of the core.
#pragma once

#include "BookmarkFile.h"
#include "NotebookIO.h"

#include <QString>

namespace Messages {

// The one full-stop rule of the window's boxes: a full stop follows text that ends in a character
// above it (a letter or a digit, not "!", ")" or "." itself).
QString withFullStop(QString text);
// A file's name as the window shows it.
QString shownPath(const QString &path);

// "Cannot open FILE:\nwhat went wrong"
QString openFailed(const NotebookError &error);
// "Cannot save FILE:\nwhat went wrong"
QString saveFailed(const NotebookError &error);
// "Saved FILE, but:\nwarning": a save that worked but could not keep something of the old file.
QString savedWithWarning(const QString &path, const QString &warning);
// The warning after a damaged notebook was read.
QString damaged(const NotebookError &error);
// An import or export that failed: "Cannot read file FILE:\n...", "Cannot write file FILE:\n...".
QString bookmarkFailed(const BookmarkError &error);

} // namespace Messages
