// NotebookMime: notebook nodes on the clipboard and in drags: Linquary's own subtree format, and the
// links that browsers and file managers offer (text/x-moz-url, _NETSCAPE_URL, text/uri-list,
// text/plain). Everything read here comes from other programs and is checked before it is used.
#pragma once

#include "NotebookNode.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

class QMimeData;

// Why a clipboard's or a drop's data gave no nodes.
enum class MimeRefusal {
    None,     // nodes were read
    NoLink,   // no format that holds a link or nodes, or nothing in it that reads as one
    LeftOut,  // only links of schemes the notebook leaves out (javascript:, data:, ...)
    Damaged,  // Linquary's own format, but not as Linquary writes it
    TooLarge, // more bytes, nodes or links than are taken at once
};

// Where Linquary's own data came from: the window that offered it (a random token each window
// makes, 0 for none) and whether a Cut offered it.
struct MimeOrigin
{
    quint64 token = 0;
    bool cut = false;
};

struct MimeNodes
{
    std::vector<std::unique_ptr<NotebookNode>> nodes;
    MimeRefusal refusal = MimeRefusal::None;
    bool fromSubtree = false; // Linquary's own format (else links)
    // The nodes' records (dates, tags, keyword, icon) came along; the nodes have fresh identities.
    bool withRecords = false;
    MimeOrigin origin;
    // For a Cut: the identities the nodes had in their window, in tree order (see keepCutIdentities).
    std::vector<quint64> cutIds;
    int leftOut = 0;       // links left out by their scheme or their length
    QString leftOutScheme; // the scheme of the first link left out, "" when none had one
    bool ok() const { return !nodes.empty(); }
};

// A link as another program offers it.
struct MimeLink
{
    QString href;
    QString title; // empty when none was given
};

class NotebookMime
{
public:
    static const QString SubtreeFormat; // "application/x-linquary-subtree"
    // The records and identities of the subtree's nodes, with the window's token and the cut flag.
    static const QString RecordFormat; // "application/x-linquary-record"
    // Limits on what is read at once.
    static constexpr qsizetype MaxBytes = 64 * 1024 * 1024;
    static constexpr qsizetype MaxTextBytes = 8 * 1024 * 1024; // each link format
    static constexpr int MaxNodes = 1'000'000;
    static constexpr int MaxLevel = 10'000;
    static constexpr int MaxLinks = 10'000;
    static constexpr int MaxHrefLength = 65'536;
    static constexpr int MaxTitleLength = 1'024;

    // The subtrees of nodes (each with everything below it: texts, detail lists, pictures) as
    // Linquary's own format.
    static QByteArray encodeSubtrees(std::span<const NotebookNode *const> nodes);
    // The subtrees encodeSubtrees wrote; nullopt for anything else (truncated, too large, too deep,
    // trailing bytes). Never reads past the data or allocates more than it holds.
    static std::optional<std::vector<std::unique_ptr<NotebookNode>>> decodeSubtrees(const QByteArray &data);

    // The records and identities of the nodes of encodeSubtrees(nodes), in its order, with origin.
    static QByteArray encodeRecords(std::span<const NotebookNode *const> nodes, const MimeOrigin &origin);
    // Gives the records encodeRecords wrote to the decoded subtrees: each entry to the node it was
    // written for (checked by its text and address; others are dropped). nullopt, and no node
    // changed, when data is not such a record. The nodes get fresh identities; for a Cut, ids
    // receives the ones they had, in tree order.
    static std::optional<MimeOrigin> applyRecords(const QByteArray &data,
                                                  std::vector<std::unique_ptr<NotebookNode>> &nodes,
                                                  std::vector<quint64> *ids = nullptr);
    // Gives the nodes back the identities their Cut took away (from.cutIds), where the count fits.
    static void keepCutIdentities(MimeNodes &from);

    // What Copy offers for a node: its subtree in Linquary's format with its records; for a node with
    // an address, the link as Connect opens it as text/uri-list, text/plain, text/x-moz-url and
    // text/html (an <a href> with the node's title); text/plain is the title for a node without one.
    static void fillCopyData(QMimeData *data, const NotebookNode &node, const MimeOrigin &origin = {});
    // The link of an item as Connect opens it; empty for a node without an address.
    static QString linkOf(const NotebookNode &node);

    // True when data offers a format that may hold nodes or links (the formats only, nothing read).
    static bool mayHoldNodes(const QMimeData *data);
    // The nodes data gives: Linquary's subtrees when it holds them intact, else one item per link of
    // the first link format that holds one (text/x-moz-url, _NETSCAPE_URL, the anchors of text/html,
    // text/uri-list, text/plain of addresses with a scheme). An item's kind follows the scheme, its title is
    // the link's title or else the host and path.
    static MimeNodes nodesFrom(const QMimeData *data);

    // Parsers of the single formats, for nodesFrom and the tests. Text is UTF-16 (with or without a
    // byte order mark, as Firefox writes it) or UTF-8.
    static std::vector<MimeLink> parseMozUrl(const QByteArray &data);
    static std::vector<MimeLink> parseUriList(const QByteArray &data);
    static std::vector<MimeLink> parsePlainText(const QString &text);
    // The <a href> anchors of an HTML fragment, each titled by its text; more than MaxLinks gives
    // MaxLinks + 1 (refused as too many). Nothing is loaded, no document built.
    static std::vector<MimeLink> parseHtml(const QByteArray &data);
    // The item a link becomes; nullopt when its scheme is left out (leftOutScheme receives it).
    static std::optional<QStringList> itemFor(const MimeLink &link, QString *leftOutScheme = nullptr);
    // A title for a link that came without one: host and path ("example.org/docs"), else the link.
    static QString titleFor(const QString &href);
    // Text of another program: UTF-16 when it has a byte order mark or NUL bytes, else UTF-8.
    static QString decodeText(const QByteArray &data);
};
