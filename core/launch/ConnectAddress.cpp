// ConnectAddress: the kinds of address Connect knows and the text it opens for them.
#include "ConnectAddress.h"

namespace {
struct KindScheme
{
    QLatin1String kind;
    TURLType scheme;
};
constexpr KindScheme KindSchemes[] = {
    {QLatin1String("Http"), utHttp},     {QLatin1String("Ftp"), utFtp},
    {QLatin1String("Email"), utMailto},  {QLatin1String("Gopher"), utGopher},
    {QLatin1String("Telnet"), utTelnet}, {QLatin1String("Https"), utHttps},
};
// Addresses typed with one of these in front are already whole: a second prefix would break them.
constexpr TURLType WholeSchemes[] = {utHttp, utHttps, utFtp, utGopher, utTelnet, utMailto, utNews};
} // namespace

std::optional<TURLType> connectSchemeForKind(const QString &kind)
{
    for (const KindScheme &known : KindSchemes)
        if (kind == known.kind)
            return known.scheme;
    return std::nullopt;
}

QString knownSchemePrefix(const QString &address)
{
    for (TURLType type : WholeSchemes) {
        const QString prefix = urlTypePrefix(type);
        if (address.startsWith(prefix, Qt::CaseInsensitive))
            return prefix;
    }
    return {};
}

QString connectTarget(TURLType type, const QString &address)
{
    if (!knownSchemePrefix(address).isEmpty())
        return address;
    return urlTypePrefix(type) + address;
}
