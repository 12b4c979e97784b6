// Tests of the bookmark file: a browser's file imported into the expected tree, the round trip
// export → import on a table of notebooks, errors, and hostile input.
#include "BookmarkFile.h"
#include "BookmarkSchemes.h"
#include "BookmarkTree.h"
#include "NotebookIO.h"
#include "SiteIcon.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QtEndian>

#include <cstdio>
#include <unistd.h>

namespace {

using namespace bookmarktree;

// What the code between construction and text() writes to standard error.
class StderrCapture
{
public:
    // Redirects the file descriptor itself, so text written by a C library is caught as well as
    // Qt's. Flushing first sends what is already buffered to the old target. If the temporary file
    // cannot be opened, nothing is redirected and m_saved stays -1.
    StderrCapture()
    {
        if (m_file.open()) {
            std::fflush(stderr);
            // Keeps a second descriptor for the original target, as dup2() is about to replace
            // descriptor 2.
            m_saved = ::dup(STDERR_FILENO);
            ::dup2(m_file.handle(), STDERR_FILENO);
        }
    }
    // Covers a test that returns before calling text(), which would otherwise leave standard error
    // redirected for the tests after it.
    ~StderrCapture() { restore(); }
    // Ends the capture: what is written afterwards goes to the original target again. The seek is
    // needed because the duplicated descriptor shares its offset with m_file, which therefore
    // stands behind the captured text.
    QByteArray text()
    {
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        // Makes a second call harmless: text() restores first and the destructor calls this again.
        if (m_saved < 0)
            return;
        // Has to come before dup2(), while descriptor 2 still leads to the temporary file;
        // buffered text would otherwise miss the capture and appear at the original target.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        // Marks the saved descriptor as closed, so it is not closed twice.
        m_saved = -1;
    }
    // Outlives the destructor's body, so the file is still open while restore() flushes into it.
    QTemporaryFile m_file;
    // The copy of the original standard error, or -1 while nothing is redirected.
    int m_saved = -1;
};

// A bookmark file of three links whose middle one's title and address are given as bytes.
QByteArray threeLinks(const QByteArray &charset, const QByteArray &title, const QByteArray &href)
{
    QByteArray out = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n";
    // Without a charset no META line is written, and the importer has to find the encoding from
    // the bytes.
    if (!charset.isEmpty())
        out += "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=" + charset + "\">\n";
    // The bytes go in unescaped, so a NUL or a broken sequence reaches the importer as it is. The
    // links on both sides show whether reading stopped or went wrong around them.
    return out + "<DL><p>\n<DT><A HREF=\"http://one.example/\">One</A>\n<DT><A HREF=\"" + href + "\">" +
           title + "</A>\n<DT><A HREF=\"http://three.example/\">Three</A>\n</DL><p>\n";
}

// A picture in format, size pixels wide and height high (square when 0).
QByteArray pngIcon(int size, const char *format, int height = 0)
{
    // A height of 0 repeats the width: (16, "PNG") gives 16 by 16, (64, "PNG", 16) gives 64 by 16.
    QImage image(size, height ? height : size, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels until it is filled.
    image.fill(qRgb(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format argument picks the encoder, so the same helper also makes the BMP and ICO icons.
    image.save(&buffer, format);
    return bytes;
}

// An ICO holding PNG pictures of 8, 48, 16 and 32 pixels, in that order.
QByteArray multiSizeIco()
{
    // Neither the first nor the largest picture is the one the import is expected to choose, so
    // picking by position or by sheer size would show.
    const QList<int> sizes{8, 48, 16, 32};
    // The length is passed because the literal contains NUL bytes, at which the array would
    // otherwise end. The picture count follows as two bytes, low byte first.
    QByteArray ico("\0\0\1\0", 4);
    ico += char(sizes.size());
    ico += '\0';
    QByteArray data;
    for (int size : sizes) {
        const QByteArray png = pngIcon(size, "PNG");
        // Each directory entry has 16 bytes. Only width, height, colour planes, bits per pixel,
        // data length and data offset are filled in; the rest stays zero.
        QByteArray entry(16, '\0');
        entry[0] = char(size);
        entry[1] = char(size);
        entry[4] = 1;
        entry[6] = 32;
        qToLittleEndian<quint32>(quint32(png.size()), entry.data() + 8);
        // The offset counts from the start of the file: 6 header bytes, four entries of 16, then
        // the pictures before this one. The first picture thus starts at 70, the second at 70 plus
        // the first one's length. It must be computed before this picture is appended to data.
        qToLittleEndian<quint32>(quint32(6 + 16 * sizes.size() + data.size()), entry.data() + 12);
        ico += entry;
        data += png;
    }
    // The pictures follow the complete directory, as the offsets assume.
    return ico + data;
}

// LINQUARY_FIXTURES must be defined by the build as a string literal, since it is joined with the
// folder name at compile time.
QString fixture(const char *name)
{
    return QStringLiteral(LINQUARY_FIXTURES "/bookmarks/") + QLatin1String(name);
}

} // namespace

// Trees are compared as text, one line per node, with two blanks of indent for each level. A
// folder ends in " /"; an item reads: name «title» [address] (kind) {comment}, where "|" stands
// for a line break in the comment and "{ }" for no comment. build() turns such lines into a tree
// and dump() turns a tree back into lines.
class TstBookmarks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Points the standard locations at test folders, away from the user's own settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void browserFile()
    {
        const BookmarkImport result = BookmarkFile::importFile(fixture("browser.html"));
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(result.model->text(), QStringLiteral("Bookmarks Menu"));
        // The model made from the file is a plain folder, with no address or comment of its own.
        QVERIFY(!result.model->hasDetailList());
        const QStringList expected{
            "News & Weather /",
            "  Daily \"News\" <World> «Daily \"News\" <World>» [news.example.com/] (Http) {Read every "
            "morning}",
            "  Regional /",
            "    Wetter für Köln «Wetter für Köln» [wetter.example.de/köln] (Https) {Two lines:|second line}",
            "    天気予報 «天気予報» [例え.jp/天気] (Https) { }",
            "Write to the editor «Write to the editor» [editor@example.org] (Email) { }",
            "Файлы «Файлы» [ftp.example.net/pub/] (Ftp) { }",
            "Gopher hole «Gopher hole» [gopher.example.org/1/] (Gopher) { }",
            "Old BBS «Old BBS» [telnet://bbs.example.org] (Telnet) { }",
            "Notes «Notes» [file:///home/user/notes.txt] (File) { }",
            "Empty folder /",
        };
        QCOMPARE(dump(*result.model), expected);
        // The eight lines with an address are the links; "News & Weather", "Regional" and "Empty
        // folder" are the three folders. Links left out are in neither count.
        QCOMPARE(result.links, 8);
        QCOMPARE(result.folders, 3);
        // Skipped links are counted by scheme, and skippedLinks() adds the counts up: 1 + 1 = 2.
        const QMap<QString, int> skipped{{"javascript", 1}, {"place", 1}};
        QCOMPARE(result.skipped, skipped);
        QCOMPARE(result.skippedLinks(), 2);
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("title");
        // Empty data tells encodings() to read the windows-1252 fixture from disk instead.
        QTest::newRow("declared windows-1252") << QByteArray() << QStringLiteral("Café € la crème");
        // With neither a META line nor a byte order mark, only the bytes themselves show that this
        // is UTF-8.
        QTest::newRow("UTF-8 without a declaration")
            << QByteArray(
                   "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A HREF=\"http://x\">Café € 日本</A></DL>")
            << QStringLiteral("Café € 日本");
        // The named and the numeric entity have to be decoded along with the raw UTF-8 letters,
        // giving é and ☺.
        QTest::newRow("UTF-8 with a byte order mark")
            << QByteArray("\xef\xbb\xbf<DL><p><DT><A HREF=\"http://x\">Ünï &eacute;&#x263A;</A></DL>")
            << QStringLiteral("Ünï é☺");
    }
    void encodings()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, title);
        // The table's rows are imported from memory, with a file name that need not exist.
        const BookmarkImport result = data.isEmpty()
                                          ? BookmarkFile::importFile(fixture("windows-1252.html"))
                                          : BookmarkFile::importData(data, QStringLiteral("x.html"));
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(result.model->childCount(), 1);
        QCOMPARE(result.model->child(0)->text(), title);
        // A file that names no title of its own gets the default one.
        QCOMPARE(result.model->text(), BookmarkFile::defaultModelTitle());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QStringList>("notebook");
        QTest::newRow("one item") << QStringList{"Linquary /", "  Home «Home» [example.org] (Http) { }"};
        // The Mail comment has an empty line and blanks at the ends of its lines; HTML readers
        // tend to fold such blanks, yet all must come back.
        QTest::newRow("every kind and several models") << QStringList{
            "Work /",
            "  Web «Web» [www.example.com/a?b=1&c=2] (Http) {first|second}",
            "  Secure «Secure» [secure.example.com/] (Https) { }",
            "  Files «Files» [ftp.example.com/pub] (Ftp) {one line}",
            "Private /",
            "  Mail «Mail» [me@example.org] (Email) {a|| b |c  }",
            "  Hole «Hole» [gopher.example.org/1/] (Gopher) { }",
            "  BBS «BBS» [bbs.example.org] (Telnet) { }",
        };
        // Markup characters stand in names, addresses and comments. They must be escaped exactly
        // once: a title that reads "&amp;" would come back as "&" if it were written as it is.
        QTest::newRow("texts that need escaping") << QStringList{
            "A & B <\"quoted\"> /",
            "  <b>not bold</b> &amp; «<b>not bold</b> &amp;» [x.example/?q=\"<&>\"] (Http) {1 < 2 & 3 > "
            "2|\"q\"}",
            "  Ünïcödé 日本語 Ελληνικά «Ünïcödé 日本語 Ελληνικά» [例え.jp/パス] (Https) {Кириллица|עברית}",
            "  Two  blanks «Two  blanks» [x.example] (Http) {  indented}",
        };
        // A bookmark file has folders and links, but no folder with an address. Such a node is
        // exported as both, and the import has to join the two again, keeping the order of its
        // children.
        QTest::newRow("item with children and an address") << QStringList{
            "Model /",
            "  Parent «Parent's own title» [parent.example] (Http) {about the parent}",
            "    Child «Child» [child.example] (Ftp) { }",
            "    Middle «Middle» [middle.example] (Http) { }",
            "      Grandchild «Grandchild» [g.example] (Email) {x}",
            "  After «After» [after.example] (Http) { }",
        };
        // The empty cases must stay distinct: an item with an empty address must not turn into a
        // folder, nor an untitled one vanish.
        QTest::newRow("empty folders, empty models, empty address") << QStringList{
            "Empty model /",
            "Other /",
            "  Folder without a list /",
            "  No address «No address» [] (Http) { }",
            "   «» [untitled.example] (Http) { }",
        };
        // Each item is the child of the one before: level 0 is indented by 2 blanks, level 59 by
        // 120.
        QStringList deep{"Deep /"};
        for (int i = 0; i < 60; ++i)
            deep << QString(2 * (i + 1), u' ') +
                        QStringLiteral("Level %1 «Level %1» [l%1.example] (Http) { }").arg(i);
        QTest::newRow("sixty levels") << deep;
        QTest::newRow("telnet keeps its slashes") << QStringList{
            "Telnet /",
            "  BBS «BBS» [telnet://bbs.example.org] (Telnet) { }",
            "  Typed «Typed» [bbs.example.org:2323] (Telnet) { }",
        };
        QTest::newRow("addresses that name another scheme") << QStringList{
            "Schemes /",
            "  Secure «Secure» [https://secure.example/] (Http) { }",
            "  Twice «Twice» [http://https://x.example/] (Http) { }",
            "  Mail as web «Mail as web» [mailto:a@b.example] (Http) { }",
        };
        // The name shown in the tree and the title in the item's details are separate texts, so
        // both have to be in the file when they differ.
        QTest::newRow("renamed items keep their title line") << QStringList{
            "Renamed /",
            "  Shown name «Its own title» [r.example] (Http) {note}",
            "  Folder «Folder» [f.example] (Http) { }",
        };
        // The import names a kind after the link's scheme, which would turn "IRC" into "Irc" and
        // could not give "Web" or an empty kind at all. The file therefore has to carry the kind
        // itself, and say when a scheme was added to the address.
        QTest::newRow("kinds Connect does not know") << QStringList{
            "Other kinds /",
            "  Group «Group» [news:comp.lang.c] (News) { }",
            "  Shell «Shell» [ssh://host.example] (Ssh) { }",
            "  Chat «Chat» [irc://irc.example/chan] (IRC) { }",
            "  No scheme «No scheme» [irc.example/chan] (IRC) {a comment}",
            "  Port «Port» [example.org:8080/x] (Web) { }",
            "  No kind «No kind» [example.org] () { }",
            "  Local «Local» [file:///home/user/notes.txt] (File) { }",
            "  Email scheme «Email scheme» [email:someone] (email) { }",
        };
    }
    void roundTrip()
    {
        QFETCH(QStringList, notebook);
        const std::unique_ptr<NotebookNode> root = build(notebook);
        // Proves that build() and dump() agree on this notebook, so a difference further down
        // comes from the export or the import.
        QCOMPARE(dump(*root), notebook);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("export.html"));
        const BookmarkExport exported = BookmarkFile::exportFile(*root, path, QStringLiteral("My notebook"));
        QVERIFY2(exported.ok, qPrintable(exported.error.reason));

