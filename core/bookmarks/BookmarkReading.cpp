// BookmarkReading: a bookmark source read whole, with the same messages for every format.
#include "BookmarkReading.h"

#include "BookmarkFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool readBookmarkSource(const QString &path, QByteArray &data, QString &error, qint64 maxSize)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (maxSize < 0)
        maxSize = BookmarkFile::MaxFileSize;
    if (QFileInfo(path).isDir()) {
        error = QStringLiteral("Cannot read file %1:\nit is a folder.").arg(shown);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read file %1:\n%2.").arg(shown, file.errorString());
        return false;
    }
    if (file.size() > maxSize) {
        error = QStringLiteral("Cannot read file %1:\nit is larger than %2 MB.")
                    .arg(shown, QString::number(maxSize >> 20));
        return false;
    }
    data = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("Cannot read file %1:\n%2.").arg(shown, file.errorString());
        return false;
    }
    if (data.size() > maxSize) {
        error = QStringLiteral("Cannot read file %1:\nit is larger than %2 MB.")
                    .arg(shown, QString::number(maxSize >> 20));
        return false;
    }
    return true;
}
