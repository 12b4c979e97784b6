// BrowserDatabase: a browser's SQLite database (Firefox's places.sqlite and favicons.sqlite,
// Chromium's Favicons) read from a private read-only copy, once its schema is known to be plain
// tables, with the work it can make SQLite do bounded in time, rows and memory.
#pragma once

#include "BookmarkFile.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>
#include <vector>

// How reading a database ended, when it failed.
// The error's file is left for the caller to name.
struct DatabaseFailure
{
    BookmarkError error;
    bool cancelled = false;

    bool failed() const { return error.isError(); }
    bool stops() const { return failed() || cancelled; }
};

// A table the reader reads and the columns it needs of it.
struct TableShape
{
    const char *table;
    std::vector<const char *> columns;
    bool required;
};

class BrowserDatabase
{
public:
    enum class Browser { Firefox, Chromium };
    BrowserDatabase(Browser browser, const BookmarkCancel *cancel);
    ~BrowserDatabase();
    Q_DISABLE_COPY_MOVE(BrowserDatabase)

    struct FinalizeStatement
    {
        void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
    };
    using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

    // Copies the database at path and its write-ahead log, when there is one, to a private folder:
    // the browser may hold it locked, and nothing of the profile is written. Both must be regular
    // files no larger than BookmarkFile::MaxFileSize. false with error set (naming the file) on a
    // failure, with error's kind None when cancelled.
    bool copy(const QString &path, BookmarkError &error);
    // Opens the copy read-only with everything that could run the file's own code turned off.
    DatabaseFailure open();
    // Refuses a database holding a view or a trigger, or whose tables read are not plain tables with
    // the columns named; the columns each table has go into columns (by table, in lower case).
    DatabaseFailure checkSchema(const std::vector<TableShape> &tables,
                                QHash<QString, QSet<QString>> &columns);

    DatabaseFailure prepare(const QByteArray &sql, Statement &statement);
    // sqlite3_step, counting rows against the bound.
    int step(sqlite3_stmt *statement);
    DatabaseFailure failed(int rc) const;
    DatabaseFailure refused(BookmarkReason why, const QString &element = {}, const QString &part = {}) const;

    static QString textOf(sqlite3_stmt *statement, int column);
    static QByteArray blobOf(sqlite3_stmt *statement, int column);

    static constexpr int MaxSeconds = 60;
    static constexpr qint64 MaxRows = 10'000'000;

private:
    struct CloseDatabase
    {
        void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
    };
    struct Budget
    {
        const BookmarkCancel *cancel = nullptr;
        QElapsedTimer clock;
        qint64 rows = 0;
        bool cancelled = false;
        bool late = false;
    };
    static int progress(void *context);
    BookmarkReadAs format() const;

    Browser m_browser;
    QTemporaryDir m_folder;
    QString m_copy;
    std::unique_ptr<sqlite3, CloseDatabase> m_db;
    Budget m_budget;
    bool m_tooMany = false;
};
