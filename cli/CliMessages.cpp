// CliMessages: every failure sentence of the command-line tool, chosen by the failure's kind.
#include "CliMessages.h"

#include "MessageText.h"
#include "Reasons.h"

namespace CliMessages {

QString shown(const QString &path)
{
    return quotedPath(path);
}

QString notebookReason(const NotebookError &error)
{
    switch (error.kind) {
    case NotebookErrorKind::None:
        break;
    case NotebookErrorKind::FileMissing:
        return QStringLiteral("the file does not exist");
    case NotebookErrorKind::NotCompound:
        return QStringLiteral("the file is not a Linquary notebook");
    case NotebookErrorKind::Corrupt:
        if (error.reason.isEmpty())
            return QStringLiteral("the file is damaged");
        break;
    case NotebookErrorKind::NotANotebook:
        return QStringLiteral("the file has no \"MODELS\" stream, so it is not a notebook");
    case NotebookErrorKind::OutOfMemory:
        return QStringLiteral("there is not enough memory");
    case NotebookErrorKind::WriteFailed:
        if (!error.element.isEmpty())
            return QStringLiteral("%1 could not be written: %2")
                .arg(error.element, reasonClause(error.reason));
        break;
    case NotebookErrorKind::Unreadable:
    case NotebookErrorKind::Damaged:
        break;
    }
    return reasonClause(error.reason);
}

QString cannotRead(const NotebookError &error)
{
    return QStringLiteral("cannot read %1: %2").arg(shown(error.fileName), notebookReason(error));
}

QString cannotWrite(const NotebookError &error)
{
    return QStringLiteral("cannot write %1: %2").arg(shown(error.fileName), notebookReason(error));
}

QString damaged(const NotebookError &error)
{
    return QStringLiteral("%1 is damaged: %2").arg(shown(error.fileName), notebookReason(error));
}

QString bookmarkFailure(const BookmarkError &error)
{
    const QString file = shown(error.fileName);
    switch (error.kind) {
    case BookmarkErrorKind::None:
        break;
    case BookmarkErrorKind::IsFolder:
        return QStringLiteral("cannot read %1: it is a folder").arg(file);
    case BookmarkErrorKind::Unreadable:
        return QStringLiteral("cannot read %1: %2").arg(file, reasonClause(error.reason));
    case BookmarkErrorKind::TooLarge:
        return QStringLiteral("cannot read %1: it is larger than %2 MB")
            .arg(file, QString::number(BookmarkFile::MaxFileSize >> 20));
    case BookmarkErrorKind::NotBookmarkFile:
        return QStringLiteral("%1 is not %2: %3")
            .arg(file, error.format.isEmpty() ? QStringLiteral("a bookmark file") : error.format,
                 error.reason.isEmpty() ? QStringLiteral("it holds no list of bookmarks")
                                        : reasonClause(error.reason));
    case BookmarkErrorKind::WriteFailed:
        return QStringLiteral("cannot write %1: %2").arg(file, reasonClause(error.reason));
    case BookmarkErrorKind::OutOfMemory:
        return QStringLiteral("cannot read %1: there is not enough memory").arg(file);
    case BookmarkErrorKind::Incomplete:
        return QStringLiteral("%1 could not be read to its end (%2): nothing was imported")
            .arg(file, reasonClause(error.reason));
    }
    return QString();
}

} // namespace CliMessages
