// BrowserSources: bookmark sources as browsers and other programs write them (a Firefox places.sqlite and
// its icons, a Chromium profile, XBEL, bookmark HTML), and the hostile ones, for the readers' tests and
// the command line's.
#pragma once

#include "BookmarkFile.h"
#include "BookmarkSources.h"
#include "ChromiumBookmarks.h"
#include "FirefoxPlaces.h"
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
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimeZone>

#include <sys/stat.h>

#include <utility>

namespace browsersources {

// Creates the missing parent folders, then replaces whatever the file held. The result is true
// when the file opened and took every byte, so callers can chain it in a condition.
inline bool writeFile(const QString &path, const QByteArray &data)
{
    // The result is not looked at: a folder that could not be made shows as a failed open two
    // lines down.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Every file below folder with a hash of its content, to show that an import wrote nothing there.
inline QStringList snapshot(const QString &folder)
{
    // Each entry is the path relative to folder, a blank and the SHA-1 in hex, so two snapshots
    // are equal when the same files hold the same bytes. Empty folders leave no entry.
    QStringList out;
    // Hidden files and subfolders count too, so a journal or log that SQLite leaves beside a
    // database shows up as an extra line. Pipes and devices are not listed, as QDir::System is not
    // asked for.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        out << QDir(folder).relativeFilePath(path) + u' ' +
                   QString::fromLatin1(
                       QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
    }
    // QDirIterator promises no order. Without the sort, two snapshots of an unchanged folder could
    // differ.
    out.sort();
    return out;
}

// A places.sqlite as Firefox lays it out, with only the tables and columns the import reads.
class PlacesWriter
{
public:
    // Opens or creates the SQLite file at path; the favicon writers below use the class for their
    // databases as well. The connection name is a key in Qt's global registry, so two writers
    // alive at the same time need different names. The object keeps the name and fetches the
    // handle again for each use.
    PlacesWriter(const QString &path, const QString &connection)
        : m_connection(connection)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        m_ok = db.open();
    }
    // The inner braces end the life of the handle before removeDatabase() runs; Qt warns that the
    // connection is still in use when a handle or query outlives it. For the same reason a
    // QSqlQuery made from db() has to be gone before its writer, which holds where it is declared
    // after the writer in the same scope.
    ~PlacesWriter()
    {
        {
            // The false asks for the handle as it is, without opening a connection that is closed.
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    bool ok() const { return m_ok; }
    // For statements with bound values, such as blobs, which exec() cannot take. The handle
    // returned shares the writer's connection and its open transaction.
    QSqlDatabase db() const { return QSqlDatabase::database(m_connection, false); }

    // Runs a single statement: Qt's SQLite driver refuses several in one string, so callers with
    // more pass them one by one. A failure is printed with its SQL, which tells the step that
    // broke in a long && chain.
    bool exec(const QString &sql)
    {
        QSqlQuery query(db());
        if (!query.exec(sql)) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
            return false;
        }
        return true;
    }
    // Creates the tables without any date columns; writers that need times add those with ALTER
    // TABLE afterwards. No foreign keys are declared, so rows may refer to ids that come later or
    // do not exist. A repeated keyword fails on the UNIQUE column.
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
    // The caller picks the id, because bookmark() and keyword() refer to the place by it. An id
    // used twice breaks the primary key and gives false. The default title is stored as NULL.
    bool place(qint64 id, const QString &url, const QVariant &title = QVariant())
    {
        QSqlQuery query(db());
        query.prepare(QStringLiteral("INSERT INTO moz_places (id, url, title) VALUES (?, ?, ?)"));
        query.addBindValue(id);
        query.addBindValue(url);
        query.addBindValue(title);
        return query.exec();
    }
    // Adds one row of the tree: type 1 is a link, 2 a folder and 3 a separator. fk is the id of a
    // link's place and is null for the others; parent is the id of the folder row, and position
    // orders the rows within it, whatever the order of insertion.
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
        // Without a guid one is made from the id, padded to eight digits: id 20 gives
        // "guid00000020", twelve characters like the guids of the roots.
        query.addBindValue(guid.isEmpty() ? QStringLiteral("guid%1").arg(id, 8, 10, QLatin1Char('0')) : guid);
        return query.exec();
    }
    // Ties a keyword to a place, not to a bookmark, so it belongs to every bookmark with that
    // place.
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
        // The ids are fixed because the writers below use them as parents: 2 is the menu, 3 the
        // toolbar, 4 the tags folder and 5 the unfiled one. Rows added later must stay clear of 1
        // to 6. The root's own parent, 0, has no row.
        return bookmark(1, 2, {}, 0, 0, QString(), QStringLiteral("root________")) &&
               bookmark(2, 2, {}, 1, 0, QStringLiteral("menu"), QStringLiteral("menu________")) &&
               bookmark(3, 2, {}, 1, 1, QStringLiteral("toolbar"), QStringLiteral("toolbar_____")) &&
               bookmark(4, 2, {}, 1, 2, QStringLiteral("tags"), QStringLiteral("tags________")) &&
               bookmark(5, 2, {}, 1, 3, QStringLiteral("unfiled"), QStringLiteral("unfiled_____")) &&
               bookmark(6, 2, {}, 1, 4, QStringLiteral("mobile"), QStringLiteral("mobile______"));
    }

private:
    // The name and not a QSqlDatabase, since a handle held as a member would still be alive when
    // the destructor removes the connection.
    QString m_connection;
    bool m_ok = false;
};

