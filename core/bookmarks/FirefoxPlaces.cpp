// FirefoxPlaces: moz_bookmarks (folders, links, separators) joined with moz_places, read with SQLite
// from a private read-only copy of the database, once its schema is known to be plain tables.
#include "FirefoxPlaces.h"

#include "BookmarkReading.h"
#include "BrowserProfiles.h"
#include "ImportTree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

enum BookmarkType { TypeLink = 1, TypeFolder = 2, TypeSeparator = 3 };

struct Row
{
    qint64 id = 0;
    int type = 0;
    qint64 parent = 0;
    qint64 position = 0;
    qint64 place = 0;
    QString title;
    QString guid;
    QString url;
    QString placeTitle;
};

// The roots below the root folder, as the browser shows them.
struct KnownRoot
{
    QLatin1String guid;
    QLatin1String name;
};
constexpr KnownRoot KnownRoots[] = {
    {QLatin1String("menu________"), QLatin1String("Bookmarks Menu")},
    {QLatin1String("toolbar_____"), QLatin1String("Bookmarks Toolbar")},
    {QLatin1String("unfiled_____"), QLatin1String("Other Bookmarks")},
    {QLatin1String("mobile______"), QLatin1String("Mobile Bookmarks")},
};
constexpr QLatin1String RootGuid("root________");
constexpr QLatin1String TagsGuid("tags________");

// The bookmarks of one database: rows by id, children by parent in the browser's order.
class Places
{
public:
    std::vector<Row> rows;
    QHash<qint64, std::vector<int>> children; // parent id → row indexes
    QHash<qint64, QStringList> tags;          // place id → tag names
    QHash<qint64, QStringList> keywords;      // place id → keywords

    void sort()
    {
        for (auto it = children.begin(); it != children.end(); ++it)
            std::stable_sort(it->begin(), it->end(), [this](int a, int b) {
                const Row &x = rows[size_t(a)];
                const Row &y = rows[size_t(b)];
                return x.position != y.position ? x.position < y.position : x.id < y.id;
            });
    }
    const std::vector<int> &childrenOf(qint64 id) const
    {
        static const std::vector<int> none;
        const auto it = children.constFind(id);
        return it == children.cend() ? none : *it;
    }
    int root() const
    {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].guid == RootGuid)
                return int(i);
        return -1;
    }
    // Tags are folders below the tags root holding one link per tagged place.
    void collectTags(int tagsRoot)
    {
        for (int folder : childrenOf(rows[size_t(tagsRoot)].id)) {
            const Row &tag = rows[size_t(folder)];
            if (tag.type != TypeFolder || tag.id == rows[size_t(tagsRoot)].id)
                continue;
            for (int entry : childrenOf(tag.id))
                if (rows[size_t(entry)].type == TypeLink && rows[size_t(entry)].place)
                    tags[rows[size_t(entry)].place] << tag.title;
        }
    }
    QStringList comments(qint64 place) const
    {
        QStringList lines;
        if (const auto it = tags.constFind(place); it != tags.cend() && !it->isEmpty())
            lines << QStringLiteral("Tags: ") + it->join(QLatin1String(", "));
        if (const auto it = keywords.constFind(place); it != keywords.cend())
            for (const QString &keyword : *it)
                lines << QStringLiteral("Keyword: ") + keyword;
        return lines;
    }
};

// How reading the database ended, when it failed.
struct Failure
{
    BookmarkErrorKind kind = BookmarkErrorKind::None;
    QString reason;
    QString format;
    bool cancelled = false;
};

// The work one import may make the database do: it stops at a cancel, after MaxSeconds, or past
// MaxRows rows.
struct Budget
{
    const BookmarkCancel *cancel = nullptr;
    QElapsedTimer clock;
    qint64 rows = 0;
    bool cancelled = false;
    bool late = false;
};
constexpr int MaxSeconds = 60;
constexpr qint64 MaxRows = 10'000'000;
// The longest text or blob a value may hold, and what the database library may allocate in all.
constexpr int MaxValueSize = 16 << 20;
constexpr sqlite3_int64 HeapLimit = sqlite3_int64(1) << 30;

int progress(void *context)
{
    auto *budget = static_cast<Budget *>(context);
    if (isCancelled(budget->cancel))
        budget->cancelled = true;
    else if (budget->clock.elapsed() > MaxSeconds * 1000)
        budget->late = true;
    return budget->cancelled || budget->late ? 1 : 0;
}

