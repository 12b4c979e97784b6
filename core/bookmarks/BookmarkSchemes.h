// BookmarkSchemes: which links a bookmark import keeps, the item a link becomes and the link an item
// exports as. Every bookmark importer and exporter goes through these, so files of every format agree.
#pragma once

#include <QString>

#include <optional>

// What a link's address becomes in the notebook.
struct BookmarkLink
{
    // False for a link that is left out: no address, no scheme, or code and browser-internal pages
    // ("javascript:", "data:", "place:", "about:", "chrome:" ...).
    bool kept = false;
    // The link's scheme in lower case, "" when it has none: the key a left-out link is counted under.
    QString scheme;
    QString kind;    // line 2 of the item
    QString address; // line 1 of the item
};

// The link an item is written as.
struct BookmarkHref
{
    QString href;
    // The item's kind when the href alone would bring it back as another kind; null otherwise.
    std::optional<QString> kind;
    // True when the address names no scheme and "http://" was put in front of it.
    bool guessedScheme = false;
    // True when Connect knows the item's kind.
    bool knownKind = false;
};

class BookmarkSchemes
{
public:
    // The scheme of an address in lower case, "" when it has none; leading blanks are skipped, and
    // "example.org:8080" is a host and port, not a scheme.
    static QString schemeOf(const QString &address);
    // Whether an import keeps links of this scheme (lower case): every scheme but code and the
    // browsers' own pages.
    static bool isKept(const QString &scheme);
    // Whether an address names its own scheme, for a kind that has none: a kept scheme followed by "//",
    // or one of the well-known schemes that need none ("mailto:", "news:", "irc:"). "intranet:8080/wiki"
    // is a host and a port.
    static bool namesOwnScheme(const QString &address);
    // The kind of address for a kept scheme: the one Connect knows ("http" → "Http", "mailto" →
    // "Email"), else the scheme's name capitalised ("news" → "News"); empty for a scheme not kept.
    static QString kindForScheme(const QString &scheme);
    // The item a link to href becomes. An address of a kind Connect knows is kept without the prefix
    // Connect puts back ("http://", "mailto:"); any other address keeps its scheme. recordedKind and
    // guessedScheme are what an export wrote beside the link (see hrefFor).
    static BookmarkLink linkFor(const QString &href,
                                const std::optional<QString> &recordedKind = std::nullopt,
                                bool guessedScheme = false);
    // The link an item of this kind and address is written as: what Connect opens for a kind it
    // knows, an address that names its scheme as it stands, else "http://" and the address.
    static BookmarkHref hrefFor(const QString &kind, const QString &address);
};