// A named pipe at path: an import that opened it for reading would wait for a writer for good.
inline bool makePipe(const QString &path)
{
    // mkfifo() fails when something exists at path already, so a file there must be removed first.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// A places.sqlite with Firefox's roots and one bookmark in the menu, then the statements given.
inline bool writePlaces(const QString &path, const QStringList &statements, bool withSchema = true)
{
    // The hash of the path in the connection name keeps writers for different files apart. The
    // writer is destroyed on return, which closes the database before a reader opens it.
    PlacesWriter writer(path, QStringLiteral("places-%1").arg(qHash(path)));
    if (!writer.ok())
        return false;
    // Place 10 and bookmark 20 are the one link, in the menu (parent 2). With withSchema false the
    // file starts without tables and holds just what the statements create, which lets them put a
    // view where a table would be.
    if (withSchema &&
        !(writer.schema() && writer.roots() && writer.place(10, QStringLiteral("https://a.example/")) &&
          writer.bookmark(20, 1, 10, 2, 0, QStringLiteral("A"))))
        return false;
    // The statements run in order and the first failure ends the run, so a later one can rely on
    // what an earlier one dropped or created.
    for (const QString &sql : statements)
        if (!writer.exec(sql))
            return false;
    return true;
}

// A link as Chromium's JSON has it, where 64-bit times are strings. In the unit of chromiumTime()
// this one is 1,655,526,400 seconds after 1970. Each link made here has the same id, so a file
// built from several does not have unique ids.
inline QJsonObject chromiumUrl(const QString &name, const QString &url)
{
    return {{"type", "url"}, {"name", name}, {"url", url}, {"date_added", "13300000000000000"}, {"id", "9"}};
}
// A folder around children that are already built, so trees are put together from the inside out.
// An empty array gives an empty folder, not one without the key.
inline QJsonObject chromiumFolder(const QString &name, const QJsonArray &children)
{
    return {{"type", "folder"}, {"name", name}, {"children", children}, {"id", "8"}};
}

// A whole Chromium bookmark file with six links. It mixes names in several scripts and an address
// with characters beyond ASCII, folders up to two deep below the bar, an empty folder, an empty
// root, and addresses that are not web pages (mailto, javascript, ftp). The checksum is a fixed
// text, not worked out from the roots.
inline QByteArray chromiumFile()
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

// An XBEL file with the parts a reader has to tell apart: a title and info of the whole file, a
// description on a folder and one of two lines on a link, a separator, an escaped ampersand, and
// addresses with the schemes gopher, place and telnet. The alias refers to a bookmark that comes
// after it. As a char array it ends in a zero byte, which sizeof would count.
inline constexpr char XbelFile[] =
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

// A square picture of one colour as PNG.
inline QByteArray pngIcon(int size, QRgb colour)
{
    // The format has an alpha channel, so the colour needs its alpha set; qRgb() gives 255, fully
    // opaque.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    // QImage::save() writes to a device that is open for writing; the buffer then fills png
    // directly.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A PNG whose header says it is 65,536 pixels each way, its checksum right.
inline QByteArray hugePng()
{
    // Starts from a real picture of 16 pixels, so the signature, the chunk order and the pixel
    // data are those of a PNG and the header alone is untrue.
    QByteArray png = pngIcon(16, qRgb(1, 2, 3));
    // Eight bytes of signature, four of chunk length and four of chunk type come first, so the
    // width is at 16 and the height at 20, each with its high byte first: 00 01 00 00 is 65,536.
    // The explicit length is needed because the text contains zero bytes. At four bytes a pixel
    // such a picture would take 16 GiB.
    png.replace(16, 8, QByteArray("\x00\x01\x00\x00\x00\x01\x00\x00", 8));
    // The sum covers the 4 bytes of the type and the 13 of the data, from offset 12 up to 28. Were
    // it wrong, a reader could refuse the picture for its checksum, and its handling of the size
    // would go untested.
    const quint32 crc = SiteIcon::crc32(QByteArrayView(png).sliced(12, 17)); // the chunk's type and data
    // The checksum follows at offsets 29 to 32, high byte first: i = 0 writes the top eight bits,
    // i = 3 the lowest.
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char(crc >> (24 - 8 * i));
    return png;
}

// Base64 has no quotes, ampersands or angle brackets, so the result can go into an HTML or XML
// attribute without escaping.
inline QString pngUri(const QByteArray &png)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// The times the records' round trip gives its folder and links, in seconds since 1970.
constexpr qint64 FolderAdded = 1600000001, FolderModified = 1600000002;
// All the times differ, so a reader that mixes up two fields or two records gives a wrong value.
// The link Two has just the time it was added, and Three has none.
constexpr qint64 OneAdded = 1700000001, OneModified = 1700000002, OneVisited = 1700000003;
constexpr qint64 TwoAdded = 1700000004;

// Microseconds in Firefox's unit and Chromium's (since 1601) for a time in seconds, with a fraction.
inline qint64 firefoxTime(qint64 seconds)
{
    // For 1600000001 this gives 1600000001123456. The fraction is below half a second, so both
    // rounding down and rounding to the nearest second lead back to the time given.
    return seconds * 1'000'000 + 123'456;
}
inline QString chromiumTime(qint64 seconds)
{
    // 11,644,473,600,000 is the number of milliseconds from the start of 1601 to the start of
    // 1970. For 1600000001 the sum is 13,244,473,601,000 ms, and the result "13244473601000789".
    // It is text because that is how Chromium's JSON holds its times.
    return QString::number((seconds * 1000 + 11644473600000) * 1000 + 789);
}

// The Favicons database of a Chromium profile, with the icons given per page (several sizes each).
inline bool writeChromiumFavicons(const QString &path,
                                  const QList<std::pair<QString, QList<QByteArray>>> &pages,
                                  const QStringList &extra = {})
{
    // A prefix of its own keeps the connection apart from that of writeFirefoxFavicons() and from
    // the bookmark writers that may still be open.
    PlacesWriter db(path, QStringLiteral("favicons-%1").arg(qHash(path)));
    // A page leads to its icon through icon_mapping, and the icon to its pictures through the
    // icon_id of favicon_bitmaps. Columns the inserts below do not name have defaults, so that NOT
    // NULL does not reject the rows.
    if (!db.ok() ||
        !db.exec("CREATE TABLE favicons (id INTEGER PRIMARY KEY, url LONGVARCHAR NOT NULL, "
                 "icon_type INTEGER DEFAULT 1)") ||
        !db.exec("CREATE TABLE favicon_bitmaps (id INTEGER PRIMARY KEY, icon_id INTEGER NOT NULL, "
                 "last_updated INTEGER DEFAULT 0, image_data BLOB, width INTEGER DEFAULT 0, height INTEGER "
                 "DEFAULT 0, last_requested INTEGER NOT NULL DEFAULT 0)") ||
        !db.exec("CREATE TABLE icon_mapping (id INTEGER PRIMARY KEY, page_url LONGVARCHAR NOT NULL, icon_id "
                 "INTEGER)"))
        return false;
    // Each page gets one icon, and each of its sizes one bitmap. Pages with three, two and one
    // sizes give icons 1 to 3 and bitmaps 1 to 6, the second page having icon 2 with bitmaps 4 and
    // 5.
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
            // Read back from the picture so that the columns agree with the bytes; it serves as
            // the height too, as the pictures from pngIcon() are square. Bytes that are no picture
            // give 0.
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
    // These run after the rows are in, so they can alter or drop filled tables. With no pages the
    // function leaves empty tables with the right columns.
    for (const QString &sql : extra)
        if (!db.exec(sql))
            return false;
    return true;
}

// Firefox's favicons.sqlite with the icons given per page.
inline bool writeFirefoxFavicons(const QString &path,
                                 const QList<std::pair<QString, QList<QByteArray>>> &pages,
                                 const QStringList &extra = {})
{
    PlacesWriter db(path, QStringLiteral("ffavicons-%1").arg(qHash(path)));
    // Here each size is a row of moz_icons by itself, and moz_icons_to_pages joins it to its page;
    // there is no record that groups the sizes as in Chromium's layout. The hash columns keep
    // their default 0, so a page can be found by its address but not by its hash.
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
    // The icon count runs on across pages: with three, two and one sizes, page 1 has icons 1 to 3,
    // page 2 has 4 and 5, and page 3 has 6.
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
            // The same query object is prepared anew, which drops the insert above. The pair of
            // ids is the primary key, so an icon is joined to a page once.
            query.prepare("INSERT INTO moz_icons_to_pages (page_id, icon_id) VALUES (?, ?)");
            query.addBindValue(page);
            query.addBindValue(icon);
            if (!query.exec())
                return false;
        }
    }
    // As in writeChromiumFavicons(), these statements see the filled tables.
    for (const QString &sql : extra)
        if (!db.exec(sql))
            return false;
    return true;
}

