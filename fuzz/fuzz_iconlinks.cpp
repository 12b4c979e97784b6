// fuzz_iconlinks: arbitrary bytes as the head of a page for the site-icon fetcher's link reader, which
// must stay within its bound and give only http and https addresses.
#include "SiteIconFetcher.h"

#include <QByteArray>
#include <QUrl>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray html = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QUrl> links = siteIconLinks(html, QUrl(QStringLiteral("http://h.test/dir/page?q=1")));
    for (const QUrl &link : links) {
        const QString scheme = link.scheme();
        if (!link.isValid() || link.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            __builtin_trap();
    }
    // Each address once.
    for (qsizetype i = 0; i < links.size(); ++i)
        if (links.indexOf(links[i]) != i)
            __builtin_trap();
    return 0;
}
