// ImportedTreeCheck: what every browser import's fuzz target asks of a tree it read.
#pragma once

#include "BookmarkFile.h"

#include <utility>
#include <vector>

// A failed import names its file and gives no tree; a tree holds what the counts say, within the
// depth limit. Anything else stops the fuzzer.
inline void checkImportedTree(const BookmarkImport &result, bool failureNamesFile)
{
    if (!result.ok) {
        if (result.model || !result.error.isError() || (failureNamesFile && result.error.fileName.isEmpty()))
            __builtin_trap();
        return;
    }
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
}