// The pictures of the records' round trip: one small enough to be kept as it is, given to two links;
// one too large, kept scaled; and sizes beside them that the choice of the smallest of 16 pixels or
// more passes over.
inline const QByteArray &redIcon()
{
    // Encoded on the first call and kept, so the source written and a test's expectation use the
    // very same bytes. 16 pixels is the smallest size that the choice still accepts.
    static const QByteArray png = pngIcon(16, qRgb(255, 0, 0));
    return png;
}
inline const QByteArray &blueIcon()
{
    // At 64 pixels this is the picture that gets scaled, so what an import keeps for it differs
    // from these bytes.
    static const QByteArray png = pngIcon(64, qRgb(0, 0, 255));
    return png;
}

// A browser profile (or a file) holding one folder with three links and everything the sources keep
// about them, in format; the path to import.
inline QString writeRecordSource(const QString &format, const QString &folder)
{
    // Each branch writes the same folder and links in its own format, so one set of expectations
    // can serve them all. A format other than html, xbel or firefox is taken as Chromium's, whose
    // branch writes no tags, no keyword and no modification time for a link. An empty result means
    // that a file could not be written.
    const QString red = pngUri(redIcon()), blue = pngUri(blueIcon());
    if (format == u"html") {
        const QString path = folder + "/bookmarks.html";
        // Each single arg() fills the lowest marker left, so the six times go to %1 to %6 in the
        // order of the calls; a call added or moved shifts all that follow. The last call fills %7
        // and %8 together, and as %7 occurs twice, One and Three both get the red icon.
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
        // The time in UTC, so the text does not depend on the machine's time zone: 1600000001 is
        // 2020-09-13, 12:26:41.
        const auto iso = [](qint64 seconds) {
            return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).toString(Qt::ISODate);
        };
        // The bookmark prefix is the one declared on the xbel element below.
        const auto icon = [](const QString &uri) {
            return "<metadata owner=\"http://freedesktop.org\"><bookmark:icon href=\"" + uri +
                   "\"/></metadata>";
        };
        const QString path = folder + "/bookmarks.xbel";
        // Tags and keyword have a metadata element of their own beside the icon's, with an owner
        // that tells the two apart. The data URIs and times go in unescaped, as they hold no
        // markup characters.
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
    // The decoys for the choice of size. One has 32, 16 and 8 pixels, of which 16 is the smallest
    // that is enough, though not listed first; Two has 8 and 64, so the 64 must be taken; Three
    // has nothing but the 16. The result is the same red, blue, red as in the HTML and XBEL files.
    const QByteArray green = pngIcon(32, qRgb(0, 255, 0)), tiny = pngIcon(8, qRgb(255, 255, 0));
    const QList<std::pair<QString, QList<QByteArray>>> icons{
        {"https://one.example/", {green, redIcon(), tiny}},
        {"https://two.example/", {tiny, blueIcon()}},
        {"https://three.example/", {redIcon()}},
    };
    if (format == u"firefox") {
        const QString path = folder + "/places.sqlite";
        // The connection name is fixed, so two calls cannot overlap. The database is still open
        // while the icons are written beside it and closes on return, before the caller imports
        // it.
        PlacesWriter db(path, QStringLiteral("records"));
        // The date columns must exist before the updates at the end. Folder 30 is in the menu and
        // holds links 31 to 33 for places 10 to 12. Tags are folders below root 4: "news" (40) and
        // "daily" (42) each hold a row that points to place 10, which tags One. The keyword and
        // the last visit also belong to the place, not to the bookmark. Rows without an update
        // keep NULL as their time, as Three does throughout.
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
        // The icons go under the name favicons.sqlite in the same folder, where iconDatabaseOf()
        // also looks for them.
        return writeFirefoxFavicons(folder + "/favicons.sqlite", icons) ? path : QString();
    }
    const QString path = folder + "/Bookmarks";
    // The id is the same for each link, so the guid is what tells them apart; Three gets an empty
    // one.
    const auto url = [](const QString &name, const QString &address, const QString &guid) {
        return QJsonObject{{"type", "url"}, {"name", name}, {"url", address}, {"guid", guid}, {"id", "7"}};
    };
    QJsonObject one = url("One", "https://one.example/", "0f0e0d0c-0000-4000-8000-000000000001");
    one.insert("date_added", chromiumTime(OneAdded));
    one.insert("date_last_used", chromiumTime(OneVisited));
    QJsonObject two = url("Two", "https://two.example/", "0f0e0d0c-0000-4000-8000-000000000002");
    two.insert("date_added", chromiumTime(TwoAdded));
    // Two was not visited: the other formats leave the time out, while here it is present as zero.
    two.insert("date_last_used", "0");
    // The links are copied into the array here, so their dates must be inserted before this point.
    QJsonObject folderNode{{"type", "folder"},
                           {"name", "Folder"},
                           {"guid", "0f0e0d0c-0000-4000-8000-000000000000"},
                           {"date_added", chromiumTime(FolderAdded)},
                           {"date_modified", chromiumTime(FolderModified)},
                           {"children", QJsonArray{one, two, url("Three", "https://three.example/", "")}}};
    const QJsonObject roots{
        {"bookmark_bar",
         QJsonObject{{"type", "folder"}, {"name", "Bar"}, {"children", QJsonArray{folderNode}}}}};
    // No checksum is written, and the bar is the only root.
    if (!writeFile(path, QJsonDocument(QJsonObject{{"roots", roots}, {"version", 1}}).toJson()))
        return QString();
    return writeChromiumFavicons(folder + "/Favicons", icons) ? path : QString();
}

