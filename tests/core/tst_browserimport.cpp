// Tests of the imports from browsers and XBEL: a Firefox places.sqlite held locked by a writer with
// its newest rows in the write-ahead log, a Chromium Bookmarks file, XBEL in and out, profile
// discovery in a made-up home, and hostile input. The command line's words for them are its own test's.
#include "BookmarkRecord.h"
#include "BookmarkSources.h"
#include "BookmarkTree.h"
#include "BrowserProfiles.h"
#include "BrowserSources.h"
#include "ChromiumBookmarks.h"
#include "FirefoxPlaces.h"
#include "NotebookIO.h"
#include "Xbel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using bookmarktree::build;
using bookmarktree::dump;
using bookmarktree::treeDepth;
using namespace browsersources;

namespace {

// Each string is one node as dump() prints it: two spaces of indent per level, " /" after a
// folder, and for a link its text, its title in «», the address in [], the kind in () and the
// comment lines in {} joined by "|", with "{ }" for none. The round-trip rows use the same
// notation as input for build(). This tree holds five folders and five links, the counts
// chromium() expects.
const QStringList ChromiumTree{
    "Bookmarks bar /",      "  Wikipedia — Ελληνικά «Wikipedia — Ελληνικά» [el.wikipedia.org/] (Https) { }",
    "  日本語のフォルダ /", "    東京 «東京» [www.example.jp/東京] (Https) { }",
    "    Вложенная /",      "      Почта «Почта» [ivan@example.ru] (Email) { }",
    "    Empty /",          "  Archive «Archive» [ftp.example.org/pub/] (Ftp) { }",
    "Other bookmarks /",    "  עברית «עברית» [he.example.org/] (Http) { }",
};

// The last line has no indent: a link may stand beside the top folders, directly under the model.
// The comment of News has two lines, so the line break inside a description has to survive the
// import.
const QStringList XbelTree{
    "Reading /",
    "  News «News» [news.example.org/] (Https) {first line|second line}",
    "  Deeper & deeper /",
    "    Hole «Hole» [hole.example.org/1/] (Gopher) { }",
    "BBS «BBS» [bbs.example.org] (Telnet) { }",
};

// The first node below root whose text is text.
const NotebookNode *findNode(const NotebookNode &root, const QString &text)
{
    // The walk keeps its own stack instead of recursing, so a deeply nested tree costs heap and
    // not call stack.
    std::vector<const NotebookNode *> pending{&root};
    while (!pending.empty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        // The root is passed over even when its text matches, so a model's title is not mistaken
        // for a node inside it.
        if (node->text() == text && node != &root)
            return node;
        // Children are pushed last to first, so the first child is popped next. That gives
        // document order, which is what makes the result the first match from the top.
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
    // Null means no such node, so callers check the pointer with QVERIFY before they read the
    // record.
    return nullptr;
}

} // namespace

// Each slot builds its input in memory or in its own QTemporaryDir, so slots can run alone or in
// another order. A slot ending in _data fills rows, and the slot of the same name runs once per
// row. QVERIFY and QCOMPARE return from the slot on failure, so later lines may rely on what was
// checked before them.
class TstBrowserImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode sends the writable standard locations to test folders, so a run leaves the
        // user's own settings and data alone.
        QStandardPaths::setTestModeEnabled(true);
        // A failure in initTestCase keeps Qt Test from running the other slots, so a missing
        // driver gives one clear message and not a failure in each Firefox test.
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
            QFAIL("Qt's SQLite driver is missing (Debian package libqt6sql6-sqlite)");
    }

    // A running browser: the database is in WAL mode with the newest rows only in the log, and a
    // second connection holds the exclusive lock inside an open write transaction.
    void firefoxLockedWithWal()
    {
        // The writer is declared after the folder and so is destroyed before it: the database is
        // closed before its files are removed.
        QTemporaryDir home;
        const QString profile = home.filePath(QStringLiteral("abcd.default-release"));
        QDir().mkpath(profile);
        const QString places = profile + QStringLiteral("/places.sqlite");
        // The writer has to live through the import. SQLite folds the log into the database and
        // deletes it when the last connection closes, which would leave neither a lock nor a log
        // to test. The connection's name, "browser", is looked for again at the end.
        PlacesWriter writer(places, QStringLiteral("browser"));
        QVERIFY(writeRunningFirefox(writer));
        // This checks the setup itself. With an empty log the newest rows would be in the main
        // file, and the test would pass without reading the log at all.
        QVERIFY(QFileInfo(places + QStringLiteral("-wal")).size() > 0);

        // Taken once the writer has made its changes, so a difference found later can come from
        // the import alone. It covers the whole home, so a file left beside the profile would show
        // too.
        const QStringList before = snapshot(home.path());
        const BookmarkImport result =
            FirefoxPlaces::importFile(places, QStringLiteral("Firefox — default-release"));
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(result.model->text(), QStringLiteral("Firefox — default-release"));
        const QStringList expected{
            "Bookmarks Menu /",
            "  Example site «Example site» [www.example.org/] (Https) { }",
            "  Work /",
            "    Inner /",
            "      Files «Files» [ftp.example.org/] (Ftp) { }",
            "    Today's news «Today's news» [news.example.org/today] (Https) { }",
            "Bookmarks Toolbar /",
            "  Example again «Example again» [www.example.org/] (Https) { }",
            "  Newest «Newest» [newest.example.org/] (Https) { }",
            "Other Bookmarks /",
        };
        // dump() compares order as well as content, so the folders and links must come out in the
        // positions the database gives them.
        QCOMPARE(dump(*result.model), expected);
        // Tags and keywords go into the record, not into comment lines.
        const NotebookNode *menu = result.model->child(0);
        // The path menu->child(0) is "Example site". Further down, menu->child(1) is "Work", and
        // its child(1) is "Today's news", because "Inner" comes first.
        QCOMPARE(menu->child(0)->record().tags, (QStringList{"reference", "daily"}));
        QCOMPARE(menu->child(0)->record().keyword, QStringLiteral("ex"));
        QCOMPARE(menu->child(0)->record().browserId, QStringLiteral("firefox:guid00000021"));
        QCOMPARE(menu->child(1)->child(1)->record().tags, QStringList{"daily"});
        QVERIFY(menu->child(1)->child(1)->record().keyword.isEmpty());
        // The five links are Example site, Files, Today's news, Example again and Newest. The five
        // folders are the three top ones with Work and Inner.
        QCOMPARE(result.links, 5);
        QCOMPARE(result.folders, 5);
        // The skipped map counts left-out entries by the scheme of their address. An entry with no
        // address at all is counted under the empty key.
        QCOMPARE(result.skipped.value(QStringLiteral("javascript")), 1);
        QCOMPARE(result.skipped.value(QStringLiteral("place")), 1);
        QCOMPARE(result.skipped.value(QString()), 1); // the bookmark without a place

        // Nothing in the profile was written or added, and the import's connection is gone.
        QCOMPARE(snapshot(home.path()), before);
        // The list of connection names is shared by the whole process, so a connection the import
        // had failed to remove would show up here beside the writer's.
        for (const QString &name : QSqlDatabase::connectionNames())
            QVERIFY2(name == u"browser", qPrintable(name));
        // SQLite refuses a ROLLBACK when no transaction is open. Its success proves that the
        // writer's transaction was still running throughout the import.
        QVERIFY(writer.exec(QStringLiteral("ROLLBACK")));
    }

    void firefoxTitleAndDeepFolders()
    {
        // No title is passed to importFile here and no profiles.ini lies nearby, so the model's
        // name has to come from the folder that holds the file, "x.default".
        QTemporaryDir home;
        const QString places = home.filePath(QStringLiteral("x.default/places.sqlite"));
        QDir().mkpath(QFileInfo(places).absolutePath());
        // This has to stay above BookmarkFile::MaxDepth, or nothing would be flattened and the
        // counts below would not test the limit.
        constexpr int Levels = 150;
        {
            // The inner block closes the writer before the import, so this database is read
            // without a lock held on it.
            PlacesWriter writer(places, QStringLiteral("deep"));
            QVERIFY(writer.schema());
            QVERIFY(writer.roots());
            QVERIFY(writer.place(10, QStringLiteral("https://deep.example/")));
            // Each folder is the child of the one before: L0 has id 100 under folder 5, L1 has id
            // 101 under 100, and the last, L149, has id 249.
            for (int i = 0; i < Levels; ++i)
                QVERIFY(writer.bookmark(100 + i, 2, {}, i ? 99 + i : 5, 0, QStringLiteral("L%1").arg(i)));
            // The parent is 99 + 150 = 249, the deepest folder, so the one link can be reached
            // only through the whole chain.
            QVERIFY(writer.bookmark(1000, 1, 10, 99 + Levels, 0, QStringLiteral("Bottom")));
            // A loop back to the root and a folder that is its own parent are read once, not forever.
            QVERIFY(writer.bookmark(2000, 2, {}, 2000, 0, QStringLiteral("Self")));
            // Id 120 is L20. Making it the parent of row 1, the root of the tree, closes a ring: a
            // walk down from the root meets the root again below L20.
            QVERIFY(writer.exec(QStringLiteral("UPDATE moz_bookmarks SET parent = 120 WHERE id = 1")));
        }
        const BookmarkImport result = FirefoxPlaces::importFile(places);
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(result.model->text(), QStringLiteral("Firefox — x.default"));
        QCOMPARE(result.links, 1);
        // The chain is 150 folders plus the one that holds L0, 151 in all. MaxDepth of them stay
        // folders and the rest are counted as flattened: with a limit of 100, say, that would be
        // 51. The folder "Self" adds to neither count.
        QCOMPARE(result.folders, BookmarkFile::MaxDepth);
        QCOMPARE(result.flattened, Levels + 1 - BookmarkFile::MaxDepth);
        QVERIFY(treeDepth(*result.model) <= BookmarkFile::MaxDepth + 1);
    }

    void chromium()
    {
        // importData works on bytes in memory. The second argument is just the name of the source
        // and the third is the model's title, so no profile is needed.
        const BookmarkImport result = ChromiumBookmarks::importData(
            chromiumFile(), QStringLiteral("Bookmarks"), QStringLiteral("Chromium — Person 1"));
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(result.model->text(), QStringLiteral("Chromium — Person 1"));
        QCOMPARE(dump(*result.model), ChromiumTree);
        // These numbers match ChromiumTree, where the empty folder counts as a folder. The
        // javascript link is in skipped and not in links.
        QCOMPARE(result.links, 5);
        QCOMPARE(result.folders, 5);
        QCOMPARE(result.skipped.value(QStringLiteral("javascript")), 1);
    }

    void xbelImport()
    {
        // The path names the source and need not exist. The expected title differs from the name
        // "shared", which shows that a title inside the data goes before the file's name.
        const BookmarkImport result = Xbel::importData(XbelFile, QStringLiteral("/tmp/shared.xbel"));
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(result.model->text(), QStringLiteral("Shared bookmarks"));
        QCOMPARE(dump(*result.model), XbelTree);
        QCOMPARE(result.skipped.value(QStringLiteral("place")), 1);

        // Without a title in the data the model is named after the file, less its folder and
        // suffix.
        const BookmarkImport untitled = Xbel::importData("<xbel><bookmark href='http://a.example'/></xbel>",
                                                         QStringLiteral("/x/My links.xbel"));
        QVERIFY2(untitled.ok, qPrintable(untitled.error.reason));
        QCOMPARE(untitled.model->text(), QStringLiteral("My links"));
        // A bookmark without a title stays untitled and does not borrow its address. The dumped
        // line therefore starts with the blank that follows an empty text.
        QCOMPARE(dump(*untitled.model), QStringList{" «» [a.example] (Http) { }"});
    }

    void xbelRoundTrip_data()
    {
        // A row is both the input and the expected output: build() makes the tree from it, and the
        // dump of the imported file must equal it line for line.
        QTest::addColumn<QStringList>("notebook");
        // The comment of Mail has four lines, "a", an empty one, " b " and "c  ". The empty line
        // and the blanks at either end have to survive, so neither writer nor reader may trim
        // them.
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
        // The text "&amp;" is meant literally, so it must be escaped once more to come back
        // unchanged. "]]>" may not stand raw in XML text. The address holds both kinds of quote,
        // so choosing the other quote for the attribute would not be enough.
        QTest::newRow("texts that need escaping") << QStringList{
            "A & B <\"quoted\"> ]]> /",
            "  <b>not bold</b> &amp; «<b>not bold</b> &amp;» [x.example/?q=\"<&>'\"] (Http) {1 < 2 & 3 > "
            "2|\"q\"}",
            "  Ünïcödé 日本語 Ελληνικά 🙂 «Ünïcödé 日本語 Ελληνικά 🙂» "
            "[例え.jp/パス] "
            "(Https) "
            "{Кириллица|עברית}",
            "  Two  blanks «Two  blanks» [x.example] (Http) {  indented}",
        };
        // An XBEL bookmark cannot contain other bookmarks, so an item with both an address and
        // children has to be written as a folder that also carries a link. Parent and Middle test
        // this at two depths, and After shows that the level closes properly.
        QTest::newRow("item with children and an address") << QStringList{
            "Model /",
            "  Parent «Parent's own title» [parent.example] (Http) {about the parent}",
            "    Child «Child» [child.example] (Ftp) { }",
            "    Middle «Middle» [middle.example] (Http) { }",
            "      Grandchild «Grandchild» [g.example] (Email) {x}",
            "  After «After» [after.example] (Http) { }",
        };
        // Text and title are separate values here, for a plain link and for an item with children.
        // If the file kept just one of them, both would come back the same.
        QTest::newRow("renamed items keep their title line") << QStringList{
            "Renamed /",
            "  Shown name «Its own title» [r.example] (Http) {note}",
            "  Folder «Folder» [f.example] (Http) { }",
            "  Parent «Parent's own title» [p.example] (Http) { }",
            "    Child shown «Child's own» [c.example] (Ftp) { }",
        };
        // Kind and address must each come back as they were, even when they disagree. "Secure"
        // holds an https address under the kind Http, so reading the kind off the address would
        // turn it into Https. In "Port" the part before the colon looks like a scheme but is a
        // host.
        QTest::newRow("kinds Connect does not know, and addresses that name another scheme") << QStringList{
            "Other kinds /",
            "  Group «Group» [news:comp.lang.c] (News) { }",
            "  Shell «Shell» [ssh://host.example] (Ssh) { }",
            "  Chat «Chat» [irc://irc.example/chan] (Irc) { }",
            "  No scheme «No scheme» [irc.example/chan] (Irc) {a comment}",
            "  Port «Port» [example.org:8080/x] (Web) { }",
            "  No kind «No kind» [example.org] () { }",
            "  Local «Local» [file:///home/user/notes.txt] (File) { }",
            "  Secure «Secure» [https://secure.example/] (Http) { }",
            "  Twice «Twice» [http://https://x.example/] (Http) { }",
            "  Mail as web «Mail as web» [mailto:a@b.example] (Http) { }",
            "  Own title «Its <own> & title» [t.example] (Irc) { }",
        };
        // A link with an empty address must not turn into a folder, and a folder without children
        // must not vanish. The last row has neither text nor title, just an address.
        QTest::newRow("empty folders, empty models, empty address") << QStringList{
            "Empty model /",
            "Other /",
            "  Folder without a list /",
            "  No address «No address» [] (Http) { }",
            "   «» [untitled.example] (Http) { }",
        };
    }
    void xbelRoundTrip()
    {
        QFETCH(QStringList, notebook);
        const std::unique_ptr<NotebookNode> root = build(notebook);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.xbel"));
        const BookmarkExport exported = Xbel::exportFile(*root, path, QStringLiteral("My notebook"));
        QVERIFY2(exported.ok, qPrintable(exported.error.reason));
        // The exported file must also be told apart as XBEL by detect(), not merely be readable
        // when Xbel is called directly.
        QCOMPARE(BookmarkSources::detect(path), BookmarkFormat::Xbel);
        const BookmarkImport imported = Xbel::importFile(path);
        QVERIFY2(imported.ok, qPrintable(imported.error.reason));
        QCOMPARE(imported.model->text(), QStringLiteral("My notebook"));
        QCOMPARE(dump(*imported.model), notebook);
        // Both directions have to count alike, and nothing the export wrote may be dropped on the
        // way in. This catches a link that was lost and one that was counted twice.
        QCOMPARE(imported.links, exported.links);
        QCOMPARE(imported.folders, exported.folders);
        QVERIFY(imported.skipped.isEmpty());
    }

    void xbelExportLeavesOutWhatXmlCannotHold()
    {
        // The literals are split after \x0B because a hex escape takes every hex digit that
        // follows: "\x0Bb" would be the single character 0xBB. The letters after \x01 and \x02 are
        // not hex digits and need no split.
        const std::unique_ptr<NotebookNode> root =
            build({QStringLiteral("M\x01odel /"), QStringLiteral("  A\x0B"
                                                                 "b «A\x0B"
                                                                 "b» [a.example] (Http) {x\x02y}")});
        // XML 1.0 allows these control characters neither raw nor as references. One left in the
        // output would make the whole document malformed, so the import failing would show it.
        const BookmarkImport back =
            Xbel::importData(Xbel::exportData(*root, QStringLiteral("t")), QStringLiteral("t.xbel"));
        QVERIFY2(back.ok, qPrintable(back.error.reason));
        QCOMPARE(dump(*back.model), (QStringList{"Model /", "  Ab «Ab» [a.example] (Http) {xy}"}));
    }

    void xbelExportIsAtomic()
    {
        QTemporaryDir dir;
        // The folder is missing, so the file cannot be created there.
        const QString path = dir.filePath(QStringLiteral("missing-folder/out.xbel"));
        // The temporary tree that build() returns lives until the end of this full expression,
        // long enough for the export to read it.
        const BookmarkExport result = Xbel::exportFile(*build({"Model /"}), path);
        QVERIFY(!result.ok);
        QCOMPARE(result.error.kind, BookmarkErrorKind::WriteFailed);
        QCOMPARE(result.error.fileName, path);
        // The failed export must leave neither the missing folder nor a half-written file behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
    }

    // What a browser keeps about its bookmarks comes back from every source: imported, saved, opened
    // and exported as a bookmark file (and as XBEL), each value as it went in (to the second where
    // the format counts seconds).
    void recordsRoundTrip_data()
    {
        QTest::addColumn<QString>("format");
        for (const char *format : {"html", "xbel", "firefox", "chromium"})
            QTest::newRow(format) << format;
    }
    void recordsRoundTrip()
    {
        // The data goes from a written source through import, saved notebook and loaded notebook
        // to the HTML and XBEL exports, and is then read back from both. The records are checked
        // after loading and again after each export.
        QFETCH(QString, format);
        QTemporaryDir dir;
        const QString profile = dir.filePath(QStringLiteral("profile"));
        QDir().mkpath(profile);
        const QString source = writeRecordSource(format, profile);
        QVERIFY(!source.isEmpty());
        // The snapshot covers the profile folder alone. The notebook is written next to it later
        // and so cannot disturb the comparison.
        const QStringList before = snapshot(profile);
        // Not const, because its model is moved into the notebook below. Whatever is checked on
        // this result has to be checked before that.
        BookmarkImport imported = importRecordSource(format, source);
        QVERIFY2(imported.ok, qPrintable(imported.error.reason));
        QCOMPARE(imported.links, 3);
        QCOMPARE(imported.badIcons, 0);
        QVERIFY2(!imported.iconSource.isError(), qPrintable(imported.iconSource.reason));
        QCOMPARE(snapshot(profile), before);

        const QString notebook = dir.filePath(QStringLiteral("records.lqy"));
        {
            // The block destroys the tree once it is saved, so everything compared afterwards
            // comes from the notebook file.
            NotebookNode root;
            root.appendChild(std::move(imported.model));
            QVERIFY(NotebookIO().WriteNotebook(root, notebook));
        }
        const NotebookLoadResult loaded = NotebookIO().LoadNotebook(notebook);
        QCOMPARE(loaded.status, NotebookLoadResult::Status::Complete);

        // Chromium keeps no time of change for a link, and no tags or keyword.
        const bool chromium = format == u"chromium";
        // The Firefox source carries 123 milliseconds beyond each second and the others none. A
        // time of 1700000001 seconds is thus expected as 1700000001123 from Firefox and as
        // 1700000001000 from the rest.
        const qint64 fraction = format == u"firefox" ? 123 : 0;
        const auto ms = [fraction](qint64 seconds) {
            return seconds * 1000 + fraction;
        };
        const NotebookNode *folder = findNode(*loaded.root, QStringLiteral("Folder"));
        const NotebookNode *one = findNode(*loaded.root, QStringLiteral("One"));
        const NotebookNode *two = findNode(*loaded.root, QStringLiteral("Two"));
        const NotebookNode *three = findNode(*loaded.root, QStringLiteral("Three"));
        // findNode gives null for a missing node, so all four are checked before a record is read.
        QVERIFY(folder && one && two && three);
        QCOMPARE(folder->record().added, ms(FolderAdded));
        QCOMPARE(folder->record().modified, ms(FolderModified));
        QCOMPARE(one->record().added, ms(OneAdded));
        // Zero stands for a time that is not known, here and for a link that was never opened.
        QCOMPARE(one->record().modified, chromium ? 0 : ms(OneModified));
        QCOMPARE(one->record().opened, ms(OneVisited));
        QCOMPARE(one->record().tags, chromium ? QStringList() : (QStringList{"news", "daily"}));
        QCOMPARE(one->record().keyword, chromium ? QString() : QStringLiteral("one"));
        QCOMPARE(one->record().icon, redIcon());
        QCOMPARE(two->record().added, ms(TwoAdded));
        QCOMPARE(two->record().opened, 0);
        // Two's icon is judged by its size and its centre pixel and not by its bytes. The centre
        // is plain blue however the edges were blended in scaling.
        const QImage scaled = QImage::fromData(two->record().icon, "PNG");
        QCOMPARE(scaled.size(), QSize(32, 32));
        QCOMPARE(scaled.pixel(16, 16), qRgb(0, 0, 255));
        // The same picture is kept once.
        QCOMPARE(three->record().icon.constData(), one->record().icon.constData());
        // The id starts with the browser's family, so ids from two browsers cannot be taken for
        // each other. Of the Chromium links, One is known by a GUID and Three by a plain number.
        if (format == u"firefox") {
            QCOMPARE(one->record().browserId, QStringLiteral("firefox:oneGUID00000"));
            QCOMPARE(folder->record().browserId, QStringLiteral("firefox:folderGUID00"));
        } else if (chromium) {
            QCOMPARE(one->record().browserId,
                     QStringLiteral("chromium:0f0e0d0c-0000-4000-8000-000000000001"));
            QCOMPARE(three->record().browserId, QStringLiteral("chromium:7"));
        }

        // The bookmark file written from the notebook says it all again.
        const QString html =
            QString::fromUtf8(BookmarkFile::exportData(*loaded.root, QStringLiteral("Back")));
        // Gives the first line that contains part, or an empty string. With an empty line, has()
        // fails and prints what it was looking for.
        const auto lineOf = [&html](const QString &part) {
            for (const QString &line : html.split(u'\n'))
                if (line.contains(part))
                    return line;
            return QString();
        };
        // The warning names the missing attribute, since QVERIFY would print just the expression.
        // Both texts are cut short because an icon is a long data address.
        const auto has = [](const QString &line, const QStringList &attributes) {
            for (const QString &attribute : attributes)
                if (!line.contains(attribute)) {
                    qWarning("%s lacks %s", qPrintable(line.left(200)), qPrintable(attribute.left(80)));
                    return false;
                }
            return true;
        };
        // The HTML file counts whole seconds, so the bare constants are expected here and
        // Firefox's 123 milliseconds are gone. For example, 1700000001 becomes
        // ADD_DATE="1700000001".
        const auto seconds = [](const char *name, qint64 value) {
            return QStringLiteral("%1=\"%2\"").arg(QLatin1String(name)).arg(value);
        };
        QStringList oneWants{seconds("ADD_DATE", OneAdded), seconds("LAST_VISIT", OneVisited),
                             "ICON=\"" + pngUri(redIcon()) + '"'};
        // These three are asked for only where the source had them, as Chromium's link has no time
        // of change, tags or keyword.
        if (!chromium)
            oneWants << seconds("LAST_MODIFIED", OneModified) << "TAGS=\"news,daily\""
                     << "SHORTCUTURL=\"one\"";
        QVERIFY(has(lineOf("HREF=\"https://one.example/\""), oneWants));
        QVERIFY(has(lineOf("HREF=\"https://two.example/\""),
                    {seconds("ADD_DATE", TwoAdded), "ICON=\"" + pngUri(two->record().icon) + '"'}));
        // An empty line would pass this check too. The check just above has already shown that the
        // line for Two exists.
        QVERIFY(!lineOf("HREF=\"https://two.example/\"").contains(QLatin1String("LAST_VISIT")));
        QVERIFY(has(lineOf("HREF=\"https://three.example/\""), {"ICON=\"" + pngUri(redIcon()) + '"'}));
        QVERIFY(has(lineOf(">Folder</H3>"),
                    {seconds("ADD_DATE", FolderAdded), seconds("LAST_MODIFIED", FolderModified)}));

        // Read back, the records are the notebook's, to the second; XBEL keeps the milliseconds too.
        const auto compareBack = [&](const BookmarkImport &back, bool toTheSecond) {
            // Inside a lambda these macros return from the lambda alone. A failure is still
            // recorded for the test, but the call after it also runs.
            QVERIFY2(back.ok, qPrintable(back.error.reason));
            for (const char *name : {"Folder", "One", "Two", "Three"}) {
                NodeRecord want = findNode(*loaded.root, QLatin1String(name))->record();
                // The browser's id is not expected back from an exported file, so it is cleared
                // before the whole records are compared.
                want.browserId.clear();
                // Cutting to the second turns 1700000001123 into 1700000001000, while zero stays
                // zero.
                if (toTheSecond)
                    for (qint64 *time : {&want.added, &want.modified, &want.opened})
                        *time -= *time % 1000;
                const NotebookNode *node = findNode(*back.model, QLatin1String(name));
                QVERIFY(node);
                // The whole record is compared, so tags, keyword and icon are covered here as well
                // as the times.
                QCOMPARE(node->record(), want);
            }
        };
        compareBack(BookmarkFile::importData(html.toUtf8(), QStringLiteral("back.html")), true);
        const QByteArray xbel = Xbel::exportData(*loaded.root, QStringLiteral("Back"));
        // The milliseconds are written only when there are any: ".123Z" for Firefox and a plain
        // "Z" for the others.
        QVERIFY(xbel.contains("added=\"2023-11-14T22:13:21" + QByteArray(fraction ? ".123Z\"" : "Z\"")));
        compareBack(Xbel::importData(xbel, QStringLiteral("back.xbel")), false);
    }

    // An icon database that is none, or would run code of its own: the bookmarks still come in with
    // their dates, without icons; the summary says why, and nothing in the profile is written.
    void iconDatabaseRefused_data() { iconDatabaseRefusedRows(); }
    void iconDatabaseRefused()
    {
        QFETCH(QString, format);
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString profile = dir.filePath(QStringLiteral("profile"));
        QDir().mkpath(profile);
        const QString source = writeRefusedIconSource(format, damage, profile);
        QVERIFY(!source.isEmpty());
        const QString icons = iconDatabaseOf(format, profile);
        // Taken after the damage is in place, so a repair or a side file made by the import would
        // show as a difference.
        const QStringList before = snapshot(profile);
        const BookmarkImport result = importRecordSource(format, source);
        // Two errors are kept apart: error belongs to the bookmarks and stays unset here, while
        // iconSource tells why the icons are missing and names their database.
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(result.links, 3);
        QCOMPARE(snapshot(profile), before);
        QVERIFY(result.iconSource.isError());
        QCOMPARE(result.iconSource.fileName, icons);
        const NotebookNode *one = findNode(*result.model, QStringLiteral("One"));
        QVERIFY(one);
        QVERIFY(one->record().icon.isEmpty());
        // fromSeconds gives milliseconds, so the 123 the Firefox source carries can be added
        // directly.
        QCOMPARE(one->record().added,
                 BookmarkRecord::fromSeconds(QString::number(OneAdded)) + (format == u"firefox" ? 123 : 0));
    }

    // Times no browser writes and pictures that are none: the link comes in without them, and the
    // summary counts the icons left out.
    void recordsHostile_data() { recordsHostileRows(); }
    void recordsHostile()
    {
        QFETCH(QString, format);
        QFETCH(QString, time);
        QFETCH(QByteArray, icon);
        QFETCH(int, badIcons);
        QTemporaryDir dir;
        // The row's time and icon go into a source with a single link, so whatever is refused can
        // be laid to one of these two values.
        const QString source = writeHostileRecordSource(format, time, icon, dir.path());
        QVERIFY(!source.isEmpty());
        const BookmarkImport result = importRecordSource(format, source);
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(result.links, 1);
        const NotebookNode *one = findNode(*result.model, QStringLiteral("One"));
        QVERIFY(one);
        // A time that cannot be right ends as zero, the same as one that was never there. The link
        // itself must not be lost with it.
        QCOMPARE(one->record().added, 0);
        QCOMPARE(one->record().modified, 0);
        QCOMPARE(one->record().opened, 0);
        QVERIFY(one->record().icon.isEmpty());
        // A picture that cannot be used is counted in badIcons. It is not an error of the icon
        // source, which was read without trouble.
        QVERIFY2(!result.iconSource.isError(), qPrintable(result.iconSource.reason));
        QCOMPARE(result.badIcons, badIcons);
    }

    // Folders nested past the limit are flattened, as the bookmark file's import does; no stack or
    // time is spent per level beyond a constant.
    void deepNesting_data() { deepNestingRows(); }
    void deepNesting()
    {
        QFETCH(QString, format);
        QFETCH(int, levels);
        const BookmarkImport result = importDeep(format, levels);
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        // The single link lies at the bottom of the nesting and has to survive the flattening. The
        // folder count stops exactly at the limit.
        QCOMPARE(result.links, 1);
        QCOMPARE(result.folders, BookmarkFile::MaxDepth);
        QVERIFY(result.flattened > 0);
        QVERIFY(treeDepth(*result.model) <= BookmarkFile::MaxDepth + 1);
    }

    // Each ends in a failure naming the file, in bounded time and memory.
    void hostile_data() { hostileRows(); }
    void hostile()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, data);
        QTemporaryDir dir;
        // The name has no suffix, so it gives no hint of the format.
        const QString path = dir.filePath(QStringLiteral("hostile-input"));
        QVERIFY(writeFile(path, data));
        const BookmarkImport result = importWith(format, path);
        QVERIFY(!result.ok);
        // A failed import hands out no half-built model, so a caller cannot insert a partial tree
        // by mistake.
        QVERIFY(!result.model);
        QCOMPARE(result.error.fileName, path);
    }

    // Qt's reader loads no external entity: the reference stays unresolved and reads as nothing.
    void xbelExternalEntity()
    {
        // Two outcomes are accepted: the reader drops the reference and the title reads "ab", or
        // it rejects the document and names the source. In neither does the content of the named
        // file reach the title.
        const BookmarkImport result = Xbel::importData(
            "<?xml version=\"1.0\"?><!DOCTYPE xbel [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
            "<xbel><bookmark href=\"http://x.example\"><title>a&e;b</title></bookmark></xbel>",
            QStringLiteral("entity.xbel"));
        if (result.ok)
            QCOMPARE(dump(*result.model), QStringList{"ab «ab» [x.example] (Http) { }"});
        else
            QCOMPARE(result.error.fileName, QStringLiteral("entity.xbel"));
    }

    void unreadable()
    {
        QTemporaryDir dir;
        // This path is never created. The last case in the loop passes the temporary folder
        // itself, where a file is expected.
        const QString missing = dir.filePath(QStringLiteral("missing"));
        for (const BookmarkImport &result :
             {FirefoxPlaces::importFile(missing), ChromiumBookmarks::importFile(missing),
              Xbel::importFile(missing), FirefoxPlaces::importFile(dir.path())}) {
            QVERIFY(!result.ok);
            // One check serves all four cases, so it accepts the kind for a missing file and the
            // kind for a folder alike.
            QVERIFY(result.error.kind == BookmarkErrorKind::Unreadable ||
                    result.error.kind == BookmarkErrorKind::IsFolder);
        }
    }

    // What is not a regular file is refused unread, whatever reads it, with a message naming the file:
    // a device would be read without end and a pipe would wait for a writer for good.
    void notAFile_data() { notAFileRows(); }
    void notAFile()
    {
        QFETCH(QString, reader);
        QFETCH(QString, source);
        QFETCH(QString, reason);
        // Where there is no /dev/zero the rows cannot be set up, so they are skipped and not
        // failed.
        if (!QFileInfo(QStringLiteral("/dev/zero")).exists())
            QSKIP("no /dev/zero");
        QTemporaryDir dir;
        // Two paths come back: path is what the reader is given, and named is the one its error
        // has to name.
        const auto [path, named] = makeNotAFile(source, dir.filePath(QStringLiteral("places.sqlite")));
        QVERIFY(!path.isEmpty());
        const BookmarkImport result = importWith(reader, path);
        QVERIFY(!result.ok);
        QVERIFY(!result.model);
        QCOMPARE(result.error.kind, BookmarkErrorKind::Unreadable);
        // The row's reason text decides just between pipe and device. The reader must tell the two
        // apart, though both have the kind Unreadable.
        QCOMPARE(result.error.why, reason.contains(u"pipe") ? BookmarkReason::Pipe : BookmarkReason::Device);
        QCOMPARE(result.error.fileName, named);
        // Detection reads a file as well, so it has to turn such a source away too. Otherwise it
        // would wait or read without end before an importer was even chosen.
        QCOMPARE(BookmarkSources::detect(named), BookmarkFormat::Unknown);
    }

    // A cancel set from another thread stops every reader: before the file is read, and on the way
    // through a large one; nothing is imported and no error is made up.
    void cancelStopsEveryReader_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("fromFile");
        // Firefox has the file row alone, because the test reaches its reader through importFile.
        // The other three are also run on data already in memory.
        for (const char *format : {"html", "xbel", "chromium", "firefox"})
            QTest::addRow("%s: the file", format) << format << true;
        for (const char *format : {"html", "xbel", "chromium"})
            QTest::addRow("%s: 20,000 links read", format) << format << false;
    }
    void cancelStopsEveryReader()
    {
        QFETCH(QString, format);
        QFETCH(bool, fromFile);
        // The data is built for the file rows too, since it is written to disk below. For Firefox
        // it stays empty and a small database is written in its place.
        QByteArray data;
        if (format == u"html") {
            data = "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL>" +
                   QByteArray("<DT><A HREF=\"http://x.example\">x</A>\n").repeated(20000) + "</DL>";
        } else if (format == u"xbel") {
            data =
                "<xbel>" +
                QByteArray("<bookmark href='http://x.example'><title>x</title></bookmark>").repeated(20000) +
                "</xbel>";
        } else if (format == u"chromium") {
            QJsonArray links;
            for (int i = 0; i < 20000; ++i)
                links.append(chromiumUrl("x", "http://x.example"));
            data = QJsonDocument(
                       QJsonObject{{"roots", QJsonObject{{"bookmark_bar", chromiumFolder("Bar", links)}}}})
                       .toJson();
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("source"));
        QVERIFY(format == u"firefox" ? writePlaces(path, {}) : writeFile(path, data));
        // The flag is set before the import starts, so the result does not depend on the timing of
        // two threads.
        const BookmarkCancel cancel{true};
        // In the importData half the last branch can only be Chromium, as no Firefox row has
        // fromFile set to false.
        const BookmarkImport result =
            fromFile ? (format == u"html"       ? BookmarkFile::importFile(path, &cancel)
                        : format == u"xbel"     ? Xbel::importFile(path, &cancel)
                        : format == u"chromium" ? ChromiumBookmarks::importFile(path, QString(), &cancel)
                                                : FirefoxPlaces::importFile(path, QString(), &cancel))
                     : (format == u"html"   ? BookmarkFile::importData(data, path, &cancel)
                        : format == u"xbel" ? Xbel::importData(data, path, &cancel)
                                            : ChromiumBookmarks::importData(data, path, QString(), &cancel));
        // A cancel is an outcome of its own, neither success nor error. Callers have to look at
        // cancelled before they treat a result without ok as a failure.
        QVERIFY(result.cancelled);
        QVERIFY(!result.ok);
        QVERIFY(!result.model);
        QVERIFY(!result.error.isError());
        // Without a cancel the same source is read.
        const BookmarkImport whole =
            format == u"firefox" ? FirefoxPlaces::importFile(path) : BookmarkSources::importAny(path);
        // The same file is then read whole, which proves that the cancel stopped the first import
        // and not something in the data.
        QVERIFY2(whole.ok, qPrintable(whole.error.reason));
        QVERIFY(!whole.cancelled);
    }

    // Told by content, a source none of the formats recognise still gets the reader's own reason
    // when it could not be read at all: here too large (a sparse file), not "none of the formats".
    void anySourceKeepsTheReadersReason()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit is enough. Growing the file by resize writes no content, so the
        // test needs hardly any disk space.
        QVERIFY(file.resize(BookmarkFile::MaxFileSize + 1));
        // Closed before the import, so the reader finds the file at its full size.
        file.close();
        const BookmarkImport result = BookmarkSources::importAny(path);
        QVERIFY(!result.ok);
        QCOMPARE(result.error.kind, BookmarkErrorKind::TooLarge);
        QCOMPARE(result.error.fileName, path);
    }

    // A places.sqlite is read only when the tables read are plain tables of their columns; anything
    // that would run the file's own code is refused before a row is read.
    void firefoxSchemaRefused_data() { firefoxSchemaRefusedRows(); }
    void firefoxSchemaRefused()
    {
        QFETCH(QStringList, statements);
        QFETCH(bool, withSchema);
        QTemporaryDir dir;
        const QString places = dir.filePath(QStringLiteral("places.sqlite"));
        // The row's statements shape the database before the import opens it. The file is a real
        // SQLite database, so the refusal has to come from looking at its tables.
        QVERIFY(writePlaces(places, statements, withSchema));
        const BookmarkImport result = FirefoxPlaces::importFile(places);
        QVERIFY(!result.ok);
        QCOMPARE(result.error.kind, BookmarkErrorKind::NotBookmarkFile);
        QCOMPARE(result.error.fileName, places);
    }

    // Hostile input that is still a bookmark source: read, with what it holds made harmless.
    void readableHostile_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("expected");
        // Wraps the children in the smallest Chromium file that is accepted: one root, the
        // bookmark bar, named "Bar". Hence "Bar /" opens each expected tree.
        const auto chromium = [](const QJsonArray &children) {
            return QJsonDocument(
                       QJsonObject{{"roots", QJsonObject{{"bookmark_bar", chromiumFolder("Bar", children)}}}})
                .toJson();
        };
        // The length 8 counts T, ESC, "[2Jw", BEL and o. The NUL is added as a QChar, as it would
        // end a C string. Each control character becomes one U+FFFD, so ESC no longer starts the
        // terminal sequence that clears the screen. "After" shows that the NUL does not end the
        // reading.
        QTest::newRow("Chromium: ESC, BEL and NUL in a title and an address")
            << "chromium"
            << chromium({chromiumUrl(QString::fromUtf8("T\x1b[2Jw\x07o", 8) + QChar(0) + u'!',
                                     QStringLiteral("http://x.example/a\x1b") + QChar(0) + u'b'),
                         chromiumUrl("After", "http://after.example/")})
            << QStringList{"Bar /",
                           "  T\uFFFD[2Jw\uFFFDo\uFFFD! «T\uFFFD[2Jw\uFFFDo\uFFFD!» "
                           "[x.example/a\uFFFD\uFFFDb] (Http) { }",
                           "  After «After» [after.example/] (Http) { }"};
        // U+009B does in one character what ESC and "[" do in two, so replacing ESC alone would
        // not be enough. A folder's name goes through the same cleaning as a link's title.
        QTest::newRow("Chromium: C1 controls and DEL in a folder's name")
            << "chromium"
            << chromium({chromiumFolder(QStringLiteral("F\u009b1m\u007f"),
                                        {chromiumUrl("x", "http://x.example")})})
            << QStringList{"Bar /", "  F\uFFFD1m\uFFFD /", "    x «x» [x.example] (Http) { }"};
        // The reader compares each attribute with all before it: cut to the cap, href and owner kept.
        QByteArray many = "<xbel><folder><title>F</title><bookmark";
        // The names run from a0 to a39999, all different, because XML forbids the same attribute
        // twice. Both href and owner come after the long run, so a cap that simply dropped the end
        // would lose them.
        for (int i = 0; i < 40000; ++i)
            many += " a" + QByteArray::number(i) + "='1'";
        many += " href='http://x.example/'><title>x</title><info><metadata";
        for (int i = 0; i < 40000; ++i)
            many += " m" + QByteArray::number(i) + "='1'";
        // The owner mark makes the first bookmark the folder's own link, so F comes out with the
        // title x and that address and not with a child x. The second bookmark shows that reading
        // goes on after the cut.
        many +=
            " owner='linquary-folder-link'/></info></bookmark><bookmark href='http://y.example/'/></folder>"
            "</xbel>";
        QTest::newRow("XBEL: 40,000 attributes on one element")
            << "xbel" << many
            << QStringList{"F «x» [x.example/] (Http) { }", "   «» [y.example/] (Http) { }"};
        // In UTF-16 each of these characters has a zero byte beside it, so a search for plain
        // ASCII bytes would miss every tag. The cap must therefore work on the decoded text.
        const QString wide = QString::fromUtf8(many).replace(
            QLatin1String("<xbel>"), QLatin1String("<?xml version='1.0' encoding='UTF-16'?><xbel>"));
        QTest::newRow("XBEL: the same in UTF-16")
            << "xbel"
            << QByteArray("\xff\xfe") +
                   QByteArray(reinterpret_cast<const char *>(wide.utf16()), 2 * wide.size())
            << QStringList{"F «x» [x.example/] (Http) { }", "   «» [y.example/] (Http) { }"};
    }
    void readableHostile()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, data);
        QFETCH(QStringList, expected);
        const BookmarkImport result = format == u"chromium"
                                          ? ChromiumBookmarks::importData(data, QStringLiteral("Bookmarks"))
                                          : Xbel::importData(data, QStringLiteral("hostile.xbel"));
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(dump(*result.model), expected);
    }

    void profiles()
    {
        QTemporaryDir home;
        const QString h = home.path();
        // Firefox: two profiles listed, one of them without bookmarks yet, one absolute path.
        QVERIFY(writeFile(
            h + "/.mozilla/firefox/profiles.ini",
            "[Install4F96D1932A9F858E]\nDefault=abcd.default-release\n\n"
            "[Profile1]\nName=default\nIsRelative=1\nPath=efgh.default\n\n"
            "[Profile0]\nName=default-release\nIsRelative=1\nPath=abcd.default-release\nDefault=1\n\n"
            "[Profile2]\nName=work\nIsRelative=0\nPath=" +
                h.toUtf8() + "/elsewhere/work\n\n[General]\nStartWithLastProfile=1\nVersion=2\n"));
        // A few bytes are enough here, since finding profiles asks whether the file is there and
        // does not read the bookmarks. The snap profile below makes do with a single "x".
        QVERIFY(writeFile(h + "/.mozilla/firefox/abcd.default-release/places.sqlite", "SQLite format 3"));
        // The folder exists but holds no places.sqlite, so the profile "default" must be missing
        // from the list.
        QDir().mkpath(h + "/.mozilla/firefox/efgh.default");
        QVERIFY(writeFile(h + "/elsewhere/work/places.sqlite", "SQLite format 3"));
        QVERIFY(writeFile(h + "/snap/firefox/common/.mozilla/firefox/profiles.ini",
                          "[Profile0]\nName=snappy\nIsRelative=1\nPath=s.snappy\n"));
        QVERIFY(writeFile(h + "/snap/firefox/common/.mozilla/firefox/s.snappy/places.sqlite", "x"));
        // A profiles.ini far larger than any is not read (here a sparse one in the Flatpak's place).
        QVERIFY(writeFile(h + "/.var/app/org.mozilla.firefox/.mozilla/firefox/profiles.ini",
                          "[Profile0]\nName=huge\nIsRelative=1\nPath=h.huge\n"));
        // 2 << 20 is 2 MiB. The file still starts with a valid entry, and that profile has its
        // places.sqlite, so just the size of the ini can keep "huge" out of the list.
        QVERIFY(QFile::resize(h + "/.var/app/org.mozilla.firefox/.mozilla/firefox/profiles.ini", 2 << 20));
        QVERIFY(writeFile(h + "/.var/app/org.mozilla.firefox/.mozilla/firefox/h.huge/places.sqlite", "x"));
        // Chromium: names from Local State, a profile without Bookmarks left out.
        QVERIFY(writeFile(h + "/.config/chromium/Local State",
                          "{\"profile\":{\"info_cache\":{\"Default\":{\"name\":\"Person 1\"},\"Profile "
                          "2\":{\"name\":\"Работа\"}}}}"));
        // This one needs real content because it is imported at the end. The other Bookmarks files
        // only have to exist.
        QVERIFY(writeFile(h + "/.config/chromium/Default/Bookmarks", chromiumFile()));
        // Profile 10 is written before Profile 2 but expected after it: the order goes by number,
        // where a plain text sort would put 10 first. It has no entry in Local State, so its
        // folder's name serves as its title.
        QVERIFY(writeFile(h + "/.config/chromium/Profile 10/Bookmarks", "{}"));
        QVERIFY(writeFile(h + "/.config/chromium/Profile 2/Bookmarks", "{}"));
        QDir().mkpath(h + "/.config/chromium/Profile 3");
        // No Local State: the folder's name.
        QVERIFY(writeFile(h + "/.var/app/com.google.Chrome/config/google-chrome/Default/Bookmarks", "{}"));
        // A Local State that cannot be parsed costs the profile its name and not its place in the
        // list: it appears as "Default".
        QVERIFY(writeFile(h + "/.config/BraveSoftware/Brave-Browser/Local State", "{ damaged"));
        QVERIFY(writeFile(h + "/.config/BraveSoftware/Brave-Browser/Default/Bookmarks", "{}"));
        QDir().mkpath(h + "/.config/vivaldi/Default");

        // Title and path are joined into one line, with the path relative to the made-up home, so
        // the random name of the temporary folder does not matter.
        QStringList found;
        for (const BookmarkSource &source : BrowserProfiles::find(h))
            found << source.modelTitle() + u' ' + QDir(h).relativeFilePath(source.path);
        const QStringList expected{
            "Firefox — default-release .mozilla/firefox/abcd.default-release/places.sqlite",
            "Firefox — work elsewhere/work/places.sqlite",
            "Firefox (snap) — snappy snap/firefox/common/.mozilla/firefox/s.snappy/places.sqlite",
            "Chromium — Person 1 .config/chromium/Default/Bookmarks",
            "Chromium — Работа .config/chromium/Profile 2/Bookmarks",
            "Chromium — Profile 10 .config/chromium/Profile 10/Bookmarks",
            "Google Chrome (Flatpak) — Default "
            ".var/app/com.google.Chrome/config/google-chrome/Default/Bookmarks",
            "Brave — Default .config/BraveSoftware/Brave-Browser/Default/Bookmarks",
        };
        QCOMPARE(found, expected);
        // Given just the file, the title has to be worked out from what lies around it: Local
        // State one folder above the profile, or profiles.ini for Firefox.
        QCOMPARE(BrowserProfiles::titleForFile(h + "/.config/chromium/Default/Bookmarks",
                                               QStringLiteral("Chromium")),
                 QStringLiteral("Chromium — Person 1"));
        QCOMPARE(BrowserProfiles::titleForFile(h + "/.mozilla/firefox/abcd.default-release/places.sqlite",
                                               QStringLiteral("Firefox")),
                 QStringLiteral("Firefox — default-release"));

        // Index 3 is "Chromium — Person 1", after the three Firefox entries. The comparison of the
        // whole list above has already fixed that position.
        const BookmarkImport imported = BookmarkSources::importSource(BrowserProfiles::find(h).at(3));
        QVERIFY2(imported.ok, qPrintable(imported.error.reason));
        QCOMPARE(imported.model->text(), QStringLiteral("Chromium — Person 1"));
        QCOMPARE(dump(*imported.model), ChromiumTree);

        // A home without any browser gives an empty list, not an error.
        QTemporaryDir empty;
        QVERIFY(BrowserProfiles::find(empty.path()).isEmpty());
    }

    // Firefox's newer place below the configuration folder, and $XDG_CONFIG_HOME for both families.
    void profilesInTheConfigurationFolder()
    {
        QTemporaryDir home;
        const QString h = home.path();
        // The same text serves twice, in the configuration folder and in the backup copy below.
        const QByteArray ini = "[Install4F96D1932A9F858E]\nDefault=rxhukcwe.default-esr\n\n[Profile0]\n"
                               "Name=default-esr\nIsRelative=1\nPath=rxhukcwe.default-esr\nDefault=1\n";
        const QString places = h + "/.config/mozilla/firefox/rxhukcwe.default-esr/places.sqlite";
        QVERIFY(writeFile(h + "/.config/mozilla/firefox/profiles.ini", ini));
        QDir().mkpath(QFileInfo(places).absolutePath());
        QVERIFY(writePlaces(places, {}));
        // An empty configHome means the .config folder below the given home, which the first
        // comparison relies on.
        const auto listed = [&h](const QString &configHome) {
            QStringList found;
            for (const BookmarkSource &source : BrowserProfiles::find(h, configHome))
                found << source.modelTitle() + u' ' + QDir(h).relativeFilePath(source.path);
            return found;
        };
        QCOMPARE(
            listed(QString()),
            QStringList{"Firefox — default-esr .config/mozilla/firefox/rxhukcwe.default-esr/places.sqlite"});
        QCOMPARE(BrowserProfiles::titleForFile(places, QStringLiteral("Firefox")),
                 QStringLiteral("Firefox — default-esr"));
        // A profile's folder copied elsewhere with its profiles.ini keeps its name too.
        QVERIFY(writeFile(h + "/backup/profiles.ini", ini));
        // The name comes from the profiles.ini beside the copied folder. No browser's usual place
        // includes "backup", so a search of the known places would not find it.
        QVERIFY(writeFile(h + "/backup/rxhukcwe.default-esr/places.sqlite", "SQLite format 3"));
        QCOMPARE(BrowserProfiles::titleForFile(h + "/backup/rxhukcwe.default-esr/places.sqlite",
                                               QStringLiteral("Firefox")),
                 QStringLiteral("Firefox — default-esr"));

        // Another configuration folder: both families are looked for there, ~/.config no longer.
        const QString x = h + QStringLiteral("/x");
        // No Local State is written here, so the title falls back to the folder's name, "Default".
        QVERIFY(writeFile(x + "/chromium/Default/Bookmarks", chromiumFile()));
        QVERIFY(writeFile(x + "/mozilla/firefox/profiles.ini",
                          "[Profile0]\nName=xdg\nIsRelative=1\nPath=a.xdg\n"));
        QVERIFY(writeFile(x + "/mozilla/firefox/a.xdg/places.sqlite", "SQLite format 3"));
        // The profile below .config still exists, yet it must not be listed once another
        // configuration folder is given.
        QCOMPARE(listed(x), (QStringList{"Firefox — xdg x/mozilla/firefox/a.xdg/places.sqlite",
                                         "Chromium — Default x/chromium/Default/Bookmarks"}));

        // qgetenv returns an empty array both for an unset variable and for an empty one. The
        // second call keeps the two apart, so the end of the test can restore exactly what was
        // there.
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        // titleForFile and userConfigHome are called without a configuration folder, so the
        // variable is the way to lead them to x.
        qputenv("XDG_CONFIG_HOME", x.toLocal8Bit());
        QCOMPARE(BrowserProfiles::userConfigHome(), x);
        QCOMPARE(BrowserProfiles::titleForFile(x + "/chromium/Default/Bookmarks", QStringLiteral("Chromium")),
                 QStringLiteral("Chromium — Default"));
        qputenv("XDG_CONFIG_HOME", "relative/config"); // not absolute: not taken
        // The expected path is cleaned because it is put together by hand, and the comparison is
        // of text.
        QCOMPARE(BrowserProfiles::userConfigHome(), QDir::cleanPath(QDir::homePath() + "/.config"));
        if (wasSet)
            qputenv("XDG_CONFIG_HOME", saved);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    void detect_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("format");
        // The length 16 is given because the header ends in a NUL: 15 characters and that byte.
        // Built without a length, the array would stop before it.
        QTest::newRow("SQLite") << QByteArray("SQLite format 3\0", 16) << int(BookmarkFormat::Firefox);
        // A byte order mark, a line break and blanks may come before the brace, so detection has
        // to skip them first.
        QTest::newRow("JSON with BOM")
            << QByteArray("\xEF\xBB\xBF\n  {\"roots\":{}}") << int(BookmarkFormat::Chromium);
        QTest::newRow("XBEL") << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE xbel>\n<xbel/>")
                              << int(BookmarkFormat::Xbel);
        // The root element alone has to be enough, as not every writer adds the document type.
        QTest::newRow("XBEL without DTD")
            << QByteArray("<?xml version=\"1.0\"?><xbel version=\"1.0\"/>") << int(BookmarkFormat::Xbel);
        QTest::newRow("bookmark HTML")
            << QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL>") << int(BookmarkFormat::Html);
        // What comes first decides: a bookmark file that merely contains "<xbel>" in a link's text
        // stays HTML. The lower-case document type must be accepted as well.
        QTest::newRow("HTML that mentions xbel later")
            << QByteArray("<!doctype netscape-bookmark-file-1><dl><dt><a href=\"x\"><xbel></a>")
            << int(BookmarkFormat::Html);
        QTest::newRow("text") << QByteArray("hello") << int(BookmarkFormat::Unknown);
    }
    void detect()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, format);
        // Both sides are compared as int, the form in which the column carries the enum.
        QCOMPARE(int(BookmarkSources::detectData(head)), format);
    }
};

// The guiless main starts a QCoreApplication, so the tests need no display; QImage works without
// one. The .moc include below is needed because a class with Q_OBJECT is declared in this .cpp and
// not in a header.
QTEST_GUILESS_MAIN(TstBrowserImport)
#include "tst_browserimport.moc"
