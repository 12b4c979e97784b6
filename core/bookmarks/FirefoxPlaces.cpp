// FirefoxPlaces: moz_bookmarks (folders, links, separators) joined with moz_places, read with SQLite
// from a private read-only copy of the database, once its schema is known to be plain tables; the
// icons from favicons.sqlite (moz_icons through moz_icons_to_pages) the same way.
#include "FirefoxPlaces.h"

#include "BookmarkReading.h"
#include "BrowserDatabase.h"
#include "BrowserIcons.h"
#include "BrowserProfiles.h"
#include "ImportTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace {

// The values of moz_bookmarks.type that the code tells apart; buildTree adds nothing for
// separators and unknown types.
enum BookmarkType { TypeLink = 1, TypeFolder = 2, TypeSeparator = 3 };

// A row of moz_bookmarks together with the moz_places row it points to. Numbers that are NULL in
// the database arrive as 0.
struct Row
{
    qint64 id = 0;
    int type = 0;
    qint64 parent = 0;
    qint64 position = 0;
    // The id in moz_places, from the column fk. It is 0 where there is none, as for a folder, and
    // collectTags takes 0 to mean "no place".
    qint64 place = 0;
    QString title;
    QString guid;
    QString url;
    // The page's own title, used by buildTree when the bookmark has none.
    QString placeTitle;
    qint64 added = 0; // the record's times
    qint64 modified = 0;
    qint64 visited = 0;
};

// The roots below the root folder, as the browser shows them.
struct KnownRoot
{
    // The match is by guid, and the name here then replaces the title stored in the row.
    QLatin1String guid;
    QLatin1String name;
};
constexpr KnownRoot KnownRoots[] = {
    {QLatin1String("menu________"), QLatin1String("Bookmarks Menu")},
    {QLatin1String("toolbar_____"), QLatin1String("Bookmarks Toolbar")},
    {QLatin1String("unfiled_____"), QLatin1String("Other Bookmarks")},
    {QLatin1String("mobile______"), QLatin1String("Mobile Bookmarks")},
};
// Marks the row at the top of the tree; without it importFile refuses the database.
constexpr QLatin1String RootGuid("root________");
// The folder that holds the tags. It is read by collectTags and left out of the model by
// buildTree.
constexpr QLatin1String TagsGuid("tags________");

// The bookmarks of one database: rows by id, children by parent in the browser's order.
class Places
{
public:
    // The lists in children hold indexes into this vector, so rows may be added at the end but not
    // moved or removed.
    std::vector<Row> rows;
    QHash<qint64, std::vector<int>> children; // parent id → row indexes
    QHash<qint64, QStringList> tags;          // place id → tag names
    QHash<qint64, QString> keywords;          // place id → keyword

    // Orders the lists of indexes and leaves rows as it is. Entries with the same position go by
    // id, so the result does not depend on the order in which SQLite returned them.
    void sort()
    {
        for (auto it = children.begin(); it != children.end(); ++it)
            std::stable_sort(it->begin(), it->end(), [this](int a, int b) {
                const Row &x = rows[size_t(a)];
                const Row &y = rows[size_t(b)];
                return x.position != y.position ? x.position < y.position : x.id < y.id;
            });
    }
    // The reference stays valid as long as children is not changed. buildTree counts on this and
    // keeps pointers to the lists.
    const std::vector<int> &childrenOf(qint64 id) const
    {
        // Static, so that a reference to it can be returned for an id without children.
        static const std::vector<int> none;
        const auto it = children.constFind(id);
        return it == children.cend() ? none : *it;
    }
    // The index of the root row, not its id, or -1 when no row has the guid.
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
        // A tag folder "work" with links to the places 42 and 57 puts "work" into the lists of
        // both. A place linked from two tag folders gets both names, in the order of the folders.
        // tagsRoot is an index into rows, while childrenOf takes an id.
        for (int folder : childrenOf(rows[size_t(tagsRoot)].id)) {
            const Row &tag = rows[size_t(folder)];
            // The second test leaves out a tags root that is listed as its own child.
            if (tag.type != TypeFolder || tag.id == rows[size_t(tagsRoot)].id)
                continue;
            for (int entry : childrenOf(tag.id))
                if (rows[size_t(entry)].type == TypeLink && rows[size_t(entry)].place)
                    tags[rows[size_t(entry)].place] << tag.title;
        }
    }
};

