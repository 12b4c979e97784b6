// fuzz_addresskey: arbitrary text as an address (and, after a first line, its kind) for addressKey; the
// shortcut for addresses already in QUrl's form must give the key the parse gives.
#include "AddressKey.h"

#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = text.indexOf(u'\n');
    const QString kind = newline < 0 ? QStringLiteral("Http") : text.left(newline);
    const QString address = newline < 0 ? text : text.mid(newline + 1);
    std::size_t total = std::size_t(addressKey(address, kind).size());
    for (const char *known : {"Http", "Https", "Ftp", "Email", "Gopher", "Telnet"})
        total += std::size_t(addressKey(address, QLatin1String(known)).size());

    // A kind Connect does not know keeps a scheme://authority address as it is.
    static const QRegularExpression authority(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const QString trimmed = address.trimmed();
    if (authority.match(trimmed).hasMatch() &&
        addressKey(trimmed, QStringLiteral("Web")) != urlAddressKey(trimmed))
        __builtin_trap();
    return total == std::size_t(-1);
}
