// BookmarkSources: one entry point for every bookmark source (bookmark HTML, XBEL, Chromium's
// Bookmarks, Firefox's places.sqlite), for the window's import and the command line.
#pragma once

#include "BookmarkFile.h"
#include "BookmarkSource.h"

enum class BookmarkFormat { Unknown, Html, Xbel, Chromium, Firefox };

class BookmarkSources
{
public:
    // The format of the file at path, told by its content; Unknown when it is none of them or
    // cannot be read (the import then says why).
    static BookmarkFormat detect(const QString &path);
    // The same for a file's first bytes.
    static BookmarkFormat detectData(const QByteArray &head);

    // Imports source (whose path is set) into a new model; source.modelTitle() names it when set.
    // Only regular files are read; cancel, when set from another thread, stops the import early.
    static BookmarkImport importSource(const BookmarkSource &source, const BookmarkCancel *cancel = nullptr);
    // Imports the file at path in whichever format it is.
    static BookmarkImport importAny(const QString &path, const BookmarkCancel *cancel = nullptr);
};
