// BookmarkReading: reading a bookmark source's bytes, shared by the readers of every format.
#pragma once

#include "BookmarkFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <initializer_list>

inline bool isCancelled(const BookmarkCancel *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Opens the file at path for reading when it is a regular file (symbolic links followed). A folder,
// a device, a pipe or a socket is refused without being read: reading one may never end, and opening
// a pipe for reading waits for a writer. false with the failure.
bool openBookmarkSource(const QString &path, QFile &file, BookmarkError &error);
// Reads the file at path whole into data, up to maxSize (BookmarkFile::MaxFileSize when negative);
// false with the failure when it is not a regular file, unreadable, too large or too large for the
// memory. false with no error (kind None) when cancel was set.
bool readBookmarkSource(const QString &path, QByteArray &data, BookmarkError &error, qint64 maxSize = -1,
                        const BookmarkCancel *cancel = nullptr);
// Copies the file at path to the new file copy, refused and read as readBookmarkSource does; a
// failure to write names copy.
bool copyBookmarkSource(const QString &path, const QString &copy, BookmarkError &error, qint64 maxSize = -1,
                        const BookmarkCancel *cancel = nullptr);

// The markup of an HTML or XML file (in an encoding that keeps ASCII as it is) with every tag cut
// to BookmarkReading::MaxAttributes attributes plus the first of each attribute named in read (any
// case). The parsers compare each attribute with all before it, so one tag of 200,000 attributes
// would take minutes. One pass; comments and CDATA sections are left alone.
QByteArray limitAttributes(QByteArray data, std::initializer_list<QByteArrayView> read);

// Characters no bookmark's text should hold raw (C0 and C1 controls other than tab, line feed,
// carriage return and form feed; DEL; U+FFFE and U+FFFF) made U+FFFD, as the bookmark file's
// import does: ESC or BEL in a title would reach a terminal or a window as they are.
QString replaceControls(QString text);
bool isUnwantedCharacter(char32_t c);

namespace BookmarkReading {
constexpr int MaxAttributes = 32;
}
