// BookmarkConversion: `linquary-cli import` and `export`: bookmark files to notebooks and back.
#pragma once

#include "ExitCodes.h"

#include <QString>

struct ConversionResult
{
    ExitCode exitCode = ExitOk;
    // For standard output: what was imported.
    QString output;
    // For standard error: what went wrong, naming the file, on one line.
    QString error;
};

// The bookmark source at htmlPath (a bookmark file, XBEL, a Chromium Bookmarks file or a Firefox
// places.sqlite, told by its content) as a new notebook at notebookPath, with one model. Writes
// nothing when the source cannot be read.
ConversionResult importToNotebook(const QString &htmlPath, const QString &notebookPath);
// The notebook at notebookPath written to htmlPath in the format its extension names (".xbel", ".md",
// ".csv", ".json"; a bookmark file for any other); a damaged notebook exports what could be read, and
// says so.
ConversionResult exportNotebook(const QString &notebookPath, const QString &htmlPath);
