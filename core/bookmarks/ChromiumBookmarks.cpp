// ChromiumBookmarks: the profile's Bookmarks JSON ("roots": bookmark bar, other, synced) read with
// QJsonDocument and walked without recursion.
#include "ChromiumBookmarks.h"

#include "BookmarkReading.h"
#include "BrowserProfiles.h"
#include "ImportTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace {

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
    QJsonArray children;
    qsizetype next = 0;
    ImportPlace place;
};

} // namespace

BookmarkImport ChromiumBookmarks::importFile(const QString &path, const QString &modelTitle,
                                             const BookmarkCancel *cancel)
{
    BookmarkImport result;
    QByteArray data;
    if (!readBookmarkSource(path, data, result.error, -1, cancel)) {
        result.cancelled = !result.error.isError();
        return result;
    }
    return importData(data, path, modelTitle, cancel);
}

BookmarkImport ChromiumBookmarks::importData(const QByteArray &data, const QString &fileName,
                                             const QString &modelTitle, const BookmarkCancel *cancel)
{
    BookmarkImport result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        result.error = {
            BookmarkErrorKind::NotBookmarkFile, fileName,
            QCoreApplication::translate("ChromiumBookmarks", "%1 at byte %2")
                .arg(error.errorString())
                .arg(error.offset),
            QCoreApplication::translate("ChromiumBookmarks", "a readable Chromium bookmark file")};
        return result;
    }
    const QJsonObject roots = document.object().value(QLatin1String("roots")).toObject();
    bool anyRoot = false;
    for (const Root &root : Roots)
        anyRoot = anyRoot || roots.value(root.key).isObject();
    if (!anyRoot) {
        result.error = {BookmarkErrorKind::NotBookmarkFile, fileName,
                        QCoreApplication::translate("ChromiumBookmarks", "it has no bookmark roots"),
                        QCoreApplication::translate("ChromiumBookmarks", "a Chromium bookmark file")};
        return result;
    }

    ImportTree tree(result, modelTitle.isEmpty()
                                ? BrowserProfiles::titleForFile(fileName, QStringLiteral("Chromium"))
                                : modelTitle);
    std::vector<Open> open;
    int nodes = 0;
    for (const Root &root : Roots) {
        const QJsonObject folder = roots.value(root.key).toObject();
        const QJsonArray children = folder.value(QLatin1String("children")).toArray();
        if (children.isEmpty())
            continue;
        const QString name = folder.value(QLatin1String("name")).toString();
        open.push_back(
            {children, 0, tree.addFolder(tree.model(), name.isEmpty() ? QString(root.name) : name)});
        while (!open.empty()) {
            if ((++nodes & 0xFFF) == 0 && isCancelled(cancel)) {
                result = BookmarkImport();
                result.cancelled = true;
                return result;
            }
            Open &top = open.back();
            if (top.next >= top.children.size()) {
                open.pop_back();
                continue;
            }
            const QJsonObject node = top.children.at(top.next++).toObject();
            const QString type = node.value(QLatin1String("type")).toString();
            const QString title = node.value(QLatin1String("name")).toString();
            if (type == u"url") {
                tree.addLink(top.place, title, node.value(QLatin1String("url")).toString());
            } else if (type == u"folder") {
                const ImportPlace place = tree.addFolder(top.place, title);
                open.push_back({node.value(QLatin1String("children")).toArray(), 0, place});
            }
        }
    }
    result.ok = true;
    return result;
}
