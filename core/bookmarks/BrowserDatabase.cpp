// BrowserDatabase: SQLite opened read-only on a private copy, with views, triggers, extensions and
// untrusted functions turned off, values and the heap bounded, and a progress handler that stops a
// query past its time or a cancel.
#include "BrowserDatabase.h"

#include "BookmarkReading.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace {

// The longest text or blob a value may hold, and what the database library may allocate in all.
constexpr int MaxValueSize = 16 << 20;
constexpr sqlite3_int64 HeapLimit = sqlite3_int64(1) << 30;

// A name the file chose, fit for a message.
QString shownName(const QString &name)
{
    // The cut comes first, so replaceControls gets at most 64 characters even when the file holds
    // a name of many megabytes.
    return replaceControls(name.left(64));
}

} // namespace

BrowserDatabase::BrowserDatabase(Browser browser, const BookmarkCancel *cancel)
    : m_browser(browser)
{
    m_budget.cancel = cancel;
}

// Members go in reverse order of declaration, so the connection in m_db is closed before m_folder
// removes the copy under it.
BrowserDatabase::~BrowserDatabase() = default;

// SQLite calls this while a statement runs, and a result other than 0 makes that statement end
// with SQLITE_INTERRUPT. The flags stay set, so later statements are stopped too and failed() can
// tell a cancel from a timeout.
int BrowserDatabase::progress(void *context)
{
    auto *budget = static_cast<Budget *>(context);
    if (isCancelled(budget->cancel))
        budget->cancelled = true;
    else if (budget->clock.elapsed() > MaxSeconds * 1000)
        budget->late = true;
    return budget->cancelled || budget->late ? 1 : 0;
}

