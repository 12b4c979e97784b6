// SmartFolderFile: the searches as a CBOR map, read tolerantly: a bad row costs that row only.
#include "SmartFolderFile.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QSet>

namespace {
// Moves the saved searches between three forms: the flat detail list on the tree's root, a vector
// of folders, and CBOR bytes. Encoding and decoding share these keys, so changing one makes
// streams already written unreadable. Validity is checked on decoding only; the setter and the
// encoder take folders as given.
const QString FoldersKey = QStringLiteral("folders");
const QString NameKey = QStringLiteral("name");
const QString QueryKey = QStringLiteral("query");
} // namespace

SmartFolders smartFoldersOf(const NotebookNode &root)
{
    SmartFolders folders;
    if (!root.hasDetailList())
        return folders;
    const QStringList &lines = *root.detailList();
    // Stops before an unpaired last line, so five lines give two folders.
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
        folders.push_back({lines.at(i), lines.at(i + 1)});
    return folders;
}

void setSmartFolders(NotebookNode &root, const SmartFolders &folders)
{
    if (folders.empty()) {
        root.setDetailList(std::nullopt);
        return;
    }
    QStringList lines;
    lines.reserve(qsizetype(folders.size()) * 2);
    for (const SmartFolder &folder : folders)
        lines << folder.name << folder.query;
    root.setDetailList(std::move(lines));
}

bool isValidSmartFolder(const SmartFolder &folder)
{
    // Trimming serves only the blank test; the length bound counts the name as written, outer
    // spaces included.
    return !folder.name.trimmed().isEmpty() && folder.name.size() <= SmartFolderLimits::NameLength &&
           folder.query.size() <= SmartFolderLimits::QueryLength;
}

QByteArray encodeSmartFolders(const SmartFolders &folders)
{
    if (folders.empty())
        return {};
    QCborArray rows;
    for (const SmartFolder &folder : folders) {
        QCborMap row;
        row.insert(NameKey, folder.name);
        row.insert(QueryKey, folder.query);
        rows.append(row);
    }
    QCborMap content;
    content.insert(FoldersKey, rows);
    return content.toCborValue().toCbor();
}

SmartFolderReadResult decodeSmartFolders(const QByteArray &content)
{
    SmartFolderReadResult result;
    // Set first so that each early return below reports damage; it becomes Read once the rows
    // prove to be an array.
    result.status = SmartFolderReadResult::Status::Damaged;
    // Checked before parsing, so oversized content is never decoded.
    if (content.size() > SmartFolderLimits::StreamBytes)
        return result;
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(content, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return result;
    const QCborValue rows = value.toMap().value(FoldersKey);
    if (!rows.isArray())
        return result;
    result.status = SmartFolderReadResult::Status::Read;
    QSet<QString> names;
    for (const QCborValue &row : rows.toArray()) {
        // The bound counts folders kept, not rows seen, so dropped rows use up no room.
        if (!row.isMap() || qsizetype(result.folders.size()) >= SmartFolderLimits::Folders) {
            ++result.dropped;
            continue;
        }
        const QCborMap map = row.toMap();
        const QCborValue name = map.value(NameKey);
        const QCborValue query = map.value(QueryKey);
        // toString gives an empty text for a value of another type, so the types are tested
        // separately below.
        SmartFolder folder{name.toString(), query.toString()};
        // A folder without a query finds nothing, but its name is still the user's.
        if (!name.isString() || !(query.isString() || query.isUndefined()) || !isValidSmartFolder(folder) ||
            names.contains(folder.name)) {
            ++result.dropped;
            continue;
        }
        // Only kept names are remembered: a row dropped for its overlong query does not block a
        // later valid row of the same name.
        names.insert(folder.name);
        result.folders.push_back(std::move(folder));
    }
    return result;
}
