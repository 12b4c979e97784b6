// BookmarkReading: reading a bookmark source's bytes, shared by the readers of every format.
#pragma once

#include <QByteArray>
#include <QString>

// Reads the file at path whole into data, up to BookmarkFile::MaxFileSize; false with a message
// naming the file ("Cannot read file ...") when it is a folder, unreadable or too large.
bool readBookmarkSource(const QString &path, QByteArray &data, QString &error, qint64 maxSize = -1);
