// FirefoxPlaces: moz_bookmarks (folders, links, separators) joined with moz_places, read through
// Qt SQL's SQLite driver from a private read-only copy of the database.
#include "FirefoxPlaces.h"

#include "BrowserProfiles.h"
#include "ImportTree.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

// Reads a private copy of the database into flat rows, then turns the rows below the root folder
// into notebook folders and links. importFile checks the file, copies it with its write-ahead log
// and has readPlaces fill a Places object that the later steps share. Sorting must come before
// collectTags and buildTree, since both walk the child lists in the order they find them.
// buildTree hands its finds to ImportTree, which writes into the result importFile returns. A
// failure leaves through the error fields before a model is started.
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

// The database's own words when it has any ("file is not a database"), else Qt's.
QString reasonOf(const QSqlError &error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// The bookmarks of one database: rows by id, children by parent in the browser's order.
class Places
{
public:
    // Child lists hold indexes into this vector, not pointers, because it may reallocate while
    // readPlaces appends to it.
    std::vector<Row> rows;
    QHash<qint64, std::vector<int>> children; // parent id → row indexes
    QHash<qint64, QStringList> tags;          // place id → tag names
    QHash<qint64, QStringList> keywords;      // place id → keywords

    // Orders siblings by position and, where positions are equal, by id. Rows with (position, id)
    // of (2, 7), (0, 9) and (0, 8) come out as ids 8, 9, 7.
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
        // A shared empty list lets this return a reference for an id without children. buildTree
        // keeps the address of what it gets, so it must not be a temporary.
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

// Reads the rows through the connection named connection; an error text on failure.
QString readPlaces(const QString &connection, const QString &database, Places &places)
{
    // The connection object and the queries are locals of this function, so they are gone by the
    // time the caller removes the connection by name. Qt warns about a connection still in use
    // otherwise.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(database);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open())
        return reasonOf(db.lastError());
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // LEFT JOIN keeps folders and separators, which have no page; an inner join would drop them
    // and the tree with them.
    if (!query.exec(
            QStringLiteral("SELECT b.id, b.type, b.parent, b.position, b.title, b.guid, b.fk, "
                           "p.url, p.title FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk")))
        return reasonOf(query.lastError());
    while (query.next()) {
        Row row;
        row.id = query.value(0).toLongLong();
        row.type = query.value(1).toInt();
        row.parent = query.value(2).toLongLong();
        row.position = query.value(3).toLongLong();
        row.title = query.value(4).toString();
        row.guid = query.value(5).toString();
        row.place = query.value(6).toLongLong();
        row.url = query.value(7).toString();
        row.placeTitle = query.value(8).toString();
        places.children[row.parent].push_back(int(places.rows.size()));
        places.rows.push_back(std::move(row));
    }
    // next() returns false at the end and on a read error alike. Without this test a half-read
    // database would pass as complete.
    if (query.lastError().isValid())
        return reasonOf(query.lastError());
    // Keywords are optional: a database without the table still has its bookmarks.
    QSqlQuery keywords(db);
    keywords.setForwardOnly(true);
    if (keywords.exec(QStringLiteral("SELECT place_id, keyword FROM moz_keywords ORDER BY keyword")))
        while (keywords.next())
            places.keywords[keywords.value(0).toLongLong()] << keywords.value(1).toString();
    return QString();
}

// Builds the model from the rows below the root, without recursion; each row is taken once.
void buildTree(const Places &places, int root, ImportTree &tree)
{
    // Marks rows by index, which ends the walk even when rows form a loop, such as a root folder
    // that names itself as its parent.
    std::vector<bool> seen(places.rows.size(), false);
    seen[size_t(root)] = true;
    struct Open
    {
        // Points into places.children or at the shared empty list, so the map must stay unchanged
        // during the walk.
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
        // An empty top folder is left out of the model, while an empty folder further down is
        // still added.
        if (entries.empty())
            continue;
        QString name = row.title;
        for (const KnownRoot &known : KnownRoots)
            if (row.guid == known.guid)
                name = known.name;
        open.push_back({&entries, 0, tree.addFolder(tree.model(), name)});
        while (!open.empty()) {
            // A push or pop on open invalidates this reference, so current must not be used after
            // either. next is advanced before a subfolder is pushed, so the walk later resumes
            // behind that subfolder.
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
                // At the depth limit addFolder returns current.place itself, so the subfolder's
                // entries land in the folder above while the walk goes on as usual.
                const ImportPlace place = tree.addFolder(current.place, entry.title);
                open.push_back({&places.childrenOf(entry.id), 0, place});
            }
        }
    }
}

} // namespace