        const BookmarkImport imported = BookmarkFile::importFile(path);
        QVERIFY2(imported.ok, qPrintable(imported.error.reason));
        QCOMPARE(imported.model->text(), QStringLiteral("My notebook"));
        // The exported models return as children of the imported model, which takes the file's
        // title as its name; dump() lists those children alone.
        QCOMPARE(dump(*imported.model), notebook);
        QVERIFY(imported.skipped.isEmpty());
        // Both directions must count alike, including nodes that are folder and link at once.
        QCOMPARE(imported.links, exported.links);
        QCOMPARE(imported.folders, exported.folders);
    }

    // A link of each kind of scheme as a browser writes it: the item it becomes and the link it is
    // exported as again.
    void links_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("item"); // "" when the link is left out
        QTest::addColumn<QString>("exported");
        QTest::newRow("http") << "http://example.org/a"
                              << "[example.org/a] (Http)"
                              << "http://example.org/a";
        // The scheme is recognised in any case and exported in lower case, while the case of the
        // host is kept.
        QTest::newRow("upper case") << "HTTP://Example.org/"
                                    << "[Example.org/] (Http)"
                                    << "http://Example.org/";
        QTest::newRow("https") << "https://x.example"
                               << "[x.example] (Https)"
                               << "https://x.example";
        QTest::newRow("ftp") << "ftp://x.example/pub"
                             << "[x.example/pub] (Ftp)"
                             << "ftp://x.example/pub";
        QTest::newRow("gopher") << "gopher://x.example/1"
                                << "[x.example/1] (Gopher)"
                                << "gopher://x.example/1";
        QTest::newRow("mailto") << "mailto:a@b.example"
                                << "[a@b.example] (Email)"
                                << "mailto:a@b.example";
        // The slashes stay in the address for telnet, unlike http, because they are what tells
        // this form from the one without.
        QTest::newRow("telnet with slashes") << "telnet://bbs.example"
                                             << "[telnet://bbs.example] (Telnet)"
                                             << "telnet://bbs.example";
        QTest::newRow("telnet without") << "telnet:bbs.example"
                                        << "[bbs.example] (Telnet)"
                                        << "telnet:bbs.example";
        QTest::newRow("address after the prefix naming a scheme") << "http://https://x.example"
                                                                  << "[http://https://x.example] (Http)"
                                                                  << "http://https://x.example";
        // A scheme without a kind of its own stays in the address, and the kind is its name with a
        // capital first letter.
        QTest::newRow("news") << "news:comp.lang.c"
                              << "[news:comp.lang.c] (News)"
                              << "news:comp.lang.c";
        QTest::newRow("ssh") << "ssh://host.example"
                             << "[ssh://host.example] (Ssh)"
                             << "ssh://host.example";
        QTest::newRow("file") << "file:///home/u/a.txt"
                              << "[file:///home/u/a.txt] (File)"
                              << "file:///home/u/a.txt";
        // Here the kind stays in lower case: "Email" already belongs to mailto links, and the
        // export would write this link with the wrong scheme.
        QTest::newRow("a scheme named after a kind") << "email:x"
                                                     << "[email:x] (email)"
                                                     << "email:x";
        // Blanks before the address are dropped, also on export.
        QTest::newRow("leading blanks") << "  irc://x.example"
                                        << "[irc://x.example] (Irc)"
                                        << "irc://x.example";
        // Scripts, embedded data, browser pages and addresses without a usable scheme are left
        // out; the empty item column marks that. The address doubles as the row's name. In
        // "example.org:8080/x" the part before the colon looks like a scheme.
        for (const char *href : {"javascript:alert(1)", "JavaScript:alert(1)", "vbscript:x",
                                 "data:text/html,x", "place:folder=BOOKMARKS_MENU", "about:blank",
                                 "chrome://settings", "chrome-extension://abc/x.html", "moz-extension://abc/",
                                 "view-source:http://x", "example.org:8080/x", "relative/path", ""})
            QTest::newRow(href) << QString::fromLatin1(href) << QString() << QString();
    }
    void links()
    {
        QFETCH(QString, href);
        QFETCH(QString, item);
        QFETCH(QString, exported);
        // The second link is always importable, so the test also sees that a skipped link does not
        // end the list.
        const QByteArray file = "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A HREF=\"" + href.toUtf8() +
                                "\">t</A><DT><A HREF=\"http://z.example\">z</A></DL>";
        BookmarkImport result = BookmarkFile::importData(file, QStringLiteral("links.html"));
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        const QStringList tree = dump(*result.model);
        QCOMPARE(tree.size(), item.isEmpty() ? 1 : 2);
        // The tree has no folders, so each line of the dump is one link.
        QCOMPARE(result.links, int(tree.size()));
        if (item.isEmpty()) {
            // The count is looked up under the key schemeOf() gives for the link, whatever that is
            // for one without a scheme.
            QCOMPARE(result.skipped.value(BookmarkSchemes::schemeOf(href)), 1);
            return;
        }
        // The link has no description, hence the empty comment in the expected line.
        QCOMPARE(tree.first(), QStringLiteral("t «t» %1 { }").arg(item));
        NotebookNode root;
        // Moves the model out of result, which must not be used for it afterwards; the tree was
        // dumped to text before. The extra root makes it a model of a notebook, as the export
        // expects.
        root.appendChild(std::move(result.model));
        const QString html = QString::fromUtf8(BookmarkFile::exportData(root, QStringLiteral("B")));
        // The complete tag is compared, so the link must carry no LINQUARY attribute: its kind
        // follows from the scheme alone.
        QVERIFY2(html.contains(QStringLiteral("<A HREF=\"%1\">t</A>").arg(exported)), qPrintable(html));
    }

    void exportedFile()
    {
        // Parent is folder and link at once. The two last items have kinds of their own, one with
        // an address that lacks a scheme and one that has it.
        const std::unique_ptr<NotebookNode> root = build({
            "Model /",
            "  Parent «Parent» [parent.example] (Http) { }",
            "    Mail «Mail» [a@b.example] (Email) {x & y|z}",
            "  Other kind «Other kind» [news.example/group] (News) { }",
            "  Own scheme «Own scheme» [irc://irc.example/chan] (IRC) { }",
        });
        BookmarkExport stats;
        const QString html =
            QString::fromUtf8(BookmarkFile::exportData(*root, QStringLiteral("Bookmarks"), &stats));
        QVERIFY(html.startsWith(QLatin1String("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n")));
        QVERIFY(html.contains(QLatin1String("charset=UTF-8")));
        QVERIFY(html.contains(QLatin1String("<H1>Bookmarks</H1>")));
        QVERIFY(html.contains(QLatin1String("<DT><H3>Model</H3>")));
        QVERIFY(html.contains(QLatin1String("<DT><H3>Parent</H3>")));
        // The attribute marks the link as the folder's own address; without it the link would look
        // like one more child.
        QVERIFY(html.contains(
            QLatin1String("<A HREF=\"http://parent.example\" LINQUARY_FOLDER_LINK=\"1\">Parent</A>")));
        QVERIFY(html.contains(QLatin1String("<DT><A HREF=\"mailto:a@b.example\">Mail</A>\n")));
        // In a comment the ampersand is escaped and a line break becomes a BR tag.
        QVERIFY(html.contains(QLatin1String("<DD>x &amp; y<BR>z\n")));
        QVERIFY(html.contains(QLatin1String(
            "<A HREF=\"http://news.example/group\" LINQUARY_KIND=\"News\" LINQUARY_GUESSED_SCHEME=\"1\">")));
        // This address brings its own scheme, so nothing is guessed and only the kind's spelling
        // is recorded.
        QVERIFY(html.contains(QLatin1String("<A HREF=\"irc://irc.example/chan\" LINQUARY_KIND=\"IRC\">")));
        // Parent, Mail and the two other items make four links. Parent counts again among the
        // folders, together with Model, and News and IRC are the two other kinds.
        QCOMPARE(stats.links, 4);
        QCOMPARE(stats.folders, 2);
        QCOMPARE(stats.otherKinds, 2);
    }

    void exportIsAtomic()
    {
        QTemporaryDir dir;
        // The folder does not exist, so the export fails before it can write anything.
        const QString path = dir.filePath(QStringLiteral("missing-folder/out.html"));
        const std::unique_ptr<NotebookNode> root = build({"Model /"});
        const BookmarkExport result = BookmarkFile::exportFile(*root, path);
        QVERIFY(!result.ok);
        QCOMPARE(result.error.kind, BookmarkErrorKind::WriteFailed);
        QCOMPARE(result.error.fileName, path);
        QVERIFY(!result.error.reason.isEmpty());
        // The export must not create the missing folder or leave a file elsewhere in the
        // directory.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
    }

    void notABookmarkFile_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("plain text") << QByteArray("just some words\nand more\n");
        // An ordinary page with a link is refused as well: containing links does not make a file a
        // bookmark file.
        QTest::newRow("a web page") << QByteArray(
            "<html><body><p>Hello <a href=\"http://x\">x</a></p></body></html>");
        // The length is given because the data contains NUL bytes.
        QTest::newRow("binary") << QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1\x00\x00\x00\xff\xfe<\x01",
                                              15);
    }
    void notABookmarkFile()
    {
        QFETCH(QByteArray, data);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.html"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        const BookmarkImport result = BookmarkFile::importFile(path);
        QVERIFY(!result.ok);
        // On failure there is no model at all, not an empty one, so callers have to look at ok
        // before using it.
        QVERIFY(!result.model);
        QCOMPARE(result.error.kind, BookmarkErrorKind::NotBookmarkFile);
        QCOMPARE(result.error.fileName, path);
    }

    void unreadable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "missing.html";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("no permission") << "locked.html";
    }
    void unreadable()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        // All three cases are prepared for every row; the name then picks the path to import.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QFile locked(dir.filePath(QStringLiteral("locked.html")));
        QVERIFY(locked.open(QIODevice::WriteOnly));
        locked.write("<!DOCTYPE NETSCAPE-Bookmark-file-1><DL></DL>");
        locked.close();
        // The owner may write but not read, so the file is there and opening it fails.
        locked.setPermissions(QFileDevice::WriteOwner);
        const QString path = dir.filePath(name);
        // Tries to open the file instead of asking for the user id, which also covers other
        // privileges that override permissions.
        if (name == u"locked.html" && QFile(path).open(QIODevice::ReadOnly))
            QSKIP("running with rights that read any file");
        const BookmarkImport result = BookmarkFile::importFile(path);
        QVERIFY(!result.ok);
        QCOMPARE(result.error.kind,
                 name == u"folder" ? BookmarkErrorKind::IsFolder : BookmarkErrorKind::Unreadable);
        QCOMPARE(result.error.fileName, path);
        // Only the folder case has no reason text; its error kind says it all, while the others
        // pass on why the file could not be read.
        QCOMPARE(result.error.reason.isEmpty(), name == u"folder");
    }

    void hostile_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("expected"); // the start of the imported tree
        // A missing end tag must not swallow what follows: the DD and the next DT end the link
        // before them. The last tag breaks off inside its address, and the expected lines leave
        // open what becomes of it.
        QTest::newRow("unclosed tags")
            << QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><p><DT><H3>Folder<DL><p>"
                          "<DT><A HREF=\"http://a.example\">A<DD>about a<DT><A HREF=\"http://b")
            << QStringList{"Folder /", "  A «A» [a.example] (Http) {about a}"};
        // The contents of script elements are dropped and the text around them is joined: "a" and
        // "b" give "ab", "c" and "d" give "cd". Markup inside a script must not produce links.
        QTest::newRow("scripts")
            << QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1><script>document.write('<DL><DT><A "
                          "HREF=http://evil>evil</A>')</script><DL><DT><A HREF=\"http://x.example\">"
                          "a<script>alert(1)</script>b</A><DD>c<script>alert(2)</script>d"
                          "<DT><A HREF=\"javascript:alert(3)\">js</A></DL>")
            << QStringList{"ab «ab» [x.example] (Http) {cd}"};
        // Nothing is expected of the tree itself. The row relies on the general checks in
        // hostile(): the import succeeds, stays silent and shows no "root:" from the file the
        // entity names.
        QTest::newRow("external entities and DTD")
            << QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1 SYSTEM \"http://127.0.0.1:9/x.dtd\" [<!ENTITY "
                          "e SYSTEM "
                          "\"file:///etc/passwd\">]><DL><DT><A HREF=\"http://x.example\">&e;</A></DL>")
            << QStringList{};
        // End tags without a start tag, before the DOCTYPE and after the list, must not close
        // anything the link needs.
        QTest::newRow("stray closing tags")
            << QByteArray("</DL></DL></A></H3><!DOCTYPE NETSCAPE-Bookmark-file-1></DD>"
                          "<DL><DT><A HREF=\"http://x.example\">x</A></DL></DL></DL>")
            << QStringList{"x «x» [x.example] (Http) { }"};

        // Bytes the parser would stop at: every link after them used to be dropped without a word.
        const QString one = QStringLiteral("One «One» [one.example/] (Http) { }");
        const QString three = QStringLiteral("Three «Three» [three.example/] (Http) { }");
        // The length of 22 keeps the bytes after the NUL, where the literal would otherwise be
        // cut. The NUL becomes one replacement character and the address goes on behind it.
        QTest::newRow("NUL inside an address")
            << threeLinks("UTF-8", "Two", QByteArray("http://two.example/a\0b", 22))
            << QStringList{one, "Two «Two» [two.example/a\uFFFDb] (Http) { }", three};
        QTest::newRow("NUL inside a title")
            << threeLinks("", QByteArray("T\0wo", 4), "http://two.example/")
            << QStringList{one, "T\uFFFDwo «T\uFFFDwo» [two.example/] (Http) { }", three};
        // 0x81, 0x8D and 0x90 have no character in this charset and become one replacement
        // character each, while 0x80 is the euro sign.
        QTest::newRow("windows-1252: bytes it does not define")
            << threeLinks("windows-1252", "Caf\xe9 \x81\x8d\x90 \x80", "http://two.example/\x81")
            << QStringList{
                   one,
                   "Café \uFFFD\uFFFD\uFFFD € «Café \uFFFD\uFFFD\uFFFD €» [two.example/\uFFFD] (Http) { }",
                   three};
        // The first four bytes are the two valid characters. The three after the blank form no
        // valid sequence, and each is replaced by itself.
        QTest::newRow("Shift_JIS: a broken sequence")
            << threeLinks("Shift_JIS", "\x93\xfa\x96\x7b \x82\xff\x81", "http://two.example/")
            << QStringList{one, "日本 \uFFFD\uFFFD\uFFFD «日本 \uFFFD\uFFFD\uFFFD» [two.example/] (Http) { }",
                           three};
        // 0xA4 starts a two-byte character, but 0x01 cannot complete it. The two bytes leave two
        // replacement characters.
        QTest::newRow("EUC-JP: a broken sequence")
            << threeLinks("EUC-JP", "\xc6\xfc\xcb\xdc \xa4\x01", "http://two.example/")
            << QStringList{one, "日本 \uFFFD\uFFFD «日本 \uFFFD\uFFFD» [two.example/] (Http) { }", three};
        QTest::newRow("an unknown charset is read as Windows-1252")
            << threeLinks("x-no-such-charset", "Caf\xe9", "http://two.example/")
            << QStringList{one, "Café «Café» [two.example/] (Http) { }", three};
        const QString utf16 = QStringLiteral(
            "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A HREF=\"http://x.example\">Ünï</A></DL>");
        // Two bytes for each code unit, without the terminating zero, follow the mark.
        QTest::newRow("UTF-16 with a byte order mark")
            << (QByteArray("\xff\xfe") +
                QByteArray(reinterpret_cast<const char *>(utf16.utf16()), 2 * utf16.size()))
            << QStringList{"Ünï «Ünï» [x.example] (Http) { }"};
        // The mark settles the encoding: the invalid byte is replaced and é is still read as
        // UTF-8. A fall back to Windows-1252 would turn its two bytes into two letters.
        QTest::newRow("a UTF-8 byte order mark before bytes that are not UTF-8")
            << "\xef\xbb\xbf" + threeLinks("", "Caf\xc3\xa9 \xff", "http://two.example/")
            << QStringList{one, "Café \uFFFD «Café \uFFFD» [two.example/] (Http) { }", three};
        // Escape, bell and the C1 control U+009B, written as two UTF-8 bytes, are each replaced.
        // The harmless "[2J" after the escape stays as text.
        QTest::newRow("control characters in a title")
            << threeLinks("UTF-8", "T\x1b[2Jw\x07o\xc2\x9b", "http://two.example/")
            << QStringList{one,
                           "T\uFFFD[2Jw\uFFFDo\uFFFD «T\uFFFD[2Jw\uFFFDo\uFFFD» [two.example/] (Http) { }",
                           three};
        // libxml2 compares each attribute with every one before it: quadratic time on one tag.
        QByteArray many = "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A";
        // Gives the attributes the distinct names a0 to a39999.
        for (int i = 0; i < 40000; ++i)
            many += " a" + QByteArray::number(i) + "=1";
        // HREF comes after all of them, so cutting the tag's attributes short would lose the
        // address.
        many += " HREF=\"http://x.example\" ADD_DATE=\"1\">x</A><DT><A HREF=\"http://y.example\">y</A></DL>";
        QTest::newRow("40,000 attributes on one tag")
            << many << QStringList{"x «x» [x.example] (Http) { }", "y «y» [y.example] (Http) { }"};
    }
    void hostile()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, expected);
        // Starts right before the import and ends with text(), so it sees the import's output and
        // nothing else.
        StderrCapture stderrText;
        const BookmarkImport result = BookmarkFile::importData(data, QStringLiteral("hostile.html"));
        // The parser's complaints are the import's business, not the terminal's.
        QCOMPARE(stderrText.text(), QByteArray());
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        const QStringList tree = dump(*result.model);
        // Only the start of the tree is compared, as long as the expected list; an empty list
        // compares nothing.
        QCOMPARE(tree.mid(0, expected.size()), expected);
        // Holds for all rows: "evil" occurs in the script's link, and "root:" would show that a
        // local file was read into the tree.
        for (const QString &line : tree)
            QVERIFY2(!line.contains(QLatin1String("evil")) && !line.contains(QLatin1String("root:")),
                     qPrintable(line));
    }

    // What the link's attributes give its record, when they hold what no browser writes: times out of
    // range or no number, pictures that are none or too large, tags with blanks, controls and repeats.
    void recordAttributes_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        // The three times are in milliseconds since 1970, while the file gives seconds; 0 means no
        // time.
        QTest::addColumn<qint64>("added");
        QTest::addColumn<qint64>("modified");
        QTest::addColumn<qint64>("opened");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QSize>("icon"); // empty: none
        // Counts icons that were given but not used; a link without an icon adds nothing.
        QTest::addColumn<int>("badIcons");
        // Builds the form in which browsers embed an icon in the attribute.
        const auto uri = [](const QByteArray &type, const QByteArray &bytes) {
            return "data:" + type + ";base64," + bytes.toBase64();
        };
        // Blanks around a number are accepted, and 1700000001 seconds become 1700000001000
        // milliseconds.
        QTest::newRow("times as browsers write them")
            << QByteArray("ADD_DATE=\"1700000001\" LAST_MODIFIED=\" 1700000002 \" LAST_VISIT=\"1700000003\"")
            << qint64(1700000001000) << qint64(1700000002000) << qint64(1700000003000) << QStringList()
            << QString() << QSize() << 0;
        // Each value that cannot be used turns into 0, and the link itself is still imported.
        QTest::newRow("negative, beyond 64 bits, no number")
            << QByteArray("ADD_DATE=\"-5\" LAST_MODIFIED=\"99999999999999999999\" LAST_VISIT=\"soon\"")
            << qint64(0) << qint64(0) << qint64(0) << QStringList() << QString() << QSize() << 0;
        // The last accepted second is 253402300799; one more gives 0 instead of a time with a
        // five-digit year.
        QTest::newRow("the last second of the year 9999 and the first of 10000")
            << QByteArray("ADD_DATE=\"253402300799\" LAST_MODIFIED=\"253402300800\" LAST_VISIT=\"0\"")
            << qint64(253402300799000) << qint64(0) << qint64(0) << QStringList() << QString() << QSize()
            << 0;
        QTest::newRow("an icon that is no picture")
            << "ICON=\"" + uri("image/png", "not a picture") + '"' << qint64(0) << qint64(0) << qint64(0)
            << QStringList() << QString() << QSize() << 1;
        // 700 * 1024 makes 716,800 bytes before the base64 encoding.
        QTest::newRow("an icon of 700 kB")
            << "ICON=\"" + uri("image/png", QByteArray(700 * 1024, 'x')) + '"' << qint64(0) << qint64(0)
            << qint64(0) << QStringList() << QString() << QSize() << 1;
        QByteArray huge = pngIcon(16, "PNG");
        // In a PNG the width and height stand at bytes 16 to 23, behind the 8-byte signature and
        // the header's length and type. As big-endian numbers, 00 01 00 00 is 65,536 for each.
        huge.replace(16, 8, QByteArray("\x00\x01\x00\x00\x00\x01\x00\x00", 8));
        // The header's checksum made right, so only its size is wrong.
        const quint32 crc = SiteIcon::crc32(QByteArrayView(huge).sliced(12, 17));
        // The checksum covers the 17 bytes from 12 on, type and data, and is stored right behind
        // them at 12 + 17 = 29, highest byte first: the shifts are 24, 16, 8 and 0.
        for (int i = 0; i < 4; ++i)
            huge[29 + i] = char(crc >> (24 - 8 * i));
        // The real picture data is only 16 by 16 pixels, so the icon has to be refused for the
        // size its header claims.
        QTest::newRow("a PNG that says it is 65,536 pixels each way")
            << "ICON=\"" + uri("image/png", huge) + '"' << qint64(0) << qint64(0) << qint64(0)
            << QStringList() << QString() << QSize() << 1;
        QTest::newRow("an icon at an address, not in the file")
            << QByteArray("ICON=\"https://x.example/favicon.ico\"") << qint64(0) << qint64(0) << qint64(0)
            << QStringList() << QString() << QSize() << 1;
        QTest::newRow("a BMP, made a PNG of 32 pixels")
            << "ICON=\"" + uri("image/bmp", pngIcon(48, "BMP")) + '"' << qint64(0) << qint64(0) << qint64(0)
            << QStringList() << QString() << QSize(32, 32) << 0;
        // A picture smaller than 32 pixels keeps its size and is not enlarged.
        QTest::newRow("an ICO, made a PNG")
            << "ICON=\"" + uri("image/x-icon", pngIcon(16, "ICO")) + '"' << qint64(0) << qint64(0)
            << qint64(0) << QStringList() << QString() << QSize(16, 16) << 0;
        // Of 8, 48, 16 and 32 pixels, both 48 and 32 are large enough, and 32 is the smaller.
        QTest::newRow("an ICO of four sizes: the smallest of 32 pixels or more")
            << "ICON=\"" + uri("image/vnd.microsoft.icon", multiSizeIco()) + '"' << qint64(0) << qint64(0)
            << qint64(0) << QStringList() << QString() << QSize(32, 32) << 0;
        // The longer side is brought to 32 pixels and the other follows: 64 by 16 becomes 32 by 8.
        QTest::newRow("a wide PNG keeps its shape")
            << "ICON=\"" + uri("image/png", pngIcon(64, "PNG", 16)) + '"' << qint64(0) << qint64(0)
            << qint64(0) << QStringList() << QString() << QSize(32, 8) << 0;
        // The list splits at commas into " a ", " ", "b", "a" and an escape. Trimming gives "a",
        // the blank entry and the repeated "a" are dropped, and the escape becomes a replacement
        // character.
        QTest::newRow("tags with blanks, repeats and a control, a keyword with blanks")
            << QByteArray("TAGS=\" a , ,b,a,\x1b\" SHORTCUTURL=\" k \"") << qint64(0) << qint64(0)
            << qint64(0) << QStringList{"a", "b", "\uFFFD"} << QStringLiteral("k") << QSize() << 0;
        QStringList many;
        for (int i = 0; i < 5000; ++i)
            many << QString::number(i);
        // The tags "0" to "99" remain, in the order of the file.
        QTest::newRow("5,000 tags: the first 100 kept")
            << "TAGS=\"" + many.join(u',').toLatin1() + '"' << qint64(0) << qint64(0) << qint64(0)
            << many.mid(0, 100) << QString() << QSize() << 0;
        // The first 256 characters are kept, so the tag is shortened instead of dropped.
        QTest::newRow("a tag of 10,000 characters is cut")
            << "TAGS=\"" + QByteArray(10000, 't') + '"' << qint64(0) << qint64(0) << qint64(0)
            << QStringList{QString(256, u't')} << QString() << QSize() << 0;
    }
    void recordAttributes()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(qint64, added);
        QFETCH(qint64, modified);
        QFETCH(qint64, opened);
        QFETCH(QStringList, tags);
        QFETCH(QString, keyword);
        QFETCH(QSize, icon);
        QFETCH(int, badIcons);
        // The second link has no attributes beyond its address and serves as the check that
        // nothing is carried over from the first.
        const QByteArray html =
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A HREF=\"http://x.example/\" " + attributes +
            ">x</A>\n<DT><A HREF=\"http://y.example/\">y</A>\n</DL>\n";
        const BookmarkImport result = BookmarkFile::importData(html, QStringLiteral("record.html"));
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(result.links, 2);
        const NodeRecord &record = result.model->child(0)->record();
        QCOMPARE(record.added, added);
        QCOMPARE(record.modified, modified);
        QCOMPARE(record.opened, opened);
        QCOMPARE(record.tags, tags);
        QCOMPARE(record.keyword, keyword);
        // A default QSize is empty, which is how the table says that no icon may be stored.
        if (icon.isEmpty()) {
            QVERIFY(record.icon.isEmpty());
        } else {
            QImage image;
            // Naming the format makes loading fail for anything but a PNG, so this also proves
            // that BMP and ICO icons were converted.
            QVERIFY(image.loadFromData(record.icon, "PNG"));
            QCOMPARE(image.size(), icon);
        }
        QCOMPARE(result.badIcons, badIcons);
        // A record belongs to one link; the attributes of the first must not reach the second.
        QVERIFY(result.model->child(1)->record().isEmpty());
    }

    // One icon on every link: read once, and all the links hold the same bytes, which the file then
    // stores once.
    void sameIconSharedOnce()
    {
        const QByteArray icon = "data:image/png;base64," + pngIcon(16, "PNG").toBase64();
        QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
        for (int i = 0; i < 1000; ++i)
            html += "<DT><A HREF=\"http://x.example/" + QByteArray::number(i) + "\" ICON=\"" + icon +
                    "\">x</A>\n";
        html += "</DL>\n";
        const BookmarkImport result = BookmarkFile::importData(html, QStringLiteral("same.html"));
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(result.links, 1000);
        // QByteArray shares its buffer between copies, so equal pointers mean one stored picture.
        // constData() is needed here, as data() may detach and make a copy.
        const char *bytes = result.model->child(0)->record().icon.constData();
        // Empty arrays may share a pointer too, so without this check a missing icon would let the
        // comparison pass.
        QVERIFY(!result.model->child(0)->record().icon.isEmpty());
        for (int i = 1; i < 1000; ++i)
            QCOMPARE(result.model->child(i)->record().icon.constData(), bytes);
    }

    // About 10 MB of nesting: the tree stays within the depth limit and nothing is lost silently.
    void deepNesting_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<bool>("folders");
        // Each repetition opens a folder with one link and never closes it, so every unit lies one
        // level deeper than the last.
        QTest::newRow("nested folders")
            << QByteArray("<DT><H3>f</H3><DL><p><DT><A HREF=\"http://x\">x</A>") << true;
        QTest::newRow("nested lists") << QByteArray("<DL><p>") << false;
        QTest::newRow("unclosed links") << QByteArray("<DT><A HREF=\"http://x\">") << false;
    }
    void deepNesting()
    {
        QFETCH(QByteArray, unit);
        QFETCH(bool, folders);
        // As many repetitions as fit in 10,485,760 bytes: for the 7 bytes of "<DL><p>" that makes
        // 1,497,965.
        const int count = int((10 << 20) / unit.size());
        // Nothing that was opened is closed again at the end of the data.
        const QByteArray data = "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><p>" + unit.repeated(count);
        const BookmarkImport result = BookmarkFile::importData(data, QStringLiteral("deep.html"));
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        // The extra level is for the links, which lie one below the deepest folder.
        QVERIFY(treeDepth(*result.model) <= BookmarkFile::MaxDepth + 1);
        if (folders) {
            // Folders beyond the limit are not created but counted as flattened, so both numbers
            // add up to count. Their links are all kept, which the link count confirms.
            QCOMPARE(result.folders, BookmarkFile::MaxDepth);
            QCOMPARE(result.flattened, count - BookmarkFile::MaxDepth);
            QCOMPARE(result.links, count);
        } else {
            // Lists without a heading add no level. A new link ends the unclosed one before it, so
            // the links lie side by side at depth 1, and lists alone leave the model without
            // children.
            QCOMPARE(treeDepth(*result.model), unit.contains("HREF") ? 1 : 0);
        }
    }
};

// QImage needs no GUI application, so the icon tests also run without a display.
QTEST_GUILESS_MAIN(TstBookmarks)
#include "tst_bookmarks.moc"
