// ChromiumBookmarks: the profile's Bookmarks JSON ("roots": bookmark bar, other, synced) read with
// QJsonDocument and walked without recursion.
#include "ChromiumBookmarks.h"

#include "BookmarkReading.h"
#include "BrowserDatabase.h"
#include "BrowserIcons.h"
#include "BrowserProfiles.h"
#include "ImportTree.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace {

// A top folder looked for under "roots". The table's order becomes the order in the model, and
// keys that are not in the table are left alone.
struct Root
{
    QLatin1String key;
    QLatin1String name; // what the browser shows when the file gives no name
};
constexpr Root Roots[] = {
    {QLatin1String("bookmark_bar"), QLatin1String("Bookmarks bar")},
    {QLatin1String("other"), QLatin1String("Other bookmarks")},
    {QLatin1String("synced"), QLatin1String("Mobile bookmarks")},
};

// A folder being read: its entries and the next one to take.
struct Open
{
    // A QJsonArray shares its data when copied, so keeping one for each open folder costs little.
    QJsonArray children;
    qsizetype next = 0;
    // Where in the model the entries of this folder are added.
    ImportPlace place;
};

// The record of a bookmark or folder: its times (a folder's last change, a link's last use) and the
// browser's id, its guid where it has one.
NodeRecord recordOf(const QJsonObject &node, bool link)
{
    NodeRecord record;
    // The times are strings in the JSON; toString() gives an empty string for a missing one.
    record.added = BookmarkRecord::fromChromium(node.value(QLatin1String("date_added")).toString());
    if (link)
        record.opened = BookmarkRecord::fromChromium(node.value(QLatin1String("date_last_used")).toString());
    else
        record.modified = BookmarkRecord::fromChromium(node.value(QLatin1String("date_modified")).toString());
    QString id = node.value(QLatin1String("guid")).toString();
    if (id.isEmpty())
        id = node.value(QLatin1String("id")).toString();
    // The prefix keeps these ids apart from the "firefox:" ones that FirefoxPlaces writes. A node
    // with neither guid nor id gets no browserId.
    if (!id.isEmpty())
        record.browserId = QStringLiteral("chromium:") + id;
    return record;
}

using Statement = BrowserDatabase::Statement;

// The icons of the links' addresses from the profile's Favicons database.
DatabaseFailure readIcons(BrowserDatabase &db, const QHash<QString, QList<NotebookNode *>> &links,
                          ImportRecords &records)
{
    // The database has to be open before its schema is checked, and the schema checked before the
    // queries that name its columns.
    if (DatabaseFailure failure = db.open(); failure.stops())
        return failure;
    QHash<QString, QSet<QString>> columns;
    if (DatabaseFailure failure =
            db.checkSchema({{"favicons", {"id", "url"}, true},
                            {"favicon_bitmaps", {"id", "icon_id", "image_data", "width"}, true},
                            {"icon_mapping", {"page_url", "icon_id"}, true}},
                           columns);
        failure.stops())
        return failure;
    // The best icon so far for each address. The work goes in two passes: this one compares widths
    // and ids, and the pictures are loaded afterwards for the winners alone.
    QHash<QString, BrowserIconChoice> chosen;
    Statement pages;
    // Gives a row for each pair of page and bitmap, so one page can come up several times with
    // different widths.
    if (DatabaseFailure failure = db.prepare("SELECT m.page_url, b.id, b.width FROM icon_mapping m JOIN "
                                             "favicon_bitmaps b ON b.icon_id = m.icon_id",
                                             pages);
        failure.stops())
        return failure;
    int rc;
    while ((rc = db.step(pages.get())) == SQLITE_ROW) {
        const QString page = BrowserDatabase::textOf(pages.get(), 0);
        // The database also knows pages that are not bookmarked; they are skipped before chosen
        // grows.
        if (!links.contains(page))
            continue;
        const BrowserIconChoice choice{sqlite3_column_int64(pages.get(), 1),
                                       sqlite3_column_int(pages.get(), 2)};
        // The first time a page comes up, this puts in a default choice for the comparison to
        // start from.
        BrowserIconChoice &best = chosen[page];
        if (choice.betterThan(best))
            best = choice;
    }
    // The loop ends on anything that is not a row. SQLITE_DONE alone means that all rows were
    // seen.
    if (rc != SQLITE_DONE)
        return db.failed(rc);
    BrowserIconPictures pictures(db, records);
    if (DatabaseFailure failure = pictures.prepare("SELECT image_data FROM favicon_bitmaps WHERE id = ?");
        failure.stops())
        return failure;
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it) {
        QByteArray png;
        if (DatabaseFailure failure = pictures.png(it->id, png); failure.stops())
            return failure;
        if (png.isEmpty())
            continue;
        NodeRecord icon;
        // The links already have their records from addLink, so this one carries nothing but the
        // icon and is merged into them.
        icon.icon = png;
        // An address bookmarked several times has several nodes, and each gets the picture.
        for (NotebookNode *node : links.value(it.key()))
            records.merge(*node, icon);
    }
    return {};
}

// The icons of the Favicons database beside the Bookmarks file at path, where there is one.
void readFavicons(const QString &path, const QHash<QString, QList<NotebookNode *>> &links, ImportTree &tree,
                  BookmarkImport &result, const BookmarkCancel *cancel)
{
    const QString favicons = QFileInfo(path).dir().filePath(QStringLiteral("Favicons"));
    // exists() follows links and is false for one that leads nowhere. The second test lets such a
    // link through to readIconDatabase instead of treating it as no database.
    if (links.isEmpty() || (!QFileInfo::exists(favicons) && !QFileInfo(favicons).isSymLink()))
        return;
    // Icons are given to the links as they are read: a failure halfway takes back none of them, but
    // is said, and the links keep what they got.
    readIconDatabase(favicons, BrowserDatabase::Browser::Chromium, result, cancel,
                     [&](BrowserDatabase &db) { return readIcons(db, links, tree.records()); });
}

} // namespace