BookmarkImport FirefoxPlaces::importFile(const QString &path, const QString &modelTitle)
{
    BookmarkImport result;
    // Fills in the error and moves the result out. result is spent afterwards, so a call to fail
    // must be returned at once.
    const auto fail = [&](BookmarkErrorKind kind, const QString &reason, const QString &format = QString()) {
        result.error = {kind, path, reason, format};
        return std::move(result);
    };
    const QString database = QCoreApplication::translate("FirefoxPlaces", "a Firefox bookmark database");
    QFile file(path);
    if (QFileInfo(path).isDir())
        return fail(BookmarkErrorKind::IsFolder, {});
    if (!file.open(QIODevice::ReadOnly))
        return fail(BookmarkErrorKind::Unreadable, file.errorString());
    // The header is 16 bytes long, the last one NUL. A shorter file yields fewer bytes and fails
    // the comparison too, before a copy is made.
    if (file.read(16) != sqliteMagic())
        return fail(BookmarkErrorKind::NotBookmarkFile,
                    QCoreApplication::translate("FirefoxPlaces", "it is not an SQLite database"), database);
    file.close();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return fail(BookmarkErrorKind::Unreadable,
                    QCoreApplication::translate("FirefoxPlaces", "Qt's SQLite driver is not installed"));

    // A private copy: the browser may hold the database locked, and nothing of the profile is written.
    QTemporaryDir copyDir;
    if (!copyDir.isValid())
        return fail(BookmarkErrorKind::Unreadable,
                    QCoreApplication::translate("FirefoxPlaces", "no temporary folder for a copy: %1")
                        .arg(copyDir.errorString()));
    const QString copy = copyDir.filePath(QStringLiteral("places.sqlite"));
    // SQLite looks for the log under the database's name plus -wal, so the copy needs the same
    // suffix. Changes not yet moved into the main file live there and would be missing without it.
    // A missing log is normal and no error.
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        QFile source(path + suffix);
        if (!suffix.isEmpty() && !source.exists())
            continue;
        if (!source.copy(copy + suffix)) {
            result.error = {BookmarkErrorKind::Unreadable, path + suffix, source.errorString(), {}};
            return result;
        }
        QFile::setPermissions(copy + suffix, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // Qt keys connections by name for the whole process, and a reused name replaces the earlier
    // connection. The counter gives every import its own name; uniqueness is all that matters, so
    // relaxed ordering is enough.
    static QAtomicInteger<quint64> imports;
    const QString connection = QStringLiteral("linquary-places-%1").arg(imports.fetchAndAddRelaxed(1));
    Places places;
    const QString error = readPlaces(connection, copy, places);
    // Comes before the error test so that a failed read drops the connection too, and before
    // copyDir goes out of scope and deletes the files.
    QSqlDatabase::removeDatabase(connection);
    if (!error.isEmpty())
        return fail(BookmarkErrorKind::NotBookmarkFile, error,
                    QCoreApplication::translate("FirefoxPlaces", "a readable Firefox bookmark database"));
    const int root = places.root();
    if (root < 0)
        return fail(BookmarkErrorKind::NotBookmarkFile,
                    QCoreApplication::translate("FirefoxPlaces", "it has no bookmark root"), database);
    places.sort();
    // Runs after sort, so tag names follow the browser's order, and before buildTree, which reads
    // them for its links.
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
