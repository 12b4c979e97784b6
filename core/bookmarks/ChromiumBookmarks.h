// ChromiumBookmarks: import of the "Bookmarks" file that Chromium and the browsers built on it
// (Google Chrome, Brave, Vivaldi, Microsoft Edge) keep in each profile.
#pragma once

#include "BookmarkFile.h"

class ChromiumBookmarks
{
public:
    // Reads the Bookmarks file at path into a new model titled modelTitle (when empty: named after
    // the profile the file sits in). Only reads the file and the profile's Favicons beside it. Control
    // characters in titles and addresses become U+FFFD. Dates and the browser's ids go into the
    // nodes' records, and so do the icons where the Favicons database can be read (else the summary
    // says why).
    static BookmarkImport importFile(const QString &path, const QString &modelTitle = QString(),
                                     const BookmarkCancel *cancel = nullptr);
    // The same for the file's bytes; fileName names the file in messages.
    static BookmarkImport importData(const QByteArray &data, const QString &fileName,
                                     const QString &modelTitle = QString(),
                                     const BookmarkCancel *cancel = nullptr);
    // The same, with the site icons of the profile whose Bookmarks file is at profileFile (from its
    // Favicons database, copied and opened read-only as Firefox's databases are); none when empty.
    static BookmarkImport importData(const QByteArray &data, const QString &fileName,
                                     const QString &modelTitle, const BookmarkCancel *cancel,
                                     const QString &profileFile);
};