using Statement = BrowserDatabase::Statement;
QString textOf(sqlite3_stmt *statement, int column)
{
    return BrowserDatabase::textOf(statement, column);
}

// The places.sqlite's bookmarks, read into places.
DatabaseFailure readPlaces(BrowserDatabase &db, Places &places)
{
    if (DatabaseFailure failure = db.open(); failure.stops())
        return failure;
    // Firefox's tables; the dates are read where the columns are there.
    QHash<QString, QSet<QString>> columns;
    // The last value of each entry says whether the table must be there: moz_keywords may be
    // missing, which is checked before it is queried.
    if (DatabaseFailure failure = db.checkSchema(
            {{"moz_bookmarks", {"id", "type", "fk", "parent", "position", "title", "guid"}, true},
             {"moz_places", {"id", "url", "title"}, true},
             {"moz_keywords", {"place_id", "keyword"}, false}},
            columns);
        failure.stops())
        return failure;
    const QSet<QString> &bookmarkColumns = columns[QStringLiteral("moz_bookmarks")];
    const QSet<QString> &placeColumns = columns[QStringLiteral("moz_places")];
    // Gives "b.dateAdded" when the table has that column and "NULL" when it does not. The query
    // then has the same number of columns either way, and a missing date is read as 0.
    const auto column = [](const QSet<QString> &in, const char *table, const char *name) {
        return in.contains(QLatin1String(name).toString().toLower()) ? QByteArray(table) + '.' + name
                                                                     : QByteArray("NULL");
    };
    Statement rows;
    // The LEFT JOIN keeps rows without a place. An inner join would drop the folders, and with
    // them the whole tree.
    if (DatabaseFailure failure =
            db.prepare("SELECT b.id, b.type, b.parent, b.position, b.title, b.guid, b.fk, "
                       "p.url, p.title, " +
                           column(bookmarkColumns, "b", "dateAdded") + ", " +
                           column(bookmarkColumns, "b", "lastModified") + ", " +
                           column(placeColumns, "p", "last_visit_date") +
                           " FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk",
                       rows);
        failure.stops())
        return failure;
    int rc;
    while ((rc = db.step(rows.get())) == SQLITE_ROW) {
        Row row;
        // The numbers follow the order of the SELECT above; a column added in the middle there
        // shifts all that come after it.
        row.id = sqlite3_column_int64(rows.get(), 0);
        row.type = sqlite3_column_int(rows.get(), 1);
        row.parent = sqlite3_column_int64(rows.get(), 2);
        row.position = sqlite3_column_int64(rows.get(), 3);
        row.title = textOf(rows.get(), 4);
        row.guid = textOf(rows.get(), 5);
        row.place = sqlite3_column_int64(rows.get(), 6);
        row.url = textOf(rows.get(), 7);
        row.placeTitle = textOf(rows.get(), 8);
        row.added = BookmarkRecord::fromMicroseconds(sqlite3_column_int64(rows.get(), 9));
        row.modified = BookmarkRecord::fromMicroseconds(sqlite3_column_int64(rows.get(), 10));
        row.visited = BookmarkRecord::fromMicroseconds(sqlite3_column_int64(rows.get(), 11));
        // Taken before the row is added, so the size is the index the row is about to get. It also
        // has to come before the row is moved from.
        places.children[row.parent].push_back(int(places.rows.size()));
        places.rows.push_back(std::move(row));
    }
    // Anything but SQLITE_DONE means that the rows are incomplete, so nothing is built from them.
    if (rc != SQLITE_DONE)
        return db.failed(rc);
    // Without the table the bookmarks are complete all the same, just without keywords.
    if (!columns.contains(QStringLiteral("moz_keywords")))
        return {};
    Statement words;
    if (DatabaseFailure failure =
            db.prepare("SELECT place_id, keyword FROM moz_keywords ORDER BY keyword", words);
        failure.stops())
        return failure;
    // The rows come sorted by keyword, so the first one met for a place is the one that is kept.
    while ((rc = db.step(words.get())) == SQLITE_ROW) {
        const qint64 place = sqlite3_column_int64(words.get(), 0);
        if (!places.keywords.contains(place)) // one keyword a link: the first by name
            places.keywords.insert(place, textOf(words.get(), 1));
    }
    if (rc != SQLITE_DONE)
        return db.failed(rc);
    return {};
}