// Counterpart of writeRecordSource(): it takes the same format names and likewise treats any other
// as Chromium's, so the pair must be changed together. importWith() differs in that an unknown
// name there leads to detection by content.
inline BookmarkImport importRecordSource(const QString &format, const QString &path)
{
    return format == u"html"      ? BookmarkFile::importFile(path)
           : format == u"xbel"    ? Xbel::importFile(path)
           : format == u"firefox" ? FirefoxPlaces::importFile(path)
                                  : ChromiumBookmarks::importFile(path);
}

// Reads path with the reader named ("html", "xbel", "chromium", "firefox"; "any": told by content).
inline BookmarkImport importWith(const QString &reader, const QString &path)
{
    // Any name that is not one of the four ends in importAny(), so a misspelt reader tests the
    // detection instead of failing.
    return reader == u"html"       ? BookmarkFile::importFile(path)
           : reader == u"xbel"     ? Xbel::importFile(path)
           : reader == u"chromium" ? ChromiumBookmarks::importFile(path)
           : reader == u"firefox"  ? FirefoxPlaces::importFile(path)
                                   : BookmarkSources::importAny(path);
}

// A running browser's places.sqlite, through writer: in WAL mode with the newest rows only in the log,
// and the writer holding the exclusive lock inside an open write transaction (the caller rolls it
// back). Read, it gives 5 links in 5 folders and skips a bookmarklet, a smart folder and a bookmark
// without a place.
inline bool writeRunningFirefox(PlacesWriter &writer)
{
    // The order matters. The automatic checkpoint is off, so rows move to the main file just at
    // the TRUNCATE checkpoint, which also empties the log; place 15 and bookmark 30 come after it
    // and stay in the log. Rows 16 and 31 are inside the open transaction and must not be
    // imported, so the links are rows 21, 23, 25, 28 and 30. The writer must outlive the read,
    // since closing the last connection would fold the log into the file.
    return writer.ok() && writer.exec(QStringLiteral("PRAGMA journal_mode=WAL")) &&
           writer.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")) && writer.schema() && writer.roots() &&
           writer.place(10, QStringLiteral("https://www.example.org/"), QStringLiteral("Example site")) &&
           writer.place(11, QStringLiteral("https://news.example.org/today")) &&
           writer.place(12, QStringLiteral("javascript:void(0)")) &&
           writer.place(13, QStringLiteral("place:type=6&sort=14")) &&
           writer.place(14, QStringLiteral("ftp://ftp.example.org/")) &&
           // Positions out of insertion order: the import follows position.
           writer.bookmark(20, 2, {}, 2, 2, QStringLiteral("Work")) &&
           writer.bookmark(21, 1, 10, 2, 0, QVariant()) && // title from moz_places
           writer.bookmark(22, 3, {}, 2, 1, QVariant()) && // separator
           writer.bookmark(23, 1, 11, 20, 1, QStringLiteral("Today's news")) &&
           writer.bookmark(24, 2, {}, 20, 0, QStringLiteral("Inner")) &&
           writer.bookmark(25, 1, 14, 24, 0, QStringLiteral("Files")) &&
           writer.bookmark(26, 1, 12, 3, 0, QStringLiteral("Bookmarklet")) &&
           writer.bookmark(27, 1, 13, 3, 1, QStringLiteral("Most visited")) &&
           writer.bookmark(28, 1, 10, 3, 2, QStringLiteral("Example again")) &&
           writer.bookmark(29, 1, QVariant(), 5, 0, QStringLiteral("No place")) &&
           // Tags: one folder per tag below the tags root, one link per tagged place.
           writer.bookmark(40, 2, {}, 4, 0, QStringLiteral("reference")) &&
           writer.bookmark(41, 1, 10, 40, 0, QVariant()) &&
           writer.bookmark(42, 2, {}, 4, 1, QStringLiteral("daily")) &&
           writer.bookmark(43, 1, 10, 42, 0, QVariant()) && writer.bookmark(44, 1, 11, 42, 1, QVariant()) &&
           writer.keyword(QStringLiteral("ex"), 10) &&
           writer.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) &&
           // The newest rows stay in the log.
           writer.place(15, QStringLiteral("https://newest.example.org/"), QStringLiteral("Newest")) &&
           writer.bookmark(30, 1, 15, 3, 3, QVariant()) &&
           writer.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")) &&
           writer.exec(QStringLiteral("BEGIN IMMEDIATE")) &&
           writer.place(16, QStringLiteral("https://uncommitted.example.org/")) &&
           writer.bookmark(31, 1, 16, 3, 4, QStringLiteral("Uncommitted"));
}

