// TreeDisposal: frees notebook trees on a thread of its own, so that replacing a big notebook (New, Open,
// Restore Backup) does not hold up the window while a million nodes are given back one by one.
#pragma once

#include "NotebookNode.h"

#include <memory>

namespace TreeDisposal {

// Takes tree and frees it off the caller's thread, trees in the order they came. Nothing may point
// into the tree any more. Once the process is ending (NotebookNode::endingProcess), a tree still
// waiting is left to the system like every other.
void dispose(std::unique_ptr<NotebookNode> tree);
// Returns once every tree handed over before the call is freed.
void waitIdle();
// On by default. Off, dispose frees on the caller's thread, as before: the benchmark's baseline.
void setInBackground(bool on);

} // namespace TreeDisposal
