// StepName: what an undo step did and to what, for the window to word in its Undo and Redo entries.
// The core names no step in words: the command-line tool shows none, and the window's texts are
// translated where the window is.
#pragma once

#include <QString>

enum class StepKind {
    None,
    Add,
    Edit,
    Delete,
    Move,
    Rename,
    Cut,
    SetAddresses,
    Paste,
    Drop,
    ImportBookmarks,
    FetchIcons,
    RenameTag,         // name: the tag's old name
    MergeTags,         // name: the tag they became
    TagItems,          // name: the tag given
    ConvertTagLines,   // count: the items whose lines became tags
    AddSmartFolder,    // name: the folder's
    RenameSmartFolder, // name: its old name
    EditSmartFolder,   // name: the folder's
    DeleteSmartFolder, // name: the folder's
    CheckLinks,        // count: the items whose check history was kept
    UseArchivedCopy,   // count: the items given their archived copy's address
    Merge,             // name: the file merged in
    KeepMine,          // a merge's conflict settled; name: the node's
    TakeTheirs,        // name: the node's
    KeepBoth,          // name: the node's
};

struct StepName
{
    StepKind kind = StepKind::None;
    // The text of the node the step touched; empty when it touched several.
    QString name;
    // How many nodes it touched.
    qint64 count = 0;
    bool operator==(const StepName &) const = default;
};
