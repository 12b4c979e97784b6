// NotebookSnapshot: a deep copy of a notebook tree, taken on the GUI thread and written elsewhere.
#pragma once

#include "NotebookNode.h"

#include <memory>

// Copies root and everything below it (texts, detail lists, pictures), without recursion. The copy
// shares the texts' storage with the original (Qt's implicit sharing), so it is cheap and may be
// handed to another thread while the original keeps changing.
std::unique_ptr<NotebookNode> cloneTree(const NotebookNode &root);

struct NotebookCounts
{
    int models = 0; // top-level nodes
    int items = 0;  // every node below them
};
NotebookCounts countNodes(const NotebookNode &root);
