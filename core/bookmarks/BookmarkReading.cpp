// BookmarkReading: a bookmark source read whole, with the same failures for every format.
#include "BookmarkReading.h"

#include <QFile>
#include <QFileInfo>

// Refuses a folder, a file that cannot be opened and an oversized one before reading, so each
// caller gets the same BookmarkError whatever the format; data is not touched until the read
// itself.
bool readBookmarkSource(const QString &path, QByteArray &data, BookmarkError &error, qint64 maxSize)
{
    if (maxSize < 0)
        maxSize = BookmarkFile::MaxFileSize;
    error = {BookmarkErrorKind::None, path, {}, {}};
    if (QFileInfo(path).isDir()) {
        error.kind = BookmarkErrorKind::IsFolder;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error.kind = BookmarkErrorKind::Unreadable;
        error.reason = file.errorString();
        return false;
    }
    if (file.size() > maxSize) {
        error.kind = BookmarkErrorKind::TooLarge;
        return false;
    }
    // Asks for one byte more than the limit, so a file that grew after the size check is reported
    // as too large instead of being cut short.
    data = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError) {
        error.kind = BookmarkErrorKind::Unreadable;
        error.reason = file.errorString();
        return false;
    }
    if (data.size() > maxSize) {
        error.kind = BookmarkErrorKind::TooLarge;
        return false;
    }
    return true;
}
