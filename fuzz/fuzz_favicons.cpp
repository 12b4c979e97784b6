// fuzz_favicons: arbitrary bytes as the icon database beside a profile's bookmarks: Firefox's
// favicons.sqlite beside a places.sqlite of three links when the first byte is even, else Chromium's
// Favicons beside a Bookmarks file of the same links. The import must succeed whatever the icons
// hold; an icon kept is a PNG of 32 pixels at most, and an unreadable database is named.
#include "ChromiumBookmarks.h"
#include "FirefoxPlaces.h"
#include "ImportedTreeCheck.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>

namespace {

const char *const Links[] = {"https://one.example/", "https://two.example/", "https://three.example/"};

bool writeFile(const QString &path, const char *data, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data, size) == size;
}

// A places.sqlite with Firefox's roots and the three links in the menu.
bool writePlaces(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    QByteArray sql = "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT, title TEXT);"
                     "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, parent "
                     "INTEGER, position INTEGER, title TEXT, guid TEXT);"
                     "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', 'root________');"
                     "INSERT INTO moz_bookmarks VALUES (2, 2, NULL, 1, 0, 'menu', 'menu________');";
    for (int i = 0; i < 3; ++i)
        sql += "INSERT INTO moz_places VALUES (" + QByteArray::number(10 + i) + ", '" + Links[i] +
               "', 'l');INSERT INTO moz_bookmarks VALUES (" + QByteArray::number(20 + i) + ", 1, " +
               QByteArray::number(10 + i) + ", 2, " + QByteArray::number(i) + ", 'l', 'g" +
               QByteArray::number(i) + "');";
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    static QTemporaryDir *const dir = new QTemporaryDir;
    const bool firefox = data[0] % 2 == 0;
    const QString folder = dir->filePath(firefox ? QStringLiteral("firefox") : QStringLiteral("chromium"));
    static bool made[2] = {};
    if (!made[firefox]) {
        QDir().mkpath(folder);
        QByteArray bookmarks = "{\"roots\":{\"bookmark_bar\":{\"type\":\"folder\",\"children\":[";
        for (int i = 0; i < 3; ++i)
            bookmarks +=
                QByteArray(i ? "," : "") + "{\"type\":\"url\",\"name\":\"l\",\"url\":\"" + Links[i] + "\"}";
        bookmarks += "]}}}";
        made[firefox] = firefox ? writePlaces(folder + QStringLiteral("/places.sqlite"))
                                : writeFile(folder + QStringLiteral("/Bookmarks"), bookmarks.constData(),
                                            bookmarks.size());
        if (!made[firefox])
            return 0;
    }
    const QString icons =
        folder + (firefox ? QStringLiteral("/favicons.sqlite") : QStringLiteral("/Favicons"));
    if (!writeFile(icons, reinterpret_cast<const char *>(data) + 1, qint64(size - 1)))
        return 0;
    const BookmarkImport result = firefox
                                      ? FirefoxPlaces::importFile(folder + QStringLiteral("/places.sqlite"))
                                      : ChromiumBookmarks::importFile(folder + QStringLiteral("/Bookmarks"));
    checkImportedTree(result, true);
    if (!result.ok || result.links != 3)
        __builtin_trap();
    if (result.iconSource.isError() && result.iconSource.fileName != icons)
        __builtin_trap();
    const NotebookNode *links = result.model->child(0); // the menu or the bookmarks bar
    for (int i = 0; i < links->childCount(); ++i) {
        const QByteArray &icon = links->child(i)->record().icon;
        if (icon.isEmpty())
            continue;
        QImage image;
        if (!image.loadFromData(icon, "PNG") || image.width() > 32 || image.height() > 32)
            __builtin_trap();
    }
    return 0;
}