struct CloseDatabase
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

QString textOf(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    if (!text)
        return QString();
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

// A name the file chose, fit for a message.
QString shownName(const QString &name)
{
    return replaceControls(name.left(64));
}

class Reader
{
public:
    explicit Reader(const BookmarkCancel *cancel) { m_budget.cancel = cancel; }

    Failure read(const QString &database, Places &places)
    {
        static std::once_flag heap;
        std::call_once(heap, [] {
            const sqlite3_int64 now = sqlite3_hard_heap_limit64(-1);
            if (now == 0 || now > HeapLimit)
                sqlite3_hard_heap_limit64(HeapLimit);
        });
        m_budget.clock.start();
        sqlite3 *opened = nullptr;
        const int rc = sqlite3_open_v2(database.toUtf8().constData(), &opened,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_PRIVATECACHE, nullptr);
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
        sqlite3_progress_handler(m_db.get(), 1000, progress, &m_budget);
        for (const char *pragma : {"PRAGMA trusted_schema=OFF", "PRAGMA query_only=ON"})
            if (const int code = sqlite3_exec(m_db.get(), pragma, nullptr, nullptr, nullptr);
                code != SQLITE_OK)
                return failed(code);

        bool keywords = false;
        if (Failure failure = checkSchema(keywords);
            failure.kind != BookmarkErrorKind::None || failure.cancelled)
            return failure;

        Statement rows;
        if (Failure failure =
                prepare("SELECT b.id, b.type, b.parent, b.position, b.title, b.guid, b.fk, p.url, "
                        "p.title FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk",
                        rows);
            failure.kind != BookmarkErrorKind::None || failure.cancelled)
            return failure;
        int rc2;
        while ((rc2 = step(rows.get())) == SQLITE_ROW) {
            Row row;
            row.id = sqlite3_column_int64(rows.get(), 0);
            row.type = sqlite3_column_int(rows.get(), 1);
            row.parent = sqlite3_column_int64(rows.get(), 2);
            row.position = sqlite3_column_int64(rows.get(), 3);
            row.title = textOf(rows.get(), 4);
            row.guid = textOf(rows.get(), 5);
            row.place = sqlite3_column_int64(rows.get(), 6);
            row.url = textOf(rows.get(), 7);
            row.placeTitle = textOf(rows.get(), 8);
            places.children[row.parent].push_back(int(places.rows.size()));
            places.rows.push_back(std::move(row));
        }
        if (rc2 != SQLITE_DONE)
            return failed(rc2);
        if (!keywords)
            return {};
        Statement words;
        if (Failure failure = prepare("SELECT place_id, keyword FROM moz_keywords ORDER BY keyword", words);
            failure.kind != BookmarkErrorKind::None || failure.cancelled)
            return failure;
        while ((rc2 = step(words.get())) == SQLITE_ROW)
            places.keywords[sqlite3_column_int64(words.get(), 0)] << textOf(words.get(), 1);
        if (rc2 != SQLITE_DONE)
            return failed(rc2);
        return {};
    }

private:
    // The tables read must be plain tables of the shape Firefox gives them; a database holding a view
    // or a trigger is none of Firefox's (its triggers are temporary, made by the browser at start).
    Failure checkSchema(bool &keywords)
    {
        Statement schema;
        if (Failure failure = prepare("SELECT type, name, sql FROM sqlite_master", schema);
            failure.kind != BookmarkErrorKind::None || failure.cancelled)
            return failure;
        QHash<QString, QString> tables; // name → its CREATE statement
        int rc;
        while ((rc = step(schema.get())) == SQLITE_ROW) {
            const QString type = textOf(schema.get(), 0);
            const QString name = textOf(schema.get(), 1);
            if (type == u"view")
                return refused(QCoreApplication::translate("FirefoxPlaces", "it holds a view (%1), which "
                                                                            "Firefox's databases do not")
                                   .arg(shownName(name)));
            if (type == u"trigger")
                return refused(QCoreApplication::translate("FirefoxPlaces", "it holds a trigger (%1), which "
                                                                            "Firefox's databases do not")
                                   .arg(shownName(name)));
            if (type == u"table")
                tables.insert(name, textOf(schema.get(), 2));
        }
        if (rc != SQLITE_DONE)
            return failed(rc);
        const struct
        {
            const char *table;
            std::vector<const char *> columns;
            bool required;
        } expected[] = {
            {"moz_bookmarks", {"id", "type", "fk", "parent", "position", "title", "guid"}, true},
            {"moz_places", {"id", "url", "title"}, true},
            {"moz_keywords", {"place_id", "keyword"}, false},
        };
        for (const auto &table : expected) {
            const QString name = QString::fromLatin1(table.table);
            const auto found = tables.constFind(name);
            if (found == tables.cend()) {
                if (!table.required)
                    continue;
                return refused(QCoreApplication::translate("FirefoxPlaces", "it has no table %1").arg(name));
            }
            if (found->trimmed().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
                return refused(QCoreApplication::translate("FirefoxPlaces", "its %1 is a virtual table, "
                                                                            "not a table of rows")
                                   .arg(name));
            Statement columns;
            if (Failure failure = prepare(QByteArray("PRAGMA table_xinfo(") + table.table + ')', columns);
                failure.kind != BookmarkErrorKind::None || failure.cancelled)
                return failure;
            QSet<QString> names;
            while ((rc = step(columns.get())) == SQLITE_ROW) {
                const QString column = textOf(columns.get(), 1).toLower();
                if (sqlite3_column_int(columns.get(), 6) != 0)
                    return refused(QCoreApplication::translate("FirefoxPlaces",
                                                               "its column %1.%2 is computed, not stored")
                                       .arg(name, shownName(column)));
                names.insert(column);
            }
            if (rc != SQLITE_DONE)
                return failed(rc);
            for (const char *column : table.columns)
                if (!names.contains(QLatin1String(column)))
                    return refused(
                        QCoreApplication::translate("FirefoxPlaces", "its table %1 has no column %2")
                            .arg(name, QLatin1String(column)));
            if (name == u"moz_keywords")
                keywords = true;
        }
        return {};
    }

    Failure prepare(const QByteArray &sql, Statement &statement)
    {
        sqlite3_stmt *made = nullptr;
        const int rc = sqlite3_prepare_v2(m_db.get(), sql.constData(), int(sql.size()), &made, nullptr);
        statement.reset(made);
        return rc == SQLITE_OK ? Failure() : failed(rc);
    }

    int step(sqlite3_stmt *statement)
    {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW && ++m_budget.rows > MaxRows) {
            m_tooMany = true;
            return SQLITE_INTERRUPT;
        }
        return rc;
    }

    Failure refused(const QString &reason) const
    {
        return {BookmarkErrorKind::NotBookmarkFile, reason,
                QCoreApplication::translate("FirefoxPlaces", "a Firefox bookmark database"), false};
    }

    Failure failed(int rc) const
    {
        Failure failure;
        if (m_budget.cancelled) {
            failure.cancelled = true;
        } else if (m_tooMany) {
            failure.kind = BookmarkErrorKind::Incomplete;
            failure.reason = QCoreApplication::translate("FirefoxPlaces", "it holds more than %1 rows")
                                 .arg(QLocale::c().toString(MaxRows));
        } else if (m_budget.late) {
            failure.kind = BookmarkErrorKind::Incomplete;
            failure.reason =
                QCoreApplication::translate("FirefoxPlaces", "reading it took more than %1 seconds")
                    .arg(MaxSeconds);
        } else if ((rc & 0xFF) == SQLITE_NOMEM) {
            failure.kind = BookmarkErrorKind::OutOfMemory;
        } else {
            failure.kind = BookmarkErrorKind::NotBookmarkFile;
            failure.reason =
                m_db ? QString::fromUtf8(sqlite3_errmsg(m_db.get())) : QString::fromUtf8(sqlite3_errstr(rc));
            failure.format =
                QCoreApplication::translate("FirefoxPlaces", "a readable Firefox bookmark database");
        }
        return failure;
    }

    std::unique_ptr<sqlite3, CloseDatabase> m_db;
    Budget m_budget;
    bool m_tooMany = false;
};

// Builds the model from the rows below the root, without recursion; each row is taken once.
void buildTree(const Places &places, int root, ImportTree &tree)
{
    std::vector<bool> seen(places.rows.size(), false);
    seen[size_t(root)] = true;
    struct Open
    {
        const std::vector<int> *entries;
        size_t next;
        ImportPlace place;
    };
    std::vector<Open> open;
    for (int top : places.childrenOf(places.rows[size_t(root)].id)) {
        const Row &row = places.rows[size_t(top)];
        if (seen[size_t(top)] || row.type != TypeFolder || row.guid == TagsGuid)
            continue;
        seen[size_t(top)] = true;
        const std::vector<int> &entries = places.childrenOf(row.id);
        if (entries.empty())
            continue;
        QString name = row.title;
        for (const KnownRoot &known : KnownRoots)
            if (row.guid == known.guid)
                name = known.name;
        open.push_back({&entries, 0, tree.addFolder(tree.model(), name)});
        while (!open.empty()) {
            Open &current = open.back();
            if (current.next >= current.entries->size()) {
                open.pop_back();
                continue;
            }
            const int index = (*current.entries)[current.next++];
            if (seen[size_t(index)])
                continue;
            seen[size_t(index)] = true;
            const Row &entry = places.rows[size_t(index)];
            if (entry.type == TypeLink) {
                const QString title = !entry.title.isEmpty()        ? entry.title
                                      : !entry.placeTitle.isEmpty() ? entry.placeTitle
                                                                    : entry.url;
                tree.addLink(current.place, title, entry.url, places.comments(entry.place));
            } else if (entry.type == TypeFolder) {
                const ImportPlace place = tree.addFolder(current.place, entry.title);
                open.push_back({&places.childrenOf(entry.id), 0, place});
            }
        }
    }
}

} // namespace

