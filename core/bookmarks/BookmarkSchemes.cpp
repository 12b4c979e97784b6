// BookmarkSchemes: the rules that turn a link into an item and an item into a link, on top of the
// kinds and prefixes that Connect uses.
#include "BookmarkSchemes.h"

#include "ConnectAddress.h"

#include <QStringView>

#include <algorithm>
#include <iterator>

namespace {

// Code and the browsers' own pages: nothing a notebook of addresses could open.
constexpr QLatin1String LeftOutSchemes[] = {
    QLatin1String("about"),
    QLatin1String("blob"),
    QLatin1String("brave"),
    QLatin1String("chrome"),
    QLatin1String("chrome-extension"),
    QLatin1String("chrome-native"),
    QLatin1String("chrome-search"),
    QLatin1String("chrome-untrusted"),
    QLatin1String("data"),
    QLatin1String("devtools"),
    QLatin1String("edge"),
    QLatin1String("filesystem"),
    QLatin1String("javascript"),
    QLatin1String("livescript"),
    QLatin1String("moz-extension"),
    QLatin1String("moz-icon"),
    QLatin1String("opera"),
    QLatin1String("place"),
    QLatin1String("resource"),
    QLatin1String("safari-extension"),
    QLatin1String("safari-web-extension"),
    QLatin1String("vbscript"),
    QLatin1String("view-source"),
    QLatin1String("vivaldi"),
    QLatin1String("wyciwyg"),
};

// Schemes an address is known to name even without "//" after the colon: "word:" in front of anything
// else may be a host and its port ("intranet:8080/wiki").
constexpr QLatin1String WellKnownSchemes[] = {
    QLatin1String("callto"), QLatin1String("feed"),   QLatin1String("file"),   QLatin1String("ftp"),
    QLatin1String("geo"),    QLatin1String("git"),    QLatin1String("gopher"), QLatin1String("http"),
    QLatin1String("https"),  QLatin1String("irc"),    QLatin1String("ircs"),   QLatin1String("ldap"),
    QLatin1String("magnet"), QLatin1String("mailto"), QLatin1String("matrix"), QLatin1String("news"),
    QLatin1String("nntp"),   QLatin1String("rtsp"),   QLatin1String("sftp"),   QLatin1String("sip"),
    QLatin1String("sips"),   QLatin1String("smb"),    QLatin1String("sms"),    QLatin1String("snews"),
    QLatin1String("ssh"),    QLatin1String("tel"),    QLatin1String("telnet"), QLatin1String("webcal"),
    QLatin1String("xmpp"),
};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The scheme as RFC 3986 spells it, and where the address starts after leading blanks.
QString schemeAt(const QString &address, qsizetype *start)
{
    qsizetype from = 0;
    while (from < address.size() && isBlank(address.at(from)))
        ++from;
    *start = from;
    bool dot = false;
    for (qsizetype i = from; i < address.size(); ++i) {
        const char16_t c = address.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (c == u':') {
            if (i == from)
                return QString();
            const QString scheme = address.mid(from, i - from).toLower();
            // "example.org:8080/" and "localhost:631" name a host and a port.
            if (dot || scheme == QLatin1String("localhost")) {
                qsizetype j = i + 1;
                while (j < address.size() && isDigit(address.at(j).unicode()))
                    ++j;
                if (j > i + 1 && (j == address.size() || address.at(j) == u'/' || address.at(j) == u'?' ||
                                  address.at(j) == u'#'))
                    return QString();
            }
            return scheme;
        }
        dot = dot || c == u'.';
        if (!letter && (i == from || !(isDigit(c) || c == u'+' || c == u'-' || c == u'.')))
            return QString();
    }
    return QString();
}

// The scheme of a launcher prefix: "mailto:" → "mailto", "http://" → "http".
QString launcherScheme(TURLType type)
{
    const QString prefix = urlTypePrefix(type);
    return prefix.left(prefix.indexOf(u':'));
}

} // namespace

QString BookmarkSchemes::schemeOf(const QString &address)
{
    qsizetype start = 0;
    return schemeAt(address, &start);
}

bool BookmarkSchemes::isKept(const QString &scheme)
{
    if (scheme.isEmpty())
        return false;
    for (QLatin1String out : LeftOutSchemes)
        if (scheme == out)
            return false;
    return true;
}

bool BookmarkSchemes::namesOwnScheme(const QString &address)
{
    qsizetype start = 0;
    const QString scheme = schemeAt(address, &start);
    if (!isKept(scheme))
        return false;
    if (QStringView(address).mid(start + scheme.size() + 1, 2) == u"//")
        return true;
    return std::find(std::begin(WellKnownSchemes), std::end(WellKnownSchemes), scheme) !=
           std::end(WellKnownSchemes);
}

QString BookmarkSchemes::kindForScheme(const QString &scheme)
{
    const QString lower = scheme.toLower();
    if (!isKept(lower))
        return QString();
    // The one kind that is not named after its scheme.
    if (lower == QLatin1String("mailto"))
        return QStringLiteral("Email");
    QString kind = lower;
    kind[0] = kind.at(0).toUpper();
    // A kind Connect knows belongs to its own scheme ("email:" is not "mailto:").
    if (const std::optional<TURLType> type = connectSchemeForKind(kind))
        return launcherScheme(*type) == lower ? kind : lower;
    return kind;
}

BookmarkLink BookmarkSchemes::linkFor(const QString &href, const std::optional<QString> &recordedKind,
                                      bool guessedScheme)
{
    BookmarkLink link;
    qsizetype start = 0;
    link.scheme = schemeAt(href, &start);
    if (!isKept(link.scheme))
        return link;
    link.kept = true;
    const QString whole = href.mid(start);
    link.kind = recordedKind ? *recordedKind : kindForScheme(link.scheme);
    const std::optional<TURLType> type = connectSchemeForKind(link.kind);
    if (type && launcherScheme(*type) == link.scheme) {
        // Kept as the notebook keeps addresses: without the prefix that Connect puts back.
        const bool slashes = urlTypePrefix(*type).endsWith(QLatin1String("//"));
        qsizetype cut = link.scheme.size() + 1;
        if (slashes && QStringView(whole).mid(cut, 2) == u"//")
            cut += 2;
        const QString rest = whole.mid(cut);
        // Unless what is left would read as a whole address of its own ("telnet://host" is not
        // "telnet:" and "//host"; "http://https://x" is not "https://x").
        const bool own =
            !knownSchemePrefix(rest).isEmpty() || (!slashes && rest.startsWith(QLatin1String("//")));
        link.address = own ? whole : rest;
    } else if (recordedKind && guessedScheme && !type &&
               whole.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
               schemeOf(whole.mid(7)).isEmpty()) {
        link.address = whole.mid(7);
    } else {
        link.address = whole;
    }
    return link;
}

BookmarkHref BookmarkSchemes::hrefFor(const QString &kind, const QString &address)
{
    BookmarkHref out;
    if (const std::optional<TURLType> type = connectSchemeForKind(kind)) {
        out.knownKind = true;
        out.href = connectTarget(*type, address);
    } else if (!schemeOf(address).isEmpty()) {
        out.href = address;
    } else {
        out.href = QStringLiteral("http://") + address;
        out.guessedScheme = true;
    }
    if (out.guessedScheme || linkFor(out.href).kind != kind)
        out.kind = kind;
    return out;
}
