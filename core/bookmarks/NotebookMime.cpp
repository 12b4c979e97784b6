// NotebookMime: the subtree format (a flat list of nodes with their levels, so reading needs no
// recursion) and the link formats of other programs, read through the bookmark import's scheme rules.
#include "NotebookMime.h"

#include "AddressKey.h"
#include "BookmarkReading.h"
#include "BookmarkSchemes.h"
#include "ConnectAddress.h"
#include "ImportTree.h"
#include "NodeRecordFile.h"

#include <QMimeData>
#include <QStringDecoder>
#include <QUrl>

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstring>
#include <memory>

const QString NotebookMime::SubtreeFormat = QStringLiteral("application/x-linquary-subtree");
const QString NotebookMime::RecordFormat = QStringLiteral("application/x-linquary-record");

namespace {

const QString MozUrlFormat = QStringLiteral("text/x-moz-url");
const QString NetscapeUrlFormat = QStringLiteral("_NETSCAPE_URL");
const QString MozUrlDescFormat = QStringLiteral("text/x-moz-url-desc");
const QString UriListFormat = QStringLiteral("text/uri-list");
const QString HtmlFormat = QStringLiteral("text/html");

// "LQYSUBT" and the format's version.
constexpr char Magic[8] = {'L', 'Q', 'Y', 'S', 'U', 'B', 'T', '1'};
// "LQYRECD" and its version, then the token (8 bytes), the cut flag (1) and the record's content.
constexpr char RecordMagic[8] = {'L', 'Q', 'Y', 'R', 'E', 'C', 'D', '1'};
// 8 + 8 + 1 = 17 bytes: the token fills offsets 8 to 15, the cut flag sits at 16, and the record's
// content starts at 17.
constexpr qsizetype RecordHeader = sizeof RecordMagic + 8 + 1;
// Level, two pictures, the text's length and the line count: the least a node takes.
constexpr qsizetype SmallestNode = 4 + 1 + 1 + 4 + 4;
// The highest picture index decodeSubtrees accepts; a node with a greater one fails the whole
// decode.
constexpr int LastImage = ImagePagePencil;

// Low byte first whatever the machine's own order: 0x01020304 is written as 04 03 02 01, which is
// how Reader::u32 puts it together again.
void putU32(QByteArray &out, quint32 value)
{
    const char bytes[4] = {char(value & 0xff), char((value >> 8) & 0xff), char((value >> 16) & 0xff),
                           char((value >> 24) & 0xff)};
    out.append(bytes, 4);
}

// The length before the text counts UTF-8 bytes, not characters: "é" is written with length 2.
void putString(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    putU32(out, quint32(utf8.size()));
    out.append(utf8);
}

// Reads the format front to back; any read past the end fails the whole decode.
class Reader
{
public:
    explicit Reader(const QByteArray &data)
        : m_data(data)
    {}
    // m_pos moves only after a check against this value, so it stays between 0 and the size and
    // the result is not negative.
    qsizetype left() const { return m_data.size() - m_pos; }
    bool atEnd() const { return m_pos == m_data.size(); }
    bool bytes(void *out, qsizetype n)
    {
        // Comparing n with what is left avoids a sum that could overflow. A failed read copies
        // nothing and leaves the position where it was.
        if (n < 0 || n > left())
            return false;
        std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return true;
    }
    bool u8(quint8 *value) { return bytes(value, 1); }
    bool u32(quint32 *value)
    {
        // Unsigned, so that a byte such as 0xff widens to 255 and does not spread a sign bit over
        // the higher bytes.
        unsigned char b[4];
        if (!bytes(b, 4))
            return false;
        *value = quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
        return true;
    }
    // Reads what putString wrote. After a failure the position may already stand behind the
    // length, so the caller has to give up the decode, not try again.
    bool string(QString *text)
    {
        quint32 length = 0;
        if (!u32(&length) || qsizetype(length) > left())
            return false;
        *text = QString::fromUtf8(m_data.constData() + m_pos, qsizetype(length));
        m_pos += qsizetype(length);
        return true;
    }

private:
    // A reference, not a copy: the byte array must outlive the Reader and stay unchanged while it
    // is read.
    const QByteArray &m_data;
    qsizetype m_pos = 0;
};

// Tab and line ends count as controls here, so a title that still holds one gets U+FFFD in its
// place.
bool isControl(char16_t c)
{
    return c < 0x20 || c == 0x7f;
}

// Also true for Unicode separators such as U+2028, so a blank that is not ASCII disqualifies an
// address just as a plain space does.
bool isSpace(char16_t c)
{
    return c == u' ' || c == 0xa0 || QChar::isSpace(c);
}

// Control characters would forge lines in the tree's label; they become U+FFFD.
QString withoutControls(QString text)
{
    for (QChar &c : text)
        if (isControl(c.unicode()))
            c = QChar::ReplacementCharacter;
    return text;
}

// The lines of a text without their line ends.
QStringList linesOf(const QString &text)
{
    // Empty parts are kept: "a\n\nb" gives three lines and an empty text gives one. parseMozUrl
    // relies on this, since an empty title must still take up its line.
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

// Schemes whose addresses are whole without "//" and that plain text may name.
bool isOpaqueAddressScheme(const QString &scheme)
{
    // Compared with case, so scheme has to be in lower case to match.
    static const QLatin1String Schemes[] = {QLatin1String("magnet"), QLatin1String("tel"),
                                            QLatin1String("urn"),    QLatin1String("xmpp"),
                                            QLatin1String("sip"),    QLatin1String("geo")};
    for (QLatin1String known : Schemes)
        if (scheme == known)
            return true;
    return false;
}

// Double quotes are escaped along with <, > and &, which fillCopyData needs because it puts the
// link inside a quoted href attribute.
QString escapeHtml(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

// The subtree format --------------------------------------------------------------------------------

QByteArray NotebookMime::encodeSubtrees(std::span<const NotebookNode *const> nodes)
{
    QByteArray out(Magic, sizeof Magic);
    // The number of nodes is known only after the walk, so four zero bytes hold its place here and
    // are overwritten at the end.
    const qsizetype countAt = out.size();
    putU32(out, 0);
    quint32 count = 0;
    // A stack in place of recursion, so a deep tree cannot exhaust the call stack. The tops go on
    // in reverse to come off in their own order; null entries are skipped and not counted.
    std::vector<std::pair<const NotebookNode *, quint32>> pending;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        if (*it)
            pending.emplace_back(*it, 0);
    while (!pending.empty()) {
        // A copy, because pop_back destroys the entry while node and level are still needed.
        const auto [node, level] = pending.back();
        pending.pop_back();
        ++count;
        putU32(out, level);
        out.append(char(quint8(node->imageIndex())));
        out.append(char(quint8(node->selectedImageIndex())));
        putString(out, node->text());
        // A node without a detail list and one with an empty list are different: the first writes
        // 0xffffffff as its line count, the second 0.
        if (const std::optional<QStringList> &list = node->detailList()) {
            putU32(out, quint32(list->size()));
            for (const QString &line : *list)
                putString(out, line);
        } else {
            putU32(out, 0xffffffffu);
        }
        // Pushed last to first, on top of the node's siblings, so a whole subtree is written
        // before the next sibling. For A with children B and C, where B has a child D, the order
        // is A0, B1, D2, C1. decodeSubtrees finds parents by this order.
        for (int row = node->childCount() - 1; row >= 0; --row)
            pending.emplace_back(node->child(row), level + 1);
    }
    for (int i = 0; i < 4; ++i)
        out[countAt + i] = char((count >> (8 * i)) & 0xff);
    return out;
}

std::optional<std::vector<std::unique_ptr<NotebookNode>>> NotebookMime::decodeSubtrees(const QByteArray &data)
{
    if (data.size() > MaxBytes)
        return std::nullopt;
    Reader in(data);
    char magic[sizeof Magic];
    quint32 count = 0;
    if (!in.bytes(magic, sizeof magic) || std::memcmp(magic, Magic, sizeof Magic) != 0 || !in.u32(&count))
        return std::nullopt;
    // A count the remaining bytes cannot hold is refused before any node is made: with 100 bytes
    // left, 100 / 14 allows at most 7 nodes. A count of 0 is refused too, so a successful decode
    // gives at least one node.
    if (count == 0 || count > quint32(MaxNodes) || qsizetype(count) > in.left() / SmallestNode)
        return std::nullopt;

    // Owns the nodes read so far, directly or through their parents, so each early return below
    // frees them. The pointers in path stay good when tops grows, because the nodes themselves do
    // not move.
    std::vector<std::unique_ptr<NotebookNode>> tops;
    std::vector<NotebookNode *> path; // path[level]: the last node read at that level
    for (quint32 i = 0; i < count; ++i) {
        quint32 level = 0;
        quint8 image = 0;
        quint8 selectedImage = 0;
        QString text;
        quint32 lineCount = 0;
        if (!in.u32(&level) || !in.u8(&image) || !in.u8(&selectedImage) || !in.string(&text) ||
            !in.u32(&lineCount))
            return std::nullopt;
        // A level deeper than one below the node before has no parent.
        if (level > quint32(MaxLevel) || level > quint32(path.size()) || image > LastImage ||
            selectedImage > LastImage)
            return std::nullopt;
        std::optional<QStringList> list;
        if (lineCount != 0xffffffffu) {
            // Each line takes at least its four length bytes, so this bounds the reserve below by
            // the data: 100 bytes left allow at most 25 lines.
            if (qsizetype(lineCount) > in.left() / 4)
                return std::nullopt;
            list.emplace();
            list->reserve(qsizetype(lineCount));
            for (quint32 l = 0; l < lineCount; ++l) {
                QString line;
                if (!in.string(&line))
                    return std::nullopt;
                list->append(std::move(line));
            }
        }
        auto node = std::make_unique<NotebookNode>(std::move(text), std::move(list), image, selectedImage);
        // Cuts off this level and all deeper ones, so that path.back() is the parent. For levels
        // 0, 1, 2, 1 the fourth node shrinks path to one entry, the top node. The check above
        // ensures level <= path.size(), so resize adds no null entries, and the first node can
        // only be a top.
        path.resize(level);
        // Taken before the move below, which leaves node null.
        NotebookNode *raw = node.get();
        if (level == 0)
            tops.push_back(std::move(node));
        else
            path.back()->appendChild(std::move(node));
        path.push_back(raw);
    }
    // Bytes after the last node mean the count and the content disagree, so the nodes already read
    // are dropped as well.
    if (!in.atEnd())
        return std::nullopt;
    return tops;
}

// The records ---------------------------------------------------------------------------------------

namespace {

// The nodes below tops and tops themselves, in the order encodeSubtrees writes them.
template<typename Node, typename Visit> void inSubtreeOrder(std::span<Node *const> tops, const Visit &visit)
{
    // The same walk as in encodeSubtrees, null tops skipped likewise. The two must stay in step:
    // encodeRecords numbers nodes by this order, and the cut identities are stored and given back
    // by it.
    std::vector<Node *> pending;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (*it)
            pending.push_back(*it);
    while (!pending.empty()) {
        Node *node = pending.back();
        pending.pop_back();
        visit(*node);
        for (int row = node->childCount() - 1; row >= 0; --row)
            pending.push_back(node->child(row));
    }
}

} // namespace

QByteArray NotebookMime::encodeRecords(std::span<const NotebookNode *const> nodes, const MimeOrigin &origin)
{
    NodeRecordWriter writer;
    qint64 position = 0;
    // Positions start at 0 and run on across all tops, so the second top's number depends on the
    // size of the first one's subtree.
    inSubtreeOrder(nodes, [&](const NotebookNode &node) { writer.add(node, position++); });
    QByteArray out(RecordMagic, sizeof RecordMagic);
    for (int i = 0; i < 8; ++i)
        out.append(char((origin.token >> (8 * i)) & 0xff));
    out.append(char(origin.cut ? 1 : 0));
    out.append(writer.finish());
    return out;
}

std::optional<MimeOrigin> NotebookMime::applyRecords(const QByteArray &data,
                                                     std::vector<std::unique_ptr<NotebookNode>> &nodes,
                                                     std::vector<quint64> *ids)
{
    // The size is tested first, so the memcmp here and the reads at fixed offsets below stay
    // within the data.
    if (data.size() < RecordHeader || data.size() > MaxBytes ||
        std::memcmp(data.constData(), RecordMagic, sizeof RecordMagic) != 0)
        return std::nullopt;
    MimeOrigin origin;
    // The cast to quint8 comes before the widening: a plain char may be signed, and a byte of 0x80
    // or more would then set all the bits above it.
    for (int i = 0; i < 8; ++i)
        origin.token |= quint64(quint8(data[qsizetype(sizeof RecordMagic) + i])) << (8 * i);
    const char cut = data[RecordHeader - 1];
    if (cut != 0 && cut != 1)
        return std::nullopt;
    origin.cut = cut == 1;
    // The reader matches entries to the nodes below a root, as a notebook's are: the subtrees stand
    // below one for the while.
    NotebookNode root;
    // Leaves null pointers in nodes until the loop after the read puts the subtrees back, so
    // nothing may return in between.
    for (auto &node : nodes)
        root.appendChild(std::move(node));
    const NodeRecordReadResult read = applyNodeRecord(data.mid(RecordHeader), root);
    // Taking child 0 each time hands the subtrees back in their old order. It comes before the
    // status check so that the caller has its nodes again after a failed read too.
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i] = root.takeChild(0);
    if (read.status != NodeRecordReadResult::Status::Read)
        return std::nullopt;
    std::vector<NotebookNode *> tops;
    for (const auto &node : nodes)
        tops.push_back(node.get());
    if (ids)
        ids->clear();
    // A paste is a new node unless the caller knows it is the one that was cut.
    inSubtreeOrder(std::span<NotebookNode *const>(tops), [&](NotebookNode &node) {
        // The old identity has to be saved before setId replaces it. For a Copy ids stays empty,
        // and keepCutIdentities then changes nothing.
        if (ids && origin.cut)
            ids->push_back(node.id());
        node.setId(newNodeId());
    });
    return origin;
}

void NotebookMime::keepCutIdentities(MimeNodes &from)
{
    std::vector<NotebookNode *> tops;
    for (const auto &node : from.nodes)
        tops.push_back(node.get());
    // Counted before anything is set: with a different number of nodes the identities would land
    // on the wrong ones or the index would run past the end of cutIds. On a mismatch the nodes
    // keep their fresh identities.
    size_t count = 0;
    inSubtreeOrder(std::span<NotebookNode *const>(tops), [&count](const NotebookNode &) { ++count; });
    if (count != from.cutIds.size())
        return;
    // Runs on across all tops in the order in which applyRecords filled cutIds, so the tree must
    // not be rearranged between the two calls.
    size_t i = 0;
    inSubtreeOrder(std::span<NotebookNode *const>(tops),
                   [&](NotebookNode &node) { node.setId(from.cutIds[i++]); });
}

// Copy ----------------------------------------------------------------------------------------------

QString NotebookMime::linkOf(const NotebookNode &node)
{
    // An address of blanks alone counts as none, so fillCopyData offers such a node as plain text.
    if (!node.hasDetailList() || node.line(LineAddress).trimmed().isEmpty())
        return QString();
    return BookmarkSchemes::hrefFor(node.line(LineType), node.line(LineAddress).trimmed()).href;
}

void NotebookMime::fillCopyData(QMimeData *data, const NotebookNode &node, const MimeOrigin &origin)
{
    const NotebookNode *nodes[] = {&node};
    data->setData(SubtreeFormat, encodeSubtrees(nodes));
    data->setData(RecordFormat, encodeRecords(nodes, origin));
    const QString link = linkOf(node);
    if (link.isEmpty()) {
        data->setText(node.text());
        return;
    }
    const QUrl url(link, QUrl::TolerantMode);
    // A link that QUrl cannot parse is left out of the URI list but still offered in the other
    // formats, which take it as text.
    if (url.isValid())
        data->setData(UriListFormat, url.toEncoded() + "\r\n");
    data->setText(link);
    // Address on the first line, title on the second: the pair that parseMozUrl reads back.
    const QString moz = link + u'\n' + node.text();
    QByteArray utf16;
    utf16.reserve(moz.size() * 2);
    // UTF-16, low byte first and without a byte order mark: "h" becomes 68 00. decodeText
    // recognises this by the NUL in second place.
    for (QChar c : moz) {
        utf16.append(char(c.unicode() & 0xff));
        utf16.append(char(c.unicode() >> 8));
    }
    data->setData(MozUrlFormat, utf16);
    // Both values go into one arg call, which fills the places in a single pass. With two chained
    // calls, a "%2" inside a link, as in "%2F", would be taken for the title's place.
    data->setHtml(QStringLiteral("<a href=\"%1\">%2</a>").arg(escapeHtml(link), escapeHtml(node.text())));
}

// Links of other programs --------------------------------------------------------------------------

QString NotebookMime::decodeText(const QByteArray &data)
{
    QByteArrayView bytes(data);
    auto utf16 = [](QByteArrayView b, QStringConverter::Encoding encoding) {
        // Half a code unit at the end cannot be decoded, so an odd last byte is dropped.
        if (b.size() % 2)
            b.chop(1);
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        return QString(decoder(b));
    };
    // The marks are tested before the search for NUL bytes, since UTF-16 text with a mark usually
    // holds NULs too. Without a mark, 68 00 74 00 reads as little endian "ht" and 00 68 00 74 as
    // big endian "ht".
    QString text;
    if (bytes.startsWith("\xff\xfe"))
        text = utf16(bytes.sliced(2), QStringConverter::Utf16LE);
    else if (bytes.startsWith("\xfe\xff"))
        text = utf16(bytes.sliced(2), QStringConverter::Utf16BE);
    else if (bytes.contains('\0'))
        // Without a mark: ASCII text in UTF-16 has its NUL bytes second (little endian) or first.
        text = utf16(bytes, bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] != '\0'
                                ? QStringConverter::Utf16BE
                                : QStringConverter::Utf16LE);
    else
        text = QString::fromUtf8(bytes.startsWith("\xef\xbb\xbf") ? bytes.sliced(3) : bytes);
    // A terminator sent along with the text is not part of it: 68 00 00 00 decodes to "h" and a
    // NUL, and becomes "h".
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

std::vector<MimeLink> NotebookMime::parseMozUrl(const QByteArray &data)
{
    std::vector<MimeLink> links;
    const QStringList lines = linesOf(decodeText(data));
    // Lines come in pairs of address and title. "X\nA\nY" gives X titled A, and Y without a title.
    // A pair with an empty address is skipped together with its title, so the pairs after it stay
    // aligned.
    for (qsizetype i = 0; i < lines.size(); i += 2) {
        const QString href = lines.at(i).trimmed();
        if (href.isEmpty())
            continue;
        links.push_back({href, i + 1 < lines.size() ? lines.at(i + 1).trimmed() : QString()});
        // Stops at MaxLinks + 1 links: the one extra lets linksIn see that there are too many,
        // without the rest being parsed.
        if (links.size() > size_t(MaxLinks))
            break;
    }
    return links;
}

std::vector<MimeLink> NotebookMime::parseUriList(const QByteArray &data)
{
    std::vector<MimeLink> links;
    for (const QString &line : linesOf(decodeText(data))) {
        const QString href = line.trimmed();
        // In a URI list a line that starts with # is a comment.
        if (href.isEmpty() || href.startsWith(u'#'))
            continue;
        links.push_back({href, QString()});
        if (links.size() > size_t(MaxLinks))
            break;
    }
    return links;
}

std::vector<MimeLink> NotebookMime::parsePlainText(const QString &text)
{
    std::vector<MimeLink> links;
    for (const QString &line : linesOf(text)) {
        const QString href = line.trimmed();
        if (href.isEmpty())
            continue;
        // Every line must be one address with a scheme: prose with a colon is not a link.
        if (std::any_of(href.cbegin(), href.cend(), [](QChar c) { return isSpace(c.unicode()); }))
            return {};
        const QString scheme = BookmarkSchemes::schemeOf(href);
        // One line without a scheme turns down the whole text, including the addresses already
        // collected; blank lines alone are passed over.
        if (scheme.isEmpty())
            return {};
        const bool hierarchical = QStringView(href).mid(scheme.size() + 1).startsWith(u"//");
        // Code and the browsers' own pages pass, to be left out by name.
        if (!hierarchical && knownSchemePrefix(href).isEmpty() && !isOpaqueAddressScheme(scheme) &&
            BookmarkSchemes::isKept(scheme))
            return {};
        links.push_back({href, QString()});
        if (links.size() > size_t(MaxLinks))
            break;
    }
    return links;
}

QString NotebookMime::titleFor(const QString &href)
{
    const QUrl url(href, QUrl::TolerantMode);
    QString title;
    // Port, query and fragment are not part of the title. An address such as "magnet:?xt=1" has
    // neither host nor path, so the title comes out empty and the whole link stands in below.
    if (url.isValid())
        title = url.host(QUrl::PrettyDecoded) + url.path(QUrl::PrettyDecoded);
    while (title.endsWith(u'/'))
        title.chop(1);
    return title.isEmpty() ? href : title;
}

namespace {

// The anchors of an HTML fragment as the SAX callbacks meet them; nothing else is kept.
struct AnchorReader
{
    std::vector<MimeLink> links;
    // While this is set, links.back() is the open anchor; end() writes its title there.
    bool inAnchor = false;
    // Kept as UTF-8 bytes and decoded once in end(), because the parser may deliver one text in
    // several pieces.
    QByteArray text; // of the anchor open now
    bool tooMany = false;

    void start(const xmlChar *name, const xmlChar **attributes)
    {
        if (tooMany || xmlStrcasecmp(name, reinterpret_cast<const xmlChar *>("a")) != 0)
            return;
        // An anchor that starts inside an open one closes it first, so each text goes to its own
        // link. An anchor without href then leaves inAnchor false, and its text is ignored.
        end();
        // libxml2 passes names and values in turn, ended by a null name, or a null array when
        // there are no attributes. The value is null for an attribute written without one.
        for (const xmlChar **a = attributes; a && a[0]; a += 2) {
            if (xmlStrcasecmp(a[0], reinterpret_cast<const xmlChar *>("href")) != 0 || !a[1])
                continue;
            if (links.size() >= size_t(NotebookMime::MaxLinks)) {
                tooMany = true;
                return;
            }
            links.push_back({QString::fromUtf8(reinterpret_cast<const char *>(a[1])).trimmed(), QString()});
            inAnchor = true;
            text.clear();
            return;
        }
    }
    void characters(const xmlChar *chars, int length)
    {
        // Stops collecting at 4 bytes for each character a title may have, 4096 in all. The last
        // piece may go beyond that; itemFor cuts the title to its final length.
        if (inAnchor && text.size() < NotebookMime::MaxTitleLength * 4)
            text.append(reinterpret_cast<const char *>(chars), length);
    }
    void end()
    {
        // Called for a closing tag, for the next anchor and at the end of the input; without an
        // open anchor it does nothing, so repeated calls do no harm.
        if (!inAnchor)
            return;
        inAnchor = false;
        links.back().title = QString::fromUtf8(text).simplified();
    }
};

AnchorReader *readerOf(void *context)
{
    return static_cast<AnchorReader *>(static_cast<htmlParserCtxtPtr>(context)->_private);
}

// Freeing a parser context does not free the document it points to, so that goes first, while the
// context can still be asked for it.
struct HtmlContextDeleter
{
    void operator()(htmlParserCtxtPtr context) const
    {
        if (context->myDoc)
            xmlFreeDoc(context->myDoc);
        htmlFreeParserCtxt(context);
    }
};

} // namespace

std::vector<MimeLink> NotebookMime::parseHtml(const QByteArray &data)
{
    AnchorReader reader;
    // Decoded here and passed on as UTF-8, so one fixed encoding fits whatever the other program
    // sent.
    const QByteArray input = limitAttributes(decodeText(data).toUtf8(), {"href"});
    // libxml2 can answer an empty buffer with a null context, which the check below would report
    // as lack of memory.
    if (input.isEmpty())
        return {};
    xmlInitParser();
    std::unique_ptr<htmlParserCtxt, HtmlContextDeleter> context(
        htmlCreateMemoryParserCtxt(input.constData(), int(input.size())));
    if (!context)
        throw std::bad_alloc();
    // Together with HTML_PARSE_IGNORE_ENC this holds the parser to UTF-8, even when a meta tag in
    // the fragment names another charset.
    xmlSwitchEncoding(context.get(), XML_CHAR_ENCODING_UTF8);
    htmlCtxtUseOptions(context.get(), HTML_PARSE_NONET | HTML_PARSE_RECOVER | HTML_PARSE_NOIMPLIED |
                                          HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_IGNORE_ENC);
    // Only these callbacks: no document is built, nothing is loaded.
    std::memset(context->sax, 0, sizeof(*context->sax));
    // The memset also cleared this marker, which tells libxml2 that the table is a SAX2 one.
    context->sax->initialized = XML_SAX2_MAGIC;
    // The callbacks are plain C function pointers and can capture nothing; they reach the reader
    // through _private, which has to be set before the parse starts.
    context->sax->startElement = [](void *ctx, const xmlChar *name, const xmlChar **attributes) {
        readerOf(ctx)->start(name, attributes);
    };
    context->sax->endElement = [](void *ctx, const xmlChar *name) {
        if (xmlStrcasecmp(name, reinterpret_cast<const xmlChar *>("a")) == 0)
            readerOf(ctx)->end();
    };
    context->sax->characters = [](void *ctx, const xmlChar *chars, int length) {
        readerOf(ctx)->characters(chars, length);
    };
    // Blanks the parser considers ignorable still part words: without this, "<b>New</b>
    // <i>docs</i>" in an anchor could be titled "Newdocs".
    context->sax->ignorableWhitespace = context->sax->characters;
    context->_private = &reader;
    htmlParseDocument(context.get());
    // Gives an anchor that is still open at the end of the input its title.
    reader.end();
    if (reader.tooMany)
        reader.links.push_back({}); // one more than is taken: the caller refuses them all
    return reader.links;
}

std::optional<QStringList> NotebookMime::itemFor(const MimeLink &link, QString *leftOutScheme)
{
    const QString &href = link.href;
    const bool usable = !href.isEmpty() && href.size() <= MaxHrefLength &&
                        std::none_of(href.cbegin(), href.cend(),
                                     [](QChar c) { return isControl(c.unicode()) || isSpace(c.unicode()); });
    const BookmarkLink kept = usable ? BookmarkSchemes::linkFor(href) : BookmarkLink();
    if (!kept.kept) {
        // The scheme is reported only for a link of acceptable form. One that is empty, too long
        // or holds blanks or controls gives an empty scheme, as its scheme was not the reason.
        if (leftOutScheme)
            *leftOutScheme = usable ? kept.scheme : QString();
        return std::nullopt;
    }
    // Trimmed after the controls are replaced, and tested for emptiness after that, so a title of
    // blanks alone falls back to the host and path.
    QString title = withoutControls(ImportTree::title(link.title)).trimmed();
    if (title.isEmpty())
        title = withoutControls(titleFor(href));
    if (title.size() > MaxTitleLength)
        title.truncate(MaxTitleLength);
    return QStringList{title, addressAsTyped(kept.address), kept.kind, QStringLiteral(" ")};
}

bool NotebookMime::mayHoldNodes(const QMimeData *data)
{
    // RecordFormat is not asked for: records alone give no nodes, they only add to those of the
    // subtree format.
    return data && (data->hasFormat(SubtreeFormat) || data->hasFormat(MozUrlFormat) ||
                    data->hasFormat(NetscapeUrlFormat) || data->hasFormat(UriListFormat) ||
                    data->hasFormat(HtmlFormat) || data->hasText());
}

namespace {

enum class LinkFormat { MozUrl, Html, UriList, Plain };

// The links one format of data holds; nullopt when the format is absent or empty, tooLarge set when
// it holds more than is taken at once.
std::optional<std::vector<MimeLink>> linksIn(const QMimeData *data, const QString &format, LinkFormat kind,
                                             bool *tooLarge)
{
    // Sets the flag and gives no links. The flag is not cleared for later formats, so nodesFrom
    // can still name the size as the reason once all of them have failed.
    auto refuse = [tooLarge] {
        *tooLarge = true;
        return std::nullopt;
    };
    std::vector<MimeLink> links;
    if (kind == LinkFormat::Plain) {
        if (!data->hasText())
            return std::nullopt;
        const QString text = data->text();
        // The size counts UTF-16 units of two bytes each, hence half of the byte limit.
        if (text.size() > NotebookMime::MaxTextBytes / 2)
            return refuse();
        links = NotebookMime::parsePlainText(text);
    } else {
        const QByteArray bytes = data->hasFormat(format) ? data->data(format) : QByteArray();
        if (bytes.isEmpty())
            return std::nullopt;
        if (bytes.size() > NotebookMime::MaxTextBytes)
            return refuse();
        links = kind == LinkFormat::MozUrl ? NotebookMime::parseMozUrl(bytes)
                : kind == LinkFormat::Html ? NotebookMime::parseHtml(bytes)
                                           : NotebookMime::parseUriList(bytes);
    }
    if (links.size() > size_t(NotebookMime::MaxLinks))
        return refuse();
    // Firefox gives a dragged link's title alone as well; Qt on X11 reads its text/x-moz-url as
    // text/uri-list, without the titles.
    if (links.size() == 1 && links.front().title.isEmpty() && data->hasFormat(MozUrlDescFormat)) {
        // Used for a single link only, since the format carries one title. If it is too long or
        // empty, the link stays without a title and itemFor derives one from the address.
        const QByteArray desc = data->data(MozUrlDescFormat);
        if (desc.size() <= NotebookMime::MaxTitleLength * 4)
            links.front().title = linesOf(NotebookMime::decodeText(desc)).value(0).trimmed();
    }
    return links;
}

// One item per link that is kept; the others counted.
MimeNodes itemsFor(const std::vector<MimeLink> &links)
{
    MimeNodes found;
    for (const MimeLink &link : links) {
        QString scheme;
        if (std::optional<QStringList> list = NotebookMime::itemFor(link, &scheme)) {
            // Copied out first, because the call below moves list away and the order in which
            // arguments are evaluated is not fixed.
            const QString title = list->at(LineTitle);
            found.nodes.push_back(
                std::make_unique<NotebookNode>(title, std::move(list), ImageClosedFolder, ImageClosedFolder));
        } else if (found.leftOut++ == 0) {
            // The count goes up for each link left out, but the scheme is kept from the first one
            // alone.
            found.leftOutScheme = scheme;
        }
    }
    return found;
}

} // namespace

MimeNodes NotebookMime::nodesFrom(const QMimeData *data)
{
    MimeNodes out;
    // Set in advance for the return on null data; a subtree that was read or the choice at the end
    // replaces it.
    out.refusal = MimeRefusal::NoLink;
    if (!data)
        return out;
    bool damaged = false;
    bool tooLarge = false;
    if (data->hasFormat(SubtreeFormat)) {
        const QByteArray bytes = data->data(SubtreeFormat);
        // Checked here as well as in decodeSubtrees, whose nullopt does not tell the reasons
        // apart: without this, data that is too large would be reported as damaged.
        if (bytes.size() > MaxBytes) {
            tooLarge = true;
        } else if (auto nodes = decodeSubtrees(bytes)) {
            out.nodes = std::move(*nodes);
            out.fromSubtree = true;
            out.refusal = MimeRefusal::None;
            // A record that cannot be read leaves the nodes as they are: they are pasted without it.
            if (data->hasFormat(RecordFormat)) {
                if (const auto origin = applyRecords(data->data(RecordFormat), out.nodes, &out.cutIds)) {
                    out.withRecords = true;
                    out.origin = *origin;
                }
            }
            // A subtree that could be read ends the search, so the link formats fillCopyData
            // offers beside it do not add the same node again.
            return out;
        } else {
            // Not the end yet: the link formats may still give an item, and the damage is reported
            // only if none does.
            damaged = true;
        }
    }

    // The first format that gives an item wins: the ones with titles first.
    const std::pair<QString, LinkFormat> formats[] = {{MozUrlFormat, LinkFormat::MozUrl},
                                                      {NetscapeUrlFormat, LinkFormat::MozUrl},
                                                      // A browser's link copy: the anchor has the title
                                                      // that Qt's text/uri-list lacks.
                                                      {HtmlFormat, LinkFormat::Html},
                                                      {UriListFormat, LinkFormat::UriList},
                                                      {QStringLiteral("text/plain"), LinkFormat::Plain}};
    for (const auto &[format, kind] : formats) {
        const std::optional<std::vector<MimeLink>> links = linksIn(data, format, kind, &tooLarge);
        if (!links)
            continue;
        MimeNodes found = itemsFor(*links);
        // Links left out beside the kept ones stay counted in found.leftOut, so the caller can
        // still tell of them.
        if (found.ok())
            return found;
        // Only the first format with links left out is remembered: the formats usually repeat the
        // same links, and a sum would count them several times.
        if (found.leftOut > 0 && out.leftOut == 0) {
            out.leftOut = found.leftOut;
            out.leftOutScheme = found.leftOutScheme;
        }
    }
    // Reached when no format gave an item. Damage to the program's own format outranks the size,
    // and both outrank links left out.
    out.refusal = damaged           ? MimeRefusal::Damaged
                  : tooLarge        ? MimeRefusal::TooLarge
                  : out.leftOut > 0 ? MimeRefusal::LeftOut
                                    : MimeRefusal::NoLink;
    return out;
}