// The icon database beside a record source of format in profile.
inline QString iconDatabaseOf(const QString &format, const QString &profile)
{
    // Meant for "firefox" and "chromium"; HTML and XBEL sources carry their icons inside the file
    // and have no such database.
    return profile +
           (format == u"firefox" ? QStringLiteral("/favicons.sqlite") : QStringLiteral("/Favicons"));
}

// An icon database that is none, or would run code of its own: format, what spoils it ("text",
// "damaged", "pipe" or SQL statements, one a line) and the reason a reader gives.
inline void iconDatabaseRefusedRows()
{
    // Each row below must stream its values in the order of these columns. String literals reach
    // the QString columns through QTest's overload for const char pointers.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    for (const QString &format : {QStringLiteral("firefox"), QStringLiteral("chromium")}) {
        const bool firefox = format == u"firefox";
        // The reference in the return type is needed so that the values streamed go into the row
        // QTest keeps; a deduced type would be a plain value. The format in front keeps the row
        // names unique across both rounds.
        const auto row = [&format](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(format + QLatin1String(": ") + QLatin1String(name)));
        };
        row("not a database") << format << "text"
                              << "it is not an SQLite database";
        // This file has the right first 16 bytes, so it passes a look at the header and fails when
        // SQLite reads on.
        row("a damaged database") << format << "damaged"
                                  << "file is not a database";
        // Both %1 are replaced by the one arg() call. The trigger body contains a semicolon, which
        // is why statements in this column are separated by line breaks.
        row("a trigger") << format
                         << QStringLiteral(
                                "CREATE TRIGGER grow AFTER INSERT ON %1 BEGIN INSERT INTO %1 (id) VALUES "
                                "(NULL); END")
                                .arg(firefox ? "moz_icons" : "favicons")
                         << "it holds a trigger (grow)";
        // Nothing refers to this view; its presence is enough for the refusal.
        row("a view") << format << "CREATE VIEW endless AS SELECT 1"
                      << "it holds a view (endless)";
        // Two statements, one a line. The view takes the name and the columns of the dropped
        // table, so a query for the icons would run and get a blob that is made up on the spot.
        row("the icons a view")
            << format
            << (firefox ? "DROP TABLE moz_icons\nCREATE VIEW moz_icons AS SELECT 1 AS id, 'x' AS icon_url, "
                          "16 AS "
                          "width, zeroblob(1000000) AS data"
                        : "DROP TABLE favicon_bitmaps\nCREATE VIEW favicon_bitmaps AS SELECT 1 AS id, 1 AS "
                          "icon_id, zeroblob(1000000) AS image_data, 16 AS width")
            << (firefox ? "it holds a view (moz_icons)" : "it holds a view (favicon_bitmaps)");
        // The table that joins pages to icons goes, while the icons themselves stay in place.
        row("a table missing") << format
                               << (firefox ? "DROP TABLE moz_icons_to_pages" : "DROP TABLE icon_mapping")
                               << (firefox ? "it has no table moz_icons_to_pages"
                                           : "it has no table icon_mapping");
        // The added column has no STORED, so SQLite works it out whenever it is read: 900,000,000
        // bytes a row. The text expected is the part of the reason that is the same for both
        // formats, without table and column.
        row("a computed column")
            << format
            << (firefox ? "DROP TABLE moz_pages_w_icons\nCREATE TABLE moz_pages_w_icons (id INTEGER PRIMARY "
                          "KEY, page_url TEXT, big BLOB AS (zeroblob(900000000)))"
                        : "DROP TABLE icon_mapping\nCREATE TABLE icon_mapping (id INTEGER PRIMARY KEY, "
                          "page_url "
                          "TEXT, icon_id INTEGER, big BLOB AS (zeroblob(900000000)))")
            << "is computed, not stored";
        row("a pipe") << format << "pipe"
                      << "it is a pipe, not a file";
    }
}

