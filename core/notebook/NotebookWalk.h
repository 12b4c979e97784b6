// NotebookWalk: the one walk over a notebook tree (depth first, in tree order, without recursion).
#pragma once

#include "NotebookNode.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Calls visit(node, level) for every node below root in tree order: the models at level 1, their
// items at level 2 and so on. A visit that returns false skips that node's subtree. No recursion,
// so a very deep tree cannot overflow the stack.
template<typename Node, typename Visit> void walkNotebook(Node &root, Visit visit)
{
    std::vector<std::pair<Node *, int>> pending;
    for (int row = root.childCount() - 1; row >= 0; --row)
        pending.emplace_back(root.child(row), 1);
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        bool descend = true;
        if constexpr (std::is_same_v<decltype(visit(*node, level)), bool>)
            descend = visit(*node, level);
        else
            visit(*node, level);
        if (!descend)
            continue;
        for (int row = node->childCount() - 1; row >= 0; --row)
            pending.emplace_back(node->child(row), level + 1);
    }
}

// A full copy of a node and its subtree: texts, detail lists and pictures.
inline std::unique_ptr<NotebookNode> copyNotebookTree(const NotebookNode &source)
{
    auto copyOne = [](const NotebookNode &node) {
        return std::make_unique<NotebookNode>(node.text(), node.detailList(), node.imageIndex(),
                                              node.selectedImageIndex());
    };
    auto top = copyOne(source);
    std::vector<std::pair<const NotebookNode *, NotebookNode *>> pending{{&source, top.get()}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        for (int row = 0; row < from->childCount(); ++row)
            pending.emplace_back(from->child(row), to->appendChild(copyOne(*from->child(row))));
    }
    return top;
}