bool BrowserDatabase::copy(const QString &path, BookmarkError &error)
{
    // The folder was made, or not, when this object was constructed; a failure is first noticed
    // here.
    if (!m_folder.isValid()) {
        error = BookmarkError(BookmarkErrorKind::Unreadable, path, m_folder.errorString());
        error.why = BookmarkReason::NoTemporaryFolder;
        return false;
    }
    m_copy = m_folder.filePath(QFileInfo(path).fileName());
    // The log may hold committed changes that are not yet in the main file, and SQLite finds it
    // only under the database's own name plus "-wal". The empty suffix is the database itself,
    // which is never skipped: when it is absent, copyBookmarkSource is still called on it.
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        if (!suffix.isEmpty() && !QFileInfo::exists(path + suffix))
            continue;
        if (!copyBookmarkSource(path + suffix, m_copy + suffix, error, BookmarkFile::MaxFileSize,
                                m_budget.cancel))
            return false;
        QFile::setPermissions(m_copy + suffix, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}

// Needs copy() to have succeeded. The clock starts here, so the time spent copying does not count
// towards MaxSeconds, but everything run on the connection afterwards does.
DatabaseFailure BrowserDatabase::open()
{
    static std::once_flag heap;
    // The heap limit holds for the whole process, so it is set once. A negative argument only asks
    // for the current limit, and 0 means there is none: no limit or 2 GiB becomes 1 GiB, while 512
    // MiB set elsewhere stays.
    std::call_once(heap, [] {
        const sqlite3_int64 now = sqlite3_hard_heap_limit64(-1);
        if (now == 0 || now > HeapLimit)
            sqlite3_hard_heap_limit64(HeapLimit);
    });
    m_budget.clock.start();
    sqlite3 *opened = nullptr;
    const int rc = sqlite3_open_v2(m_copy.toUtf8().constData(), &opened,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_PRIVATECACHE, nullptr);
    // SQLite usually hands back a connection even when opening fails. Owning it before rc is
    // looked at gets it closed and lets failed() read its message.
    m_db.reset(opened);
    if (rc != SQLITE_OK)
        return failed(rc);
    // Nothing the file holds may run code: no view, no trigger, no function that is not harmless,
    // no extension; and every value and the whole of the work bounded.
    sqlite3_extended_result_codes(m_db.get(), 1);
    sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_limit(m_db.get(), SQLITE_LIMIT_LENGTH, MaxValueSize);
    // Called about every 1000 virtual machine instructions. The connection keeps the pointer to
    // m_budget, which holds because a BrowserDatabase can be neither copied nor moved.
    sqlite3_progress_handler(m_db.get(), 1000, progress, &m_budget);
    for (const char *pragma : {"PRAGMA trusted_schema=OFF", "PRAGMA query_only=ON"})
        if (const int code = sqlite3_exec(m_db.get(), pragma, nullptr, nullptr, nullptr); code != SQLITE_OK)
            return failed(code);
    return {};
}

// Reads the whole schema before looking at the expected tables, so a view or trigger refuses the
// file even when no expected table uses it. An optional table that is absent gets no entry in
// columns. After a failure columns may be partly filled.
DatabaseFailure BrowserDatabase::checkSchema(const std::vector<TableShape> &expected,
                                             QHash<QString, QSet<QString>> &columns)
{
    Statement schema;
    if (DatabaseFailure failure = prepare("SELECT type, name, sql FROM sqlite_master", schema);
        failure.stops())
        return failure;
    QHash<QString, QString> tables; // name → its CREATE statement
    int rc;
    while ((rc = step(schema.get())) == SQLITE_ROW) {
        const QString type = textOf(schema.get(), 0);
        const QString name = textOf(schema.get(), 1);
        if (type == u"view")
            return refused(BookmarkReason::HoldsView, shownName(name));
        if (type == u"trigger")
            return refused(BookmarkReason::HoldsTrigger, shownName(name));
        if (type == u"table")
            tables.insert(name, textOf(schema.get(), 2));
    }
    if (rc != SQLITE_DONE)
        return failed(rc);
    for (const TableShape &table : expected) {
        const QString name = QString::fromLatin1(table.table);
        const auto found = tables.constFind(name);
        if (found == tables.cend()) {
            if (!table.required)
                continue;
            return refused(BookmarkReason::NoTable, name);
        }
        // SQLite lists a virtual table with type "table" as well; only its CREATE statement tells
        // them apart.
        if (found->trimmed().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
            return refused(BookmarkReason::VirtualTable, name);
        Statement info;
        if (DatabaseFailure failure = prepare(QByteArray("PRAGMA table_xinfo(") + table.table + ')', info);
            failure.stops())
            return failure;
        QSet<QString> &names = columns[name];
        while ((rc = step(info.get())) == SQLITE_ROW) {
            const QString column = textOf(info.get(), 1).toLower();
            // Field 6 of table_xinfo is 0 for an ordinary column and something else for a hidden
            // or generated one. The plain table_info would leave those out and they would go
            // unnoticed.
            if (sqlite3_column_int(info.get(), 6) != 0)
                return refused(BookmarkReason::ComputedColumn, name, shownName(column));
            names.insert(column);
        }
        if (rc != SQLITE_DONE)
            return failed(rc);
        // The names read were put in lower case, so a TableShape must spell its columns in lower
        // case to match.
        for (const char *column : table.columns)
            if (!names.contains(QLatin1String(column)))
                return refused(BookmarkReason::NoColumn, name, QLatin1String(column));
    }
    return {};
}

DatabaseFailure BrowserDatabase::prepare(const QByteArray &sql, Statement &statement)
{
    sqlite3_stmt *made = nullptr;
    const int rc = sqlite3_prepare_v2(m_db.get(), sql.constData(), int(sql.size()), &made, nullptr);
    statement.reset(made);
    return rc == SQLITE_OK ? DatabaseFailure() : failed(rc);
}

// Rows are counted over all statements of this object, not for each one. Row 10,000,000 is still
// returned; the next gives SQLITE_INTERRUPT, which callers pass to failed() like any other code.
int BrowserDatabase::step(sqlite3_stmt *statement)
{
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW && ++m_budget.rows > MaxRows) {
        m_tooMany = true;
        return SQLITE_INTERRUPT;
    }
    return rc;
}

BookmarkReadAs BrowserDatabase::format() const
{
    return m_browser == Browser::Chromium ? BookmarkReadAs::ChromiumIcons : BookmarkReadAs::Firefox;
}

DatabaseFailure BrowserDatabase::refused(BookmarkReason why, const QString &element,
                                         const QString &part) const
{
    DatabaseFailure failure{BookmarkError(BookmarkErrorKind::NotBookmarkFile, {}, why, format()), false};
    failure.error.element = element;
    failure.error.part = part;
    return failure;
}

// The flags are asked before rc, because a cancel, a timeout and too many rows all arrive as
// SQLITE_INTERRUPT. A cancel leaves the error unset: failed() of the result is then false but
// stops() is true.
DatabaseFailure BrowserDatabase::failed(int rc) const
{
    DatabaseFailure failure;
    BookmarkError &error = failure.error;
    if (m_budget.cancelled) {
        failure.cancelled = true;
    } else if (m_tooMany) {
        error.kind = BookmarkErrorKind::Incomplete;
        error.why = BookmarkReason::TooManyRows;
        error.count = MaxRows;
    } else if (m_budget.late) {
        error.kind = BookmarkErrorKind::Incomplete;
        error.why = BookmarkReason::TooSlow;
        // With extended codes on, the low byte is the primary code: 266 is 256 + 10, so it counts
        // as 10.
        error.count = MaxSeconds;
    } else if ((rc & 0xFF) == SQLITE_NOMEM) {
        error.kind = BookmarkErrorKind::OutOfMemory;
    } else {
        error.kind = BookmarkErrorKind::NotBookmarkFile;
        error.reason =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db.get())) : QString::fromUtf8(sqlite3_errstr(rc));
        error.format = format();
        error.readable = true;
    }
    return failure;
}

QString BrowserDatabase::textOf(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    if (!text)
        return QString();
    // The size is asked after the text, since sqlite3_column_text may convert the value and change
    // its length. Taking the size also keeps text after an embedded NUL. The copy is needed
    // because SQLite's buffer lasts only until the next step.
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

QByteArray BrowserDatabase::blobOf(sqlite3_stmt *statement, int column)
{
    const void *data = sqlite3_column_blob(statement, column);
    // SQLite gives a null pointer for a blob of no bytes too, so NULL and an empty blob both come
    // back empty.
    if (!data)
        return QByteArray();
    return QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(statement, column));
}
