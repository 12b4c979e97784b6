// fuzz_chromium: arbitrary bytes as a Chromium-family Bookmarks file.
#include "ChromiumBookmarks.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// The importer's own result is the oracle: its success flag, model, error and counts must agree
// with a second count made by walking the tree.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // No copy is made; the fuzzer's buffer outlives every use here.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const BookmarkImport result =
        ChromiumBookmarks::importData(bytes, QStringLiteral("Bookmarks"), QStringLiteral("Chromium — fuzz"));
    if (!result.ok) {
        // A refused import must come without a model and with an error set.
        if (result.model || !result.error.isError())
            __builtin_trap();
        return 0;
    }
    // The tree holds what the counts say, within the depth limit.
    int folders = 0, links = 0;
    // An explicit stack keeps a deep tree from exhausting the call stack.
    std::vector<std::pair<const NotebookNode *, int>> pending{{result.model.get(), 0}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > BookmarkFile::MaxDepth + 1)
            __builtin_trap();
        for (int i = 0; i < node->childCount(); ++i) {
            const NotebookNode *child = node->child(i);
            // A child with lines counts as a link, otherwise as a folder; the root is never
            // counted.
            ++(child->hasDetailList() ? links : folders);
            pending.emplace_back(child, depth + 1);
        }
    }
    if (folders != result.folders || links != result.links)
        __builtin_trap();
    return 0;
}
