// FirefoxPlaces: import of the bookmarks in a Firefox profile's places.sqlite.
#pragma once

#include "BookmarkFile.h"

class FirefoxPlaces
{
public:
    // The first bytes of every SQLite database.
    static QByteArray sqliteMagic() { return QByteArrayLiteral("SQLite format 3\0"); }

    // Reads the bookmarks in the places.sqlite at path into a new model titled modelTitle (when
    // empty: named after the profile). The database and its write-ahead log are copied to a
    // temporary folder and the copy is opened read-only, so a running browser's lock does not stand
    // in the way and nothing in the profile is written. The menu, toolbar, other and mobile
    // bookmarks become top-level folders. Dates, tags, the keyword, the last visit and the browser's
    // id go into the nodes' records; so do the site icons of the favicons.sqlite beside it, copied and
    // read the same way (when it cannot be read the links come without icons and the summary says
    // why). Both files must be regular files no larger than BookmarkFile::MaxFileSize; a database whose
    // tables read are not plain tables of their columns, or that holds a view or a trigger, is
    // refused before a row is read, and the reading is bounded in time, rows and memory.
    static BookmarkImport importFile(const QString &path, const QString &modelTitle = QString(),
                                     const BookmarkCancel *cancel = nullptr);
};
