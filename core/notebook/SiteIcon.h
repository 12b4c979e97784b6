// SiteIcon: the one way from a picture's bytes (PNG, ICO, SVG, GIF, JPEG, BMP, ...) to the small PNG
// a node's record keeps, for the bookmark sources and the site-icon fetcher alike. Every step is
// bounded: the bytes read, the size of the picture decoded, the size of the icon kept.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace SiteIcon {

// A kept icon is at most this many pixels wide and high.
constexpr int Side = 32;
// The largest picture read, as its source holds it (a data: address, a database's blob, an answer).
constexpr qsizetype MaxSourceBytes = 512 * 1024;
// A picture larger than this on a side, or with more pixels, is not decoded: an icon never needs it,
// and its pixels would cost far more memory than its bytes.
constexpr int MaxSourceSide = 2048;
constexpr qint64 MaxSourcePixels = qint64(1) << 22;
// A PNG of at most Side pixels each way is kept as it is when no larger than this, else written again.
constexpr qsizetype MaxKeptBytes = 16 * 1024;
// An ICO holds one picture per size; no more than this many are looked at.
constexpr int MaxIcoImages = 64;

// Why the bytes gave no icon; the caller says it in its own words.
enum class Refusal {
    None,
    Empty,        // no bytes at all
    TooManyBytes, // more than MaxSourceBytes
    NotAPicture,  // no format Qt's image plugins know
    NotWholePng,  // a PNG cut short or damaged
    TooLarge,     // more than MaxSourceSide on a side, or more than MaxSourcePixels
    Unreadable,   // a known format that did not decode, or SVG without a GUI application
    NotStored,    // the PNG could not be written
};

struct Icon
{
    std::optional<QByteArray> png; // the icon, when there is one
    Refusal refusal = Refusal::None;
    QByteArray format; // Qt's name for what the bytes were read as ("png", "ico", "svg"), if known
};

// The bytes as a PNG of at most Side pixels each way, keeping the picture's proportions. Of an ICO's
// pictures, the smallest at least Side wide and high, else the largest; a small PNG is kept as it is.
Icon fromBytes(const QByteArray &bytes);

// The CRC-32 PNG chunks carry (the one of ISO 3309, as the PNG format defines it).
quint32 crc32(QByteArrayView bytes);
// Whether bytes are a PNG with every chunk there, each with its checksum, up to IEND.
bool wholePng(QByteArrayView bytes);

} // namespace SiteIcon