// "https://example.org:8080" of an address, where the browser's site-wide icon belongs.
QString originOf(const QString &url)
{
    const QUrl parsed(url);
    return parsed.isValid() && !parsed.host().isEmpty()
               ? parsed.scheme().toLower() + QStringLiteral("://") + parsed.authority().toLower()
               : QString();
}

// The icons of the addresses in urls from a favicons.sqlite: the page's own, else the site's.
DatabaseFailure readIcons(BrowserDatabase &db, const QSet<QString> &urls, ImportRecords &records,
                          QHash<QString, QByteArray> &icons)
{
    if (DatabaseFailure failure = db.open(); failure.stops())
        return failure;
    QHash<QString, QSet<QString>> columns;
    if (DatabaseFailure failure = db.checkSchema({{"moz_icons", {"id", "icon_url", "width", "data"}, true},
                                                  {"moz_pages_w_icons", {"id", "page_url"}, true},
                                                  {"moz_icons_to_pages", {"page_id", "icon_id"}, true}},
                                                 columns);
        failure.stops())
        return failure;
    // Holds two kinds of keys: a page's address as it is, and an origin with a line feed in front.
    // The line feed keeps the icon of a site apart from that of a page whose address is just the
    // origin.
    QHash<QString, BrowserIconChoice> chosen; // page or origin → icon
    const auto consider = [&chosen](const QString &key, BrowserIconChoice choice) {
        BrowserIconChoice &best = chosen[key];
        if (choice.betterThan(best))
            best = choice;
    };
    Statement pages;
    // A page with several icons comes up once for each of them; consider keeps the best. The
    // picture data is left for later, when the choice is made.
    if (DatabaseFailure failure = db.prepare("SELECT p.page_url, i.id, i.width FROM moz_pages_w_icons p JOIN "
                                             "moz_icons_to_pages ip ON ip.page_id = p.id JOIN moz_icons i ON "
                                             "i.id = ip.icon_id",
                                             pages);
        failure.stops())
        return failure;
    int rc;
    while ((rc = db.step(pages.get())) == SQLITE_ROW) {
        const QString page = textOf(pages.get(), 0);
        if (urls.contains(page))
            consider(page, {sqlite3_column_int64(pages.get(), 1), sqlite3_column_int(pages.get(), 2)});
    }
    if (rc != SQLITE_DONE)
        return db.failed(rc);
    // The sites of those addresses that have no icon of their own. For the others the site's icon
    // is not needed.
    QSet<QString> origins;
    for (const QString &url : urls)
        if (!chosen.contains(url))
            origins.insert(originOf(url));
    // The column "root" is not among those the schema check asks for, so a table without it is
    // accepted and the step for the sites is skipped.
    if (columns[QStringLiteral("moz_icons")].contains(QStringLiteral("root")) && !origins.isEmpty()) {
        Statement roots;
        if (DatabaseFailure failure =
                db.prepare("SELECT icon_url, id, width FROM moz_icons WHERE root = 1", roots);
            failure.stops())
            return failure;
        while ((rc = db.step(roots.get())) == SQLITE_ROW) {
            const QString origin = originOf(textOf(roots.get(), 0));
            // An address without a host puts an empty origin into the set; the first test keeps
            // icons without a host from matching it.
            if (!origin.isEmpty() && origins.contains(origin))
                consider(u'\n' + origin,
                         {sqlite3_column_int64(roots.get(), 1), sqlite3_column_int(roots.get(), 2)});
        }
        if (rc != SQLITE_DONE)
            return db.failed(rc);
    }

    // Second pass: pictures are loaded just for the icons that were chosen.
    BrowserIconPictures pictures(db, records);
    if (DatabaseFailure failure = pictures.prepare("SELECT data FROM moz_icons WHERE id = ?");
        failure.stops())
        return failure;
    for (const QString &url : urls) {
        auto it = chosen.constFind(url);
        if (it == chosen.cend())
            it = chosen.constFind(u'\n' + originOf(url));
        if (it == chosen.cend())
            continue;
        QByteArray png;
        if (DatabaseFailure failure = pictures.png(it->id, png); failure.stops())
            return failure;
        // An address whose icon gives no picture gets no entry, and recordOf then finds an empty
        // one.
        if (!png.isEmpty())
            icons.insert(url, png);
    }
    return {};
}

