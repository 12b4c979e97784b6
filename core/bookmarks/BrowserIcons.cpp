// BrowserIcons: the icon reading the Firefox and Chromium imports share.
#include "BrowserIcons.h"

#include "BookmarkReading.h"
#include "BookmarkRecord.h"
#include "FirefoxPlaces.h"

#include <QFile>

#include <new>

bool BrowserIconChoice::betterThan(const BrowserIconChoice &other) const
{
    if (other.id == 0)
        return true;
    const bool fits = width >= 16, otherFits = other.width >= 16;
    if (fits != otherFits)
        return fits;
    // Of 16 and 32 the 16 wins, of 8 and 12 the 12. Equal widths give false, so the icon already
    // chosen stays.
    return fits ? width < other.width : width > other.width;
}

DatabaseFailure BrowserIconPictures::prepare(const QByteArray &sql)
{
    return m_db.prepare(sql, m_data);
}

// Needs prepare() first. Empty results are remembered as well, so a bad icon shared by many pages
// is counted once; a database failure is not remembered.
DatabaseFailure BrowserIconPictures::png(qint64 id, QByteArray &png)
{
    if (const auto it = m_decoded.constFind(id); it != m_decoded.cend()) {
        png = *it;
        return {};
    }
    png.clear();
    // The last call left the statement on its row, and SQLite refuses to bind a parameter until it
    // is reset.
    sqlite3_reset(m_data.get());
    sqlite3_bind_int64(m_data.get(), 1, id);
    const int rc = m_db.step(m_data.get());
    if (rc == SQLITE_ROW) {
        const QByteArray bytes = BrowserDatabase::blobOf(m_data.get(), 0);
        if (bytes.size() > BookmarkRecord::MaxIconSourceBytes)
            m_records.countBadIcon();
        else
            png = m_records.iconFromImage(bytes);
    } else if (rc != SQLITE_DONE) {
        return m_db.failed(rc);
    }
    m_decoded.insert(id, png);
    return {};
}

bool readIconDatabase(const QString &path, BrowserDatabase::Browser browser, BookmarkImport &result,
                      const BookmarkCancel *cancel,
                      const std::function<DatabaseFailure(BrowserDatabase &)> &read)
{
    BookmarkError error;
    {
        // The inner block closes this file before the database is copied. A file shorter than 16
        // bytes gives a shorter read, which does not match either.
        QFile file;
        if (!openBookmarkSource(path, file, error)) {
            result.iconSource = error;
            return false;
        }
        if (file.read(16) != FirefoxPlaces::sqliteMagic()) {
            result.iconSource =
                BookmarkError(BookmarkErrorKind::NotBookmarkFile, path, BookmarkReason::NotSqlite);
            return false;
        }
    }
    BrowserDatabase db(browser, cancel);
    if (!db.copy(path, error)) {
        // A cancelled copy leaves no error, so nothing is recorded for it.
        if (error.isError())
            result.iconSource = error;
        return false;
    }
    DatabaseFailure failure;
    try {
        failure = read(db);
    } catch (const std::bad_alloc &) {
        failure = {BookmarkError(BookmarkErrorKind::OutOfMemory, {}), false};
    }
    // Only an error counts here: a read that was cancelled also returns true.
    if (!failure.failed())
        return true;
    result.iconSource = std::move(failure.error);
    result.iconSource.fileName = path;
    return false;
}
