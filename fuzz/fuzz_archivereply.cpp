// fuzz_archivereply: arbitrary bytes as the web archive's availability answer. Whatever is taken as a
// copy must lie on the archive's host, be an http or https address without credentials, and carry a
// time; the first byte picks the archive's address so that a host that is a suffix of another is tried.
#include "ArchiveReply.h"
#include "LinkReply.h"

#include <QByteArray>
#include <QUrl>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const QUrl bases[] = {QUrl(QStringLiteral("https://archive.org")),
                                 QUrl(QStringLiteral("http://127.0.0.1:8080/x")),
                                 QUrl(QStringLiteral("https://a.test"))};
    const QUrl &base = bases[data[0] % 3];
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const ArchiveAvailability got = parseArchiveAvailability(body, base);
    switch (got.kind) {
    case ArchiveAvailability::Kind::Found:
        if (!isCheckableLinkUrl(got.url) || !isArchiveHost(got.url, base) || !got.url.userInfo().isEmpty() ||
            got.copiedAt == 0)
            __builtin_trap();
        break;
    case ArchiveAvailability::Kind::NotArchived:
    case ArchiveAvailability::Kind::Malformed:
        if (!got.url.isEmpty() || got.copiedAt != 0)
            __builtin_trap();
        break;
    }
    // The question for whatever address the bytes make is on the archive's host or none.
    const QUrl asked = archiveAvailabilityUrl(base, QString::fromUtf8(body.left(200)), qint64(size) << 30);
    if (!asked.isEmpty() && !isArchiveHost(asked, base))
        __builtin_trap();
    return 0;
}
