// Tests of the clipboard and drag formats: the subtree format's round trip and its refusals, the
// links of browsers and file managers as they offer them, what Copy offers, and the document's
// paste, cut and drop steps.
#include "NotebookDocument.h"
#include "NotebookMime.h"
#include "NotebookWalk.h"

#include <QMimeData>
#include <QStringEncoder>
#include <QTest>
#include <QUndoStack>

namespace {
// Everything a subtree holds, one line per node: level, text, list, pictures.
QStringList dump(const std::vector<std::unique_ptr<NotebookNode>> &tops)
{
    // The nodes' ids and records are not printed, so tests that care about those compare them
    // separately.
    QStringList out;
    NotebookNode root;
    for (const auto &top : tops) {
        // The marker opens each top, so two trees side by side and one tree holding both print
        // differently.
        out << QStringLiteral("--");
        auto visit = [&out](const NotebookNode &node, int level) {
            out << QStringLiteral("%1 %2 | %3 | %4,%5")
                       .arg(level)
                       .arg(node.text(), node.hasDetailList()
                                             ? QStringLiteral("[") + node.detailList()->join(u'/') + u']'
                                             : QStringLiteral("<none>"))
                       .arg(node.imageIndex())
                       .arg(node.selectedImageIndex());
        };
        // walkNotebook visits the nodes below the one it is given and not that node itself, so the
        // top is visited by hand first.
        visit(*top, 0);
        walkNotebook(*top, visit);
    }
    return out;
}

// Work(Tools(Compilers(Deep)),Empty list,Loaded): lists of every shape, pictures of both kinds.
std::unique_ptr<NotebookNode> sampleTree()
{
    // Six nodes, in tree order: 0 Work, 1 Tools, 2 Compilers, 3 Deep, 4 Empty list, 5 Loaded.
    // Later tests reach them by child index and by these positions, so adding or moving a node
    // here changes what they look at.
    auto work = std::make_unique<NotebookNode>(QStringLiteral("Work"), std::nullopt, ImageGlobe, ImageGlobe);
    // appendChild takes ownership and hands back a plain pointer, which is good for as long as the
    // tree is. The text differs from the list's first line, so a mix-up of the two would show in
    // the round trip, and its ampersand exercises the escaping in copied HTML.
    NotebookNode *tools = work->appendChild(std::make_unique<NotebookNode>(
        QStringLiteral("Tools & more"),
        QStringList{QStringLiteral("Tools"), QStringLiteral("tools.example/a?b=1"), QStringLiteral("Http"),
                    QStringLiteral("first comment"), QStringLiteral("ünïcödé ✓")},
        ImageClosedFolder, ImageOpenFolder));
    NotebookNode *compilers = tools->appendChild(std::make_unique<NotebookNode>(
        QStringLiteral("Compilers"), QStringList{QStringLiteral("Compilers"), QStringLiteral("ftp.example"),
                                                 QStringLiteral("Ftp"), QStringLiteral(" ")}));
    // No list at all here, against a list of no lines on the next node: the encoding writes
    // 0xffffffff as the line count for the first and 0 for the second.
    compilers->appendChild(std::make_unique<NotebookNode>(QStringLiteral("Deep"), std::nullopt));
    work->appendChild(std::make_unique<NotebookNode>(QStringLiteral("Empty list"), QStringList{}));
    // Empty text and empty lines with a length of zero, and two different pictures, so swapping
    // the normal and the selected one in the format would be noticed.
    work->appendChild(std::make_unique<NotebookNode>(
        QString(), QStringList{QString(), QString(), QStringLiteral("Gopher")}, ImagePagePencil, ImageEmpty));
    return work;
}

// As Firefox puts text/x-moz-url on the clipboard: UTF-16, little-endian, no byte order mark.
QByteArray utf16le(const QString &text)
{
    // The encoder writes a byte order mark only when asked to, so "a" becomes 61 00. Rows that
    // want a mark put FF FE in front themselves.
    return QStringEncoder(QStringConverter::Utf16LE).encode(text);
}

// A valid encoding, taken apart and changed by the refusal cases.
QByteArray u32(quint32 v)
{
    // Least significant byte first, whatever the machine's own order: 1000, which is 0x3E8,
    // becomes E8 03 00 00.
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
    return out;
}
// One node as the subtree format stores it: level (4 bytes), picture, selected picture (1 byte
// each), text length in bytes (4), the text, line count (4). nodeBytes(0, "a") is therefore 15
// bytes. A negative count means no list. The lines themselves are not written, so a caller that
// passes a count adds them or leaves them missing on purpose.
QByteArray nodeBytes(quint32 level, QByteArray text, qint64 lines = -1, quint8 image = 0)
{
    // The sum starts with a QByteArray, so the two chars are appended as bytes instead of being
    // added up as numbers.
    QByteArray out = u32(level) + char(image) + char(0) + u32(quint32(text.size())) + text;
    out += u32(lines < 0 ? 0xffffffffu : quint32(lines));
    return out;
}
// The eight bytes a subtree begins with. The number of nodes follows as four bytes, then the nodes
// in tree order.
const QByteArray Header = QByteArrayLiteral("LQYSUBT1");

// The sample tree with records on three nodes; Tools and Loaded share one icon's bytes.
std::unique_ptr<NotebookNode> sampleTreeWithRecords()
{
    // Work, Compilers and Empty list keep an empty record, so the tests also see nodes that have
    // nothing to bring along.
    auto tree = sampleTree();
    // The length is given because these are raw bytes and not text. Copying a QByteArray shares
    // its buffer, so both records refer to one block of icon data.
    const QByteArray icon = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'i');
    NodeRecord tools;
    tools.added = 1'600'000'000'000;
    tools.modified = 1'600'000'100'000;
    tools.opened = 1'700'000'000'000;
    tools.tags = QStringList{QStringLiteral("dev"), QStringLiteral("ünï")};
    tools.keyword = QStringLiteral("tl");
    tools.browserId = QStringLiteral("firefox:abcdefghijkl");
    tools.icon = icon;
    tree->child(0)->setRecord(tools);
    // A record with a single field set, on the deepest node: the tests look for this 5 to see that
    // the entry reached Deep.
    NodeRecord deep;
    deep.added = 5;
    tree->child(0)->child(0)->child(0)->setRecord(deep);
    NodeRecord loaded;
    loaded.icon = icon;
    tree->child(2)->setRecord(loaded);
    return tree;
}