// A favicons.sqlite beside the places.sqlite at path: its icons, or why they could not be read.
void readFavicons(const QString &path, const Places &places, ImportRecords &records,
                  QHash<QString, QByteArray> &icons, BookmarkImport &result, const BookmarkCancel *cancel)
{
    const QString favicons = QFileInfo(path).dir().filePath(QStringLiteral("favicons.sqlite"));
    // A link that leads nowhere does not count as existing, but is still passed on to
    // readIconDatabase and not taken for a missing database.
    if (!QFileInfo::exists(favicons) && !QFileInfo(favicons).isSymLink())
        return;
    // A set, so an address that is bookmarked several times is looked up once.
    QSet<QString> urls;
    for (const Row &row : places.rows)
        if (row.type == TypeLink && !row.url.isEmpty())
            urls.insert(row.url);
    // With no addresses to look for, the icon database is not touched.
    if (urls.isEmpty())
        return;
    // All or nothing: after a failure the icons gathered so far are dropped. This is possible
    // because they are not in any record yet, unlike in ChromiumBookmarks, where they are merged
    // into the links at once.
    if (!readIconDatabase(favicons, BrowserDatabase::Browser::Firefox, result, cancel,
                          [&](BrowserDatabase &db) { return readIcons(db, urls, records, icons); }))
        icons.clear();
}

// Builds the model from the rows below the root, without recursion; each row is taken once.
// A row's record: its times, the browser's id, and for a link the place's tags, keyword and icon.
NodeRecord recordOf(const Places &places, const Row &row, const QHash<QString, QByteArray> &icons)
{
    NodeRecord record;
    record.added = row.added;
    record.modified = row.modified;
    // The prefix tells these ids from the "chromium:" ones. A row without a guid gets no
    // browserId.
    if (!row.guid.isEmpty())
        record.browserId = QStringLiteral("firefox:") + row.guid;
    if (row.type == TypeLink) {
        record.opened = row.visited;
        // Tags and keywords belong to the place, so all bookmarks of one address share them.
        // value() gives an empty result for a place that has none.
        record.tags = places.tags.value(row.place);
        record.keyword = places.keywords.value(row.place);
        record.icon = icons.value(row.url);
    }
    return record;
}

// Walks each folder directly below the root with a stack of its own. The root must be a valid
// index, and places must already be sorted and its tags collected, since the entries are taken in
// list order and recordOf reads the tags.
void buildTree(const Places &places, int root, ImportTree &tree, const QHash<QString, QByteArray> &icons)
{
    // Guards against parent ids that lead back to a row already taken, which would keep the walk
    // from ending. The root is marked at once, so it is not taken as its own child.
    std::vector<bool> seen(places.rows.size(), false);
    seen[size_t(root)] = true;
    struct Open
    {
        // Points into places, which is const here, so the lists stay where they are during the
        // walk.
        const std::vector<int> *entries;
        size_t next;
        ImportPlace place;
    };
    std::vector<Open> open;
    for (int top : places.childrenOf(places.rows[size_t(root)].id)) {
        const Row &row = places.rows[size_t(top)];
        // Links and separators directly below the root are not imported, nor is the folder of
        // tags.
        if (seen[size_t(top)] || row.type != TypeFolder || row.guid == TagsGuid)
            continue;
        seen[size_t(top)] = true;
        const std::vector<int> &entries = places.childrenOf(row.id);
        // An empty folder at the top is left out; an empty one further down is kept.
        if (entries.empty())
            continue;
        QString name = row.title;
        // A folder with an unknown guid keeps the title from its row.
        for (const KnownRoot &known : KnownRoots)
            if (row.guid == known.guid)
                name = known.name;
        open.push_back({&entries, 0, tree.addFolder(tree.model(), name, recordOf(places, row, icons))});
        while (!open.empty()) {
            // A reference into the stack: the push_back below can move the elements, so current
            // must not be used after it.
            Open &current = open.back();
            if (current.next >= current.entries->size()) {
                open.pop_back();
                continue;
            }
            // The index moves on first, so the folder resumes at the following entry once a
            // subfolder has been read.
            const int index = (*current.entries)[current.next++];
            if (seen[size_t(index)])
                continue;
            seen[size_t(index)] = true;
            const Row &entry = places.rows[size_t(index)];
            // A row that is neither link nor folder is marked as seen and adds nothing to the
            // model.
            if (entry.type == TypeLink) {
                // The bookmark's own title, else the page's, else the address, so a link is
                // untitled only when all three are empty.
                const QString title = !entry.title.isEmpty()        ? entry.title
                                      : !entry.placeTitle.isEmpty() ? entry.placeTitle
                                                                    : entry.url;
                tree.addLink(current.place, title, entry.url, {}, {}, recordOf(places, entry, icons));
            } else if (entry.type == TypeFolder) {
                const ImportPlace place =
                    tree.addFolder(current.place, entry.title, recordOf(places, entry, icons));
                open.push_back({&places.childrenOf(entry.id), 0, place});
            }
        }
    }
}

} // namespace

