// NotebookMerge: three versions of a notebook (the base both sides started from, mine, theirs) made
// into one, field by field, without dropping a change unlisted.
//
// For the merge window:
// - mergeNotebooks gives a new tree (MergeResult::root) to put in place of the window's as one undo
//   step; its nodes keep the identities of the inputs, except a "their version" sibling (new id).
// - Every conflict is already resolved by the default rule (mine in place, theirs as a sibling right
//   after it, or the kept node for a deleted/changed one). The window lists `conflicts`; each choice
//   Mine / Theirs / Both is turned into edits of the current tree by choiceEdits(), which the window
//   applies in order as one undoable step. The edits name nodes by id, so they stay right after other
//   edits; an edit whose node is gone is skipped (conflictNode() finds the node for a double click).
// - Nothing here is worded: kinds and fields are enums, values are the notebook's own texts.
#pragma once

#include "NotebookNode.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// The first comment line of a "their version" sibling: data written into the notebook, in English
// whatever the user's language, as the other machine's program must read the same words. %1 is the
// node's title. A node without a detail list (a model) gets no such line.
inline constexpr char MergeConflictLine[] = "Conflict: their version of %1";
// The name a saved search of theirs takes when mine changed the one of the same name differently.
inline constexpr char MergeTheirSearchName[] = "%1 (their version)";

enum class MergeField : quint8 {
    Title,     // the node's text and line 0
    Address,   // line 1
    Kind,      // line 2, the kind of address
    Comments,  // lines 3 and on, merged line by line
    Tags,      // a set: additions and removals of both sides are taken
    Place,     // parent and position
    Keyword,   // the record's other fields: the side that changed it
    BrowserId, //
    Icon,      //
    Dates,     // added / modified / opened: one side's change, or the later of two; never a conflict
    Check,     // the link-check history: one side's, or the later check of two; never a conflict
    Picture,   // the tree's picture: taken as the fields are, never listed (files do not keep it)
    Node,      // the node as a whole (added, removed)
};

enum class MergeSide : quint8 { Mine, Theirs, Both };

// One change a side made against the base, as the merge took it (or, for a conflict, as it was found).
struct MergeChange
{
    enum class Kind : quint8 { Added, Removed, Changed, Moved };
    Kind kind = Kind::Changed;
    MergeField field = MergeField::Node; // Node for Added and Removed, Place for Moved
    MergeSide side = MergeSide::Mine;    // Both: the same change on both sides, taken once
    quint64 id = 0;                      // the node's id in the result (a removed node: its id in base)
    QStringList path;                    // the titles from its model down to the node
};

// The values of one node on one side, as far as the merge looks at them.
struct MergeVersion
{
    bool present = false; // false: the node is not there (deleted on that side, or never added)
    quint64 id = 0;
    QString text;
    std::optional<QStringList> lines;
    NodeRecordRef record;
    // Where that side has it, as ids in the result: its parent (0: the root, or a parent not kept)
    // and the sibling right before it (0: first, or one not kept).
    quint64 parentId = 0;
    quint64 afterId = 0;
};

struct MergeConflict
{
    enum class Kind : quint8 {
        Fields,         // both sides changed the same fields differently (see `fields`)
        DeletedChanged, // deleted on one side (`deletedBy`), changed (or given new children) on the other
        MovedBoth,      // moved on both sides to different places: mine's place is kept
    };
    Kind kind = Kind::Fields;
    QList<MergeField> fields; // Fields: which ones; MovedBoth: Place
    MergeSide deletedBy = MergeSide::Theirs;
    quint64 keptId = 0;         // the node left in place in the result (mine's version, or the survivor)
    quint64 theirVersionId = 0; // Fields: the sibling right after it holding theirs' version; else 0
    MergeVersion base;          // present only in a three-way merge that knew the node
    MergeVersion mine;
    MergeVersion theirs;
    QStringList path; // the titles from its model down to the kept node
};

struct MergeCounts
{
    // Nodes found on two or three sides: by identity, or by parent, title and address where the
    // identities were missing or differed (an addition both sides made: by parent and address).
    qint64 matchedById = 0;
    qint64 matchedByPath = 0;
    qint64 addedMine = 0;
    qint64 addedTheirs = 0;
    qint64 removedMine = 0; // removed by mine
    qint64 removedTheirs = 0;
    qint64 changedMine = 0; // field changes taken from mine (moves included)
    qint64 changedTheirs = 0;
    qint64 conflicts = 0;
};

struct MergeResult
{
    std::unique_ptr<NotebookNode> root; // the merged notebook; its root's children are the models
    std::vector<MergeChange> changes;
    std::vector<MergeConflict> conflicts;
    MergeCounts counts;
    bool threeWay = true; // false: no base was given, so nothing was removed and differences are listed
};

// Merges mine and theirs against base. Without a base (nullptr) the merge is two-way: every node of
// either side is kept (matched by identity, else by path, title and address) and each field that
// differs is a conflict. The inputs are only read.
MergeResult mergeNotebooks(const NotebookNode *base, const NotebookNode &mine, const NotebookNode &theirs);

enum class MergeChoice : quint8 {
    Mine,   // Fields: drop the sibling. DeletedChanged deleted by mine: remove the node. MovedBoth: nothing
    Theirs, // Fields: theirs' values of the fields onto the kept node, drop the sibling.
            // DeletedChanged deleted by theirs: remove the node. MovedBoth: move it to theirs' place
    Both,   // Fields: keep both nodes, the sibling without its conflict line. Otherwise nothing
};

// One edit of the merged tree, by identity. The window turns each into its document command.
struct MergeEdit
{
    enum class Kind : quint8 {
        SetNode, // give node `id` this text, detail list and record (the text sorts its group)
        Remove,  // delete node `id` with its subtree
        Move,    // move node `id` to end as child `row` of `parentId` (0: the root), rows counted
                 // without the node; its group is not sorted
    };
    Kind kind = Kind::SetNode;
    quint64 id = 0;
    QString text;
    std::optional<QStringList> lines;
    NodeRecordRef record;
    quint64 parentId = 0;
    int row = 0;
};

// What choosing `choice` for `conflict` does to the tree as it is now (root: the window's tree after
// the merge and any edits since). Empty when the choice changes nothing. Nodes no longer there are
// left out.
std::vector<MergeEdit> choiceEdits(const NotebookNode &root, const MergeConflict &conflict,
                                   MergeChoice choice);

// The node with this id below root, or nullptr. Walks the tree: for one look-up; keep a map for many.
const NotebookNode *findNodeById(const NotebookNode &root, quint64 id);

// The kept node of a conflict in the tree as it is now, or nullptr when it is gone.
inline const NotebookNode *conflictNode(const NotebookNode &root, const MergeConflict &conflict)
{
    return findNodeById(root, conflict.keptId);
}
