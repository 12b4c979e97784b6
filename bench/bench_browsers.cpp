// bench_browsers: times the import of 100,000 links from each browser source: a Firefox places.sqlite
// (100 folders, a tenth of the links tagged, some with keywords), a Chromium Bookmarks file and an
// XBEL file exported from the wide 100k notebook; prints ROW and TARGET lines for the table.
#include "BenchNotebooks.h"
#include "ChromiumBookmarks.h"
#include "FirefoxPlaces.h"
#include "Xbel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace bench;

namespace {

// Links / Folders = 1,000 links go into each folder. The division must leave no remainder, or
// report() complains about the count, and chromiumFile() numbers its ids with a step of 1,000 per
// folder to match.
constexpr int Links = 100'000;
constexpr int Folders = 100;
constexpr int Rounds = 5;

// Runs a prepared query with the values bound so far. The false on failure travels through `ok` in
// writePlaces() and stops its loops at the first error.
bool exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    std::fprintf(stderr, "places: %s\n", qPrintable(query.lastError().text()));
    return false;
}

bool writePlaces(const QString &path, TextSource &src)
{
    // A database left by an earlier run already has these tables, and CREATE TABLE would fail on
    // it.
    QFile::remove(path);
    bool ok = true;
    {
        // The connection and its queries live in this inner block, because removeDatabase() below
        // must run when no QSqlDatabase or QSqlQuery uses the connection any more.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-writer"));
        db.setDatabaseName(path);
        if (!db.open())
            return false;
        QSqlQuery q(db);
        // Type 2 rows are folders and type 1 rows are links. Row 1 is the root, rows 2 to 6 hang
        // under it, and rows 7 and 8 are the two tags, being folders whose parent is the tags
        // folder, row 4.
        for (const char *sql :
             {"CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR)",
              "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, parent INTEGER, "
              "position INTEGER, title LONGVARCHAR, guid TEXT)",
              "CREATE TABLE moz_keywords (id INTEGER PRIMARY KEY, keyword TEXT UNIQUE, place_id INTEGER)",
              "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', 'root________')",
              "INSERT INTO moz_bookmarks VALUES (2, 2, NULL, 1, 0, 'menu', 'menu________')",
              "INSERT INTO moz_bookmarks VALUES (3, 2, NULL, 1, 1, 'toolbar', 'toolbar_____')",
              "INSERT INTO moz_bookmarks VALUES (4, 2, NULL, 1, 2, 'tags', 'tags________')",
              "INSERT INTO moz_bookmarks VALUES (5, 2, NULL, 1, 3, 'unfiled', 'unfiled_____')",
              "INSERT INTO moz_bookmarks VALUES (6, 2, NULL, 1, 4, 'mobile', 'mobile______')",
              "INSERT INTO moz_bookmarks VALUES (7, 2, NULL, 4, 0, 'reading', 'tag-reading')",
              "INSERT INTO moz_bookmarks VALUES (8, 2, NULL, 4, 1, 'work', 'tag-work')"})
            ok = ok && q.exec(QLatin1String(sql));
        // One transaction around all the inserts: without it SQLite would commit each row by
        // itself, which makes writing the file very slow.
        db.transaction();
        QSqlQuery place(db), bookmark(db), keyword(db);
        place.prepare(QStringLiteral("INSERT INTO moz_places (id, url, title) VALUES (?, ?, ?)"));
        bookmark.prepare(
            QStringLiteral("INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, guid) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)"));
        keyword.prepare(QStringLiteral("INSERT INTO moz_keywords (keyword, place_id) VALUES (?, ?)"));
        // Starts well above the fixed rows 1 to 8. The first generated row gets 101.
        qint64 id = 100;
        // Binds by position, so the order of the calls must match the column list of the prepared
        // statement. The id is raised first, so after a call `id` is that of the row just added.
        auto addBookmark = [&](int type, const QVariant &fk, qint64 parent, qint64 position,
                               const QString &title) {
            bookmark.addBindValue(++id);
            bookmark.addBindValue(type);
            bookmark.addBindValue(fk);
            bookmark.addBindValue(parent);
            bookmark.addBindValue(position);
            bookmark.addBindValue(title);
            bookmark.addBindValue(QStringLiteral("g%1").arg(id));
            return exec(bookmark);
        };
        for (int f = 0; f < Folders && ok; ++f) {
            // Odd folders go under the menu (2) and even ones under the toolbar (3). f / 2 numbers
            // them without gaps in each: folders 4 and 5 both get position 2 under their own
            // parent.
            ok = addBookmark(2, QVariant(), f % 2 ? 2 : 3, f / 2, src.title());
            // Kept now, because every link and tag row added below moves `id` on.
            const qint64 folder = id;
            for (int i = 0; i < Links / Folders && ok; ++i) {
                // Place ids run from 1 to 100,000 without repeats: folder 2, link 5 gets 2 * 1000
                // + 5 + 1 = 2006.
                const qint64 placeId = qint64(f) * (Links / Folders) + i + 1;
                place.addBindValue(placeId);
                place.addBindValue(QStringLiteral("https://") + src.address());
                place.addBindValue(src.title());
                // The place is inserted before the bookmark that refers to it. Every third
                // bookmark has an empty title of its own, while its place still has one.
                ok = exec(place) && addBookmark(1, placeId, folder, i, i % 3 ? src.title() : QString());
                // A tag is a second bookmark row for the same place, filed under the tag's folder.
                // Links 0, 20, 40 get row 8 and links 10, 30, 50 get row 7, which makes 10,000
                // tagged links in all.
                if (ok && i % 10 == 0)
                    ok = addBookmark(1, placeId, i % 20 ? 7 : 8, placeId, QString());
                // Ten links per folder, 1,000 in all, get a keyword. Building it from the place id
                // keeps it distinct, as the UNIQUE column demands.
                if (ok && i % 100 == 0) {
                    keyword.addBindValue(QStringLiteral("k%1").arg(placeId));
                    keyword.addBindValue(placeId);
                    ok = exec(keyword);
                }
            }
        }
        // commit() stands first so that it runs even when `ok` is already false; the other way
        // round, && would skip it.
        ok = db.commit() && ok;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-writer"));
    return ok;
}

QByteArray chromiumFile(TextSource &src)
{
    QJsonArray bar, other;
    for (int f = 0; f < Folders; ++f) {
        QJsonArray children;
        for (int i = 0; i < Links / Folders; ++i)
            children.append(QJsonObject{{"type", "url"},
                                        {"name", src.title()},
                                        {"url", QStringLiteral("https://") + src.address()},
                                        {"date_added", "13300000000000000"},
                                        {"guid", "00000000-0000-4000-8000-000000000000"},
                                        {"id", QString::number(f * 1000 + i)}});
        (f % 2 ? bar : other)
            .append(
                QJsonObject{{"type", "folder"}, {"name", src.title()}, {"children", children}, {"id", "1"}});
    }
    // Built after the loop because the JSON objects take the arrays as they are at this moment;
    // folders appended later would not show up.
    const QJsonObject roots{
        {"bookmark_bar", QJsonObject{{"type", "folder"}, {"name", "Bookmarks bar"}, {"children", bar}}},
        {"other", QJsonObject{{"type", "folder"}, {"name", "Other bookmarks"}, {"children", other}}}};
    return QJsonDocument(QJsonObject{{"checksum", "0"}, {"roots", roots}, {"version", 1}}).toJson();
}

// `links` is the count of the last round. A wrong count is only reported on stderr, and the rows
// are printed all the same.
void report(const char *key, const char *what, double ms, int links, const QString &path)
{
    if (links != Links)
        std::fprintf(stderr, "%s import gave %d links\n", what, links);
    row(QStringLiteral("browsers.import.%1").arg(QLatin1String(key)), ms, "ms",
        QStringLiteral("browsers: import of 100k links from %1, median ms").arg(QLatin1String(what)));
    row(QStringLiteral("browsers.import.%1.size").arg(QLatin1String(key)), double(QFileInfo(path).size()),
        "B", QStringLiteral("browsers: %1 of 100k links").arg(QLatin1String(what)));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dataDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(dataDir);
    // One source feeds both generated files in turn, so a change in how many texts writePlaces()
    // draws also changes the content of the Chromium file.
    TextSource src(20241222u);
    // Shared by all three imports and overwritten by each, so report() has to be called before the
    // next import is timed.
    int links = 0;

    const QString places = dataDir + QStringLiteral("/browsers-places-100000.sqlite");
    if (!writePlaces(places, src))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(places));
    const double firefoxMs = medianMs(Rounds, [&] { links = FirefoxPlaces::importFile(places).links; });
    report("firefox", "places.sqlite", firefoxMs, links, places);

    const QString chromium = dataDir + QStringLiteral("/browsers-chromium-100000.json");
    {
        // The block closes the file, and so flushes it, before the import opens it by name.
        QFile file(chromium);
        if (!file.open(QIODevice::WriteOnly) || file.write(chromiumFile(src)) < 0)
            std::fprintf(stderr, "cannot write %s\n", qPrintable(chromium));
    }
    const double chromiumMs =
        medianMs(Rounds, [&] { links = ChromiumBookmarks::importFile(chromium).links; });
    report("chromium", "Chromium Bookmarks", chromiumMs, links, chromium);

    const QString xbel = dataDir + QStringLiteral("/browsers-wide-100000.xbel");
    const std::unique_ptr<NotebookNode> notebook = generate(Shape::Wide, Links);
    // The file of the last round stays on disk and is what the XBEL import reads.
    const double exportMs = medianMs(Rounds, [&] {
        if (!Xbel::exportFile(*notebook, xbel).ok)
            std::fprintf(stderr, "XBEL export failed\n");
    });
    row(QStringLiteral("browsers.export.xbel"), exportMs, "ms",
        QStringLiteral("browsers: XBEL export of wide 100k, median ms"));
    const double xbelMs = medianMs(Rounds, [&] { links = Xbel::importFile(xbel).links; });
    report("xbel", "XBEL", xbelMs, links, xbel);

    // Only the imports count towards the target; the XBEL export time appears as a row alone.
    std::printf("TARGET\tbrowsers: import of 100k links from the slowest source, median ms\t%.3f\t<=\t1000\n",
                std::max({firefoxMs, chromiumMs, xbelMs}));
    return 0;
}
