// ArchiveReply: the web archive's availability answer read, and the address that asks for it. The
// answer is outside input: it is bounded, and a copy is only taken when it lies on the archive's own
// host and names a valid time.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The most bytes of an availability answer read (a real one is a few hundred).
constexpr qsizetype MaxArchiveReplyBytes = 64 * 1024;

// The archive asked when the settings name none.
inline const QString DefaultArchiveBase = QStringLiteral("https://archive.org");

struct ArchiveAvailability
{
    enum class Kind : quint8 {
        Found,       // a copy: url and copiedAt hold it
        NotArchived, // the archive holds no copy
        Malformed,   // not the answer the archive gives
    };
    Kind kind = Kind::Malformed;
    QUrl url;            // the copy's address
    qint64 copiedAt = 0; // when the archive made it, ms since 1970 (UTC)
};

// The address of the availability question for address, with the timestamp of added (ms since 1970;
// none when 0): base + "/wayback/available?url=...&timestamp=YYYYMMDD". Empty when base is no http or
// https address with a host.
QUrl archiveAvailabilityUrl(const QUrl &base, const QString &address, qint64 added);
// The address of the archive's save request for address: base + "/save/" + address.
QUrl archiveSaveUrl(const QUrl &base, const QString &address);
// Whether url lies on the archive's host (base's) or one below it (web.archive.org for archive.org).
bool isArchiveHost(const QUrl &url, const QUrl &base);
// Reads an availability answer's body; a copy elsewhere than on the archive's host is Malformed.
ArchiveAvailability parseArchiveAvailability(const QByteArray &body, const QUrl &base);
