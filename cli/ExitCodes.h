// ExitCodes: linquary-cli's exit status, chosen from the kind of a failure, never from a message.
#pragma once

#include "BookmarkFile.h"
#include "NotebookIO.h"

// 0, 1 and 2 tell how a read ended; the others are those of sysexits.h.
enum ExitCode {
    ExitOk = 0,
    ExitDamaged = 1,
    ExitNotANotebook = 2,
    ExitUsage = 64,
    ExitDataError = 65,
    ExitNoInput = 66,
    ExitOsError = 71, // out of memory
    ExitCantCreate = 73,
    ExitIoError = 74,
};

// The status after reading a notebook.
inline ExitCode exitForRead(const NotebookError &error)
{
    switch (error.kind) {
    case NotebookErrorKind::None:
        return ExitOk;
    case NotebookErrorKind::Damaged:
        return ExitDamaged;
    case NotebookErrorKind::OutOfMemory:
        return ExitOsError;
    case NotebookErrorKind::WriteFailed:
        return ExitCantCreate;
    case NotebookErrorKind::FileMissing:
    case NotebookErrorKind::Unreadable:
    case NotebookErrorKind::NotCompound:
    case NotebookErrorKind::NotANotebook:
    case NotebookErrorKind::Corrupt:
        break;
    }
    return ExitNotANotebook;
}

// Whether a read gave nothing to go on: no notebook, or one that did not fit in memory, of which no
// part is written out.
inline bool readFailed(const NotebookLoadResult &result)
{
    return result.status == NotebookLoadResult::Status::NotANotebook ||
           result.error.kind == NotebookErrorKind::OutOfMemory;
}

// The status after writing a notebook.
inline ExitCode exitForWrite(const NotebookError &error)
{
    if (error.kind == NotebookErrorKind::None)
        return ExitOk;
    return error.kind == NotebookErrorKind::OutOfMemory ? ExitOsError : ExitCantCreate;
}

// The status after reading or writing a bookmark file.
inline ExitCode exitFor(const BookmarkError &error)
{
    switch (error.kind) {
    case BookmarkErrorKind::None:
        return ExitOk;
    case BookmarkErrorKind::NotBookmarkFile:
    case BookmarkErrorKind::Incomplete:
        return ExitDataError;
    case BookmarkErrorKind::WriteFailed:
        return ExitCantCreate;
    case BookmarkErrorKind::OutOfMemory:
        return ExitOsError;
    case BookmarkErrorKind::Unreadable:
    case BookmarkErrorKind::IsFolder:
    case BookmarkErrorKind::TooLarge:
        break;
    }
    return ExitNoInput;
}
