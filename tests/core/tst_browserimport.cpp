// Tests of the imports from browsers and XBEL: a Firefox places.sqlite held locked by a writer with
// its newest rows in the write-ahead log, a Chromium Bookmarks file, XBEL in and out, profile
// discovery in a made-up home, the command line's dispatch, and hostile input.
#include "BookmarkConversion.h"
#include "BookmarkRecord.h"
#include "BookmarkSources.h"
#include "BookmarkTree.h"
#include "BrowserProfiles.h"
#include "ChromiumBookmarks.h"
#include "CliMessages.h"
#include "FirefoxPlaces.h"
#include "NotebookIO.h"
#include "SiteIcon.h"
#include "Xbel.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <sys/stat.h>

using bookmarktree::build;
using bookmarktree::dump;
using bookmarktree::treeDepth;

namespace {

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Every file below folder with a hash of its content, to show that an import wrote nothing there.
QStringList snapshot(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        out << QDir(folder).relativeFilePath(path) + u' ' +
                   QString::fromLatin1(
                       QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
    }
    out.sort();
    return out;
}

// A places.sqlite as Firefox lays it out, with only the tables and columns the import reads.
class PlacesWriter
{
public:
    PlacesWriter(const QString &path, const QString &connection)
        : m_connection(connection)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        m_ok = db.open();
    }
    ~PlacesWriter()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    bool ok() const { return m_ok; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_connection, false); }

    bool exec(const QString &sql)
    {
        QSqlQuery query(db());
        if (!query.exec(sql)) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
            return false;
        }
        return true;
    }
    bool schema()
    {
        return exec(QStringLiteral("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title "
                                   "LONGVARCHAR)")) &&
               exec(QStringLiteral("CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk "
                                   "INTEGER DEFAULT NULL, parent INTEGER, position INTEGER, title "
                                   "LONGVARCHAR, guid TEXT)")) &&
               exec(QStringLiteral("CREATE TABLE moz_keywords (id INTEGER PRIMARY KEY AUTOINCREMENT, keyword "
                                   "TEXT UNIQUE, place_id INTEGER)"));
    }
    bool place(qint64 id, const QString &url, const QVariant &title = QVariant())
    {
        QSqlQuery query(db());
        query.prepare(QStringLiteral("INSERT INTO moz_places (id, url, title) VALUES (?, ?, ?)"));
        query.addBindValue(id);
        query.addBindValue(url);
        query.addBindValue(title);
        return query.exec();
    }
    bool bookmark(qint64 id, int type, const QVariant &fk, qint64 parent, qint64 position,
                  const QVariant &title, const QString &guid = QString())
    {
        QSqlQuery query(db());
        query.prepare(QStringLiteral("INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, "
                                     "guid) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        query.addBindValue(id);
        query.addBindValue(type);
        query.addBindValue(fk);
        query.addBindValue(parent);
        query.addBindValue(position);
        query.addBindValue(title);
        query.addBindValue(guid.isEmpty() ? QStringLiteral("guid%1").arg(id, 8, 10, QLatin1Char('0')) : guid);
        return query.exec();
    }
    bool keyword(const QString &word, qint64 place)
    {
        QSqlQuery query(db());
        query.prepare(QStringLiteral("INSERT INTO moz_keywords (keyword, place_id) VALUES (?, ?)"));
        query.addBindValue(word);
        query.addBindValue(place);
        return query.exec();
    }
    // The roots every profile has.
    bool roots()
    {
        return bookmark(1, 2, {}, 0, 0, QString(), QStringLiteral("root________")) &&
               bookmark(2, 2, {}, 1, 0, QStringLiteral("menu"), QStringLiteral("menu________")) &&
               bookmark(3, 2, {}, 1, 1, QStringLiteral("toolbar"), QStringLiteral("toolbar_____")) &&
               bookmark(4, 2, {}, 1, 2, QStringLiteral("tags"), QStringLiteral("tags________")) &&
               bookmark(5, 2, {}, 1, 3, QStringLiteral("unfiled"), QStringLiteral("unfiled_____")) &&
               bookmark(6, 2, {}, 1, 4, QStringLiteral("mobile"), QStringLiteral("mobile______"));
    }

private:
    QString m_connection;
    bool m_ok = false;
};

// A named pipe at path: an import that opened it for reading would wait for a writer for good.
bool makePipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// A places.sqlite with Firefox's roots and one bookmark in the menu, then the statements given.
bool writePlaces(const QString &path, const QStringList &statements, bool withSchema = true)
{
    PlacesWriter writer(path, QStringLiteral("places-%1").arg(qHash(path)));
    if (!writer.ok())
        return false;
    if (withSchema &&
        !(writer.schema() && writer.roots() && writer.place(10, QStringLiteral("https://a.example/")) &&
          writer.bookmark(20, 1, 10, 2, 0, QStringLiteral("A"))))
        return false;
    for (const QString &sql : statements)
        if (!writer.exec(sql))
            return false;
    return true;
}

QJsonObject chromiumUrl(const QString &name, const QString &url)
{
    return {{"type", "url"}, {"name", name}, {"url", url}, {"date_added", "13300000000000000"}, {"id", "9"}};
}
QJsonObject chromiumFolder(const QString &name, const QJsonArray &children)
{
    return {{"type", "folder"}, {"name", name}, {"children", children}, {"id", "8"}};
}

QByteArray chromiumFile()
{
    const QJsonObject roots{
        {"bookmark_bar",
         chromiumFolder("Bookmarks bar",
                        {chromiumUrl("Wikipedia — Ελληνικά", "https://el.wikipedia.org/"),
                         chromiumFolder("日本語のフォルダ",
                                        {chromiumUrl("東京", "https://www.example.jp/東京"),
                                         chromiumFolder("Вложенная",
                                                        {chromiumUrl("Почта", "mailto:ivan@example.ru"),
                                                         chromiumUrl("Bookmarklet", "javascript:alert(1)")}),
                                         chromiumFolder("Empty", {})}),
                         chromiumUrl("Archive", "ftp://ftp.example.org/pub/")})},
        {"other", chromiumFolder("Other bookmarks", {chromiumUrl("עברית", "http://he.example.org/")})},
        {"synced", chromiumFolder("Mobile bookmarks", {})},
    };
    return QJsonDocument(QJsonObject{{"checksum", "0123"}, {"roots", roots}, {"version", 1}}).toJson();
}

const QStringList ChromiumTree{
    "Bookmarks bar /",      "  Wikipedia — Ελληνικά «Wikipedia — Ελληνικά» [el.wikipedia.org/] (Https) { }",
    "  日本語のフォルダ /", "    東京 «東京» [www.example.jp/東京] (Https) { }",
    "    Вложенная /",      "      Почта «Почта» [ivan@example.ru] (Email) { }",
    "    Empty /",          "  Archive «Archive» [ftp.example.org/pub/] (Ftp) { }",
    "Other bookmarks /",    "  עברית «עברית» [he.example.org/] (Http) { }",
};

const char XbelFile[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE xbel PUBLIC \"+//IDN python.org//DTD XML Bookmark Exchange Language 1.0//EN//XML\"\n"
    "                      \"http://www.python.org/topics/xml/dtds/xbel-1.0.dtd\">\n"
    "<xbel version=\"1.0\">\n"
    "  <title>Shared bookmarks</title>\n"
    "  <info><metadata owner=\"http://www.kde.org\"/></info>\n"
    "  <folder folded=\"no\">\n"
    "    <title>Reading</title>\n"
    "    <desc>folders keep no description</desc>\n"
    "    <bookmark href=\"https://news.example.org/\">\n"
    "      <title>News</title>\n"
    "      <desc>first line\n"
    "second line</desc>\n"
    "    </bookmark>\n"
    "    <separator/>\n"
    "    <folder>\n"
    "      <title>Deeper &amp; deeper</title>\n"
    "      <bookmark href=\"gopher://hole.example.org/1/\"><title>Hole</title></bookmark>\n"
    "      <bookmark href=\"place:sort=8\"><title>Smart folder</title></bookmark>\n"
    "    </folder>\n"
    "    <alias ref=\"b1\"/>\n"
    "  </folder>\n"
    "  <bookmark href=\"telnet:bbs.example.org\" id=\"b1\"><title>BBS</title><info><metadata "
    "owner=\"x\"/></info></bookmark>\n"
    "</xbel>\n";

const QStringList XbelTree{
    "Reading /",
    "  News «News» [news.example.org/] (Https) {first line|second line}",
    "  Deeper & deeper /",
    "    Hole «Hole» [hole.example.org/1/] (Gopher) { }",
    "BBS «BBS» [bbs.example.org] (Telnet) { }",
};

// A square picture of one colour as PNG.
QByteArray pngIcon(int size, QRgb colour)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A PNG whose header says it is 65,536 pixels each way, its checksum right.
QByteArray hugePng()
{
    QByteArray png = pngIcon(16, qRgb(1, 2, 3));
    png.replace(16, 8, QByteArray("\x00\x01\x00\x00\x00\x01\x00\x00", 8));
    const quint32 crc = SiteIcon::crc32(QByteArrayView(png).sliced(12, 17)); // the chunk's type and data
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char(crc >> (24 - 8 * i));
    return png;
}

QString pngUri(const QByteArray &png)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// The first node below root whose text is text.
const NotebookNode *findNode(const NotebookNode &root, const QString &text)
{
    std::vector<const NotebookNode *> pending{&root};
    while (!pending.empty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        if (node->text() == text && node != &root)
            return node;
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
    return nullptr;
}

// The times the records' round trip gives its folder and links, in seconds since 1970.
constexpr qint64 FolderAdded = 1600000001, FolderModified = 1600000002;
constexpr qint64 OneAdded = 1700000001, OneModified = 1700000002, OneVisited = 1700000003;
constexpr qint64 TwoAdded = 1700000004;

// Microseconds in Firefox's unit and Chromium's (since 1601) for a time in seconds, with a fraction.
qint64 firefoxTime(qint64 seconds)
{
    return seconds * 1'000'000 + 123'456;
}
QString chromiumTime(qint64 seconds)
{
    return QString::number((seconds * 1000 + 11644473600000) * 1000 + 789);
}

// The Favicons database of a Chromium profile, with the icons given per page (several sizes each).
bool writeChromiumFavicons(const QString &path, const QList<std::pair<QString, QList<QByteArray>>> &pages,
                           const QStringList &extra = {})
{
    PlacesWriter db(path, QStringLiteral("favicons-%1").arg(qHash(path)));
    if (!db.ok() ||
        !db.exec("CREATE TABLE favicons (id INTEGER PRIMARY KEY, url LONGVARCHAR NOT NULL, "
                 "icon_type INTEGER DEFAULT 1)") ||
        !db.exec("CREATE TABLE favicon_bitmaps (id INTEGER PRIMARY KEY, icon_id INTEGER NOT NULL, "
                 "last_updated INTEGER DEFAULT 0, image_data BLOB, width INTEGER DEFAULT 0, height INTEGER "
                 "DEFAULT 0, last_requested INTEGER NOT NULL DEFAULT 0)") ||
        !db.exec("CREATE TABLE icon_mapping (id INTEGER PRIMARY KEY, page_url LONGVARCHAR NOT NULL, icon_id "
                 "INTEGER)"))
        return false;
    int icon = 0, bitmap = 0;
    for (const auto &[page, sizes] : pages) {
        ++icon;
        QSqlQuery query(db.db());
        query.prepare("INSERT INTO favicons (id, url) VALUES (?, ?)");
        query.addBindValue(icon);
        query.addBindValue(page + "favicon.ico");
        if (!query.exec())
            return false;
        query.prepare("INSERT INTO icon_mapping (page_url, icon_id) VALUES (?, ?)");
        query.addBindValue(page);
        query.addBindValue(icon);
        if (!query.exec())
            return false;
        for (const QByteArray &png : sizes) {
            query.prepare(
                "INSERT INTO favicon_bitmaps (id, icon_id, image_data, width, height) VALUES (?, ?, ?, "
                "?, ?)");
            const int width = QImage::fromData(png).width();
            query.addBindValue(++bitmap);
            query.addBindValue(icon);
            query.addBindValue(png);
            query.addBindValue(width);
            query.addBindValue(width);
            if (!query.exec())
                return false;
        }
    }
    for (const QString &sql : extra)
        if (!db.exec(sql))
            return false;
    return true;
}

// Firefox's favicons.sqlite with the icons given per page.
bool writeFirefoxFavicons(const QString &path, const QList<std::pair<QString, QList<QByteArray>>> &pages,
                          const QStringList &extra = {})
{
    PlacesWriter db(path, QStringLiteral("ffavicons-%1").arg(qHash(path)));
    if (!db.ok() ||
        !db.exec(
            "CREATE TABLE moz_icons (id INTEGER PRIMARY KEY, icon_url TEXT NOT NULL, fixed_icon_url_hash "
            "INTEGER NOT NULL DEFAULT 0, width INTEGER NOT NULL DEFAULT 0, root INTEGER NOT NULL DEFAULT 0, "
            "color INTEGER, expire_ms INTEGER NOT NULL DEFAULT 0, data BLOB)") ||
        !db.exec("CREATE TABLE moz_pages_w_icons (id INTEGER PRIMARY KEY, page_url TEXT NOT NULL, "
                 "page_url_hash INTEGER NOT NULL DEFAULT 0)") ||
        !db.exec("CREATE TABLE moz_icons_to_pages (page_id INTEGER NOT NULL, icon_id INTEGER NOT NULL, "
                 "expire_ms INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (page_id, icon_id)) WITHOUT ROWID"))
        return false;
    int page = 0, icon = 0;
    for (const auto &[url, sizes] : pages) {
        QSqlQuery query(db.db());
        query.prepare("INSERT INTO moz_pages_w_icons (id, page_url) VALUES (?, ?)");
        query.addBindValue(++page);
        query.addBindValue(url);
        if (!query.exec())
            return false;
        for (const QByteArray &png : sizes) {
            query.prepare("INSERT INTO moz_icons (id, icon_url, width, data) VALUES (?, ?, ?, ?)");
            query.addBindValue(++icon);
            query.addBindValue(url + "icon" + QString::number(icon));
            query.addBindValue(QImage::fromData(png).width());
            query.addBindValue(png);
            if (!query.exec())
                return false;
            query.prepare("INSERT INTO moz_icons_to_pages (page_id, icon_id) VALUES (?, ?)");
            query.addBindValue(page);
            query.addBindValue(icon);
            if (!query.exec())
                return false;
        }
    }
    for (const QString &sql : extra)
        if (!db.exec(sql))
            return false;
    return true;
}

// The pictures of the records' round trip: one small enough to be kept as it is, given to two links;
// one too large, kept scaled; and sizes beside them that the choice of the smallest of 16 pixels or
// more passes over.
const QByteArray &redIcon()
{
    static const QByteArray png = pngIcon(16, qRgb(255, 0, 0));
    return png;
}
const QByteArray &blueIcon()
{
    static const QByteArray png = pngIcon(64, qRgb(0, 0, 255));
    return png;
}

// A browser profile (or a file) holding one folder with three links and everything the sources keep
// about them, in format; the path to import.
QString writeRecordSource(const QString &format, const QString &folder)
{
    const QString red = pngUri(redIcon()), blue = pngUri(blueIcon());
    if (format == u"html") {
        const QString path = folder + "/bookmarks.html";
        const QString html =
            QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                           "<DT><H3 ADD_DATE=\"%1\" LAST_MODIFIED=\"%2\">Folder</H3>\n<DL><p>\n"
                           "<DT><A HREF=\"https://one.example/\" ADD_DATE=\"%3\" LAST_MODIFIED=\"%4\" "
                           "LAST_VISIT=\"%5\" ICON=\"%7\" TAGS=\"news,daily\" SHORTCUTURL=\"one\">One</A>\n"
                           "<DT><A HREF=\"https://two.example/\" ADD_DATE=\"%6\" ICON=\"%8\">Two</A>\n"
                           "<DT><A HREF=\"https://three.example/\" ICON=\"%7\">Three</A>\n"
                           "</DL><p>\n</DL><p>\n")
                .arg(FolderAdded)
                .arg(FolderModified)
                .arg(OneAdded)
                .arg(OneModified)
                .arg(OneVisited)
                .arg(TwoAdded)
                .arg(red, blue);
        return writeFile(path, html.toUtf8()) ? path : QString();
    }
    if (format == u"xbel") {
        const auto iso = [](qint64 seconds) {
            return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).toString(Qt::ISODate);
        };
        const auto icon = [](const QString &uri) {
            return "<metadata owner=\"http://freedesktop.org\"><bookmark:icon href=\"" + uri +
                   "\"/></metadata>";
        };
        const QString path = folder + "/bookmarks.xbel";
        const QString xbel =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
            "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\">\n"
            "<folder added=\"" +
            iso(FolderAdded) + "\" modified=\"" + iso(FolderModified) +
            "\"><title>Folder</title>\n"
            "<bookmark href=\"https://one.example/\" added=\"" +
            iso(OneAdded) + "\" modified=\"" + iso(OneModified) + "\" visited=\"" + iso(OneVisited) +
            "\"><title>One</title><info>" + icon(red) +
            "<metadata owner=\"linquary\"><tag>news</tag><tag>daily</tag><keyword>one</keyword></metadata>"
            "</info></bookmark>\n"
            "<bookmark href=\"https://two.example/\" added=\"" +
            iso(TwoAdded) + "\"><title>Two</title><info>" + icon(blue) +
            "</info></bookmark>\n"
            "<bookmark href=\"https://three.example/\"><title>Three</title><info>" +
            icon(red) + "</info></bookmark>\n</folder>\n</xbel>\n";
        return writeFile(path, xbel.toUtf8()) ? path : QString();
    }
    const QByteArray green = pngIcon(32, qRgb(0, 255, 0)), tiny = pngIcon(8, qRgb(255, 255, 0));
    const QList<std::pair<QString, QList<QByteArray>>> icons{
        {"https://one.example/", {green, redIcon(), tiny}},
        {"https://two.example/", {tiny, blueIcon()}},
        {"https://three.example/", {redIcon()}},
    };
    if (format == u"firefox") {
        const QString path = folder + "/places.sqlite";
        PlacesWriter db(path, QStringLiteral("records"));
        if (!db.schema() || !db.roots() ||
            !db.exec("ALTER TABLE moz_bookmarks ADD COLUMN dateAdded INTEGER") ||
            !db.exec("ALTER TABLE moz_bookmarks ADD COLUMN lastModified INTEGER") ||
            !db.exec("ALTER TABLE moz_places ADD COLUMN last_visit_date INTEGER") ||
            !db.place(10, "https://one.example/") || !db.place(11, "https://two.example/") ||
            !db.place(12, "https://three.example/") ||
            !db.bookmark(30, 2, {}, 2, 0, "Folder", "folderGUID00") ||
            !db.bookmark(31, 1, 10, 30, 0, "One", "oneGUID00000") ||
            !db.bookmark(32, 1, 11, 30, 1, "Two", "twoGUID00000") ||
            !db.bookmark(33, 1, 12, 30, 2, "Three", "threeGUID000") ||
            !db.bookmark(40, 2, {}, 4, 0, "news") || !db.bookmark(41, 1, 10, 40, 0, {}) ||
            !db.bookmark(42, 2, {}, 4, 1, "daily") || !db.bookmark(43, 1, 10, 42, 0, {}) ||
            !db.keyword("one", 10) ||
            !db.exec(
                QStringLiteral("UPDATE moz_bookmarks SET dateAdded = %1, lastModified = %2 WHERE id = 30")
                    .arg(firefoxTime(FolderAdded))
                    .arg(firefoxTime(FolderModified))) ||
            !db.exec(
                QStringLiteral("UPDATE moz_bookmarks SET dateAdded = %1, lastModified = %2 WHERE id = 31")
                    .arg(firefoxTime(OneAdded))
                    .arg(firefoxTime(OneModified))) ||
            !db.exec(QStringLiteral("UPDATE moz_bookmarks SET dateAdded = %1 WHERE id = 32")
                         .arg(firefoxTime(TwoAdded))) ||
            !db.exec(QStringLiteral("UPDATE moz_places SET last_visit_date = %1 WHERE id = 10")
                         .arg(firefoxTime(OneVisited))))
            return QString();
        return writeFirefoxFavicons(folder + "/favicons.sqlite", icons) ? path : QString();
    }
    const QString path = folder + "/Bookmarks";
    const auto url = [](const QString &name, const QString &address, const QString &guid) {
        return QJsonObject{{"type", "url"}, {"name", name}, {"url", address}, {"guid", guid}, {"id", "7"}};
    };
    QJsonObject one = url("One", "https://one.example/", "0f0e0d0c-0000-4000-8000-000000000001");
    one.insert("date_added", chromiumTime(OneAdded));
    one.insert("date_last_used", chromiumTime(OneVisited));
    QJsonObject two = url("Two", "https://two.example/", "0f0e0d0c-0000-4000-8000-000000000002");
    two.insert("date_added", chromiumTime(TwoAdded));
    two.insert("date_last_used", "0");
    QJsonObject folderNode{{"type", "folder"},
                           {"name", "Folder"},
                           {"guid", "0f0e0d0c-0000-4000-8000-000000000000"},
                           {"date_added", chromiumTime(FolderAdded)},
                           {"date_modified", chromiumTime(FolderModified)},
                           {"children", QJsonArray{one, two, url("Three", "https://three.example/", "")}}};
    const QJsonObject roots{
        {"bookmark_bar",
         QJsonObject{{"type", "folder"}, {"name", "Bar"}, {"children", QJsonArray{folderNode}}}}};
    if (!writeFile(path, QJsonDocument(QJsonObject{{"roots", roots}, {"version", 1}}).toJson()))
        return QString();
    return writeChromiumFavicons(folder + "/Favicons", icons) ? path : QString();
}

BookmarkImport importRecordSource(const QString &format, const QString &path)
{
    return format == u"html"      ? BookmarkFile::importFile(path)
           : format == u"xbel"    ? Xbel::importFile(path)
           : format == u"firefox" ? FirefoxPlaces::importFile(path)
                                  : ChromiumBookmarks::importFile(path);
}

} // namespace

class TstBrowserImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
            QFAIL("Qt's SQLite driver is missing (Debian package libqt6sql6-sqlite)");
    }

    // A running browser: the database is in WAL mode with the newest rows only in the log, and a
    // second connection holds the exclusive lock inside an open write transaction.
    void firefoxLockedWithWal()
    {
        QTemporaryDir home;
        const QString profile = home.filePath(QStringLiteral("abcd.default-release"));
        QDir().mkpath(profile);
        const QString places = profile + QStringLiteral("/places.sqlite");
        PlacesWriter writer(places, QStringLiteral("browser"));
        QVERIFY(writer.ok());
        QVERIFY(writer.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
        QVERIFY(writer.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
        QVERIFY(writer.schema());
        QVERIFY(writer.roots());
        QVERIFY(writer.place(10, QStringLiteral("https://www.example.org/"), QStringLiteral("Example site")));
        QVERIFY(writer.place(11, QStringLiteral("https://news.example.org/today")));
        QVERIFY(writer.place(12, QStringLiteral("javascript:void(0)")));
        QVERIFY(writer.place(13, QStringLiteral("place:type=6&sort=14")));
        QVERIFY(writer.place(14, QStringLiteral("ftp://ftp.example.org/")));
        // Positions out of insertion order: the import follows position.
        QVERIFY(writer.bookmark(20, 2, {}, 2, 2, QStringLiteral("Work")));
        QVERIFY(writer.bookmark(21, 1, 10, 2, 0, QVariant())); // title from moz_places
        QVERIFY(writer.bookmark(22, 3, {}, 2, 1, QVariant())); // separator
        QVERIFY(writer.bookmark(23, 1, 11, 20, 1, QStringLiteral("Today's news")));
        QVERIFY(writer.bookmark(24, 2, {}, 20, 0, QStringLiteral("Inner")));
        QVERIFY(writer.bookmark(25, 1, 14, 24, 0, QStringLiteral("Files")));
        QVERIFY(writer.bookmark(26, 1, 12, 3, 0, QStringLiteral("Bookmarklet")));
        QVERIFY(writer.bookmark(27, 1, 13, 3, 1, QStringLiteral("Most visited")));
        QVERIFY(writer.bookmark(28, 1, 10, 3, 2, QStringLiteral("Example again")));
        QVERIFY(writer.bookmark(29, 1, QVariant(), 5, 0, QStringLiteral("No place")));
        // Tags: one folder per tag below the tags root, one link per tagged place.
        QVERIFY(writer.bookmark(40, 2, {}, 4, 0, QStringLiteral("reference")));
        QVERIFY(writer.bookmark(41, 1, 10, 40, 0, QVariant()));
        QVERIFY(writer.bookmark(42, 2, {}, 4, 1, QStringLiteral("daily")));
        QVERIFY(writer.bookmark(43, 1, 10, 42, 0, QVariant()));
        QVERIFY(writer.bookmark(44, 1, 11, 42, 1, QVariant()));
        QVERIFY(writer.keyword(QStringLiteral("ex"), 10));
        QVERIFY(writer.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));

        // The newest rows stay in the log.
        QVERIFY(writer.place(15, QStringLiteral("https://newest.example.org/"), QStringLiteral("Newest")));
        QVERIFY(writer.bookmark(30, 1, 15, 3, 3, QVariant()));
        QVERIFY(writer.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
        QVERIFY(writer.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(writer.place(16, QStringLiteral("https://uncommitted.example.org/")));
        QVERIFY(writer.bookmark(31, 1, 16, 3, 4, QStringLiteral("Uncommitted")));
        QVERIFY(QFileInfo(places + QStringLiteral("-wal")).size() > 0);

        const QStringList before = snapshot(home.path());
        const BookmarkImport result =
            FirefoxPlaces::importFile(places, QStringLiteral("Firefox — default-release"));
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(result.model->text(), QStringLiteral("Firefox — default-release"));
        const QStringList expected{
            "Bookmarks Menu /",
            "  Example site «Example site» [www.example.org/] (Https) { }",
            "  Work /",
            "    Inner /",
            "      Files «Files» [ftp.example.org/] (Ftp) { }",
            "    Today's news «Today's news» [news.example.org/today] (Https) { }",
            "Bookmarks Toolbar /",
            "  Example again «Example again» [www.example.org/] (Https) { }",
            "  Newest «Newest» [newest.example.org/] (Https) { }",
            "Other Bookmarks /",
        };
        QCOMPARE(dump(*result.model), expected);
        // Tags and keywords go into the record, not into comment lines.
        const NotebookNode *menu = result.model->child(0);
        QCOMPARE(menu->child(0)->record().tags, (QStringList{"reference", "daily"}));
        QCOMPARE(menu->child(0)->record().keyword, QStringLiteral("ex"));
        QCOMPARE(menu->child(0)->record().browserId, QStringLiteral("firefox:guid00000021"));
        QCOMPARE(menu->child(1)->child(1)->record().tags, QStringList{"daily"});
        QVERIFY(menu->child(1)->child(1)->record().keyword.isEmpty());
        QCOMPARE(result.links, 5);
        QCOMPARE(result.folders, 5);
        QCOMPARE(result.skipped.value(QStringLiteral("javascript")), 1);
        QCOMPARE(result.skipped.value(QStringLiteral("place")), 1);
        QCOMPARE(result.skipped.value(QString()), 1); // the bookmark without a place
        QVERIFY(CliMessages::importSummary(result, QStringLiteral("Firefox — default-release"))
                    .contains(QLatin1String("5 links")));

        // Nothing in the profile was written or added, and the import's connection is gone.
        QCOMPARE(snapshot(home.path()), before);
        for (const QString &name : QSqlDatabase::connectionNames())
            QVERIFY2(name == u"browser", qPrintable(name));
        QVERIFY(writer.exec(QStringLiteral("ROLLBACK")));
    }

    void firefoxTitleAndDeepFolders()
    {
        QTemporaryDir home;
        const QString places = home.filePath(QStringLiteral("x.default/places.sqlite"));
        QDir().mkpath(QFileInfo(places).absolutePath());
        constexpr int Levels = 150;
        {
            PlacesWriter writer(places, QStringLiteral("deep"));
            QVERIFY(writer.schema());
            QVERIFY(writer.roots());
            QVERIFY(writer.place(10, QStringLiteral("https://deep.example/")));
            for (int i = 0; i < Levels; ++i)
                QVERIFY(writer.bookmark(100 + i, 2, {}, i ? 99 + i : 5, 0, QStringLiteral("L%1").arg(i)));
            QVERIFY(writer.bookmark(1000, 1, 10, 99 + Levels, 0, QStringLiteral("Bottom")));
            // A loop back to the root and a folder that is its own parent are read once, not forever.
            QVERIFY(writer.bookmark(2000, 2, {}, 2000, 0, QStringLiteral("Self")));
            QVERIFY(writer.exec(QStringLiteral("UPDATE moz_bookmarks SET parent = 120 WHERE id = 1")));
        }
        const BookmarkImport result = FirefoxPlaces::importFile(places);
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(result.model->text(), QStringLiteral("Firefox — x.default"));
        QCOMPARE(result.links, 1);
        QCOMPARE(result.folders, BookmarkFile::MaxDepth);
        QCOMPARE(result.flattened, Levels + 1 - BookmarkFile::MaxDepth);
        QVERIFY(treeDepth(*result.model) <= BookmarkFile::MaxDepth + 1);
    }

    void chromium()
    {
        const BookmarkImport result = ChromiumBookmarks::importData(
            chromiumFile(), QStringLiteral("Bookmarks"), QStringLiteral("Chromium — Person 1"));
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(result.model->text(), QStringLiteral("Chromium — Person 1"));
        QCOMPARE(dump(*result.model), ChromiumTree);
        QCOMPARE(result.links, 5);
        QCOMPARE(result.folders, 5);
        QCOMPARE(result.skipped.value(QStringLiteral("javascript")), 1);
    }

    void xbelImport()
    {
        const BookmarkImport result = Xbel::importData(XbelFile, QStringLiteral("/tmp/shared.xbel"));
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(result.model->text(), QStringLiteral("Shared bookmarks"));
        QCOMPARE(dump(*result.model), XbelTree);
        QCOMPARE(result.skipped.value(QStringLiteral("place")), 1);

        const BookmarkImport untitled = Xbel::importData("<xbel><bookmark href='http://a.example'/></xbel>",
                                                         QStringLiteral("/x/My links.xbel"));
        QVERIFY2(untitled.ok, qPrintable(untitled.error.reason));
        QCOMPARE(untitled.model->text(), QStringLiteral("My links"));
        QCOMPARE(dump(*untitled.model), QStringList{" «» [a.example] (Http) { }"});
    }

    void xbelRoundTrip_data()
    {
        QTest::addColumn<QStringList>("notebook");
        QTest::newRow("every kind and several models") << QStringList{
            "Work /",
            "  Web «Web» [www.example.com/a?b=1&c=2] (Http) {first|second}",
            "  Secure «Secure» [secure.example.com/] (Https) { }",
            "  Files «Files» [ftp.example.com/pub] (Ftp) {one line}",
            "Private /",
            "  Mail «Mail» [me@example.org] (Email) {a|| b |c  }",
            "  Hole «Hole» [gopher.example.org/1/] (Gopher) { }",
            "  BBS «BBS» [bbs.example.org] (Telnet) { }",
        };
        QTest::newRow("texts that need escaping") << QStringList{
            "A & B <\"quoted\"> ]]> /",
            "  <b>not bold</b> &amp; «<b>not bold</b> &amp;» [x.example/?q=\"<&>'\"] (Http) {1 < 2 & 3 > "
            "2|\"q\"}",
            "  Ünïcödé 日本語 Ελληνικά 🙂 «Ünïcödé 日本語 Ελληνικά 🙂» "
            "[例え.jp/パス] "
            "(Https) "
            "{Кириллица|עברית}",
            "  Two  blanks «Two  blanks» [x.example] (Http) {  indented}",
        };
        QTest::newRow("item with children and an address") << QStringList{
            "Model /",
            "  Parent «Parent's own title» [parent.example] (Http) {about the parent}",
            "    Child «Child» [child.example] (Ftp) { }",
            "    Middle «Middle» [middle.example] (Http) { }",
            "      Grandchild «Grandchild» [g.example] (Email) {x}",
            "  After «After» [after.example] (Http) { }",
        };
        QTest::newRow("renamed items keep their title line") << QStringList{
            "Renamed /",
            "  Shown name «Its own title» [r.example] (Http) {note}",
            "  Folder «Folder» [f.example] (Http) { }",
            "  Parent «Parent's own title» [p.example] (Http) { }",
            "    Child shown «Child's own» [c.example] (Ftp) { }",
        };
        QTest::newRow("kinds Connect does not know, and addresses that name another scheme") << QStringList{
            "Other kinds /",
            "  Group «Group» [news:comp.lang.c] (News) { }",
            "  Shell «Shell» [ssh://host.example] (Ssh) { }",
            "  Chat «Chat» [irc://irc.example/chan] (Irc) { }",
            "  No scheme «No scheme» [irc.example/chan] (Irc) {a comment}",
            "  Port «Port» [example.org:8080/x] (Web) { }",
            "  No kind «No kind» [example.org] () { }",
            "  Local «Local» [file:///home/user/notes.txt] (File) { }",
            "  Secure «Secure» [https://secure.example/] (Http) { }",
            "  Twice «Twice» [http://https://x.example/] (Http) { }",
            "  Mail as web «Mail as web» [mailto:a@b.example] (Http) { }",
            "  Own title «Its <own> & title» [t.example] (Irc) { }",
        };
        QTest::newRow("empty folders, empty models, empty address") << QStringList{
            "Empty model /",
            "Other /",
            "  Folder without a list /",
            "  No address «No address» [] (Http) { }",
            "   «» [untitled.example] (Http) { }",
        };
    }
    void xbelRoundTrip()
    {
        QFETCH(QStringList, notebook);
        const std::unique_ptr<NotebookNode> root = build(notebook);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.xbel"));
        const BookmarkExport exported = Xbel::exportFile(*root, path, QStringLiteral("My notebook"));
        QVERIFY2(exported.ok, qPrintable(exported.error.reason));
        QCOMPARE(BookmarkSources::detect(path), BookmarkFormat::Xbel);
        const BookmarkImport imported = Xbel::importFile(path);
        QVERIFY2(imported.ok, qPrintable(imported.error.reason));
        QCOMPARE(imported.model->text(), QStringLiteral("My notebook"));
        QCOMPARE(dump(*imported.model), notebook);
        QCOMPARE(imported.links, exported.links);
        QCOMPARE(imported.folders, exported.folders);
        QVERIFY(imported.skipped.isEmpty());
    }

    void xbelExportLeavesOutWhatXmlCannotHold()
    {
        const std::unique_ptr<NotebookNode> root =
            build({QStringLiteral("M\x01odel /"), QStringLiteral("  A\x0B"
                                                                 "b «A\x0B"
                                                                 "b» [a.example] (Http) {x\x02y}")});
        const BookmarkImport back =
            Xbel::importData(Xbel::exportData(*root, QStringLiteral("t")), QStringLiteral("t.xbel"));
        QVERIFY2(back.ok, qPrintable(back.error.reason));
        QCOMPARE(dump(*back.model), (QStringList{"Model /", "  Ab «Ab» [a.example] (Http) {xy}"}));
    }

    void xbelExportIsAtomic()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing-folder/out.xbel"));
        const BookmarkExport result = Xbel::exportFile(*build({"Model /"}), path);
        QVERIFY(!result.ok);
        QCOMPARE(result.error.kind, BookmarkErrorKind::WriteFailed);
        QCOMPARE(result.error.fileName, path);
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
    }

    // What a browser keeps about its bookmarks comes back from every source: imported, saved, opened
    // and exported as a bookmark file (and as XBEL), each value as it went in (to the second where
    // the format counts seconds).
    void recordsRoundTrip_data()
    {
        QTest::addColumn<QString>("format");
        for (const char *format : {"html", "xbel", "firefox", "chromium"})
            QTest::newRow(format) << format;
    }
    void recordsRoundTrip()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        const QString profile = dir.filePath(QStringLiteral("profile"));
        QDir().mkpath(profile);
        const QString source = writeRecordSource(format, profile);
        QVERIFY(!source.isEmpty());
        const QStringList before = snapshot(profile);
        BookmarkImport imported = importRecordSource(format, source);
        QVERIFY2(imported.ok, qPrintable(imported.error.reason));
        QCOMPARE(imported.links, 3);
        QCOMPARE(imported.badIcons, 0);
        QVERIFY2(!imported.iconSource.isError(), qPrintable(imported.iconSource.reason));
        QCOMPARE(snapshot(profile), before);

        const QString notebook = dir.filePath(QStringLiteral("records.lqy"));
        {
            NotebookNode root;
            root.appendChild(std::move(imported.model));
            QVERIFY(NotebookIO().WriteNotebook(root, notebook));
        }
        const NotebookLoadResult loaded = NotebookIO().LoadNotebook(notebook);
        QCOMPARE(loaded.status, NotebookLoadResult::Status::Complete);

        // Chromium keeps no time of change for a link, and no tags or keyword.
        const bool chromium = format == u"chromium";
        const qint64 fraction = format == u"firefox" ? 123 : 0;
        const auto ms = [fraction](qint64 seconds) {
            return seconds * 1000 + fraction;
        };
        const NotebookNode *folder = findNode(*loaded.root, QStringLiteral("Folder"));
        const NotebookNode *one = findNode(*loaded.root, QStringLiteral("One"));
        const NotebookNode *two = findNode(*loaded.root, QStringLiteral("Two"));
        const NotebookNode *three = findNode(*loaded.root, QStringLiteral("Three"));
        QVERIFY(folder && one && two && three);
        QCOMPARE(folder->record().added, ms(FolderAdded));
        QCOMPARE(folder->record().modified, ms(FolderModified));
        QCOMPARE(one->record().added, ms(OneAdded));
        QCOMPARE(one->record().modified, chromium ? 0 : ms(OneModified));
        QCOMPARE(one->record().opened, ms(OneVisited));
        QCOMPARE(one->record().tags, chromium ? QStringList() : (QStringList{"news", "daily"}));
        QCOMPARE(one->record().keyword, chromium ? QString() : QStringLiteral("one"));
        QCOMPARE(one->record().icon, redIcon());
        QCOMPARE(two->record().added, ms(TwoAdded));
        QCOMPARE(two->record().opened, 0);
        const QImage scaled = QImage::fromData(two->record().icon, "PNG");
        QCOMPARE(scaled.size(), QSize(32, 32));
        QCOMPARE(scaled.pixel(16, 16), qRgb(0, 0, 255));
        // The same picture is kept once.
        QCOMPARE(three->record().icon.constData(), one->record().icon.constData());
        if (format == u"firefox") {
            QCOMPARE(one->record().browserId, QStringLiteral("firefox:oneGUID00000"));
            QCOMPARE(folder->record().browserId, QStringLiteral("firefox:folderGUID00"));
        } else if (chromium) {
            QCOMPARE(one->record().browserId,
                     QStringLiteral("chromium:0f0e0d0c-0000-4000-8000-000000000001"));
            QCOMPARE(three->record().browserId, QStringLiteral("chromium:7"));
        }

        // The bookmark file written from the notebook says it all again.
        const QString html =
            QString::fromUtf8(BookmarkFile::exportData(*loaded.root, QStringLiteral("Back")));
        const auto lineOf = [&html](const QString &part) {
            for (const QString &line : html.split(u'\n'))
                if (line.contains(part))
                    return line;
            return QString();
        };
        const auto has = [](const QString &line, const QStringList &attributes) {
            for (const QString &attribute : attributes)
                if (!line.contains(attribute)) {
                    qWarning("%s lacks %s", qPrintable(line.left(200)), qPrintable(attribute.left(80)));
                    return false;
                }
            return true;
        };
        const auto seconds = [](const char *name, qint64 value) {
            return QStringLiteral("%1=\"%2\"").arg(QLatin1String(name)).arg(value);
        };
        QStringList oneWants{seconds("ADD_DATE", OneAdded), seconds("LAST_VISIT", OneVisited),
                             "ICON=\"" + pngUri(redIcon()) + '"'};
        if (!chromium)
            oneWants << seconds("LAST_MODIFIED", OneModified) << "TAGS=\"news,daily\""
                     << "SHORTCUTURL=\"one\"";
        QVERIFY(has(lineOf("HREF=\"https://one.example/\""), oneWants));
        QVERIFY(has(lineOf("HREF=\"https://two.example/\""),
                    {seconds("ADD_DATE", TwoAdded), "ICON=\"" + pngUri(two->record().icon) + '"'}));
        QVERIFY(!lineOf("HREF=\"https://two.example/\"").contains(QLatin1String("LAST_VISIT")));
        QVERIFY(has(lineOf("HREF=\"https://three.example/\""), {"ICON=\"" + pngUri(redIcon()) + '"'}));
        QVERIFY(has(lineOf(">Folder</H3>"),
                    {seconds("ADD_DATE", FolderAdded), seconds("LAST_MODIFIED", FolderModified)}));

        // Read back, the records are the notebook's, to the second; XBEL keeps the milliseconds too.
        const auto compareBack = [&](const BookmarkImport &back, bool toTheSecond) {
            QVERIFY2(back.ok, qPrintable(back.error.reason));
            for (const char *name : {"Folder", "One", "Two", "Three"}) {
                NodeRecord want = findNode(*loaded.root, QLatin1String(name))->record();
                want.browserId.clear();
                if (toTheSecond)
                    for (qint64 *time : {&want.added, &want.modified, &want.opened})
                        *time -= *time % 1000;
                const NotebookNode *node = findNode(*back.model, QLatin1String(name));
                QVERIFY(node);
                QCOMPARE(node->record(), want);
            }
        };
        compareBack(BookmarkFile::importData(html.toUtf8(), QStringLiteral("back.html")), true);
        const QByteArray xbel = Xbel::exportData(*loaded.root, QStringLiteral("Back"));
        QVERIFY(xbel.contains("added=\"2023-11-14T22:13:21" + QByteArray(fraction ? ".123Z\"" : "Z\"")));
        compareBack(Xbel::importData(xbel, QStringLiteral("back.xbel")), false);
    }

    // An icon database that is none, or would run code of its own: the bookmarks still come in with
    // their dates, without icons; the summary says why, and nothing in the profile is written.
    void iconDatabaseRefused_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        for (const QString &format : {QStringLiteral("firefox"), QStringLiteral("chromium")}) {
            const bool firefox = format == u"firefox";
            const auto row = [&format](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(format + QLatin1String(": ") + QLatin1String(name)));
            };
            row("not a database") << format << "text"
                                  << "it is not an SQLite database";
            row("a damaged database") << format << "damaged"
                                      << "file is not a database";
            row("a trigger") << format
                             << QStringLiteral(
                                    "CREATE TRIGGER grow AFTER INSERT ON %1 BEGIN INSERT INTO %1 (id) VALUES "
                                    "(NULL); END")
                                    .arg(firefox ? "moz_icons" : "favicons")
                             << "it holds a trigger (grow)";
            row("a view") << format << "CREATE VIEW endless AS SELECT 1"
                          << "it holds a view (endless)";
            row("the icons a view")
                << format
                << (firefox
                        ? "DROP TABLE moz_icons\nCREATE VIEW moz_icons AS SELECT 1 AS id, 'x' AS icon_url, "
                          "16 AS "
                          "width, zeroblob(1000000) AS data"
                        : "DROP TABLE favicon_bitmaps\nCREATE VIEW favicon_bitmaps AS SELECT 1 AS id, 1 AS "
                          "icon_id, zeroblob(1000000) AS image_data, 16 AS width")
                << (firefox ? "it holds a view (moz_icons)" : "it holds a view (favicon_bitmaps)");
            row("a table missing") << format
                                   << (firefox ? "DROP TABLE moz_icons_to_pages" : "DROP TABLE icon_mapping")
                                   << (firefox ? "it has no table moz_icons_to_pages"
                                               : "it has no table icon_mapping");
            row("a computed column")
                << format
                << (firefox
                        ? "DROP TABLE moz_pages_w_icons\nCREATE TABLE moz_pages_w_icons (id INTEGER PRIMARY "
                          "KEY, page_url TEXT, big BLOB AS (zeroblob(900000000)))"
                        : "DROP TABLE icon_mapping\nCREATE TABLE icon_mapping (id INTEGER PRIMARY KEY, "
                          "page_url "
                          "TEXT, icon_id INTEGER, big BLOB AS (zeroblob(900000000)))")
                << "is computed, not stored";
            row("a pipe") << format << "pipe"
                          << "it is a pipe, not a file";
        }
    }
    void iconDatabaseRefused()
    {
        QFETCH(QString, format);
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString profile = dir.filePath(QStringLiteral("profile"));
        QDir().mkpath(profile);
        const QString source = writeRecordSource(format, profile);
        QVERIFY(!source.isEmpty());
        const QString icons = profile + (format == u"firefox" ? "/favicons.sqlite" : "/Favicons");
        if (damage == u"text" || damage == u"damaged" || damage == u"pipe") {
            QVERIFY(QFile::remove(icons));
            if (damage == u"pipe")
                QVERIFY(makePipe(icons));
            else
                QVERIFY(writeFile(icons, damage == u"text" ? QByteArray("not a database")
                                                           : QByteArray("SQLite format 3\0", 16) +
                                                                 QByteArray(8192, '\xA5')));
        } else {
            PlacesWriter db(icons, QStringLiteral("damage"));
            for (const QString &sql : damage.split(u'\n'))
                QVERIFY(db.exec(sql.trimmed()));
        }
        const QStringList before = snapshot(profile);
        const BookmarkImport result = importRecordSource(format, source);
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(result.links, 3);
        QCOMPARE(snapshot(profile), before);
        QVERIFY(result.iconSource.isError());
        QCOMPARE(result.iconSource.fileName, icons);
        const QString summary = CliMessages::importSummary(result, source);
        QVERIFY2(summary.contains("Site icons were not imported from \"" + icons + "\": ") &&
                     summary.contains(message),
                 qPrintable(summary));
        const NotebookNode *one = findNode(*result.model, QStringLiteral("One"));
        QVERIFY(one);
        QVERIFY(one->record().icon.isEmpty());
        QCOMPARE(one->record().added,
                 BookmarkRecord::fromSeconds(QString::number(OneAdded)) + (format == u"firefox" ? 123 : 0));
    }

    // Times no browser writes and pictures that are none: the link comes in without them, and the
    // summary counts the icons left out.
    void recordsHostile_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QByteArray>("icon");
        QTest::addColumn<int>("badIcons");
        const QByteArray garbage = "this is no picture";
        const QByteArray hugeHeader = hugePng();
        for (const char *format : {"firefox", "chromium"}) {
            QTest::addRow("%s: negative", format) << format << "-5" << garbage << 1;
            QTest::addRow("%s: beyond 64 bits", format)
                << format << "99999999999999999999" << QByteArray() << 0;
            QTest::addRow("%s: the largest number", format)
                << format << "9223372036854775807" << hugeHeader << 1;
            QTest::addRow("%s: not a number", format) << format << "soon" << QByteArray(600 * 1024, 'x') << 1;
        }
        QTest::newRow("chromium: before 1970") << "chromium"
                                               << "1" << QByteArray() << 0;
        QTest::newRow("xbel: not a time") << "xbel"
                                          << "yesterday" << garbage << 1;
        QTest::newRow("xbel: the year 99999") << "xbel"
                                              << "99999-01-01T00:00:00Z" << hugeHeader << 1;
        QTest::newRow("xbel: before 1970") << "xbel"
                                           << "1969-12-31T23:59:59Z" << QByteArray(600 * 1024, 'x') << 1;
    }
    void recordsHostile()
    {
        QFETCH(QString, format);
        QFETCH(QString, time);
        QFETCH(QByteArray, icon);
        QFETCH(int, badIcons);
        QTemporaryDir dir;
        QString source;
        if (format == u"xbel") {
            source = dir.filePath(QStringLiteral("hostile.xbel"));
            QVERIFY(
                writeFile(source, "<xbel><bookmark href='https://one.example/' added='" + time.toUtf8() +
                                      "' modified='" + time.toUtf8() + "' visited='" + time.toUtf8() +
                                      "'><title>One</title><info><metadata owner='http://freedesktop.org'>"
                                      "<bookmark:icon href='data:image/png;base64," +
                                      icon.toBase64() + "'/></metadata></info></bookmark></xbel>"));
        } else if (format == u"firefox") {
            source = dir.filePath(QStringLiteral("places.sqlite"));
            PlacesWriter db(source, QStringLiteral("hostile-times"));
            QVERIFY(db.schema() && db.roots());
            QVERIFY(db.exec("ALTER TABLE moz_bookmarks ADD COLUMN dateAdded INTEGER"));
            QVERIFY(db.exec("ALTER TABLE moz_bookmarks ADD COLUMN lastModified INTEGER"));
            QVERIFY(db.exec("ALTER TABLE moz_places ADD COLUMN last_visit_date INTEGER"));
            QVERIFY(db.place(10, QStringLiteral("https://one.example/")));
            QVERIFY(db.bookmark(20, 1, 10, 2, 0, QStringLiteral("One")));
            // A text where a number belongs reads as 0; a number beyond 64 bits as a real.
            QSqlQuery query(db.db());
            query.prepare("UPDATE moz_bookmarks SET dateAdded = ?, lastModified = ? WHERE id = 20");
            query.addBindValue(time);
            query.addBindValue(time);
            QVERIFY(query.exec());
            query.prepare("UPDATE moz_places SET last_visit_date = ?");
            query.addBindValue(time);
            QVERIFY(query.exec());
            QVERIFY(writeFirefoxFavicons(dir.filePath(QStringLiteral("favicons.sqlite")), {}));
            PlacesWriter icons(dir.filePath(QStringLiteral("favicons.sqlite")),
                               QStringLiteral("hostile-icons"));
            QVERIFY(icons.exec(
                "INSERT INTO moz_pages_w_icons (id, page_url) VALUES (1, 'https://one.example/')"));
            QVERIFY(icons.exec("INSERT INTO moz_icons_to_pages (page_id, icon_id) VALUES (1, 1)"));
            QSqlQuery blob(icons.db());
            blob.prepare("INSERT INTO moz_icons (id, icon_url, width, data) VALUES (1, 'x', 16, ?)");
            blob.addBindValue(icon.isEmpty() ? QVariant() : QVariant(icon));
            QVERIFY(blob.exec());
        } else {
            source = dir.filePath(QStringLiteral("Bookmarks"));
            const QJsonObject link{
                {"type", "url"},      {"name", "One"},          {"url", "https://one.example/"},
                {"date_added", time}, {"date_last_used", time}, {"guid", "g"}};
            QVERIFY(writeFile(
                source, QJsonDocument(QJsonObject{{"roots", QJsonObject{{"bookmark_bar",
                                                                         chromiumFolder("Bar", {link})}}}})
                            .toJson()));
            QVERIFY(writeChromiumFavicons(dir.filePath(QStringLiteral("Favicons")), {}));
            PlacesWriter icons(dir.filePath(QStringLiteral("Favicons")), QStringLiteral("hostile-icons"));
            QVERIFY(icons.exec("INSERT INTO favicons (id, url) VALUES (1, 'x')"));
            QVERIFY(icons.exec(
                "INSERT INTO icon_mapping (page_url, icon_id) VALUES ('https://one.example/', 1)"));
            QSqlQuery blob(icons.db());
            blob.prepare("INSERT INTO favicon_bitmaps (id, icon_id, image_data, width) VALUES (1, 1, ?, 16)");
            blob.addBindValue(icon.isEmpty() ? QVariant() : QVariant(icon));
            QVERIFY(blob.exec());
        }
        const BookmarkImport result = importRecordSource(format, source);
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(result.links, 1);
        const NotebookNode *one = findNode(*result.model, QStringLiteral("One"));
        QVERIFY(one);
        QCOMPARE(one->record().added, 0);
        QCOMPARE(one->record().modified, 0);
        QCOMPARE(one->record().opened, 0);
        QVERIFY(one->record().icon.isEmpty());
        QVERIFY2(!result.iconSource.isError(), qPrintable(result.iconSource.reason));
        QCOMPARE(result.badIcons, badIcons);
        QCOMPARE(CliMessages::importSummary(result, source).contains(QLatin1String("site icon")),
                 badIcons > 0);
    }

    // Folders nested past the limit are flattened, as the bookmark file's import does; no stack or
    // time is spent per level beyond a constant.
    void deepNesting_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("levels");
        QTest::newRow("XBEL, 100,000 levels") << "xbel" << 100'000;
        QTest::newRow("Chromium, 400 levels (within JSON's own limit)") << "chromium" << 400;
    }
    void deepNesting()
    {
        QFETCH(QString, format);
        QFETCH(int, levels);
        BookmarkImport result;
        if (format == u"xbel") {
            const QByteArray data = "<xbel>" + QByteArray("<folder><title>f</title>").repeated(levels) +
                                    "<bookmark href='http://x.example'/>" +
                                    QByteArray("</folder>").repeated(levels) + "</xbel>";
            result = Xbel::importData(data, QStringLiteral("deep.xbel"));
        } else {
            QJsonObject node = chromiumFolder("f", {chromiumUrl("x", "http://x.example")});
            for (int i = 1; i < levels; ++i)
                node = chromiumFolder("f", {node});
            const QJsonObject file{{"roots", QJsonObject{{"bookmark_bar", node}}}};
            result = ChromiumBookmarks::importData(QJsonDocument(file).toJson(), QStringLiteral("Bookmarks"));
        }
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(result.links, 1);
        QCOMPARE(result.folders, BookmarkFile::MaxDepth);
        QVERIFY(result.flattened > 0);
        QVERIFY(treeDepth(*result.model) <= BookmarkFile::MaxDepth + 1);
        QVERIFY(CliMessages::importSummary(result, QStringLiteral("deep"))
                    .contains(QLatin1String("levels deep")));
    }

    // Each ends in a message naming the file, in bounded time and memory.
    void hostile_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        QTest::newRow("Firefox: not SQLite")
            << "firefox" << QByteArray("<html>not a database</html>") << "is not an SQLite database";
        QTest::newRow("Firefox: SQLite header, damaged body")
            << "firefox" << QByteArray("SQLite format 3\0", 16) + QByteArray(4096, '\xA5')
            << "is not a readable Firefox bookmark database";
        QTest::newRow("Firefox: empty") << "firefox" << QByteArray() << "is not an SQLite database";
        QTest::newRow("Chromium: damaged JSON")
            << "chromium" << QByteArray("{\"roots\": {\"bookmark_bar\": {\"children\": [") << "at byte";
        QTest::newRow("Chromium: 100,000 levels")
            << "chromium"
            << "{\"roots\":{\"bookmark_bar\":" +
                   QByteArray("{\"type\":\"folder\",\"children\":[").repeated(100'000)
            << "is not a readable Chromium bookmark file";
        QTest::newRow("Chromium: JSON of another kind")
            << "chromium" << QByteArray("[1, 2, 3]") << "no bookmark roots";
        QTest::newRow("XBEL: billion laughs")
            << "xbel"
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE xbel [<!ENTITY a \"aaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
                          "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e "
                          "\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                          "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g "
                          "\"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
                          "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\"><!ENTITY i "
                          "\"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">"
                          "]><xbel><title>&i;</title><bookmark href=\"http://x.example\"><title>&i;</title>"
                          "</bookmark></xbel>")
            << "is not a readable XBEL file";
        QTest::newRow("XBEL: unclosed")
            << "xbel" << QByteArray("<xbel><folder><title>x</title>") << "is not a readable XBEL file";
        QTest::newRow("XBEL: another root") << "xbel" << QByteArray("<html><body/></html>") << "not <xbel>";
        QTest::newRow("XBEL: empty") << "xbel" << QByteArray() << "is empty";
        QTest::newRow("any: plain text")
            << "any" << QByteArray("just some words\n") << "is not a bookmark file";
    }
    void hostile()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hostile-input"));
        QVERIFY(writeFile(path, data));
        const BookmarkImport result = format == u"firefox"    ? FirefoxPlaces::importFile(path)
                                      : format == u"chromium" ? ChromiumBookmarks::importFile(path)
                                      : format == u"xbel"     ? Xbel::importFile(path)
                                                              : BookmarkSources::importAny(path);
        QVERIFY(!result.ok);
        QVERIFY(!result.model);
        const QString text = CliMessages::bookmarkFailure(result.error);
        QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
        QVERIFY2(text.contains(message), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("root:")), qPrintable(text));
    }

    // Qt's reader loads no external entity: the reference stays unresolved and reads as nothing.
    void xbelExternalEntity()
    {
        const BookmarkImport result = Xbel::importData(
            "<?xml version=\"1.0\"?><!DOCTYPE xbel [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
            "<xbel><bookmark href=\"http://x.example\"><title>a&e;b</title></bookmark></xbel>",
            QStringLiteral("entity.xbel"));
        if (result.ok)
            QCOMPARE(dump(*result.model), QStringList{"ab «ab» [x.example] (Http) { }"});
        else
            QCOMPARE(result.error.fileName, QStringLiteral("entity.xbel"));
    }

    void unreadable()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("missing"));
        for (const BookmarkImport &result :
             {FirefoxPlaces::importFile(missing), ChromiumBookmarks::importFile(missing),
              Xbel::importFile(missing), FirefoxPlaces::importFile(dir.path())}) {
            QVERIFY(!result.ok);
            const QString text = CliMessages::bookmarkFailure(result.error);
            QVERIFY2(text.startsWith(QStringLiteral("cannot read ")), qPrintable(text));
        }
    }

    // What is not a regular file is refused unread, whatever reads it, with a message naming the file:
    // a device would be read without end and a pipe would wait for a writer for good.
    void notAFile_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("reason");
        for (const char *reader : {"html", "xbel", "chromium", "firefox", "any"}) {
            QTest::addRow("%s: /dev/zero", reader) << reader << "/dev/zero"
                                                   << "it is a device, not a file";
            QTest::addRow("%s: a pipe", reader) << reader << "pipe"
                                                << "it is a pipe, not a file";
            QTest::addRow("%s: a link to /dev/zero", reader) << reader << "link to /dev/zero"
                                                             << "it is a device, not a file";
        }
        QTest::newRow("firefox: the write-ahead log a pipe") << "firefox"
                                                             << "wal pipe"
                                                             << "it is a pipe, not a file";
        QTest::newRow("firefox: the write-ahead log a link to /dev/zero") << "firefox"
                                                                          << "wal link to /dev/zero"
                                                                          << "it is a device, not a file";
        QTest::newRow("any: the write-ahead log a pipe") << "any"
                                                         << "wal pipe"
                                                         << "it is a pipe, not a file";
    }
    void notAFile()
    {
        QFETCH(QString, reader);
        QFETCH(QString, source);
        QFETCH(QString, reason);
        if (!QFileInfo(QStringLiteral("/dev/zero")).exists())
            QSKIP("no /dev/zero");
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("places.sqlite"));
        QString named = path; // the file the message must name
        if (source == u"/dev/zero") {
            path = named = source;
        } else if (source == u"pipe") {
            QVERIFY(makePipe(path));
        } else if (source == u"link to /dev/zero") {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else {
            QVERIFY(writePlaces(path, {}));
            named = path + QStringLiteral("-wal");
            QVERIFY(source == u"wal pipe" ? makePipe(named)
                                          : QFile::link(QStringLiteral("/dev/zero"), named));
        }
        const BookmarkImport result = reader == u"html"       ? BookmarkFile::importFile(path)
                                      : reader == u"xbel"     ? Xbel::importFile(path)
                                      : reader == u"chromium" ? ChromiumBookmarks::importFile(path)
                                      : reader == u"firefox"  ? FirefoxPlaces::importFile(path)
                                                              : BookmarkSources::importAny(path);
        QVERIFY(!result.ok);
        QVERIFY(!result.model);
        QCOMPARE(result.error.kind, BookmarkErrorKind::Unreadable);
        QCOMPARE(result.error.why, reason.contains(u"pipe") ? BookmarkReason::Pipe : BookmarkReason::Device);
        QCOMPARE(result.error.fileName, named);
        const QString text = CliMessages::bookmarkFailure(result.error);
        QVERIFY2(text.contains(QDir::toNativeSeparators(named)), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        QCOMPARE(BookmarkSources::detect(named), BookmarkFormat::Unknown);
    }

    // A cancel set from another thread stops every reader: before the file is read, and on the way
    // through a large one; nothing is imported and no error is made up.
    void cancelStopsEveryReader_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("fromFile");
        for (const char *format : {"html", "xbel", "chromium", "firefox"})
            QTest::addRow("%s: the file", format) << format << true;
        for (const char *format : {"html", "xbel", "chromium"})
            QTest::addRow("%s: 20,000 links read", format) << format << false;
    }
    void cancelStopsEveryReader()
    {
        QFETCH(QString, format);
        QFETCH(bool, fromFile);
        QByteArray data;
        if (format == u"html") {
            data = "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL>" +
                   QByteArray("<DT><A HREF=\"http://x.example\">x</A>\n").repeated(20000) + "</DL>";
        } else if (format == u"xbel") {
            data =
                "<xbel>" +
                QByteArray("<bookmark href='http://x.example'><title>x</title></bookmark>").repeated(20000) +
                "</xbel>";
        } else if (format == u"chromium") {
            QJsonArray links;
            for (int i = 0; i < 20000; ++i)
                links.append(chromiumUrl("x", "http://x.example"));
            data = QJsonDocument(
                       QJsonObject{{"roots", QJsonObject{{"bookmark_bar", chromiumFolder("Bar", links)}}}})
                       .toJson();
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("source"));
        QVERIFY(format == u"firefox" ? writePlaces(path, {}) : writeFile(path, data));
        const BookmarkCancel cancel{true};
        const BookmarkImport result =
            fromFile ? (format == u"html"       ? BookmarkFile::importFile(path, &cancel)
                        : format == u"xbel"     ? Xbel::importFile(path, &cancel)
                        : format == u"chromium" ? ChromiumBookmarks::importFile(path, QString(), &cancel)
                                                : FirefoxPlaces::importFile(path, QString(), &cancel))
                     : (format == u"html"   ? BookmarkFile::importData(data, path, &cancel)
                        : format == u"xbel" ? Xbel::importData(data, path, &cancel)
                                            : ChromiumBookmarks::importData(data, path, QString(), &cancel));
        QVERIFY(result.cancelled);
        QVERIFY(!result.ok);
        QVERIFY(!result.model);
        QVERIFY(!result.error.isError());
        // Without a cancel the same source is read.
        const BookmarkImport whole =
            format == u"firefox" ? FirefoxPlaces::importFile(path) : BookmarkSources::importAny(path);
        QVERIFY2(whole.ok, qPrintable(whole.error.reason));
        QVERIFY(!whole.cancelled);
    }

    // Told by content, a source none of the formats recognise still gets the reader's own reason
    // when it could not be read at all: here too large (a sparse file), not "none of the formats".
    void anySourceKeepsTheReadersReason()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(BookmarkFile::MaxFileSize + 1));
        file.close();
        const BookmarkImport result = BookmarkSources::importAny(path);
        QVERIFY(!result.ok);
        QCOMPARE(result.error.kind, BookmarkErrorKind::TooLarge);
        QCOMPARE(result.error.fileName, path);
    }

    // A places.sqlite is read only when the tables read are plain tables of their columns; anything
    // that would run the file's own code is refused before a row is read.
    void firefoxSchemaRefused_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<bool>("withSchema");
        QTest::addColumn<QString>("message");
        const QString endless = QStringLiteral(
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x AS id, 2 AS type, NULL "
            "AS fk, x - 1 AS parent, 0 AS position, zeroblob(1000000) AS title, CASE x WHEN 1 THEN "
            "'root________' ELSE 'g' || x END AS guid FROM n");
        QTest::newRow("moz_bookmarks an endless view")
            << QStringList{"CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT, title TEXT)",
                           "CREATE VIEW moz_bookmarks AS " + endless}
            << false << "holds a view (moz_bookmarks)";
        QTest::newRow("moz_places a view")
            << QStringList{"CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, "
                           "parent INTEGER, position INTEGER, title TEXT, guid TEXT)",
                           "CREATE VIEW moz_places AS SELECT 1 AS id, 'http://x' AS url, 't' AS title"}
            << false << "holds a view (moz_places)";
        QTest::newRow("a view beside the tables")
            << QStringList{"CREATE VIEW other AS " + endless} << true << "holds a view (other)";
        QTest::newRow("a trigger")
            << QStringList{"CREATE TRIGGER grow AFTER INSERT ON moz_bookmarks BEGIN INSERT INTO moz_places "
                           "(url) VALUES (zeroblob(100000000)); END"}
            << true << "holds a trigger (grow)";
        QTest::newRow("a computed column")
            << QStringList{"DROP TABLE moz_keywords", "CREATE TABLE moz_keywords (id INTEGER PRIMARY KEY, "
                                                      "keyword TEXT, place_id INTEGER, "
                                                      "big BLOB AS (zeroblob(900000000)))"}
            << true << "its column moz_keywords.big is computed";
        QTest::newRow("a virtual table")
            << QStringList{"DROP TABLE moz_keywords",
                           "CREATE VIRTUAL TABLE moz_keywords USING fts4(keyword, place_id)"}
            << true << "its moz_keywords is a virtual table";
        QTest::newRow("no moz_places")
            << QStringList{"CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, "
                           "parent INTEGER, position INTEGER, title TEXT, guid TEXT)"}
            << false << "it has no table moz_places";
        QTest::newRow("a column missing")
            << QStringList{"CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT, title TEXT)",
                           "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, "
                           "parent INTEGER, position INTEGER, title TEXT)"}
            << false << "its table moz_bookmarks has no column guid";
    }
    void firefoxSchemaRefused()
    {
        QFETCH(QStringList, statements);
        QFETCH(bool, withSchema);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString places = dir.filePath(QStringLiteral("places.sqlite"));
        QVERIFY(writePlaces(places, statements, withSchema));
        const BookmarkImport result = FirefoxPlaces::importFile(places);
        QVERIFY(!result.ok);
        QCOMPARE(result.error.kind, BookmarkErrorKind::NotBookmarkFile);
        QCOMPARE(result.error.fileName, places);
        const QString text = CliMessages::bookmarkFailure(result.error);
        QVERIFY2(text.contains(message), qPrintable(text));
        QVERIFY2(text.startsWith(QDir::toNativeSeparators(places) + " is not a Firefox bookmark database"),
                 qPrintable(text));
        // The command line's import says the same and writes nothing.
        const QString notebook = dir.filePath(QStringLiteral("out.lqy"));
        const ConversionResult command = importToNotebook(places, notebook);
        QCOMPARE(int(command.exitCode), 65);
        QVERIFY2(command.error.contains(message), qPrintable(command.error));
        QVERIFY(!QFile::exists(notebook));
    }

    // Hostile input that is still a bookmark source: read, with what it holds made harmless.
    void readableHostile_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("expected");
        const auto chromium = [](const QJsonArray &children) {
            return QJsonDocument(
                       QJsonObject{{"roots", QJsonObject{{"bookmark_bar", chromiumFolder("Bar", children)}}}})
                .toJson();
        };
        QTest::newRow("Chromium: ESC, BEL and NUL in a title and an address")
            << "chromium"
            << chromium({chromiumUrl(QString::fromUtf8("T\x1b[2Jw\x07o", 8) + QChar(0) + u'!',
                                     QStringLiteral("http://x.example/a\x1b") + QChar(0) + u'b'),
                         chromiumUrl("After", "http://after.example/")})
            << QStringList{"Bar /",
                           "  T\uFFFD[2Jw\uFFFDo\uFFFD! «T\uFFFD[2Jw\uFFFDo\uFFFD!» "
                           "[x.example/a\uFFFD\uFFFDb] (Http) { }",
                           "  After «After» [after.example/] (Http) { }"};
        QTest::newRow("Chromium: C1 controls and DEL in a folder's name")
            << "chromium"
            << chromium({chromiumFolder(QStringLiteral("F\u009b1m\u007f"),
                                        {chromiumUrl("x", "http://x.example")})})
            << QStringList{"Bar /", "  F\uFFFD1m\uFFFD /", "    x «x» [x.example] (Http) { }"};
        // The reader compares each attribute with all before it: cut to the cap, href and owner kept.
        QByteArray many = "<xbel><folder><title>F</title><bookmark";
        for (int i = 0; i < 40000; ++i)
            many += " a" + QByteArray::number(i) + "='1'";
        many += " href='http://x.example/'><title>x</title><info><metadata";
        for (int i = 0; i < 40000; ++i)
            many += " m" + QByteArray::number(i) + "='1'";
        many +=
            " owner='linquary-folder-link'/></info></bookmark><bookmark href='http://y.example/'/></folder>"
            "</xbel>";
        QTest::newRow("XBEL: 40,000 attributes on one element")
            << "xbel" << many
            << QStringList{"F «x» [x.example/] (Http) { }", "   «» [y.example/] (Http) { }"};
        const QString wide = QString::fromUtf8(many).replace(
            QLatin1String("<xbel>"), QLatin1String("<?xml version='1.0' encoding='UTF-16'?><xbel>"));
        QTest::newRow("XBEL: the same in UTF-16")
            << "xbel"
            << QByteArray("\xff\xfe") +
                   QByteArray(reinterpret_cast<const char *>(wide.utf16()), 2 * wide.size())
            << QStringList{"F «x» [x.example/] (Http) { }", "   «» [y.example/] (Http) { }"};
    }
    void readableHostile()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, data);
        QFETCH(QStringList, expected);
        const BookmarkImport result = format == u"chromium"
                                          ? ChromiumBookmarks::importData(data, QStringLiteral("Bookmarks"))
                                          : Xbel::importData(data, QStringLiteral("hostile.xbel"));
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(dump(*result.model), expected);
    }

    // The program itself, for what is not a file: refused at once, naming it, nothing written.
    void commandLineRefusesWhatIsNotAFile()
    {
        const QString cli = QStringLiteral(LINQUARY_BINARY_DIR "/cli/linquary-cli");
        if (!QFile::exists(cli))
            QSKIP("linquary-cli is not built");
        QTemporaryDir dir;
        const QString pipe = dir.filePath(QStringLiteral("pipe.html"));
        QVERIFY(makePipe(pipe));
        const QString profile = dir.filePath(QStringLiteral("profile/places.sqlite"));
        QDir().mkpath(QFileInfo(profile).absolutePath());
        QVERIFY(writePlaces(profile, {}));
        QVERIFY(makePipe(profile + QStringLiteral("-wal")));
        const QString notebook = dir.filePath(QStringLiteral("out.lqy"));
        for (const auto &[source, named] :
             {std::pair{QStringLiteral("/dev/zero"), QStringLiteral("/dev/zero")}, std::pair{pipe, pipe},
              std::pair{profile, profile + QStringLiteral("-wal")}}) {
            QProcess p;
            p.start(cli, {QStringLiteral("import"), source, notebook});
            QVERIFY2(p.waitForFinished(60000), qPrintable(source));
            const QString text = QString::fromLocal8Bit(p.readAllStandardError());
            QCOMPARE(p.exitCode(), 66);
            QVERIFY2(text.contains(named) && text.contains(QLatin1String("not a file")), qPrintable(text));
            QVERIFY(!QFile::exists(notebook));
        }
    }

    void profiles()
    {
        QTemporaryDir home;
        const QString h = home.path();
        // Firefox: two profiles listed, one of them without bookmarks yet, one absolute path.
        QVERIFY(writeFile(
            h + "/.mozilla/firefox/profiles.ini",
            "[Install4F96D1932A9F858E]\nDefault=abcd.default-release\n\n"
            "[Profile1]\nName=default\nIsRelative=1\nPath=efgh.default\n\n"
            "[Profile0]\nName=default-release\nIsRelative=1\nPath=abcd.default-release\nDefault=1\n\n"
            "[Profile2]\nName=work\nIsRelative=0\nPath=" +
                h.toUtf8() + "/elsewhere/work\n\n[General]\nStartWithLastProfile=1\nVersion=2\n"));
        QVERIFY(writeFile(h + "/.mozilla/firefox/abcd.default-release/places.sqlite", "SQLite format 3"));
        QDir().mkpath(h + "/.mozilla/firefox/efgh.default");
        QVERIFY(writeFile(h + "/elsewhere/work/places.sqlite", "SQLite format 3"));
        QVERIFY(writeFile(h + "/snap/firefox/common/.mozilla/firefox/profiles.ini",
                          "[Profile0]\nName=snappy\nIsRelative=1\nPath=s.snappy\n"));
        QVERIFY(writeFile(h + "/snap/firefox/common/.mozilla/firefox/s.snappy/places.sqlite", "x"));
        // A profiles.ini far larger than any is not read (here a sparse one in the Flatpak's place).
        QVERIFY(writeFile(h + "/.var/app/org.mozilla.firefox/.mozilla/firefox/profiles.ini",
                          "[Profile0]\nName=huge\nIsRelative=1\nPath=h.huge\n"));
        QVERIFY(QFile::resize(h + "/.var/app/org.mozilla.firefox/.mozilla/firefox/profiles.ini", 2 << 20));
        QVERIFY(writeFile(h + "/.var/app/org.mozilla.firefox/.mozilla/firefox/h.huge/places.sqlite", "x"));
        // Chromium: names from Local State, a profile without Bookmarks left out.
        QVERIFY(writeFile(h + "/.config/chromium/Local State",
                          "{\"profile\":{\"info_cache\":{\"Default\":{\"name\":\"Person 1\"},\"Profile "
                          "2\":{\"name\":\"Работа\"}}}}"));
        QVERIFY(writeFile(h + "/.config/chromium/Default/Bookmarks", chromiumFile()));
        QVERIFY(writeFile(h + "/.config/chromium/Profile 10/Bookmarks", "{}"));
        QVERIFY(writeFile(h + "/.config/chromium/Profile 2/Bookmarks", "{}"));
        QDir().mkpath(h + "/.config/chromium/Profile 3");
        // No Local State: the folder's name.
        QVERIFY(writeFile(h + "/.var/app/com.google.Chrome/config/google-chrome/Default/Bookmarks", "{}"));
        QVERIFY(writeFile(h + "/.config/BraveSoftware/Brave-Browser/Local State", "{ damaged"));
        QVERIFY(writeFile(h + "/.config/BraveSoftware/Brave-Browser/Default/Bookmarks", "{}"));
        QDir().mkpath(h + "/.config/vivaldi/Default");

        QStringList found;
        for (const BookmarkSource &source : BrowserProfiles::find(h))
            found << source.modelTitle() + u' ' + QDir(h).relativeFilePath(source.path);
        const QStringList expected{
            "Firefox — default-release .mozilla/firefox/abcd.default-release/places.sqlite",
            "Firefox — work elsewhere/work/places.sqlite",
            "Firefox (snap) — snappy snap/firefox/common/.mozilla/firefox/s.snappy/places.sqlite",
            "Chromium — Person 1 .config/chromium/Default/Bookmarks",
            "Chromium — Работа .config/chromium/Profile 2/Bookmarks",
            "Chromium — Profile 10 .config/chromium/Profile 10/Bookmarks",
            "Google Chrome (Flatpak) — Default "
            ".var/app/com.google.Chrome/config/google-chrome/Default/Bookmarks",
            "Brave — Default .config/BraveSoftware/Brave-Browser/Default/Bookmarks",
        };
        QCOMPARE(found, expected);
        QCOMPARE(BrowserProfiles::titleForFile(h + "/.config/chromium/Default/Bookmarks",
                                               QStringLiteral("Chromium")),
                 QStringLiteral("Chromium — Person 1"));
        QCOMPARE(BrowserProfiles::titleForFile(h + "/.mozilla/firefox/abcd.default-release/places.sqlite",
                                               QStringLiteral("Firefox")),
                 QStringLiteral("Firefox — default-release"));

        const BookmarkImport imported = BookmarkSources::importSource(BrowserProfiles::find(h).at(3));
        QVERIFY2(imported.ok, qPrintable(imported.error.reason));
        QCOMPARE(imported.model->text(), QStringLiteral("Chromium — Person 1"));
        QCOMPARE(dump(*imported.model), ChromiumTree);

        QTemporaryDir empty;
        QVERIFY(BrowserProfiles::find(empty.path()).isEmpty());
    }

    // Firefox's newer place below the configuration folder, and $XDG_CONFIG_HOME for both families.
    void profilesInTheConfigurationFolder()
    {
        QTemporaryDir home;
        const QString h = home.path();
        const QByteArray ini = "[Install4F96D1932A9F858E]\nDefault=rxhukcwe.default-esr\n\n[Profile0]\n"
                               "Name=default-esr\nIsRelative=1\nPath=rxhukcwe.default-esr\nDefault=1\n";
        const QString places = h + "/.config/mozilla/firefox/rxhukcwe.default-esr/places.sqlite";
        QVERIFY(writeFile(h + "/.config/mozilla/firefox/profiles.ini", ini));
        QDir().mkpath(QFileInfo(places).absolutePath());
        QVERIFY(writePlaces(places, {}));
        const auto listed = [&h](const QString &configHome) {
            QStringList found;
            for (const BookmarkSource &source : BrowserProfiles::find(h, configHome))
                found << source.modelTitle() + u' ' + QDir(h).relativeFilePath(source.path);
            return found;
        };
        QCOMPARE(
            listed(QString()),
            QStringList{"Firefox — default-esr .config/mozilla/firefox/rxhukcwe.default-esr/places.sqlite"});
        QCOMPARE(BrowserProfiles::titleForFile(places, QStringLiteral("Firefox")),
                 QStringLiteral("Firefox — default-esr"));
        // The command line's import names the model as the chooser does.
        const QString notebook = h + QStringLiteral("/out.lqy");
        const ConversionResult command = importToNotebook(places, notebook);
        QVERIFY2(command.exitCode == 0, qPrintable(command.error));
        const NotebookLoadResult loaded = NotebookIO().LoadNotebook(notebook);
        QCOMPARE(loaded.root->child(0)->text(), QStringLiteral("Firefox — default-esr"));
        // A profile's folder copied elsewhere with its profiles.ini keeps its name too.
        QVERIFY(writeFile(h + "/backup/profiles.ini", ini));
        QVERIFY(writeFile(h + "/backup/rxhukcwe.default-esr/places.sqlite", "SQLite format 3"));
        QCOMPARE(BrowserProfiles::titleForFile(h + "/backup/rxhukcwe.default-esr/places.sqlite",
                                               QStringLiteral("Firefox")),
                 QStringLiteral("Firefox — default-esr"));

        // Another configuration folder: both families are looked for there, ~/.config no longer.
        const QString x = h + QStringLiteral("/x");
        QVERIFY(writeFile(x + "/chromium/Default/Bookmarks", chromiumFile()));
        QVERIFY(writeFile(x + "/mozilla/firefox/profiles.ini",
                          "[Profile0]\nName=xdg\nIsRelative=1\nPath=a.xdg\n"));
        QVERIFY(writeFile(x + "/mozilla/firefox/a.xdg/places.sqlite", "SQLite format 3"));
        QCOMPARE(listed(x), (QStringList{"Firefox — xdg x/mozilla/firefox/a.xdg/places.sqlite",
                                         "Chromium — Default x/chromium/Default/Bookmarks"}));

        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", x.toLocal8Bit());
        QCOMPARE(BrowserProfiles::userConfigHome(), x);
        QCOMPARE(BrowserProfiles::titleForFile(x + "/chromium/Default/Bookmarks", QStringLiteral("Chromium")),
                 QStringLiteral("Chromium — Default"));
        qputenv("XDG_CONFIG_HOME", "relative/config"); // not absolute: not taken
        QCOMPARE(BrowserProfiles::userConfigHome(), QDir::cleanPath(QDir::homePath() + "/.config"));
        if (wasSet)
            qputenv("XDG_CONFIG_HOME", saved);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    // linquary-cli's import tells the source by its content, whatever the file is called.
    void commandLine_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("summary");
        QTest::newRow("XBEL") << "xbel"
                              << "3 links and 2 folders";
        QTest::newRow("Chromium") << "chromium"
                                  << "5 links and 5 folders";
        QTest::newRow("Firefox") << "firefox"
                                 << "1 link and 1 folder";
        QTest::newRow("bookmark HTML") << "html"
                                       << "1 link and 1 folder";
    }
    void commandLine()
    {
        QFETCH(QString, format);
        QFETCH(QString, summary);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.data"));
        if (format == u"firefox") {
            PlacesWriter writer(source, QStringLiteral("cli"));
            QVERIFY(writer.schema() && writer.roots());
            QVERIFY(writer.place(10, QStringLiteral("http://a.example/")));
            QVERIFY(writer.bookmark(20, 1, 10, 3, 0, QStringLiteral("A")));
        } else {
            QVERIFY(writeFile(source, format == u"xbel" ? QByteArray(XbelFile)
                                      : format == u"chromium"
                                          ? chromiumFile()
                                          : QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT>"
                                                       "<H3>F</H3><DL><DT><A HREF=\"http://a\">A</A>"
                                                       "</DL></DL>")));
        }
        const QString notebook = dir.filePath(QStringLiteral("out.lqy"));
        const ConversionResult imported = importToNotebook(source, notebook);
        QVERIFY2(imported.exitCode == 0, qPrintable(imported.error));
        QVERIFY2(imported.output.contains(summary), qPrintable(imported.output));

        const QString xbel = dir.filePath(QStringLiteral("out.XBEL"));
        const ConversionResult exported = exportNotebook(notebook, xbel);
        QVERIFY2(exported.exitCode == 0, qPrintable(exported.error));
        NotebookIO io;
        const NotebookLoadResult loaded = io.LoadNotebook(notebook);
        QCOMPARE(loaded.status, NotebookLoadResult::Status::Complete);
        const BookmarkImport back = Xbel::importFile(xbel);
        QVERIFY2(back.ok, qPrintable(back.error.reason));
        QCOMPARE(back.model->text(), QStringLiteral("out"));
        QCOMPARE(back.model->childCount(), 1);
        QCOMPARE(dump(*back.model->child(0)), dump(*loaded.root->child(0)));
    }

    // The program itself: import of a places.sqlite, export as XBEL.
    void commandLineProgram()
    {
        const QString cli = QStringLiteral(LINQUARY_BINARY_DIR "/cli/linquary-cli");
        if (!QFile::exists(cli))
            QSKIP("linquary-cli is not built");
        QTemporaryDir dir;
        const QString places = dir.filePath(QStringLiteral("places.sqlite"));
        {
            PlacesWriter writer(places, QStringLiteral("program"));
            QVERIFY(writer.schema() && writer.roots());
            QVERIFY(writer.place(10, QStringLiteral("https://a.example/")));
            QVERIFY(writer.bookmark(20, 1, 10, 2, 0, QStringLiteral("Ä")));
        }
        auto run = [&cli](const QStringList &args) {
            QProcess p;
            p.start(cli, args);
            p.waitForFinished(60000);
            return std::pair{p.exitCode(),
                             QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError())};
        };
        const QString notebook = dir.filePath(QStringLiteral("out.lqy"));
        const auto [importCode, importText] = run({QStringLiteral("import"), places, notebook});
        QVERIFY2(importCode == 0, qPrintable(importText));
        QVERIFY2(importText.contains(QLatin1String("1 link and 1 folder")), qPrintable(importText));
        const QString xbel = dir.filePath(QStringLiteral("out.xbel"));
        const auto [exportCode, exportText] = run({QStringLiteral("export"), notebook, xbel});
        QVERIFY2(exportCode == 0, qPrintable(exportText));
        QCOMPARE(BookmarkSources::detect(xbel), BookmarkFormat::Xbel);
        const BookmarkImport back = Xbel::importFile(xbel);
        QVERIFY2(back.ok, qPrintable(back.error.reason));
        QCOMPARE(dump(*back.model),
                 (QStringList{"Firefox — " + QFileInfo(dir.path()).fileName() + " /", "  Bookmarks Menu /",
                              "    Ä «Ä» [a.example/] (Https) { }"}));
    }

    void commandLineErrors_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("not a bookmark source") << QByteArray("plain words") << 65;
        QTest::newRow("damaged Chromium file") << QByteArray("{\"roots\":") << 65;
        QTest::newRow("damaged database") << QByteArray("SQLite format 3\0garbage", 23) << 65;
        QTest::newRow("missing") << QByteArray() << 66;
    }
    void commandLineErrors()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("in"));
        if (exitCode != 66)
            QVERIFY(writeFile(source, data));
        const QString notebook = dir.filePath(QStringLiteral("out.lqy"));
        const ConversionResult result = importToNotebook(source, notebook);
        QCOMPARE(int(result.exitCode), exitCode);
        QVERIFY2(result.error.contains(QDir::toNativeSeparators(source)), qPrintable(result.error));
        QVERIFY(!result.error.contains(u'\n'));
        QVERIFY(!QFile::exists(notebook));
    }

    void detect_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("format");
        QTest::newRow("SQLite") << QByteArray("SQLite format 3\0", 16) << int(BookmarkFormat::Firefox);
        QTest::newRow("JSON with BOM")
            << QByteArray("\xEF\xBB\xBF\n  {\"roots\":{}}") << int(BookmarkFormat::Chromium);
        QTest::newRow("XBEL") << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE xbel>\n<xbel/>")
                              << int(BookmarkFormat::Xbel);
        QTest::newRow("XBEL without DTD")
            << QByteArray("<?xml version=\"1.0\"?><xbel version=\"1.0\"/>") << int(BookmarkFormat::Xbel);
        QTest::newRow("bookmark HTML")
            << QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL>") << int(BookmarkFormat::Html);
        QTest::newRow("HTML that mentions xbel later")
            << QByteArray("<!doctype netscape-bookmark-file-1><dl><dt><a href=\"x\"><xbel></a>")
            << int(BookmarkFormat::Html);
        QTest::newRow("text") << QByteArray("hello") << int(BookmarkFormat::Unknown);
    }
    void detect()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, format);
        QCOMPARE(int(BookmarkSources::detectData(head)), format);
    }
};

QTEST_GUILESS_MAIN(TstBrowserImport)
#include "tst_browserimport.moc"
