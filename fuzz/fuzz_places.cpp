// fuzz_places: arbitrary bytes as a Firefox places.sqlite, written to a file as the reader reads files.
#include "FirefoxPlaces.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir *const dir = new QTemporaryDir;
    const QString path = dir->filePath(QStringLiteral("places.sqlite"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            return 0;
    }
    const BookmarkImport result = FirefoxPlaces::importFile(path, QStringLiteral("Firefox — fuzz"));
    if (!result.ok) {
        if (result.model || !result.error.isError() || result.error.fileName.isEmpty())
            __builtin_trap();
        return 0;
    }
    // The tree holds what the counts say, within the depth limit.
    int folders = 0, links = 0;
    std::vector<std::pair<const NotebookNode *, int>> pending{{result.model.get(), 0}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > BookmarkFile::MaxDepth + 1)
            __builtin_trap();
        for (int i = 0; i < node->childCount(); ++i) {
            const NotebookNode *child = node->child(i);
            ++(child->hasDetailList() ? links : folders);
            pending.emplace_back(child, depth + 1);
        }
    }
    if (folders != result.folders || links != result.links)
        __builtin_trap();
    return 0;
}