// Every node's record and identity, in tree order.
std::vector<const NotebookNode *> inOrder(const std::vector<std::unique_ptr<NotebookNode>> &tops)
{
    // A parent comes before its children, and children come in their own order, so position i
    // names the same node in a tree and in its copy. The pointers belong to the trees passed in
    // and must not outlive them.
    std::vector<const NotebookNode *> out;
    for (const auto &top : tops) {
        out.push_back(top.get());
        walkNotebook(*top, [&out](const NotebookNode &node, int) { out.push_back(&node); });
    }
    return out;
}
std::vector<const NotebookNode *> inOrder(const NotebookNode &top)
{
    std::vector<const NotebookNode *> out{&top};
    walkNotebook(top, [&out](const NotebookNode &node, int) { out.push_back(&node); });
    return out;
}

// Three parallel lists: position i in each of them belongs to the same top-level node.
struct Items
{
    QStringList titles, addresses, kinds;
};
// Children are not looked at, as nodes made from links stand side by side at the top.
Items itemsOf(const MimeNodes &nodes)
{
    Items out;
    for (const auto &node : nodes.nodes) {
        out.titles << node->text();
        out.addresses << node->line(LineAddress);
        out.kinds << node->line(LineType);
    }
    return out;
}
} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table, and the slot of
// the same name without the ending runs once per row, fetching columns by name, so the column
// names and types must agree between the two. No slot leaves anything behind for the next one.
class TstNotebookMime : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void subtreeRoundTrip()
    {
        const auto tree = sampleTree();
        const auto other =
            std::make_unique<NotebookNode>(QStringLiteral("Second"), QStringList{"S", "s.example", "Https"});
        // Two tops in one encoding, so the second has to be recognised by its level 0 after the
        // first has gone down to level 3.
        const NotebookNode *nodes[] = {tree.get(), other.get()};
        const QByteArray bytes = NotebookMime::encodeSubtrees(nodes);
        const auto decoded = NotebookMime::decodeSubtrees(bytes);
        QVERIFY(decoded);
        // dump takes a vector of owned trees, while the originals are const and cannot be moved
        // into one, so copies stand in for them.
        std::vector<std::unique_ptr<NotebookNode>> expected;
        expected.push_back(copyNotebookTree(*tree));
        expected.push_back(copyNotebookTree(*other));
        QCOMPARE(dump(*decoded), dump(expected));
        QCOMPARE(decoded->size(), size_t(2));
        // Checks Deep's depth by walking to it, without relying on dump, which could hide the same
        // mistake on both sides.
        QCOMPARE((*decoded)[0]->child(0)->child(0)->child(0)->text(), QStringLiteral("Deep"));
    }

    void deepSubtreeWithoutRecursion()
    {
        // Deeper than any stack would carry in recursion, up to the limit; one more is refused.
        auto encodeChain = [](int levels) {
            // A chain of n nodes ends at level n - 1. MaxLevel + 1 nodes therefore end exactly on
            // the limit and are read, and MaxLevel + 2 end one level below it and are refused.
            // Building, encoding and freeing the chain all happen here, so these have to cope with
            // the depth too, not just the decoder.
            auto top = std::make_unique<NotebookNode>(QStringLiteral("0"));
            NotebookNode *last = top.get();
            for (int i = 1; i < levels; ++i)
                last = last->appendChild(std::make_unique<NotebookNode>(QString::number(i)));
            const NotebookNode *nodes[] = {top.get()};
            return NotebookMime::encodeSubtrees(nodes);
        };
        const auto decoded = NotebookMime::decodeSubtrees(encodeChain(NotebookMime::MaxLevel + 1));
        QVERIFY(decoded);
        QVERIFY(!NotebookMime::decodeSubtrees(encodeChain(NotebookMime::MaxLevel + 2)));
    }

    void malformedSubtreesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A complete node of 15 bytes. Rows built on it are well formed except for the one thing
        // their name says.
        const QByteArray one = nodeBytes(0, "a");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("other magic") << QByteArray("LQYSUBT2") + u32(1) + one;
        QTest::newRow("no nodes") << Header + u32(0);
        // 1000 nodes announced and 15 bytes present. The count comes from outside, so it has to be
        // held against the data before it is believed.
        QTest::newRow("count beyond the data") << Header + u32(1000) + one;
        QTest::newRow("count beyond the limit") << Header + u32(0xffffffffu) + one;
        // Everything announced has been read and one byte is left over, which is refused instead
        // of ignored.
        QTest::newRow("trailing byte") << Header + u32(1) + one + 'x';
        QTest::newRow("first node not at the top") << Header + u32(1) + nodeBytes(1, "a");
        // From level 0 to level 2 with nothing at level 1: the second node would have no parent. A
        // level may rise by one at most from one node to the next.
        QTest::newRow("level jumps two") << Header + u32(2) + one + nodeBytes(2, "b");
        QTest::newRow("unknown picture") << Header + u32(1) + nodeBytes(0, "a", -1, 6);
        // Written out by hand, because nodeBytes always states the true text length. Here it says
        // 0x7fffffff and two bytes follow.
        QTest::newRow("text longer than the data")
            << Header + u32(1) + u32(0) + '\0' + '\0' + u32(0x7fffffff) + "ab";
        // 0x10000000 lines are announced and the data ends right there, so reserving room for them
        // on trust would cost a great deal of memory.
        QTest::newRow("line count beyond the data") << Header + u32(1) + nodeBytes(0, "a", 0x10000000);
        // One line is announced with a length of 5, and 2 bytes of it are there.
        QTest::newRow("line cut short") << Header + u32(1) + nodeBytes(0, "a", 1) + u32(5) + "ab";
    }
    void malformedSubtreesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!NotebookMime::decodeSubtrees(bytes));
        // The same bytes as the sole format on offer. The refusal must be Damaged and not NoLink,
        // for the empty payload too: the format was there but could not be read.
        QMimeData data;
        data.setData(NotebookMime::SubtreeFormat, bytes);
        const MimeNodes nodes = NotebookMime::nodesFrom(&data);
        QVERIFY(!nodes.ok());
        QCOMPARE(nodes.refusal, MimeRefusal::Damaged);
    }

    void everyTruncationIsRefused()
    {
        const auto tree = sampleTree();
        const NotebookNode *nodes[] = {tree.get()};
        const QByteArray bytes = NotebookMime::encodeSubtrees(nodes);
        // Each proper prefix is tried, from no bytes to all but the last. The count at the front
        // promises more nodes or fields than a prefix holds, so none may pass for a smaller tree.
        // The message gives the length that did.
        for (qsizetype n = 0; n < bytes.size(); ++n)
            QVERIFY2(!NotebookMime::decodeSubtrees(bytes.left(n)), qPrintable(QString::number(n)));
    }

    void browsersLinks_data()
    {
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<QList<QByteArray>>("payloads");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QStringList>("kinds");
        using L = QList<QByteArray>;
        // Firefox: text/x-moz-url in UTF-16 without a mark, "url\ntitle", beside its other formats.
        QTest::newRow("Firefox") << QStringList{"text/x-moz-url", "text/uri-list", "text/plain"}
                                 << L{utf16le("https://www.example.org/docs/\nExample Docs"),
                                      "https://www.example.org/docs/\r\n", "https://www.example.org/docs/"}
                                 << QStringList{"Example Docs"} << QStringList{"www.example.org/docs/"}
                                 << QStringList{"Https"};
        // Lines go in pairs, address then title, so four lines make two links. The mark must be
        // dropped and not end up in front of the first scheme.
        QTest::newRow("Firefox, two links and a mark")
            << QStringList{"text/x-moz-url"}
            << L{QByteArray("\xff\xfe", 2) + utf16le("http://a.example/x\nA\nftp://files.example/pub\nFiles")}
            << QStringList{"A", "Files"} << QStringList{"a.example/x", "files.example/pub"}
            << QStringList{"Http", "Ftp"};
        // As Qt on X11 hands a Firefox link over: its text/x-moz-url read as text/uri-list, the title
        // alone in text/x-moz-url-desc.
        QTest::newRow("Firefox through X11")
            << QStringList{"text/uri-list", "text/x-moz-url-desc", "text/plain"}
            << L{"https://www.example.org/docs/\r\n", utf16le("Example Docs"),
                 "https://www.example.org/docs/"}
            << QStringList{"Example Docs"} << QStringList{"www.example.org/docs/"} << QStringList{"Https"};
        // The same format name with one byte per character, so the encoding has to be told from
        // the bytes and not from the format.
        QTest::newRow("x-moz-url in UTF-8")
            << QStringList{"text/x-moz-url"} << L{"http://a.example/\nTitle"} << QStringList{"Title"}
            << QStringList{"a.example/"} << QStringList{"Http"};
        // Chromium: text/uri-list with text/plain, no title: the host and path stand in.
        QTest::newRow("Chromium") << QStringList{"text/uri-list", "text/plain"}
                                  << L{"https://news.example.com/a/b.html\r\n",
                                       "https://news.example.com/a/b.html"}
                                  << QStringList{"news.example.com/a/b.html"}
                                  << QStringList{"news.example.com/a/b.html"} << QStringList{"Https"};
        QTest::newRow("_NETSCAPE_URL")
            << QStringList{"_NETSCAPE_URL"} << L{"http://n.example/\nNetscape"} << QStringList{"Netscape"}
            << QStringList{"n.example/"} << QStringList{"Http"};
        // A file manager: several files, a comment line, percent-encoded names.
        QTest::newRow("file manager")
            << QStringList{"text/uri-list"}
            << L{"# from the file manager\r\nfile:///home/u/My%20Notes.txt\r\nfile:///tmp/b.pdf\r\n"}
            << QStringList{"/home/u/My Notes.txt", "/tmp/b.pdf"}
            << QStringList{"file:///home/u/My%20Notes.txt", "file:///tmp/b.pdf"}
            << QStringList{"File", "File"};
        // Blanks and the line end around the address are trimmed. With no title on offer, the
        // address without its scheme serves as one.
        QTest::newRow("plain text address")
            << QStringList{"text/plain"} << L{"  mailto:someone@example.org \n"}
            << QStringList{"someone@example.org"} << QStringList{"someone@example.org"}
            << QStringList{"Email"};
        // News, like File above, keeps its scheme in the address, and only the title goes without
        // it. The second line shows that the choice is made per link: https is taken off.
        QTest::newRow("plain text, two lines")
            << QStringList{"text/plain"} << L{"news:comp.lang.c\nhttps://x.example"}
            << QStringList{"comp.lang.c", "x.example"} << QStringList{"news:comp.lang.c", "x.example"}
            << QStringList{"News", "Https"};
        // A browser's link copy as Qt on X11 sees it: the anchor in text/html has the title the
        // uri-list lacks; escapes of non-ASCII text are kept as the user types them, ASCII ones stay.
        QTest::newRow("link copy with text/html")
            << QStringList{"text/uri-list", "text/html"}
            << L{"https://de.example.org/wiki/Stra%C3%9Fe%20Nord\r\n",
                 "<meta charset=\"utf-8\"><a "
                 "href=\"https://de.example.org/wiki/Stra%C3%9Fe%20Nord\">Stra\xc3\x9f"
                 "e &ndash; Wiki</a>"}
            << QStringList{QStringLiteral("Stra\u00dfe \u2013 Wiki")}
            << QStringList{QStringLiteral("de.example.org/wiki/Stra\u00dfe%20Nord")} << QStringList{"Https"};
        // Tag and attribute names in either case, both kinds of quotes, &amp; decoded in the
        // address, and nested tags removed from the title with its line break and blank run folded
        // into one space. The third anchor has no scheme and gives no item, so three anchors make
        // two links.
        QTest::newRow("copied selection with two anchors")
            << QStringList{"text/html", "text/plain"}
            << L{"<p>See <a href='http://a.example/x?p=1&amp;q=2'>the\n <b>A</b> page</a> and <A "
                 "HREF=\"ftp://"
                 "f.example/\">files</A>, <a href=\"/relative\">here</a>.</p>",
                 "See the A page and files, here."}
            << QStringList{"the A page", "files"} << QStringList{"a.example/x?p=1&q=2", "f.example/"}
            << QStringList{"Http", "Ftp"};
        QTest::newRow("text/html in UTF-16 with a mark")
            << QStringList{"text/html"}
            << L{QByteArray("\xff\xfe", 2) + utf16le(QStringLiteral("<a href=\"http://u.example/\">U</a>"))}
            << QStringList{"U"} << QStringList{"u.example/"} << QStringList{"Http"};
        // The address inside the paragraph is not an anchor, so text/html yields nothing and the
        // next format is asked. The title loses the bare slash at the end, the address keeps it.
        QTest::newRow("selection without anchors: the plain text")
            << QStringList{"text/html", "text/plain"} << L{"<p>http://p.example/</p>", "http://p.example/"}
            << QStringList{"p.example"} << QStringList{"p.example/"} << QStringList{"Http"};
        // C3 opens a two-byte character, but 28 cannot continue it, so the escapes stay. E2 80 AE
        // is valid UTF-8 for U+202E, which reverses the direction of text, and it stays escaped as
        // well.
        QTest::newRow("escapes that are not UTF-8 stay")
            << QStringList{"text/html"} << L{"<a href=\"http://e.example/a%C3%28b%E2%80%AEc\">E</a>"}
            << QStringList{"E"} << QStringList{"e.example/a%C3%28b%E2%80%AEc"} << QStringList{"Http"};
        // Escape and bell each become one U+FFFD. The printable rest of the sequence, [2J, stays
        // in the title.
        QTest::newRow("control characters in a title")
            << QStringList{"text/x-moz-url"}
            << L{utf16le(QStringLiteral("http://t.example\nA\x1b[2JB\u0007"))}
            << QStringList{QStringLiteral("A\uFFFD[2JB\uFFFD")} << QStringList{"t.example"}
            << QStringList{"Http"};
    }
    void browsersLinks()
    {
        QFETCH(QStringList, formats);
        QFETCH(QList<QByteArray>, payloads);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, addresses);
        QFETCH(QStringList, kinds);
        QMimeData data;
        for (qsizetype i = 0; i < formats.size(); ++i)
            data.setData(formats.at(i), payloads.at(i));
        // The quick question and the full reading must agree: a payload that gives nodes may not
        // be turned down beforehand.
        QVERIFY(NotebookMime::mayHoldNodes(&data));
        const MimeNodes nodes = NotebookMime::nodesFrom(&data);
        QVERIFY(nodes.ok());
        QVERIFY(!nodes.fromSubtree);
        const Items items = itemsOf(nodes);
        QCOMPARE(items.titles, titles);
        QCOMPARE(items.addresses, addresses);
        QCOMPARE(items.kinds, kinds);
        // Each is an item as Add makes one: closed folder, one blank comment line.
        for (const auto &node : nodes.nodes) {
            // The four lines are title, address, kind and comment.
            QCOMPARE(node->detailList()->size(), 4);
            QCOMPARE(node->line(LineFirstComment), QStringLiteral(" "));
            QCOMPARE(node->imageIndex(), int(ImageClosedFolder));
        }
    }

    void unusableData_data()
    {
        // NoLink means nothing in the data reads as a link, LeftOut that there was one but it was
        // not taken, TooLarge that there were too many. The scheme is filled in where it is the
        // reason for leaving the link out, and is otherwise empty.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("scheme");
        QTest::newRow("nothing") << QString() << QByteArray() << int(MimeRefusal::NoLink) << QString();
        QTest::newRow("prose") << "text/plain" << QByteArray("just some words") << int(MimeRefusal::NoLink)
                               << QString();
        QTest::newRow("prose with a colon")
            << "text/plain" << QByteArray("note: call back") << int(MimeRefusal::NoLink) << QString();
        // Has the form of scheme and rest, yet "re" is no known scheme, so it counts as prose and
        // not as a link left out.
        QTest::newRow("word and colon")
            << "text/plain" << QByteArray("re:subject") << int(MimeRefusal::NoLink) << QString();
        QTest::newRow("no scheme") << "text/plain" << QByteArray("example.org/page")
                                   << int(MimeRefusal::NoLink) << QString();
        // In plain text one line that is not a link makes the whole text prose. A text/uri-list is
        // treated differently: there the good links are kept.
        QTest::newRow("an address line and prose") << "text/plain" << QByteArray("http://a.example\nand more")
                                                   << int(MimeRefusal::NoLink) << QString();
        QTest::newRow("code") << "text/uri-list" << QByteArray("javascript:alert(1)\r\n")
                              << int(MimeRefusal::LeftOut) << "javascript";
        QTest::newRow("data link") << "text/x-moz-url" << utf16le("data:text/html,<b>x</b>\nx")
                                   << int(MimeRefusal::LeftOut) << "data";
        // The blank sits in the host. The http scheme is not what is wrong, so no scheme is
        // reported.
        QTest::newRow("space inside") << "text/x-moz-url" << QByteArray("http://a b.example/\ntitle")
                                      << int(MimeRefusal::LeftOut) << QString();
        // The part before the filling has 17 characters, so the link is MaxHrefLength + 17 long.
        QTest::newRow("overlong link")
            << "text/uri-list"
            << QByteArray("http://a.example/" + QByteArray(NotebookMime::MaxHrefLength, 'x'))
            << int(MimeRefusal::LeftOut) << QString();
        QByteArray many;
        // Counting up to and including MaxLinks makes one link more than allowed. The hosts all
        // differ, so folding duplicates could not bring the number back under the limit.
        for (int i = 0; i <= NotebookMime::MaxLinks; ++i)
            many += "http://h" + QByteArray::number(i) + ".example/\r\n";
        QTest::newRow("too many links") << "text/uri-list" << many << int(MimeRefusal::TooLarge) << QString();
        QTest::newRow("html without anchors") << "text/html" << QByteArray("<p>no <i>links</i> here</p>")
                                              << int(MimeRefusal::NoLink) << QString();
        QTest::newRow("html anchors of code")
            << "text/html" << QByteArray("<a href=\"javascript:alert(1)\">x</a>") << int(MimeRefusal::LeftOut)
            << "javascript";
        QByteArray anchors;
        for (int i = 0; i <= NotebookMime::MaxLinks; ++i)
            anchors += "<a href=\"http://h" + QByteArray::number(i) + ".example/\">h</a>";
        QTest::newRow("too many anchors")
            << "text/html" << anchors << int(MimeRefusal::TooLarge) << QString();
        // Each attribute name is different. A reader that compared every new name with all earlier
        // ones would make about 20 billion comparisons here, so this row also holds the parser to
        // roughly linear time.
        QByteArray attributes = "<a";
        for (int i = 0; i < 200'000; ++i)
            attributes += " x" + QByteArray::number(i) + "=\"1\"";
        QTest::newRow("an anchor of 200,000 attributes and no href")
            << "text/html" << attributes + ">x</a>" << int(MimeRefusal::NoLink) << QString();
        // A mark followed by half a UTF-16 unit. The length is given because the literal holds a
        // zero byte, at which it would otherwise end.
        QTest::newRow("odd UTF-16") << "text/x-moz-url" << QByteArray("\xff\xfe\x00", 3)
                                    << int(MimeRefusal::NoLink) << QString();
    }
    void unusableData()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, payload);
        QFETCH(int, refusal);
        QFETCH(QString, scheme);
        QMimeData data;
        // The row without a format leaves the data with no formats at all, which is different from
        // an empty payload under some name.
        if (!format.isEmpty())
            data.setData(format, payload);
        const MimeNodes nodes = NotebookMime::nodesFrom(&data);
        QVERIFY(!nodes.ok());
        QCOMPARE(int(nodes.refusal), refusal);
        QCOMPARE(nodes.leftOutScheme, scheme);
    }

    void someLinksLeftOut()
    {
        QMimeData data;
        // Two of three links are left out, for different schemes. The count covers both, and the
        // scheme named is that of the first.
        data.setData("text/uri-list", "javascript:void(0)\r\nhttps://kept.example/\r\nabout:blank\r\n");
        const MimeNodes nodes = NotebookMime::nodesFrom(&data);
        QCOMPARE(itemsOf(nodes).addresses, QStringList{"kept.example/"});
        QCOMPARE(nodes.leftOut, 2);
        QCOMPARE(nodes.leftOutScheme, QStringLiteral("javascript"));
    }

    void damagedSubtreeFallsBackToLinks()
    {
        QMimeData data;
        // The opening bytes are right, so the decoder gets past them. The next four, " bro", read
        // as a count of about 1.87 billion nodes with three bytes left. Damaged data matters only
        // when no other format gives a link.
        data.setData(NotebookMime::SubtreeFormat, "LQYSUBT1 broken");
        data.setData("text/uri-list", "https://still.example/\r\n");
        const MimeNodes nodes = NotebookMime::nodesFrom(&data);
        QVERIFY(!nodes.fromSubtree);
        QCOMPARE(itemsOf(nodes).addresses, QStringList{"still.example/"});
    }

    void copyOffersEveryFormat()
    {
        const auto tree = sampleTree();
        const NotebookNode &tools = *tree->child(0);
        QMimeData data;
        NotebookMime::fillCopyData(&data, tools);
        // The list format ends its line with CR LF, while the plain text is the bare link, so
        // pasting it into a text field adds no line break.
        QCOMPARE(data.data("text/uri-list"), QByteArray("http://tools.example/a?b=1\r\n"));
        QCOMPARE(data.text(), QStringLiteral("http://tools.example/a?b=1"));
        QCOMPARE(NotebookMime::decodeText(data.data("text/x-moz-url")),
                 QStringLiteral("http://tools.example/a?b=1\nTools & more"));
        // The title's ampersand has to be escaped in HTML. In the other formats it stands as it
        // is.
        QCOMPARE(data.html(), QStringLiteral("<a href=\"http://tools.example/a?b=1\">Tools &amp; more</a>"));
        // The subtree comes back whole; the links alone would give one item.
        const MimeNodes back = NotebookMime::nodesFrom(&data);
        QVERIFY(back.fromSubtree);
        std::vector<std::unique_ptr<NotebookNode>> expected;
        expected.push_back(copyNotebookTree(tools));
        QCOMPARE(dump(back.nodes), dump(expected));

        // A browser reading the link formats gets the item's link and title back.
        QMimeData links;
        // A second object with this one format, because the full data also holds the subtree,
        // which would be preferred.
        links.setData("text/x-moz-url", data.data("text/x-moz-url"));
        const Items items = itemsOf(NotebookMime::nodesFrom(&links));
        QCOMPARE(items.titles, QStringList{"Tools & more"});
        QCOMPARE(items.addresses, QStringList{"tools.example/a?b=1"});

        // A model has no link: its title is the text.
        QMimeData model;
        // Work has no list and so no address. The link formats must be absent and not merely
        // empty, or a receiver would take them for an offer.
        NotebookMime::fillCopyData(&model, *tree);
        QVERIFY(!model.hasFormat("text/uri-list"));
        QVERIFY(!model.hasFormat("text/x-moz-url"));
        QCOMPARE(model.text(), QStringLiteral("Work"));
        QVERIFY(model.hasFormat(NotebookMime::SubtreeFormat));
    }

    void recordsComeAlong_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("copy") << false;
        QTest::newRow("cut") << true;
    }
    void recordsComeAlong()
    {
        QFETCH(bool, cut);
        const auto tree = sampleTreeWithRecords();
        QMimeData data;
        // The origin goes along with the record: a token for the copying side and whether this was
        // a Cut. The token uses all 64 bits, so a loss of its upper half or a changed byte order
        // would show.
        NotebookMime::fillCopyData(&data, *tree, {0x1234'5678'9abc'def0ull, cut});
        QVERIFY(data.hasFormat(NotebookMime::RecordFormat));
        // Not const, as the identities are written into these nodes further down.
        MimeNodes back = NotebookMime::nodesFrom(&data);
        QVERIFY(back.fromSubtree);
        QVERIFY(back.withRecords);
        QCOMPARE(back.origin.token, 0x1234'5678'9abc'def0ull);
        QCOMPARE(back.origin.cut, cut);
        const auto original = inOrder(*tree);
        // Plain pointers into the pasted nodes. They stay good after keepCutIdentities, which
        // changes the nodes where they are.
        const auto pasted = inOrder(back.nodes);
        QCOMPARE(pasted.size(), original.size());
        for (size_t i = 0; i < original.size(); ++i) {
            QCOMPARE(pasted[i]->record(), original[i]->record());
            // A paste is a new node until the window knows it was its own Cut.
            QVERIFY(pasted[i]->id() != original[i]->id());
        }
        // The shared picture stays shared.
        QCOMPARE(pasted[1]->record().icon.constData(), pasted[5]->record().icon.constData());
        // After a Cut there is one identity per node, six here, and after a Copy none.
        QCOMPARE(back.cutIds.size(), cut ? original.size() : size_t(0));
        // Before this call the ids differ in both rows. Afterwards they equal the originals in the
        // cut row and still differ in the copy row, so calling it after a Copy does nothing.
        NotebookMime::keepCutIdentities(back);
        for (size_t i = 0; i < original.size(); ++i)
            QCOMPARE(pasted[i]->id() == original[i]->id(), cut);
    }

    void hostileRecordsLeaveThePasteAlone_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("read"); // the record is taken at all
        const auto tree = sampleTreeWithRecords();
        const NotebookNode *nodes[] = {tree.get()};
        // Encoded as a Cut, so a damaged version that was taken after all could also bring
        // identities along, which the test checks for.
        const QByteArray good = NotebookMime::encodeRecords(nodes, {7, true});
        // Eight bytes of magic, eight of token and one for the cut flag. The flag is the last of
        // them, at position 16, and the CBOR content starts at 17.
        const qsizetype header = 17;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("other magic") << QByteArray("LQYRECD2") + good.mid(8) << false;
        QTest::newRow("header only") << good.left(header) << false;
        QTest::newRow("cut flag not 0 or 1") << good.left(header - 1) + '\x02' + good.mid(header) << false;
        // FF is CBOR's break code, which has no meaning outside an item of open length, so the
        // content fails at its first byte.
        QTest::newRow("content not CBOR") << good.left(header) + QByteArray(64, '\xff') << false;
        // Just inside the content, a little further, in the middle, and one byte short of the end.
        for (const qsizetype cutAt : {header + 1, header + 9, good.size() / 2, good.size() - 1})
            QTest::addRow("cut short at %lld", qlonglong(cutAt)) << good.left(cutAt) << false;
        // Another subtree's record: no entry matches a node, none is given to the wrong one.
        const auto other = std::make_unique<NotebookNode>(
            QStringLiteral("Other"), QStringList{"Other", "o.example", "Http"}, ImageClosedFolder);
        NodeRecord r;
        // A record that is not empty, so an entry given to the wrong node would be visible there.
        r.tags = QStringList{QStringLiteral("elsewhere")};
        other->setRecord(r);
        const NotebookNode *others[] = {other.get()};
        QTest::newRow("another subtree's") << NotebookMime::encodeRecords(others, {7, false}) << true;
    }
    void hostileRecordsLeaveThePasteAlone()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, read);
        const auto tree = sampleTreeWithRecords();
        QMimeData data;
        NotebookMime::fillCopyData(&data, *tree);
        // Replaces the record that fillCopyData has just written, while the subtree beside it
        // stays good.
        data.setData(NotebookMime::RecordFormat, record);
        const MimeNodes back = NotebookMime::nodesFrom(&data);
        // The paste goes on with the subtree whole, its nodes without the record.
        QVERIFY(back.ok());
        QVERIFY(back.fromSubtree);
        // A record that is well formed but matches no node still counts as read. It simply gives
        // nothing to any node.
        QCOMPARE(back.withRecords, read);
        std::vector<std::unique_ptr<NotebookNode>> expected;
        expected.push_back(copyNotebookTree(*tree));
        // dump does not show records, so this covers the tree alone, and the loop below covers the
        // records.
        QCOMPARE(dump(back.nodes), dump(expected));
        for (const NotebookNode *node : inOrder(back.nodes))
            QVERIFY(node->record().isEmpty());
        QVERIFY(back.cutIds.empty());
    }

    void recordOfAChangedSubtreeGoesOnlyWhereItFits()
    {
        // The entry of a node that is not in the pasted subtree any more is dropped; the others stay.
        auto tree = sampleTreeWithRecords();
        const NotebookNode *nodes[] = {tree.get()};
        // Encoded before the renaming, so the record still describes Tools under its old text
        // while the subtree is copied with the new one.
        const QByteArray record = NotebookMime::encodeRecords(nodes, {});
        tree->child(0)->setText(QStringLiteral("Renamed"));
        QMimeData data;
        NotebookMime::fillCopyData(&data, *tree);
        data.setData(NotebookMime::RecordFormat, record);
        const MimeNodes back = NotebookMime::nodesFrom(&data);
        QVERIFY(back.withRecords);
        const auto pasted = inOrder(back.nodes);
        QVERIFY(pasted[1]->record().isEmpty());
        // Deep lies below the renamed node and keeps its entry, so a match does not depend on what
        // the nodes above are called.
        QCOMPARE(pasted[3]->record().added, 5);
        QCOMPARE(pasted[5]->record().icon, tree->child(2)->record().icon);
    }

    void linkOfFollowsConnect_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("link");
        QTest::newRow("Http") << "Http"
                              << "example.org"
                              << "http://example.org";
        QTest::newRow("Email") << "Email"
                               << "a@b.example"
                               << "mailto:a@b.example";
        QTest::newRow("typed whole") << "Http"
                                     << "https://x.example"
                                     << "https://x.example";
        QTest::newRow("other kind") << "News"
                                    << "news:comp.lang.c"
                                    << "news:comp.lang.c";
        QTest::newRow("blank address") << "Http"
                                       << " "
                                       << "";
    }
    void linkOfFollowsConnect()
    {
        QFETCH(QString, kind);
        QFETCH(QString, address);
        QFETCH(QString, link);
        const NotebookNode node(QStringLiteral("t"), QStringList{QStringLiteral("t"), address, kind});
        QCOMPARE(NotebookMime::linkOf(node), link);
    }

    void documentSteps()
    {
        NotebookDocument document;
        // This index stays valid to the end, as nothing is put in front of the notebook.
        const QModelIndex model = document.newNotebook();
        const QModelIndex a = document.addItem(model, {"A", "a.example", "Http", " "});
        document.addItem(model, {"B", "b.example", "Http", " "});
        QUndoStack *history = document.history();
        // The steps made by the setup are not counted on, so later checks are relative to this
        // number.
        const int before = history->count();

        // Paste: the subtree as the last children, one step.
        std::vector<std::unique_ptr<NotebookNode>> nodes;
        nodes.push_back(sampleTree());
        const QModelIndexList pasted = document.pasteNodes(a, std::move(nodes));
        QCOMPARE(pasted.size(), 1);
        QCOMPARE(pasted.first().parent(), a);
        // The notebook, A and B make three, and the sample tree adds six.
        QCOMPARE(document.model()->nodeCount(), 3 + 6);
        QCOMPARE(history->count(), before + 1);
        // With one node the step carries its text. With several, as in the drop below, the text is
        // empty and the count tells how many.
        QCOMPARE(document.undoStep(), (StepName{StepKind::Paste, QStringLiteral("Work"), 1}));
        QVERIFY(document.isModified());

        // Drop before a node (the indent's zone): two links, one step, not sorted.
        std::vector<std::unique_ptr<NotebookNode>> links;
        // Z before Y, so that sorting on the way in would turn them round and be noticed.
        links.push_back(std::make_unique<NotebookNode>(QStringLiteral("Z")));
        links.push_back(std::make_unique<NotebookNode>(QStringLiteral("Y")));
        const QModelIndexList dropped =
            document.dropNodes(a, NotebookModel::AttachMode::Insert, std::move(links));
        QCOMPARE(dropped.size(), 2);
        QCOMPARE(document.model()->index(0, 0, model).data().toString(), QStringLiteral("Z"));
        QCOMPARE(document.model()->index(1, 0, model).data().toString(), QStringLiteral("Y"));
        QCOMPARE(document.undoStep(), (StepName{StepKind::Drop, QString(), 2}));

        // Cut: the node with its subtree out, one step; undo puts it back at its place.
        const QModelIndex aNow = document.model()->index(2, 0, model);
        QCOMPARE(aNow.data().toString(), QStringLiteral("A"));
        document.cutNode(aNow);
        // Z, Y and B remain.
        QCOMPARE(document.model()->rowCount(model), 3);
        QCOMPARE(document.undoStep(), (StepName{StepKind::Cut, QStringLiteral("A"), 1}));
        history->undo();
        QCOMPARE(document.model()->index(2, 0, model).data().toString(), QStringLiteral("A"));
        // A is back with the pasted Work below it, so the undo restores the subtree and not just
        // the node.
        QCOMPARE(document.model()->rowCount(document.model()->index(2, 0, model)), 1);
        // The drop is undone first and then the paste, which leaves the three nodes from the
        // start.
        history->undo();
        history->undo();
        QCOMPARE(document.model()->nodeCount(), 3);
        // Undone steps stay in the stack for redo, so the count still includes paste, drop and
        // cut.
        QCOMPARE(history->count(), before + 3);
    }
};

// Runs under a QCoreApplication, so the test needs no display. Nothing here touches the real
// clipboard: the QMimeData objects are filled and read directly.
QTEST_GUILESS_MAIN(TstNotebookMime)
#include "tst_notebookmime.moc"
