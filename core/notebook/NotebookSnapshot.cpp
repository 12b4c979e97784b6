// NotebookSnapshot: both copies walk the tree with their own stack, as a notebook may be very deep.
#include "NotebookSnapshot.h"

#include <utility>

namespace {

// Copies one node without its children. The copy shares the record through its reference and
// starts with no sort key, no filter slot and its group not marked as sorted.
std::unique_ptr<NotebookNode> copyOf(const NotebookNode &node)
{
    auto copy = std::make_unique<NotebookNode>(node.text(), node.detailList(), node.imageIndex(),
                                               node.selectedImageIndex());
    // The constructor has just drawn a new random id; the source's id replaces it, so the copy
    // keeps the same identity.
    copy->setId(node.id());
    copy->setRecord(node.recordRef());
    return copy;
}

} // namespace

std::unique_ptr<NotebookNode> cloneTree(const NotebookNode &root)
{
    std::unique_ptr<NotebookNode> copy = copyOf(root);
    // Pairs each source node with its copy. The raw pointers stay valid while child vectors grow,
    // since those hold the nodes by unique_ptr.
    std::vector<std::pair<const NotebookNode *, NotebookNode *>> pending{{&root, copy.get()}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        for (int i = 0; i < from->childCount(); ++i) {
            const NotebookNode *child = from->child(i);
            // A whole group is appended in row order at once, so the order in which the stack is
            // popped cannot change the order of siblings.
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
            // Counted at the parent, so the root and the top-level nodes never add to the items.
            ++counts.items;
            pending.push_back(node->child(i));
        }
    }
    return counts;
}

NotebookSnapshot::NotebookSnapshot(const NotebookNode &root, size_t sizeHint)
{
    m_nodes.reserve(sizeHint + sizeHint / 16);
    // Tree order: a node, then its subtrees one after the other. The time goes in cache misses on the
    // nodes and on the headers of their texts (whose counts the copy raises), so the next nodes are
    // fetched ahead while this one is copied.
    std::vector<const NotebookNode *> pending{&root};
    while (!pending.empty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        if (!pending.empty()) {
            const NotebookNode *next = pending.back();
            __builtin_prefetch(next->text().constData());
            if (next->hasDetailList())
                __builtin_prefetch(next->detailList()->constData());
        }
        // The child count is all that records the tree's shape; takeTree relies on it together
        // with the sequence of the entries.
        m_nodes.push_back({node->text(), node->detailList(), node->recordRef(), node->id(),
                           node->childCount(), node->imageIndex(), node->selectedImageIndex()});
        // Pushed last to first, so that the first child is popped next and its subtree is finished
        // before its sibling's.
        for (int i = node->childCount() - 1; i >= 0; --i) {
            __builtin_prefetch(node->child(i));
            pending.push_back(node->child(i));
        }
    }
}

NotebookCounts NotebookSnapshot::counts() const
{
    NotebookCounts counts;
    if (m_nodes.empty())
        return counts;
    counts.models = m_nodes.front().children;
    // All entries but the root and the top-level nodes are items: 10 entries with 3 models give 6.
    counts.items = int(m_nodes.size()) - 1 - counts.models;
    return counts;
}

// Moves the contents out, so the snapshot is empty afterwards and another call returns a bare
// root.
std::unique_ptr<NotebookNode> NotebookSnapshot::takeTree()
{
    if (m_nodes.empty())
        return std::make_unique<NotebookNode>();
    auto make = [](Node &n) {
        auto node =
            std::make_unique<NotebookNode>(std::move(n.text), std::move(n.lines), n.image, n.selectedImage);
        node->setId(n.id);
        node->setRecord(std::move(n.record));
        return node;
    };
    std::unique_ptr<NotebookNode> root = make(m_nodes.front());
    // Each open node with the children it still waits for.
    std::vector<std::pair<NotebookNode *, int>> open;
    if (m_nodes.front().children > 0)
        open.emplace_back(root.get(), m_nodes.front().children);
    // Child counts 2, 1, 0, 0 give a root waiting for two: the second entry goes below it, the
    // third below the second, and the fourth below the root again.
    for (size_t i = 1; i < m_nodes.size() && !open.empty(); ++i) {
        auto &[parent, waiting] = open.back();
        NotebookNode *added = parent->appendChild(make(m_nodes[i]));
        const int children = m_nodes[i].children;
        // A filled parent must leave before the new node is opened, or the pop would remove the
        // new node instead; the emplace may also invalidate both references.
        if (--waiting == 0)
            open.pop_back();
        if (children > 0)
            open.emplace_back(added, children);
    }
    m_nodes.clear();
    return root;
}
