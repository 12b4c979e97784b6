// BookmarkReading: reading a bookmark source's bytes, shared by the readers of every format.
#pragma once

#include "BookmarkFile.h"

#include <QByteArray>
#include <QString>

// Reads the file at path whole into data, up to maxSize (BookmarkFile::MaxFileSize when negative);
// false with the failure when it is a folder, unreadable or too large.
bool readBookmarkSource(const QString &path, QByteArray &data, BookmarkError &error, qint64 maxSize = -1);
