// FileFailure: a file kept or written beside the notebook (a recovery file, a backup, a report) that
// could not be made, written or removed, as a kind with what it concerned. The core never words it:
// the window's Messages and the command line make the sentence.
#pragma once

#include "NotebookIO.h"

#include <QString>

// New kinds go at the end.
enum class FileFailureKind {
    None,               // nothing went wrong
    FolderNotMade,      // the folder file could not be made
    NotAFolder,         // element, on the way to the folder file, is a file
    NotMade,            // file could not be created: see reason
    NotWritten,         // file could not be written: see reason
    NotRemoved,         // file could not be removed: see reason
    NotHeld,            // the recovery file is no longer held by this program
    NotebookNotWritten, // the notebook file could not be written: notebook says why
};

struct FileFailure
{
    FileFailureKind kind = FileFailureKind::None;
    // The file or folder it concerns.
    QString file;
    // A path on the way to it or a part of it, when that is what failed; empty otherwise.
    QString element;
    // The system's reason ("Permission denied"); empty when the kind says it all.
    QString reason;
    // NotebookNotWritten: the notebook writer's own failure.
    NotebookError notebook;

    bool isError() const { return kind != FileFailureKind::None; }
};