BookmarkImport ChromiumBookmarks::importFile(const QString &path, const QString &modelTitle,
                                             const BookmarkCancel *cancel)
{
    BookmarkImport result;
    QByteArray data;
    if (!readBookmarkSource(path, data, result.error, -1, cancel)) {
        // A failed read without an error means that the user cancelled.
        result.cancelled = !result.error.isError();
        return result;
    }
    // The path goes in twice: as the name for messages and as the profile's file, which turns on
    // the icons.
    return importData(data, path, modelTitle, cancel, path);
}

BookmarkImport ChromiumBookmarks::importData(const QByteArray &data, const QString &fileName,
                                             const QString &modelTitle, const BookmarkCancel *cancel)
{
    // With an empty profile file no links are collected and no icons are read.
    return importData(data, fileName, modelTitle, cancel, QString());
}

BookmarkImport ChromiumBookmarks::importData(const QByteArray &data, const QString &fileName,
                                             const QString &modelTitle, const BookmarkCancel *cancel,
                                             const QString &profileFile)
{
    BookmarkImport result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        result.error = BookmarkError(BookmarkErrorKind::NotBookmarkFile, fileName, BookmarkReason::JsonError,
                                     BookmarkReadAs::ChromiumFile, true);
        result.error.reason = error.errorString();
        result.error.byte = error.offset;
        return result;
    }
    // Anything that is not an object turns into an empty one here, so a JSON file of another shape
    // ends at the check for roots below.
    const QJsonObject roots = document.object().value(QLatin1String("roots")).toObject();
    bool anyRoot = false;
    for (const Root &root : Roots)
        anyRoot = anyRoot || roots.value(root.key).isObject();
    // One root object is enough, even an empty one: a profile without bookmarks imports as an
    // empty model and is not refused.
    if (!anyRoot) {
        result.error = BookmarkError(BookmarkErrorKind::NotBookmarkFile, fileName,
                                     BookmarkReason::NoBookmarkRoots, BookmarkReadAs::ChromiumFile);
        return result;
    }

    // Without a given title, fileName is also used as a path, to find the browser and the profile
    // it belongs to.
    ImportTree tree(result, modelTitle.isEmpty()
                                ? BrowserProfiles::titleForFile(fileName, QStringLiteral("Chromium"))
                                : modelTitle);
    std::vector<Open> open;
    // The key is the address exactly as the file has it, because readIcons looks up the page_url
    // text in it.
    QHash<QString, QList<NotebookNode *>> links; // address → its links, for their icons
    int nodes = 0;
    for (const Root &root : Roots) {
        const QJsonObject folder = roots.value(root.key).toObject();
        const QJsonArray children = folder.value(QLatin1String("children")).toArray();
        // A root without entries makes no folder in the model.
        if (children.isEmpty())
            continue;
        const QString name = folder.value(QLatin1String("name")).toString();
        open.push_back({children, 0,
                        tree.addFolder(tree.model(), name.isEmpty() ? QString(root.name) : name,
                                       recordOf(folder, false))});
        // Goes depth first with a stack of its own, so deep nesting cannot exhaust the call stack.
        // For the entries a, F (holding b), c, the model gets a, F, b, c in that order.
        while (!open.empty()) {
            // The mask asks for cancelling once in 4096 turns. A turn that closes a folder counts
            // as well.
            if ((++nodes & 0xFFF) == 0 && isCancelled(cancel)) {
                // What was built so far is thrown away, so a cancelled import carries no partial
                // model.
                result = BookmarkImport();
                result.cancelled = true;
                return result;
            }
            // A reference into the vector: the push_back further down can move the elements, so
            // top must not be used after it.
            Open &top = open.back();
            if (top.next >= top.children.size()) {
                open.pop_back();
                continue;
            }
            // The index moves on before a subfolder is pushed, so the parent resumes at its next
            // entry when the subfolder is done.
            const QJsonObject node = top.children.at(top.next++).toObject();
            const QString type = node.value(QLatin1String("type")).toString();
            const QString title = node.value(QLatin1String("name")).toString();
            // Entries of any type other than "url" and "folder" are passed over together with what
            // they hold.
            if (type == u"url") {
                const QString url = node.value(QLatin1String("url")).toString();
                // addLink can return null, and then there is no node to give an icon to.
                if (NotebookNode *link = tree.addLink(top.place, title, url, {}, {}, recordOf(node, true));
                    link && !profileFile.isEmpty())
                    links[url].append(link);
            } else if (type == u"folder") {
                const ImportPlace place = tree.addFolder(top.place, title, recordOf(node, false));
                open.push_back({node.value(QLatin1String("children")).toArray(), 0, place});
            }
        }
    }
    if (!profileFile.isEmpty()) {
        readFavicons(profileFile, links, tree, result, cancel);
        // readFavicons returns nothing, so cancelling is asked for again here. An icon database
        // that could not be read does not stop the import.
        if (isCancelled(cancel)) {
            result = BookmarkImport();
            result.cancelled = true;
            return result;
        }
    }
    tree.finish();
    result.ok = true;
    return result;
}
