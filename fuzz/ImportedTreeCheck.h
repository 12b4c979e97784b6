// ImportedTreeCheck: what every browser import's fuzz target asks of a tree it read.
#pragma once

#include "BookmarkFile.h"
#include "BookmarkRecord.h"
#include "NodeRecordFile.h"

#include <utility>
#include <vector>

// A failed import names its file and gives no tree; a tree holds what the counts say, within the
// depth limit, and records the notebook's file takes back. Anything else stops the fuzzer.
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
        // A record holds what the notebook's file takes back: times in range, tags and icons bounded.
        const NodeRecord &record = node->record();
        for (qint64 time : {record.added, record.modified, record.opened})
            if (time < 0 || time > BookmarkRecord::MaxTime)
                __builtin_trap();
        if (record.tags.size() > BookmarkRecord::MaxTags ||
            record.keyword.size() > BookmarkRecord::MaxTextLength ||
            record.icon.size() > NodeRecordLimits::IconBytes)
            __builtin_trap();
        for (const QString &tag : record.tags)
            if (tag.isEmpty() || tag.size() > BookmarkRecord::MaxTextLength)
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
