// AddressKey: addresses brought to one form, so that the same place filed twice is seen as such.
#include "AddressKey.h"

#include "ConnectAddress.h"
#include "NotebookNode.h"

#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace {

// Keys of plain texts begin with a character no URL or scheme can begin with.
constexpr QChar PlainMark = u' ';

bool isUnreserved(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'.' || c == u'_' || c == u'~';
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// %41 becomes A, %2f becomes %2F: both spell the same URL.
QString normalisePercent(const QString &encoded)
{
    if (!encoded.contains(u'%'))
        return encoded;
    QString out;
    out.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const QChar c = encoded.at(i);
        const int hi = c == u'%' && i + 2 < encoded.size() ? hexValue(encoded.at(i + 1)) : -1;
        const int lo = hi >= 0 ? hexValue(encoded.at(i + 2)) : -1;
        if (lo < 0) {
            out += c;
            continue;
        }
        const char16_t value = char16_t(hi * 16 + lo);
        if (isUnreserved(value)) {
            out += QChar(value);
        } else {
            out += u'%';
            out += encoded.at(i + 1).toUpper();
            out += encoded.at(i + 2).toUpper();
        }
        i += 2;
    }
    return out;
}

// The length of the scheme that text begins with ("https" in https://x), or 0 when it names none.
qsizetype schemeLength(const QString &text)
{
    if (text.isEmpty() || !text.at(0).isLetter() || text.at(0).unicode() > 0x7f)
        return 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u':')
            return i;
        const bool schemeChar = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                                (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!schemeChar)
            return 0;
    }
    return 0;
}

bool hasAuthority(const QString &text)
{
    const qsizetype n = schemeLength(text);
    return n > 0 && QStringView(text).mid(n + 1).startsWith(u"//");
}

int defaultPort(const QString &scheme)
{
    static const std::pair<QLatin1StringView, int> Ports[] = {
        {QLatin1StringView("http"), 80},   {QLatin1StringView("https"), 443}, {QLatin1StringView("ftp"), 21},
        {QLatin1StringView("gopher"), 70}, {QLatin1StringView("telnet"), 23}, {QLatin1StringView("ws"), 80},
        {QLatin1StringView("wss"), 443},
    };
    for (const auto &[name, port] : Ports)
        if (scheme == name)
            return port;
    return -1;
}

bool isLowerAlnum(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// Whether a scheme://host/path address is already in the form QUrl gives it, so that it is its own key:
// lower-case scheme and host of plain labels (no IP address, no punycode), no user, port or fragment,
// and a path and query of unreserved characters, "/", "?", "=" and "&" without "." or ".." segments.
// Most addresses are; the parse is skipped for them. needsSlash tells an empty path.
bool alreadyNormal(const QString &t, bool &needsSlash)
{
    const qsizetype schemeEnd = schemeLength(t);
    for (qsizetype i = 0; i < schemeEnd; ++i)
        if (const char16_t c = t.at(i).unicode(); !isLowerAlnum(c) && c != u'+' && c != u'-' && c != u'.')
            return false;
    qsizetype i = schemeEnd + 3;
    const qsizetype hostStart = i;
    qsizetype labelStart = i;
    for (; i < t.size() && t.at(i) != u'/'; ++i) {
        const char16_t c = t.at(i).unicode();
        if (i - labelStart > 63)
            return false; // DNS labels are at most 63 characters long; QUrl refuses longer ones
        if (c == u'.') {
            if (i == labelStart || t.at(i - 1) == u'-')
                return false;
            labelStart = i + 1;
        } else if (!isLowerAlnum(c) && !(c == u'-' && i != labelStart)) {
            return false;
        }
    }
    // A last label that begins with a digit may make the host an IPv4 address in one of the forms QUrl
    // reads (12, 0x10, 0b1, 010), which it writes as dotted decimal.
    const bool mayBeNumber = i > labelStart && t.at(labelStart).isDigit();
    if (i == hostStart || i == labelStart || i - labelStart > 63 || i - hostStart > 253 || mayBeNumber ||
        t.at(i - 1) == u'-' || QStringView(t).mid(hostStart, i - hostStart).contains(u"xn--"))
        return false;
    needsSlash = i == t.size();
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        if (c == u'/') {
            // A "." or ".." segment would be resolved.
            const QStringView rest = QStringView(t).mid(i + 1);
            if ((rest.startsWith(u'.') && (rest.size() == 1 || rest.at(1) == u'/' || rest.at(1) == u'?')) ||
                (rest.startsWith(u"..") && (rest.size() == 2 || rest.at(2) == u'/' || rest.at(2) == u'?')))
                return false;
        } else if (!isUnreserved(c) && c != u'?' && c != u'=' && c != u'&') {
            return false;
        }
    }
    return true;
}

} // namespace

QString urlAddressKey(const QString &target)
{
    QUrl url(target, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return target.toCaseFolded();
    if (url.port() != -1 && url.port() == defaultPort(url.scheme()))
        url.setPort(-1);
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    // Resolving an absolute URL removes its "." and ".." segments as a browser does, and keeps "//"
    // (NormalizePathSegments would merge it). QUrl keeps the scheme and the host in lower case already.
    return normalisePercent(url.resolved(url).toString(QUrl::FullyEncoded | QUrl::RemoveFragment));
}

namespace {

QString urlKey(const QString &target)
{
    bool needsSlash = false;
    if (alreadyNormal(target, needsSlash))
        return needsSlash ? target + u'/' : target;
    return urlAddressKey(target);
}

} // namespace

QString addressKey(const QString &address, const QString &kind)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {};
    QString target;
    if (const std::optional<TURLType> scheme = connectSchemeForKind(kind))
        // Every scheme the launcher knows is written with a colon: without one, the prefix goes in front.
        target = trimmed.contains(u':') ? connectTarget(*scheme, trimmed) : urlTypePrefix(*scheme) + trimmed;
    else if (!knownSchemePrefix(trimmed).isEmpty() || hasAuthority(trimmed))
        target = trimmed;
    else
        return PlainMark + trimmed.toCaseFolded();
    return hasAuthority(target) ? urlKey(target) : target.toCaseFolded();
}

QString addressAsOpened(const QString &address, const QString &kind)
{
    const QString trimmed = address.trimmed();
    if (const std::optional<TURLType> scheme = connectSchemeForKind(kind); scheme && !trimmed.isEmpty())
        return connectTarget(*scheme, trimmed);
    return trimmed;
}

QString addressKey(const NotebookNode &node)
{
    if (!node.hasDetailList())
        return {};
    return addressKey(node.line(LineAddress), node.line(LineType));
}

QString addressAsTyped(const QString &href)
{
    if (!href.contains(u'%'))
        return href;
    const auto hex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    QString out;
    out.reserve(href.size());
    qsizetype i = 0;
    while (i < href.size()) {
        QByteArray bytes;
        qsizetype j = i;
        while (j + 2 < href.size() && href.at(j) == u'%' && hex(href.at(j + 1)) && hex(href.at(j + 2))) {
            const int byte = QStringView(href).mid(j + 1, 2).toInt(nullptr, 16);
            if (byte < 0x80)
                break;
            bytes.append(char(byte));
            j += 3;
        }
        if (bytes.isEmpty()) {
            out.append(href.at(i++));
            continue;
        }
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(bytes);
        const bool clean = !utf8.hasError() && std::none_of(decoded.cbegin(), decoded.cend(), [](QChar c) {
            return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
        });
        out.append(clean ? decoded : href.mid(i, j - i));
        i = j;
    }
    return out;
}