// A record source of format in profile with its icon database spoilt as damage says (see
// iconDatabaseRefusedRows); the path to import, empty when it could not be written.
inline QString writeRefusedIconSource(const QString &format, const QString &damage, const QString &profile)
{
    // The complete source is written first and its icon database spoilt afterwards, so the
    // bookmarks stay readable and the icons are the one thing to refuse.
    const QString source = writeRecordSource(format, profile);
    if (source.isEmpty())
        return {};
    const QString icons = iconDatabaseOf(format, profile);
    bool spoilt = true;
    if (damage == u"text" || damage == u"damaged" || damage == u"pipe") {
        // Removing comes first because mkfifo() fails on an existing path. For "damaged" the
        // length 16 takes in the zero byte that ends SQLite's header text; 8,192 bytes of filler
        // follow, 8,208 in all.
        spoilt =
            QFile::remove(icons) &&
            (damage == u"pipe" ? makePipe(icons)
                               : writeFile(icons, damage == u"text" ? QByteArray("not a database")
                                                                    : QByteArray("SQLite format 3\0", 16) +
                                                                          QByteArray(8192, '\xA5')));
    } else {
        // Opens the good database again and changes it. After a failed statement the && skips the
        // rest, and the writer closes at the end of the block, before the path is handed back.
        PlacesWriter db(icons, QStringLiteral("damage"));
        for (const QString &sql : damage.split(u'\n'))
            spoilt = spoilt && db.exec(sql.trimmed());
    }
    return spoilt ? source : QString();
}

// Times no browser writes and pictures that are none: format, the time, the icon's bytes and how many
// icons the import leaves out.
inline void recordsHostileRows()
{
    // badIcons is 1 in the rows that bring bytes and 0 in those with an empty array, which stands
    // for no picture at all.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QByteArray>("icon");
    QTest::addColumn<int>("badIcons");
    const QByteArray garbage = "this is no picture";
    const QByteArray hugeHeader = hugePng();
    for (const char *format : {"firefox", "chromium"}) {
        QTest::addRow("%s: negative", format) << format << "-5" << garbage << 1;
        // Twenty digits, more than even an unsigned 64-bit number holds
        // (18,446,744,073,709,551,615).
        QTest::addRow("%s: beyond 64 bits", format) << format << "99999999999999999999" << QByteArray() << 0;
        // The largest signed 64-bit number fits, but arithmetic that makes it larger would
        // overflow. It is paired with the PNG whose header claims 65,536 pixels each way.
        QTest::addRow("%s: the largest number", format) << format << "9223372036854775807" << hugeHeader << 1;
        // The picture here is 614,400 bytes of the letter x, so it is long as well as no picture.
        QTest::addRow("%s: not a number", format) << format << "soon" << QByteArray(600 * 1024, 'x') << 1;
    }
    // One microsecond after the start of 1601 in Chromium's unit: a valid positive number that
    // turns negative when counted from 1970.
    QTest::newRow("chromium: before 1970") << "chromium"
                                           << "1" << QByteArray() << 0;
    QTest::newRow("xbel: not a time") << "xbel"
                                      << "yesterday" << garbage << 1;
    QTest::newRow("xbel: the year 99999") << "xbel"
                                          << "99999-01-01T00:00:00Z" << hugeHeader << 1;
    // One second before 1970, which makes -1 in seconds since then.
    QTest::newRow("xbel: before 1970") << "xbel"
                                       << "1969-12-31T23:59:59Z" << QByteArray(600 * 1024, 'x') << 1;
}

// One link "One" with time as its every date and icon as its picture, as format keeps them, in dir;
// the path to import, empty when it could not be written.
inline QString writeHostileRecordSource(const QString &format, const QString &time, const QByteArray &icon,
                                        const QString &dir)
{
    // No bytes become a null value, so the databases store NULL and not an empty blob.
    const QVariant picture = icon.isEmpty() ? QVariant() : QVariant(icon);
    if (format == u"xbel") {
        const QString source = dir + QStringLiteral("/hostile.xbel");
        // The time goes into the attributes without escaping, so it must not hold a single quote,
        // an ampersand or an angle bracket.
        const bool written =
            writeFile(source, "<xbel><bookmark href='https://one.example/' added='" + time.toUtf8() +
                                  "' modified='" + time.toUtf8() + "' visited='" + time.toUtf8() +
                                  "'><title>One</title><info><metadata owner='http://freedesktop.org'>"
                                  "<bookmark:icon href='data:image/png;base64," +
                                  icon.toBase64() + "'/></metadata></info></bookmark></xbel>");
        return written ? source : QString();
    }
    if (format == u"firefox") {
        const QString source = dir + QStringLiteral("/places.sqlite");
        {
            // The block ends the life of this writer, so places.sqlite is closed before the icon
            // database is made and the path returned.
            PlacesWriter db(source, QStringLiteral("hostile-times"));
            if (!(db.schema() && db.roots() &&
                  db.exec("ALTER TABLE moz_bookmarks ADD COLUMN dateAdded INTEGER") &&
                  db.exec("ALTER TABLE moz_bookmarks ADD COLUMN lastModified INTEGER") &&
                  db.exec("ALTER TABLE moz_places ADD COLUMN last_visit_date INTEGER") &&
                  db.place(10, QStringLiteral("https://one.example/")) &&
                  db.bookmark(20, 1, 10, 2, 0, QStringLiteral("One"))))
                return {};
            // A text where a number belongs reads as 0; a number beyond 64 bits as a real.
            QSqlQuery query(db.db());
            // The time is bound as text, and the INTEGER column decides what is stored: "-5"
            // becomes an integer, twenty nines a real, and "soon" stays text.
            query.prepare("UPDATE moz_bookmarks SET dateAdded = ?, lastModified = ? WHERE id = 20");
            query.addBindValue(time);
            query.addBindValue(time);
            if (!query.exec())
                return {};
            // No WHERE is needed, as place 10 is the one row in the table.
            query.prepare("UPDATE moz_places SET last_visit_date = ?");
            query.addBindValue(time);
            if (!query.exec())
                return {};
        }
        const QString favicons = dir + QStringLiteral("/favicons.sqlite");
        // Creates the tables alone. The row is added by hand below because writeFirefoxFavicons()
        // takes the width from the decoded picture, which would be 0 for bytes that are none.
        if (!writeFirefoxFavicons(favicons, {}))
            return {};
        PlacesWriter icons(favicons, QStringLiteral("hostile-icons"));
        if (!icons.exec("INSERT INTO moz_pages_w_icons (id, page_url) VALUES (1, 'https://one.example/')") ||
            !icons.exec("INSERT INTO moz_icons_to_pages (page_id, icon_id) VALUES (1, 1)"))
            return {};
        QSqlQuery blob(icons.db());
        // The width of 16 is claimed whatever the bytes are, so a choice by the width column
        // accepts this icon and the reader has to deal with its content. The id matches the
        // mapping inserted above.
        blob.prepare("INSERT INTO moz_icons (id, icon_url, width, data) VALUES (1, 'x', 16, ?)");
        blob.addBindValue(picture);
        return blob.exec() ? source : QString();
    }
    const QString source = dir + QStringLiteral("/Bookmarks");
    // Chromium's dates are JSON strings, so the time goes in as it is, even when it is not a
    // number.
    const QJsonObject link{{"type", "url"},      {"name", "One"},          {"url", "https://one.example/"},
                           {"date_added", time}, {"date_last_used", time}, {"guid", "g"}};
    if (!writeFile(source, QJsonDocument(QJsonObject{{"roots", QJsonObject{{"bookmark_bar",
                                                                            chromiumFolder("Bar", {link})}}}})
                               .toJson()))
        return {};
    const QString favicons = dir + QStringLiteral("/Favicons");
    // Empty tables first and the row by hand, for the same reason as in the Firefox branch.
    if (!writeChromiumFavicons(favicons, {}))
        return {};
    PlacesWriter icons(favicons, QStringLiteral("hostile-icons"));
    if (!icons.exec("INSERT INTO favicons (id, url) VALUES (1, 'x')") ||
        !icons.exec("INSERT INTO icon_mapping (page_url, icon_id) VALUES ('https://one.example/', 1)"))
        return {};
    QSqlQuery blob(icons.db());
    // Again 16 is claimed as the width without regard to the bytes; icon_id 1 joins the picture to
    // the page through the two rows above.
    blob.prepare("INSERT INTO favicon_bitmaps (id, icon_id, image_data, width) VALUES (1, 1, ?, 16)");
    blob.addBindValue(picture);
    return blob.exec() ? source : QString();
}

