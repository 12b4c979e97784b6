// fuzz_bookmarks: arbitrary bytes as a bookmark file for BookmarkFile::importData; what was imported
// is exported and imported again, and must come back with the same folders, links, lines and records.
#include "BookmarkFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// The tree below node: one entry per node, its depth, text and lines; *deepestFolder is the depth of
// the deepest node exported as a folder (one without lines or with children).
QStringList shape(const NotebookNode &node, int *deepestFolder = nullptr)
{
    QStringList out;
    std::vector<std::pair<const NotebookNode *, int>> pending{{&node, 0}};
    while (!pending.empty()) {
        auto [n, depth] = pending.back();
        pending.pop_back();
        if (deepestFolder && (!n->hasDetailList() || n->childCount() > 0))
            *deepestFolder = std::max(*deepestFolder, depth);
        // The record as the bookmark file keeps it: times to the second, tags, keyword and icon.
        const NodeRecord &r = n->record();
        const QString record =
            QStringLiteral("%1 %2 %3 %4 %5 %6")
                .arg(r.added / 1000)
                .arg(r.modified / 1000)
                .arg(r.opened / 1000)
                .arg(r.tags.join(u'\x1f'), r.keyword, QString::fromLatin1(r.icon.toBase64()));
        out << QString::number(depth) + u'|' + n->text() + u'|' +
                   (n->hasDetailList() ? n->detailList()->join(u'\x1f') : QStringLiteral("-")) + u'|' +
                   record;
        for (int i = n->childCount() - 1; i >= 0; --i)
            pending.emplace_back(n->child(i), depth + 1);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    BookmarkImport first = BookmarkFile::importData(bytes, QStringLiteral("fuzz.html"));
    if (!first.ok) {
        if (first.model || !first.error.isError())
            __builtin_trap();
        return 0;
    }
    const QString heading = first.model->text();
    int deepestFolder = 0;
    const QStringList before = shape(*first.model, &deepestFolder);
    const int links = first.links;
    NotebookNode root;
    root.appendChild(std::move(first.model));
    BookmarkExport exported;
    const QByteArray html = BookmarkFile::exportData(root, heading, &exported);
    if (!exported.ok || exported.links != links)
        __builtin_trap();

    const BookmarkImport second = BookmarkFile::importData(html, QStringLiteral("fuzz-again.html"));
    if (!second.ok || second.links != links || second.skippedLinks() != 0)
        __builtin_trap();
    // The folder the model is exported as is one level more: folders at the depth limit come back
    // flattened, their links one level up.
    if (deepestFolder >= BookmarkFile::MaxDepth) {
        if (second.flattened == 0)
            __builtin_trap();
        return 0;
    }
    if (second.flattened != 0)
        __builtin_trap();
    // The export writes the imported model as a folder of its own.
    if (second.model->childCount() != 1)
        __builtin_trap();
    QStringList after = shape(*second.model->child(0));
    if (after.isEmpty() || before.isEmpty())
        __builtin_trap();
    // The model's own title comes back as the folder's, the heading as the model's.
    after.first() = before.first();
    if (after != before || second.model->text() != heading)
        __builtin_trap();
    return 0;
}
