// NotebookSnapshot: the deep copy walks the tree with its own stack, as a notebook may be very deep.
#include "NotebookSnapshot.h"

#include <utility>
#include <vector>

namespace {

std::unique_ptr<NotebookNode> copyOf(const NotebookNode &node)
{
    return std::make_unique<NotebookNode>(node.text(), node.detailList(), node.imageIndex(),
                                          node.selectedImageIndex());
}

} // namespace

std::unique_ptr<NotebookNode> cloneTree(const NotebookNode &root)
{
    std::unique_ptr<NotebookNode> copy = copyOf(root);
    std::vector<std::pair<const NotebookNode *, NotebookNode *>> pending{{&root, copy.get()}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        for (int i = 0; i < from->childCount(); ++i) {
            const NotebookNode *child = from->child(i);
            NotebookNode *added = to->appendChild(copyOf(*child));
            if (child->childCount() > 0)
                pending.emplace_back(child, added);
        }
    }
    return copy;
}

NotebookCounts countNodes(const NotebookNode &root)
{
    NotebookCounts counts;
    counts.models = root.childCount();
    std::vector<const NotebookNode *> pending;
    for (int i = 0; i < root.childCount(); ++i)
        pending.push_back(root.child(i));
    while (!pending.empty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        for (int i = 0; i < node->childCount(); ++i) {
            ++counts.items;
            pending.push_back(node->child(i));
        }
    }
    return counts;
}