// Folders nested past the limit: format and how deep.
inline void deepNestingRows()
{
    // The levels differ because the sources are built differently in importDeep(). A Chromium
    // folder costs two levels of JSON, its object and its array of children, so 400 folders make a
    // little over 800.
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("levels");
    QTest::newRow("XBEL, 100,000 levels") << "xbel" << 100'000;
    QTest::newRow("Chromium, 400 levels (within JSON's own limit)") << "chromium" << 400;
}

// One link at the bottom of levels folders, read as format.
inline BookmarkImport importDeep(const QString &format, int levels)
{
    if (format == u"xbel") {
        // Repeating the tags needs no recursion here, so the depth is a matter for the reader
        // alone. For 100,000 levels this is 24 bytes to open and 9 to close each folder, about 3.3
        // million bytes.
        const QByteArray data = "<xbel>" + QByteArray("<folder><title>f</title>").repeated(levels) +
                                "<bookmark href='http://x.example'/>" +
                                QByteArray("</folder>").repeated(levels) + "</xbel>";
        return Xbel::importData(data, QStringLiteral("deep.xbel"));
    }
    QJsonObject node = chromiumFolder("f", {chromiumUrl("x", "http://x.example")});
    // Starts at 1 because the innermost folder, with the link, is the first level: for 3 levels
    // the loop wraps it twice. The outermost folder becomes the bookmark bar itself and so counts
    // as one of the levels.
    for (int i = 1; i < levels; ++i)
        node = chromiumFolder("f", {node});
    const QJsonObject file{{"roots", QJsonObject{{"bookmark_bar", node}}}};
    return ChromiumBookmarks::importData(QJsonDocument(file).toJson(), QStringLiteral("Bookmarks"));
}