// The order of the steps is fixed: test the header, copy the database, read the rows, sort them,
// collect the tags, read the icons and then build the tree, which needs all of these.
BookmarkImport FirefoxPlaces::importFile(const QString &path, const QString &modelTitle,
                                         const BookmarkCancel *cancel)
{
    BookmarkImport result;
    // Moves result out, so its value has to be returned straight away and result not used
    // afterwards. It also puts the path into errors that were made without one.
    const auto fail = [&](BookmarkError error) {
        result.error = std::move(error);
        result.error.fileName = path;
        return std::move(result);
    };
    const auto notPlaces = [](BookmarkReason why) {
        return BookmarkError(BookmarkErrorKind::NotBookmarkFile, {}, why, BookmarkReadAs::Firefox);
    };
    {
        // The block closes the file again before the database is copied.
        QFile file;
        if (!openBookmarkSource(path, file, result.error))
            return result;
        // A SQLite database starts with a fixed header of 16 bytes. Testing it here turns away
        // other files, and files shorter than that, before anything is copied.
        if (file.read(16) != sqliteMagic())
            return fail(notPlaces(BookmarkReason::NotSqlite));
    }

    BrowserDatabase db(BrowserDatabase::Browser::Firefox, cancel);
    if (!db.copy(path, result.error)) {
        // As with reading a file, a failed copy without an error means that the user cancelled.
        result.cancelled = !result.error.isError();
        return result;
    }
    Places places;
    DatabaseFailure failure = readPlaces(db, places);
    // Cancelling is reported through its own flag and leaves the error empty.
    if (failure.cancelled) {
        result.cancelled = true;
        return result;
    }
    if (failure.failed())
        return fail(std::move(failure.error));
    const int root = places.root();
    if (root < 0)
        return fail(notPlaces(BookmarkReason::NoBookmarkRoot));
    // Has to come before the tags are collected and the tree is built, since both take the
    // children in list order.
    places.sort();
    // Looks for the folder of tags among the root's children. A database without one just gives
    // links without tags.
    for (int top : places.childrenOf(places.rows[size_t(root)].id))
        if (places.rows[size_t(top)].guid == TagsGuid)
            places.collectTags(top);

    ImportTree tree(result, modelTitle.isEmpty()
                                ? BrowserProfiles::titleForFile(path, QStringLiteral("Firefox"))
                                : modelTitle);
    QHash<QString, QByteArray> icons; // address → icon
    // Read before the tree is built, because recordOf puts each icon into the record that the link
    // is created with.
    readFavicons(path, places, tree.records(), icons, result, cancel);
    // readFavicons returns nothing, so cancelling has to be asked for here, before the tree is
    // built.
    if (isCancelled(cancel)) {
        result = BookmarkImport();
        result.cancelled = true;
        return result;
    }
    buildTree(places, root, tree, icons);
    tree.finish();
    result.ok = true;
    return result;
}
