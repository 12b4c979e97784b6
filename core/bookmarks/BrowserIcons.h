// BrowserIcons: what the browser imports share in reading a profile's icon database: the choice among
// a page's sizes, each picture read and made a PNG once, and the database itself opened beside the
// bookmarks from a private copy.
#pragma once

#include "BrowserDatabase.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

class ImportRecords;

// An icon the browser keeps for a page, and how wide it is.
struct BrowserIconChoice
{
    qint64 id = 0;
    int width = 0;

    // The smallest of 16 pixels or more, else the largest; any icon is better than none (id 0).
    bool betterThan(const BrowserIconChoice &other) const;
};

// The pictures of an icon table by id, each read and made a PNG once.
class BrowserIconPictures
{
public:
    BrowserIconPictures(BrowserDatabase &db, ImportRecords &records)
        : m_db(db)
        , m_records(records)
    {}

    // sql selects one picture's bytes, with the icon's id as its one parameter.
    DatabaseFailure prepare(const QByteArray &sql);
    // The icon's PNG into png: empty when the table has no such icon or its bytes are no picture
    // (counted as a bad icon, as are bytes too many to be read).
    DatabaseFailure png(qint64 id, QByteArray &png);

private:
    BrowserDatabase &m_db;
    ImportRecords &m_records;
    BrowserDatabase::Statement m_data;
    QHash<qint64, QByteArray> m_decoded;
};

// Reads the icon database at path through read, from a private copy, once it is known to be an
// SQLite file (NotSqlite when it is not). What fails goes into result.iconSource,
// naming path; true when read ran and did not fail.
bool readIconDatabase(const QString &path, BrowserDatabase::Browser browser, BookmarkImport &result,
                      const BookmarkCancel *cancel,
                      const std::function<DatabaseFailure(BrowserDatabase &)> &read);
