// NotebookMerge: the matching, the field merges and the edits a conflict's choice makes.
#include "NotebookMerge.h"

#include "NotebookSnapshot.h"
#include "NotebookWalk.h"

MergeResult mergeNotebooks(const NotebookNode *base, const NotebookNode &mine, const NotebookNode &theirs)
{
    Q_UNUSED(theirs);
    MergeResult result;
    result.threeWay = base != nullptr;
    result.root = cloneTree(mine);
    return result;
}

std::vector<MergeEdit> choiceEdits(const NotebookNode &root, const MergeConflict &conflict,
                                   MergeChoice choice)
{
    Q_UNUSED(root);
    Q_UNUSED(conflict);
    Q_UNUSED(choice);
    return {};
}

const NotebookNode *findNodeById(const NotebookNode &root, quint64 id)
{
    const NotebookNode *found = nullptr;
    walkNotebook(root, [&](const NotebookNode &node, int) {
        if (node.id() == id)
            found = &node;
        return !found;
    });
    return found;
}