BookmarkImport FirefoxPlaces::importFile(const QString &path, const QString &modelTitle,
                                         const BookmarkCancel *cancel)
{
    BookmarkImport result;
    const auto fail = [&](BookmarkErrorKind kind, const QString &reason, const QString &format = QString()) {
        result.error = {kind, path, reason, format};
        return std::move(result);
    };
    const QString database = QCoreApplication::translate("FirefoxPlaces", "a Firefox bookmark database");
    {
        QFile file;
        if (!openBookmarkSource(path, file, result.error))
            return result;
        if (file.read(16) != sqliteMagic())
            return fail(BookmarkErrorKind::NotBookmarkFile,
                        QCoreApplication::translate("FirefoxPlaces", "it is not an SQLite database"),
                        database);
    }

    // A private copy: the browser may hold the database locked, and nothing of the profile is written.
    QTemporaryDir copyDir;
    if (!copyDir.isValid())
        return fail(BookmarkErrorKind::Unreadable,
                    QCoreApplication::translate("FirefoxPlaces", "no temporary folder for a copy: %1")
                        .arg(copyDir.errorString()));
    const QString copy = copyDir.filePath(QStringLiteral("places.sqlite"));
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        if (!suffix.isEmpty() && !QFileInfo::exists(path + suffix))
            continue;
        if (!copyBookmarkSource(path + suffix, copy + suffix, result.error, BookmarkFile::MaxFileSize,
                                cancel)) {
            result.cancelled = !result.error.isError();
            return result;
        }
        QFile::setPermissions(copy + suffix, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    Places places;
    Failure failure;
    try {
        failure = Reader(cancel).read(copy, places);
    } catch (const std::bad_alloc &) {
        failure = Failure{BookmarkErrorKind::OutOfMemory, {}, {}, false};
    }
    if (failure.cancelled) {
        result.cancelled = true;
        return result;
    }
    if (failure.kind != BookmarkErrorKind::None)
        return fail(failure.kind, failure.reason, failure.format);
    const int root = places.root();
    if (root < 0)
        return fail(BookmarkErrorKind::NotBookmarkFile,
                    QCoreApplication::translate("FirefoxPlaces", "it has no bookmark root"), database);
    places.sort();
    for (int top : places.childrenOf(places.rows[size_t(root)].id))
        if (places.rows[size_t(top)].guid == TagsGuid)
            places.collectTags(top);

    ImportTree tree(result, modelTitle.isEmpty()
                                ? BrowserProfiles::titleForFile(path, QStringLiteral("Firefox"))
                                : modelTitle);
    buildTree(places, root, tree);
    result.ok = true;
    return result;
}