// Sources that cannot be read: the reader (see importWith), the bytes and what the message says.
inline void hostileRows()
{
    // The message is a part of the error text, not the whole of it. Data may be empty, which each
    // of the three named readers gets as a row.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");
    QTest::newRow("Firefox: not SQLite")
        << "firefox" << QByteArray("<html>not a database</html>") << "is not an SQLite database";
    // The header is right to its 16th byte, so this gets past the check that refuses the row above
    // and fails in the database behind it.
    QTest::newRow("Firefox: SQLite header, damaged body")
        << "firefox" << QByteArray("SQLite format 3\0", 16) + QByteArray(4096, '\xA5')
        << "is not a readable Firefox bookmark database";
    QTest::newRow("Firefox: empty") << "firefox" << QByteArray() << "is not an SQLite database";
    QTest::newRow("Chromium: damaged JSON")
        << "chromium" << QByteArray("{\"roots\": {\"bookmark_bar\": {\"children\": [") << "at byte";
    // Put together as text, with the objects and arrays opened and not closed, so the parser meets
    // the depth long before it could reach the missing end.
    QTest::newRow("Chromium: 100,000 levels")
        << "chromium"
        << "{\"roots\":{\"bookmark_bar\":" +
               QByteArray("{\"type\":\"folder\",\"children\":[").repeated(100'000)
        << "is not a readable Chromium bookmark file";
    // Well-formed JSON whose outermost value is an array, so the parser accepts it and the lack of
    // roots is what must be noticed.
    QTest::newRow("Chromium: JSON of another kind")
        << "chromium" << QByteArray("[1, 2, 3]") << "no bookmark roots";
    // Each entity holds the one before it ten times: a is 10 characters, b 100, and so on up to i
    // with 1,000,000,000. The text itself is short, and i is used twice, so a reader that expanded
    // it would need gigabytes.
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
    QTest::newRow("XBEL: unclosed") << "xbel" << QByteArray("<xbel><folder><title>x</title>")
                                    << "is not a readable XBEL file";
    // Well-formed XML, so the name of the root element is the one thing wrong.
    QTest::newRow("XBEL: another root") << "xbel" << QByteArray("<html><body/></html>") << "not <xbel>";
    QTest::newRow("XBEL: empty") << "xbel" << QByteArray() << "is empty";
    QTest::newRow("any: plain text") << "any" << QByteArray("just some words\n") << "is not a bookmark file";
}

// What is not a regular file: the reader (see importWith), what the source is (see makeNotAFile) and
// the reason given.
inline void notAFileRows()
{
    // The source column is a key for makeNotAFile(), not a path; a new value here needs its branch
    // there.
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("reason");
    for (const char *reader : {"html", "xbel", "chromium", "firefox", "any"}) {
        // Reading this device gives zero bytes without end, so a reader must look at the kind of
        // file before it reads.
        QTest::addRow("%s: /dev/zero", reader) << reader << "/dev/zero"
                                               << "it is a device, not a file";
        QTest::addRow("%s: a pipe", reader) << reader << "pipe"
                                            << "it is a pipe, not a file";
        // The reason names the device, so the check has to follow the link to its target.
        QTest::addRow("%s: a link to /dev/zero", reader) << reader << "link to /dev/zero"
                                                         << "it is a device, not a file";
    }
    // The database itself is in order in these rows. SQLite finds the log by its name beside the
    // database, so the reader has to look at that file as well.
    QTest::newRow("firefox: the write-ahead log a pipe") << "firefox"
                                                         << "wal pipe"
                                                         << "it is a pipe, not a file";
    QTest::newRow("firefox: the write-ahead log a link to /dev/zero") << "firefox"
                                                                      << "wal link to /dev/zero"
                                                                      << "it is a device, not a file";
    // Here the source must first be recognised as Firefox's by its content and then meet the same
    // check of its log.
    QTest::newRow("any: the write-ahead log a pipe") << "any"
                                                     << "wal pipe"
                                                     << "it is a pipe, not a file";
}

// What source names (see notAFileRows), made at path (a places.sqlite's) unless it is "/dev/zero"
// itself: the path to read and the file its refusal names; empty when it could not be made.
inline std::pair<QString, QString> makeNotAFile(const QString &source, const QString &path)
{
    // The device is used where it stands, and nothing is made at path.
    if (source == u"/dev/zero")
        return {source, source};
    if (source == u"pipe")
        return makePipe(path) ? std::pair{path, path} : std::pair<QString, QString>{};
    if (source == u"link to /dev/zero")
        return QFile::link(QStringLiteral("/dev/zero"), path) ? std::pair{path, path}
                                                              : std::pair<QString, QString>{};
    // SQLite's name for the log is the database's with "-wal" added. writePlaces() has closed a
    // complete database by the time the pipe or link is made. Every source not handled above lands
    // here, and all but "wal pipe" get the link.
    const QString wal = path + QStringLiteral("-wal");
    const bool made = writePlaces(path, {}) &&
                      (source == u"wal pipe" ? makePipe(wal) : QFile::link(QStringLiteral("/dev/zero"), wal));
    // The two halves differ in this case alone: the database is what gets read, but the log is the
    // file to be named in the refusal.
    return made ? std::pair{path, wal} : std::pair<QString, QString>{};
}

// A places.sqlite whose tables read are not plain tables of their columns: the statements, whether
// Firefox's tables come first, and the reason given.
inline void firefoxSchemaRefusedRows()
{
    // The first two columns are the arguments of writePlaces(). withSchema is false in the rows
    // that create moz_places or moz_bookmarks themselves, as the names would clash with the
    // standard tables.
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("withSchema");
    QTest::addColumn<QString>("message");
    // A recursive query without an end: row 1 has the guid of the root, and each row x is a folder
    // whose parent is x - 1, so the tree grows one level deeper with each row read, each title
    // being a blob of 1,000,000 bytes.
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
    // The standard tables are all there and nothing needs this view, yet the file is to be
    // refused.
    QTest::newRow("a view beside the tables")
        << QStringList{"CREATE VIEW other AS " + endless} << true << "holds a view (other)";
    QTest::newRow("a trigger")
        << QStringList{"CREATE TRIGGER grow AFTER INSERT ON moz_bookmarks BEGIN INSERT "
                       "INTO moz_places "
                       "(url) VALUES (zeroblob(100000000)); END"}
        << true << "holds a trigger (grow)";
    // The standard table is dropped and made again under its name with one column more, so that
    // its other columns are all as expected.
    QTest::newRow("a computed column")
        << QStringList{"DROP TABLE moz_keywords", "CREATE TABLE moz_keywords (id INTEGER PRIMARY KEY, "
                                                  "keyword TEXT, place_id INTEGER, "
                                                  "big BLOB AS (zeroblob(900000000)))"}
        << true << "its column moz_keywords.big is computed";
    // Needs an SQLite built with FTS4; without it the statement fails and writePlaces() returns
    // false.
    QTest::newRow("a virtual table")
        << QStringList{"DROP TABLE moz_keywords",
                       "CREATE VIRTUAL TABLE moz_keywords USING fts4(keyword, place_id)"}
        << true << "its moz_keywords is a virtual table";
    QTest::newRow("no moz_places") << QStringList{"CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type "
                                                  "INTEGER, fk INTEGER, "
                                                  "parent INTEGER, position INTEGER, title TEXT, guid TEXT)"}
                                   << false << "it has no table moz_places";
    // The table lacks the column guid alone, and the reason must name both the table and the
    // column.
    QTest::newRow("a column missing")
        << QStringList{"CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT, title TEXT)",
                       "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, "
                       "parent INTEGER, position INTEGER, title TEXT)"}
        << false << "its table moz_bookmarks has no column guid";
}

} // namespace browsersources
