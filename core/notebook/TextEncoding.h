// TextEncoding: how notebook texts become file bytes and back.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The bytes a text is stored as: UTF-8.
QByteArray encodeText(const QString &text);

// The text that stored bytes stand for: UTF-8 when the bytes are valid UTF-8, otherwise
// Windows-1252, the code page in which notebooks written on Windows hold accented Latin text.
// Bytes of value 0 and a leading byte-order mark are kept as characters.
QString decodeText(QByteArrayView bytes);

// Just the Windows-1252 reading of bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D, which the code page leaves
// unassigned, become the control characters of the same value, as Windows maps them).
QString decodeWindows1252(QByteArrayView bytes);
