// NotebookSnapshot: a copy of a notebook tree, taken on the GUI thread and written elsewhere.
#pragma once

#include "NotebookNode.h"

#include <memory>
#include <vector>

struct NotebookCounts
{
    int models = 0; // top-level nodes
    int items = 0;  // every node below them
};
NotebookCounts countNodes(const NotebookNode &root);

// Copies root and everything below it (texts, detail lists, pictures, identities and records), without
// recursion. The copy shares the texts' storage with the original (Qt's implicit sharing), so it may be
// handed to another thread while the original keeps changing.
std::unique_ptr<NotebookNode> cloneTree(const NotebookNode &root);

// The same copy in one flat array (the nodes in tree order, each with its number of children): one
// allocation instead of one per node, so taking it costs the GUI thread about half of cloneTree's
// time. The tree is built from it where the time does not matter (a worker thread).
class NotebookSnapshot
{
public:
    NotebookSnapshot() = default;
    // sizeHint: the number of nodes expected (the last snapshot's), so the array is made once.
    explicit NotebookSnapshot(const NotebookNode &root, size_t sizeHint = 0);
    size_t size() const { return m_nodes.size(); }

    NotebookCounts counts() const;
    bool isEmpty() const { return m_nodes.empty(); }
    // Builds the tree (its root's children are the models); empties the snapshot.
    std::unique_ptr<NotebookNode> takeTree();

private:
    struct Node
    {
        QString text;
        std::optional<QStringList> lines;
        NodeRecordRef record;
        quint64 id;
        int children;
        int image;
        int selectedImage;
    };
    std::vector<Node> m_nodes; // m_nodes[0] is the root
};
