// ChromiumBookmarks: import of the "Bookmarks" file that Chromium and the browsers built on it
// (Google Chrome, Brave, Vivaldi, Microsoft Edge) keep in each profile.
#pragma once

#include "BookmarkFile.h"

class ChromiumBookmarks
{
public:
    // Reads the Bookmarks file at path into a new model titled modelTitle (when empty: named after
    // the profile the file sits in). Only reads the file. Control characters in titles and addresses
    // become U+FFFD.
    static BookmarkImport importFile(const QString &path, const QString &modelTitle = QString(),
                                     const BookmarkCancel *cancel = nullptr);
    // The same for the file's bytes; fileName names the file in messages.
    static BookmarkImport importData(const QByteArray &data, const QString &fileName,
                                     const QString &modelTitle = QString(),
                                     const BookmarkCancel *cancel = nullptr);
};
