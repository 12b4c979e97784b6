// Tests of duplicate addresses: address keys, the index following every kind of edit, the "also
// filed" sentence, and `linquary-cli duplicates`.
#include "AddressKey.h"
#include "CfbBuilder.h"
#include "DuplicateIndex.h"
#include "NotebookIO.h"
#include "NotebookModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <random>

namespace {

// Files the item through the live model, so an index attached to that model has to notice the
// insertion. The detail list is title, address, kind and a single space; several tests depend on
// the address being the second field and the kind the third.
QModelIndex addItem(NotebookModel &model, const QModelIndex &parent, const QString &title,
                    const QString &address, const QString &kind = QStringLiteral("Http"))
{
    return model.addItemNode(title, parent, QStringList{title, address, kind, QStringLiteral(" ")});
}

// Each group as "address: Place › Title; Place › Title", in the index's order.
QStringList describe(const DuplicateIndex &index)
{
    // The path is made of the names placeOf gives, with the node's own text added last: The Book,
    // held by Rust in Reading, becomes "Reading › Rust › The Book". Neither groups nor items are
    // sorted here, so comparing two results checks their order as well.
    QStringList out;
    for (const DuplicateGroup &group : index.groups()) {
        QStringList items;
        for (const NotebookNode *node : group.items) {
            QStringList path = DuplicateIndex::placeOf(node);
            path.append(node->text());
            items.append(path.join(QStringLiteral(" \u203a ")));
        }
        out.append(group.address + QStringLiteral(": ") + items.join(QStringLiteral("; ")));
    }
    return out;
}

// What an index built afresh over the same model says: the one that followed the edits must agree.
QStringList fresh(NotebookModel &model)
{
    // The index lives only for this call and sees just the model's present tree, with none of the
    // edits that led to it. Strings are returned, so nothing points into the index once it is
    // gone.
    const DuplicateIndex index(&model);
    return describe(index);
}

// The node remains the model's property. Ask for it anew after an edit instead of keeping the
// pointer, since removing the item or resetting the tree destroys the node.
NotebookNode *node(NotebookModel &model, const QModelIndex &index)
{
    return model.nodeFromIndex(index);
}

struct Run
{
    // Stays -1 when the program did not start, ran out of time or crashed. The tests expect 0, 1,
    // 2 or 64, so a run that never ended properly cannot pass for a result.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runCli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(LINQUARY_BINARY_DIR "/cli/linquary-cli"), args);
    // Both waits are bounded, so a hanging program fails the test instead of blocking it. On the
    // early return the destructor of p kills a process that is still running, and the caller gets
    // a Run with exit code -1 and no output.
    if (!p.waitForStarted(30000) || !p.waitForFinished(120000))
        return {};
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is turned into -1
    // here. What the program printed before a crash is still passed on.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Makes a detached item with the same four detail fields as addItem. It serves trees that are
// built first and then handed over whole, to resetRoot or to writeNotebook, where no model exists
// yet to insert into.
std::unique_ptr<NotebookNode> itemNode(const QString &title, const QString &address, const QString &kind)
{
    return std::make_unique<NotebookNode>(title, QStringList{title, address, kind, QStringLiteral(" ")},
                                          ImageClosedFolder, ImageOpenFolder);
}

} // namespace

// The tests go from address keys on their own, to the index over a model, to the command line
// program reading files. Each test makes its own model, so only the temporary folder is shared,
// and every notebook name in it should stay distinct.
class TestDuplicates : public QObject
{
    Q_OBJECT
private:
    // Removed with its contents when the test object goes. No test may create missing.lqy in it,
    // because one row of cliExitCodes needs that file to be absent.
    QTemporaryDir m_dir;

    // Reading
    //   Rust            rust-lang.org
    //     The Book      doc.rust-lang.org/book/
    //   Blank           (no address)
    // Work
    //   Book            HTTP://DOC.rust-lang.org:80/book/#intro   (the same as The Book)
    //   Home            http://rust-lang.org/                      (the same as Rust)
    //   Other           example.org
    struct Fixture
    {
        NotebookModel model;
        // Persistent indexes follow their rows through moves and become invalid when the row is
        // removed. followsEdits moves and deletes items and then goes on using these members,
        // which plain indexes would not survive.
        QPersistentModelIndex reading, rust, theBook, blank, work, book, home, other;
        Fixture()
        {
            reading = model.addModel(QStringLiteral("Reading"));
            rust = addItem(model, reading, QStringLiteral("Rust"), QStringLiteral("rust-lang.org"));
            theBook =
                addItem(model, rust, QStringLiteral("The Book"), QStringLiteral("doc.rust-lang.org/book/"));
            // The address is one space, not an empty string: the index must treat it as no address
            // at all, and buildFindsEveryGroup checks that this item is in no group.
            blank = addItem(model, reading, QStringLiteral("Blank"), QStringLiteral(" "));
            work = model.addModel(QStringLiteral("Work"));
            book = addItem(model, work, QStringLiteral("Book"),
                           QStringLiteral("HTTP://DOC.rust-lang.org:80/book/#intro"));
            home = addItem(model, work, QStringLiteral("Home"), QStringLiteral("http://rust-lang.org/"));
            other = addItem(model, work, QStringLiteral("Other"), QStringLiteral("example.org"));
        }
    };
    // The doc.rust-lang.org group comes first although Rust stands above The Book in the tree, so
    // groups do not follow tree order; the items within a group do. The address shown for the
    // second group has no final slash, even though Home was typed with one.
    const QStringList FixtureGroups{
        QStringLiteral(
            "http://doc.rust-lang.org/book/: Reading \u203a Rust \u203a The Book; Work \u203a Book"),
        QStringLiteral("http://rust-lang.org: Reading \u203a Rust; Work \u203a Home"),
    };

    // Takes over the tree and frees it on return, so callers must not keep pointers to its nodes.
    // A failed write only prints the reason; the path is returned regardless, and the failure then
    // shows in the result of the program that reads it.
    QString writeNotebook(const QString &name, std::unique_ptr<NotebookNode> root)
    {
        const QString path = m_dir.filePath(name);
        NotebookIO io;
        if (!io.WriteNotebook(*root, path))
            qWarning("%s", qPrintable(io.lastError().reason));
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends QStandardPaths lookups in this process to test locations, away from the user's own
        // settings and data.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    // Each row holds two address and kind pairs and says whether their keys must be equal. The
    // rows that must differ matter as much as the others: a key that folds too much would report
    // distinct addresses as duplicates.
    void sameAddress_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("kindA");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("kindB");
        QTest::addColumn<bool>("same");
        const QString http = QStringLiteral("Http");
        auto row = [](const char *name, const QString &a, const QString &ka, const QString &b,
                      const QString &kb, bool same) {
            QTest::newRow(name) << a << ka << b << kb << same;
        };
        row("scheme case", "HTTP://example.org/a", http, "http://example.org/a", http, true);
        row("host case", "Example.ORG/a", http, "example.org/a", http, true);
        row("kind's scheme or typed", "example.org/a", http, "http://example.org/a", http, true);
        row("path case counts", "example.org/A", http, "example.org/a", http, false);
        row("default port", "example.org:80/a", http, "example.org/a", http, true);
        row("other port", "example.org:8080/a", http, "example.org/a", http, false);
        // Port 443 is dropped because it is the default of https, and the bare second address
        // takes https from its kind. The next row is the counterpart: under Http the default is
        // 80, so 443 has to stay in the key.
        row("https default port", "https://example.org:443/", http, "example.org", "Https", true);
        row("443 is not http's", "example.org:443", http, "example.org", http, false);
        row("empty path is /", "example.org", http, "example.org/", http, true);
        row("fragment ignored", "example.org/a#top", http, "example.org/a", http, true);
        row("query counts", "example.org/a?x=1", http, "example.org/a", http, false);
        row("query case counts", "example.org/a?x=A", http, "example.org/a?x=a", http, false);
        row("www counts", "www.example.org", http, "example.org", http, false);
        row("trailing slash counts", "example.org/a/", http, "example.org/a", http, false);
        // A tilde or a letter means the same encoded or plain, so both spellings share a key. An
        // encoded slash or question mark does not: decoded, %2F would split one path segment in
        // two and %3F would start a query, as the rows below require.
        row("encoded tilde", "example.org/%7Euser", http, "example.org/~user", http, true);
        row("encoded letter", "example.org/%61b", http, "example.org/ab", http, true);
        row("encoding's hex case", "example.org/a%2fb", http, "example.org/a%2Fb", http, true);
        row("encoded slash is not a slash", "example.org/a%2Fb", http, "example.org/a/b", http, false);
        row("encoded ? is not a query", "example.org/a%3Fb", http, "example.org/a?b", http, false);
        row("UTF-8 encoded", "example.org/caf%C3%A9", http, "example.org/caf\u00e9", http, true);
        // The segment a is cancelled by the ".." after it and the "." drops out, which leaves
        // /b/c.
        row("dot segments", "example.org/a/../b/./c", http, "example.org/b/c", http, true);
        row("double slash counts", "example.org//a", http, "example.org/a", http, false);
        row("user info counts", "ann@example.org", http, "example.org", http, false);
        row("spaces around", "  example.org/a ", http, "example.org/a", http, true);
        row("IDN host case", "B\u00dcCHER.example", http, "b\u00fccher.example", http, true);
        row("Http and Ftp", "example.org", http, "example.org", "Ftp", false);
        row("Http and Https", "example.org", http, "example.org", "Https", false);
        // A scheme typed in the address wins over the kind, so this one counts as https although
        // it is filed under Http.
        row("Https typed under Http", "https://example.org", http, "example.org", "Https", true);
        row("gopher default port", "example.org:70", "Gopher", "gopher://example.org/", http, true);
        row("Email case", "Ann@Example.ORG", "Email", "ann@example.org", "Email", true);
        row("Email and typed mailto", "mailto:ann@example.org", http, "ann@example.org", "Email", true);
        row("two mailboxes", "ann@example.org", "Email", "bob@example.org", "Email", false);
        row("Telnet case", "BBS.example.org", "Telnet", "bbs.example.org", "Telnet", true);
        // For a kind without a known scheme the address is plain text compared without case, and
        // the kind itself is no part of the key. So /A and /a agree here, while the row "path case
        // counts" keeps them apart under Http.
        row("unknown kinds, text without case", "Example.org/A", "Wiki", "example.org/a", "Gemini", true);
        row("unknown kind and Http", "example.org", "Wiki", "example.org", http, false);
        row("unknown kind naming a scheme", "https://Example.org", "Web", "example.org", "Https", true);
        row("kinds match exactly", "example.org", "http", "example.org", http, false);
        row("unknown kind, host:port is text", "example.org:80", "Web", "http://example.org/", http, false);
    }
    void sameAddress()
    {
        QFETCH(QString, a);
        QFETCH(QString, kindA);
        QFETCH(QString, b);
        QFETCH(QString, kindB);
        QFETCH(bool, same);
        const QString keyA = addressKey(a, kindA), keyB = addressKey(b, kindB);
        // Checked before the comparison, because two empty keys are equal and would let a row that
        // expects "same" pass without any key having been made.
        QVERIFY(!keyA.isEmpty());
        QVERIFY(!keyB.isEmpty());
        if (same)
            QCOMPARE(keyA, keyB);
        else
            QVERIFY2(keyA != keyB, qPrintable(keyA));
    }

    // Addresses already in QUrl's form skip the parse; the key must be the one the parse gives.
    void shortcutAgreesWithParse()
    {
        const QStringList schemes{"http://", "https://", "ftp://", "gopher://", "HTTP://", "web+x.1://"};
        // Chosen around the edges of what a parser rewrites or rejects: numbers in hexadecimal,
        // octal or with too few parts that may be read as IPv4 addresses, empty labels, and names
        // at the DNS limits. A label may have 63 characters, so 64 is one too many; the last host
        // is 4 × 63 + 1 = 253 characters, the longest name allowed.
        const QStringList hosts{"example.org",
                                "www.example.org",
                                "a-b.example",
                                "Example.org",
                                "127.0.0.1",
                                "0x7f.1",
                                "0b0",
                                "0x10",
                                "010",
                                "a.0b1",
                                "xn--bcher-kva.example",
                                "b\u00fccher.example",
                                "a..b",
                                ".a",
                                "a.",
                                "-a.b",
                                "a-.b",
                                "host",
                                "1.2.3.4.5",
                                "[::1]",
                                "a_b.example",
                                "ann@example.org",
                                "example.org:80",
                                "example.org:8080",
                                "123",
                                "a.b1",
                                "a.1b",
                                "",
                                QString(63, u'b') + ".example",
                                QString(64, u'b') + ".example",
                                (QString(62, u'b') + '.').repeated(4) + "a"};
        // Dots are the main concern: "/./a" and "/a/.." contain segments that get resolved, "/.a"
        // and "/a..b" only look like them, and in "/a?./.." the dots belong to the query and must
        // be left alone.
        const QStringList paths{"",           "/",      "/a",    "/A/b/", "/./a",      "/a/.",     "/a/..",
                                "/../a",      "/.a",    "/a..b", "//a",   "/%7e",      "/~x-y_z.", "/a?b=c&d",
                                "/a?./..",    "/a/.?x", "/?",    "?x",    "#f",        "/a#b",     "/a b",
                                "/caf\u00e9", "/a:b",   "/a@b",  "/a+b",  "/!$'()*,;", "/a%2fb",   "/a\\b"};
        for (const QString &scheme : schemes)
            for (const QString &host : hosts)
                for (const QString &path : paths) {
                    // Each scheme is joined with each host and path, many of them malformed on
                    // purpose. The kind Web stands for no scheme, so the key can depend only on
                    // the one typed in the address.
                    const QString target = scheme + host + path;
                    QCOMPARE(addressKey(target, QStringLiteral("Web")), urlAddressKey(target));
                }
    }

    void blankAddressHasNoKey()
    {
        // An empty key is what keeps an item out of every group. If blank addresses had a key, all
        // items without an address would be reported as duplicates of each other. The last case is
        // a node that has no detail list whatever.
        QVERIFY(addressKey(QString(), QStringLiteral("Http")).isEmpty());
        QVERIFY(addressKey(QStringLiteral("   "), QStringLiteral("Email")).isEmpty());
        QVERIFY(addressKey(QStringLiteral(" "), QStringLiteral("Wiki")).isEmpty());
        const NotebookNode model(QStringLiteral("Model"));
        QVERIFY(addressKey(model).isEmpty());
    }

    void buildFindsEveryGroup()
    {
        Fixture f;
        // Built over a model that is already filled, so this covers the first reading of the tree;
        // randomEditsAgreeWithRebuild starts from an empty model and covers the following of
        // edits.
        DuplicateIndex index(&f.model);
        QCOMPARE(describe(index), FixtureGroups);
        QCOMPARE(index.groupCount(), 2);
        QVERIFY(!index.contains(node(f.model, f.blank)));
        QVERIFY(!index.contains(node(f.model, f.reading)));
        // The item asked about is left out of the answer: Book shares its address with The Book
        // and gets only that one. Other has an address but no copy, so its answer is empty.
        const std::vector<NotebookNode *> others = index.othersFiledWith(node(f.model, f.book));
        QCOMPARE(others, std::vector<NotebookNode *>{node(f.model, f.theBook)});
        QVERIFY(index.othersFiledWith(node(f.model, f.other)).empty());
    }

    // A large notebook has its keys made on several threads; each must be the key of its own item.
    void largeNotebook()
    {
        constexpr int Items = 60'000;
        auto root = std::make_unique<NotebookNode>();
        NotebookNode *m = root->appendChild(std::make_unique<NotebookNode>(QStringLiteral("M")));
        std::vector<const NotebookNode *> items;
        for (int i = 0; i < Items; ++i) {
            // Pairs: the second of each spelled another way.
            const QString address = i % 2 ? QStringLiteral("HTTP://Example.org:80/p%1#x").arg(i / 2)
                                          : QStringLiteral("example.org/p%1").arg(i / 2);
            items.push_back(m->appendChild(itemNode(QString::number(i), address, QStringLiteral("Http"))));
        }
        NotebookModel model;
        // The pointers collected in items are used after this call, so the test relies on
        // resetRoot taking over these very nodes rather than copying them.
        model.resetRoot(std::move(root));
        const DuplicateIndex index(&model);
        QCOMPARE(index.groupCount(), Items / 2);
        for (const NotebookNode *item : items)
            QCOMPARE(index.keyOf(item), addressKey(*item));
        // Items 6 and 7 are a pair, so each is the other's only copy. The cast just matches the
        // element type of the returned vector; nothing is changed through it.
        QCOMPARE(index.othersFiledWith(items[7]),
                 std::vector<NotebookNode *>{const_cast<NotebookNode *>(items[6])});
    }

    void alsoFiled_data()
    {
        QTest::addColumn<QStringList>("copies");   // where each copy is filed
        QTest::addColumn<QStringList>("reported"); // the places reported, in tree order
        QTest::newRow("alone") << QStringList{} << QStringList{};
        QTest::newRow("one other") << QStringList{"rust"}
                                   << QStringList{QStringLiteral("Reading \u203a Rust")};
        // Copies in one place are that place once, however many.
        QTest::newRow("twice in one place")
            << QStringList{"rust", "rust"} << QStringList{QStringLiteral("Reading \u203a Rust")};
        // Three copies in two places. Later is named twice but reported once, and it comes second
        // because alsoFiled moves Reading to the top of the tree.
        QTest::newRow("two places") << QStringList{"later", "rust", "later"}
                                    << QStringList{QStringLiteral("Reading \u203a Rust"),
                                                   QStringLiteral("Later")};
        // "Reading › Rust" comes before "Reading" because Rust is the first child of Reading: the
        // copy inside Rust is reached before the copy filed after Rust in Reading itself.
        QTest::newRow("four places") << QStringList{"later", "rust", "reading", "work"}
                                     << QStringList{QStringLiteral("Reading \u203a Rust"),
                                                    QStringLiteral("Reading"), QStringLiteral("Later"),
                                                    QStringLiteral("Work")};
    }
    // The other copies of an item's address and their places; the window words them (tst_messages).
    void alsoFiled()
    {
        QFETCH(QStringList, copies);
        QFETCH(QStringList, reported);
        NotebookModel model;
        const QModelIndex later = model.addModel(QStringLiteral("Later"));
        const QModelIndex work = model.addModel(QStringLiteral("Work"));
        const QModelIndex reading = model.addModel(QStringLiteral("Reading"));
        const QModelIndex rust =
            addItem(model, reading, QStringLiteral("Rust"), QStringLiteral("rust-lang.org"));
        const QModelIndex edited =
            addItem(model, later, QStringLiteral("New"), QStringLiteral("example.org/x"));
        const QHash<QString, QModelIndex> places{
            {"later", later}, {"work", work}, {"reading", reading}, {"rust", rust}};
        // The places in tree order, whatever order the copies were made in.
        for (const QString &place : copies)
            addItem(model, places.value(place), QStringLiteral("Copy"),
                    QStringLiteral("http://EXAMPLE.org/x"));
        // Puts Reading above Later and Work, although it was made last. Without the move, places
        // listed in order of creation could not be told from places listed in tree order.
        model.moveNodeTo(reading, {}, 0);
        DuplicateIndex index(&model);
        const AlsoFiled filed = index.alsoFiled(node(model, edited));
        // Copies are counted one by one while places are merged: "rust" twice gives 2 copies and 1
        // place. The edited item is not counted, so "alone" gives 0.
        QCOMPARE(filed.copies, int(copies.size()));
        QCOMPARE(filed.places, reported);
    }

    // A group's address is shown as the user types it, as its items are.
    void groupAddressIsDecoded()
    {
        NotebookModel model;
        const QModelIndex m = model.addModel(QStringLiteral("M"));
        addItem(model, m, QStringLiteral("a"), QStringLiteral("de.example.org/wiki/Stra%C3%9Fe%20Nord"));
        addItem(model, m, QStringLiteral("b"), QStringLiteral("de.example.org/wiki/Stra\u00dfe%20Nord"));
        DuplicateIndex index(&model);
        const std::vector<DuplicateGroup> groups = index.groups();
        // One group proves that the encoded and the plain ß produce the same key. In the address
        // shown, %C3%9F, the UTF-8 form of ß, is decoded, but %20 stays encoded.
        QCOMPARE(groups.size(), size_t(1));
        QCOMPARE(groups.front().address, QStringLiteral("http://de.example.org/wiki/Stra\u00dfe%20Nord"));
    }

    // Every road by which the model changes, each checked against an index built afresh.
    void followsEdits()
    {
        Fixture f;
        DuplicateIndex index(&f.model);
        // Needed besides the comparisons: a window showing the groups learns of a change only
        // through this signal, so correct contents without a signal would still leave it out of
        // date.
        QSignalSpy changed(&index, &DuplicateIndex::changed);
        // Kept to show later that readdressing the copy leaves the key of Other, its former
        // partner, as it was.
        const QString otherKey = index.keyOf(node(f.model, f.other));

        // Add: a third copy, and a new pair.
        const QModelIndex copy =
            addItem(f.model, f.reading, QStringLiteral("Copy"), QStringLiteral("EXAMPLE.org/"));
        // EXAMPLE.org/ has the same key as Other's example.org, so a third group joins the two of
        // the fixture.
        QCOMPARE(index.groupCount(), 3);
        QCOMPARE(describe(index), fresh(f.model));
        QVERIFY(!changed.isEmpty());

        // Readdress: the copy moves to another address; then loses its list.
        f.model.setDetailList(copy, QStringList{"Copy", "rust-lang.org", "Http", " "});
        // The copy leaves Other, whose pair dissolves because one item is no group, and joins Rust
        // and Home, whose group grows to three. That makes 3 - 1 = 2 groups.
        QCOMPARE(index.groupCount(), 2);
        QCOMPARE(index.itemsWithKey(index.keyOf(node(f.model, f.rust))).size(), size_t(3));
        QVERIFY(index.keyOf(node(f.model, f.other)) == otherKey);
        // Takes away the whole detail list, not just the address, so the item must leave the index
        // and the groups return to those of the fixture.
        f.model.setDetailList(copy, std::nullopt);
        QVERIFY(!index.contains(node(f.model, copy)));
        QCOMPARE(describe(index), FixtureGroups);

        // An edit elsewhere leaves the groups as they were.
        f.model.setDetailList(f.other, QStringList{"Other", "example.net", "Http", " "});
        QCOMPARE(describe(index), FixtureGroups);

        // Rename: the places shown follow, also after the sort that renaming a model sets off.
        changed.clear();
        f.model.setNodeText(f.work, QStringLiteral("Attic"));
        QVERIFY(!changed.isEmpty());
        // Compared with a fresh index and not with FixtureGroups, since the place names have
        // changed and the sort may have changed the order of items within a group too.
        QCOMPARE(describe(index), fresh(f.model));
        QVERIFY(describe(index).join(u'\n').contains(QStringLiteral("Attic \u203a Book")));

        // Move: to another model, and to the top level (where it is a model, not an item) and back.
        QVERIFY(f.model.moveNode(f.book, f.reading, NotebookModel::AttachMode::AddChild));
        QCOMPARE(describe(index), fresh(f.model));
        // An invalid parent stands for the top level. The Book then no longer counts as an item,
        // so Book loses its partner and only the group of Rust and Home remains; moving it back
        // under Rust restores the second group.
        QVERIFY(f.model.moveNodeTo(f.theBook, {}, 0));
        QCOMPARE(index.groupCount(), 1);
        QCOMPARE(describe(index), fresh(f.model));
        QVERIFY(f.model.moveNodeTo(f.theBook, f.rust, 0));
        QCOMPARE(index.groupCount(), 2);
        QCOMPARE(describe(index), fresh(f.model));

        // Delete: an item holding a member of the other group takes it along.
        f.model.removeNode(f.rust);
        // The Book goes together with Rust, which holds it. Home and Book each remain as the only
        // item with their address, so both groups end with a single deletion.
        QCOMPARE(index.groupCount(), 0);
        QVERIFY(describe(index).isEmpty());

        // Taken out and put back, as undo does.
        std::unique_ptr<NotebookNode> taken = f.model.takeNode(f.home);
        const QModelIndex back =
            addItem(f.model, f.reading, QStringLiteral("Rust again"), QStringLiteral("rust-lang.org"));
        // Home is out of the tree at this point, so "Rust again" has no partner. An index that
        // still remembered the taken node would count one group here. Putting Home back then makes
        // the pair.
        QCOMPARE(index.groupCount(), 0);
        f.model.insertNode(f.work, 0, std::move(taken));
        QCOMPARE(index.groupCount(), 1);
        QCOMPARE(describe(index), fresh(f.model));
        f.model.removeNode(back);

        // Reset: a new tree, then an empty one.
        auto root = std::make_unique<NotebookNode>();
        NotebookNode *m = root->appendChild(std::make_unique<NotebookNode>(QStringLiteral("M")));
        m->appendChild(itemNode("a", "ftp://example.org", "Http"));
        m->appendChild(itemNode("b", "example.org", "Ftp"));
        f.model.resetRoot(std::move(root));
        QCOMPARE(describe(index), QStringList{QStringLiteral("ftp://example.org: M \u203a a; M \u203a b")});
        f.model.clear();
        QCOMPARE(index.groupCount(), 0);
    }

    // Seeded random edits of every kind; after each one the index must agree with a fresh one.
    void randomEditsAgreeWithRebuild()
    {
        NotebookModel model;
        DuplicateIndex index(&model);
        // The fixed seed brings a failing step back on the next run, so it can be studied.
        std::mt19937 rng(20261222u);
        // Few addresses in several spellings make collisions frequent. Some pairs depend on the
        // kind: b.example:80 equals b.example under Http, but 80 is not the default port of Ftp.
        // The blank one lets items drop out of the index.
        const QStringList addresses{"a.example",   "A.example/",           "b.example", "b.example:80",
                                    "c.example/x", "http://c.example/x#y", " ",         "mailto:X@y"};
        const QStringList kinds{"Http", "Http", "Ftp", "Email", "Wiki"};
        std::vector<QPersistentModelIndex> nodes;
        // Removed nodes leave invalid persistent indexes behind, which are cleared out first so
        // that each pick is a live node. The result is invalid while the model is empty, and the
        // callers below have to allow for that.
        auto pick = [&]() -> QModelIndex {
            nodes.erase(
                std::remove_if(nodes.begin(), nodes.end(), [](const auto &i) { return !i.isValid(); }),
                nodes.end());
            return nodes.empty() ? QModelIndex() : QModelIndex(nodes[rng() % nodes.size()]);
        };
        for (int step = 0; step < 600; ++step) {
            const unsigned op = rng() % 10;
            const QModelIndex at = pick();
            const QString address = addresses[int(rng() % addresses.size())];
            const QString kind = kinds[int(rng() % kinds.size())];
            // Four operations in ten add a node, as does any operation that finds nothing to work
            // on. Removals are one in ten, so the tree tends to grow although a removal takes a
            // whole branch.
            if (op < 4 || !at.isValid()) {
                nodes.emplace_back(at.isValid() && rng() % 3 ? addItem(model, at, "n", address, kind)
                                                             : model.addModel(QStringLiteral("m")));
            } else if (op == 4) {
                model.setDetailList(at, QStringList{"n", address, kind});
            } else if (op == 5) {
                model.setNodeText(at, QString::number(rng() % 100));
            } else if (op == 6) {
                // The target may be the node itself or one inside its branch. The result of the
                // move is not checked, because the index must agree with the tree whether the
                // model carries the move out or refuses it.
                const QModelIndex target = pick();
                if (target.isValid())
                    model.moveNode(at, target,
                                   rng() % 2 ? NotebookModel::AttachMode::AddChild
                                             : NotebookModel::AttachMode::Insert);
            } else if (op == 7) {
                // One time in four the destination is the top level, which turns an item into a
                // model. The row is drawn without regard to how many children the destination has.
                model.moveNodeTo(at, rng() % 4 ? pick() : QModelIndex(), int(rng() % 3));
            } else if (op == 8) {
                model.removeNode(at);
            } else {
                // The order matters: taking the branch out makes the persistent indexes into it
                // invalid, so the pick that follows cannot choose a parent inside the branch being
                // put back. The nodes put back are not added to the list again and are moved from
                // then on only along with a parent.
                std::unique_ptr<NotebookNode> taken = model.takeNode(at);
                model.insertNode(pick(), 0, std::move(taken));
            }
            QCOMPARE(describe(index), fresh(model));
        }
        // Two indexes that never find anything would also agree at each step, so the run must end
        // with at least one group.
        QVERIFY(index.groupCount() > 0);
    }

    void cliListsGroups()
    {
        auto root = std::make_unique<NotebookNode>();
        NotebookNode *reading = root->appendChild(std::make_unique<NotebookNode>(QStringLiteral("Reading")));
        NotebookNode *rust = reading->appendChild(itemNode("Rust", "rust-lang.org", "Http"));
        rust->appendChild(itemNode("Std", "doc.rust-lang.org/std", "Http"));
        NotebookNode *work = root->appendChild(std::make_unique<NotebookNode>(QStringLiteral("Work")));
        work->appendChild(itemNode("Home", "HTTP://Rust-Lang.org:80/", "Http"));
        work->appendChild(itemNode("Mail", "Ann@example.org", "Email"));
        reading->appendChild(itemNode("Ann", "mailto:ann@example.org", "Wiki"));
        const QString file = writeNotebook(QStringLiteral("dups.lqy"), std::move(root));

        const Run text = runCli({"duplicates", file});
        // Exit code 1 means that duplicates were found; a notebook without any gives 0, as
        // cliExitCodes checks. A script can tell the two apart without reading the output.
        QCOMPARE(text.exitCode, 1);
        QCOMPARE(text.err, QByteArray());
        // Std has an address of its own and is neither listed nor counted, so the last line says 2
        // groups and 4 items. Ann comes before Mail by its place in the tree, although it was
        // added after it.
        QCOMPARE(QString::fromUtf8(text.out), QStringLiteral("http://rust-lang.org (2 items)\n"
                                                             "  Reading \u203a Rust\n"
                                                             "  Work \u203a Home\n"
                                                             "mailto:ann@example.org (2 items)\n"
                                                             "  Reading \u203a Ann\n"
                                                             "  Work \u203a Mail\n"
                                                             "2 addresses filed more than once, 4 items\n"));

        const Run json = runCli({"duplicates", file, "--json"});
        QCOMPARE(json.exitCode, 1);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(json.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonArray groups = doc.object().value("groups").toArray();
        QCOMPARE(groups.size(), 2);
        // Groups come in the same order as in the text output, so group 0 is rust-lang.org and its
        // item 1 is Home. The group carries the normalised address while each item keeps its own
        // as typed, and an item's path names only what holds it.
        const QJsonObject second = groups.at(0).toObject();
        QCOMPARE(second.value("address").toString(), QStringLiteral("http://rust-lang.org"));
        QCOMPARE(second.value("count").toInt(), 2);
        const QJsonObject home = second.value("items").toArray().at(1).toObject();
        QCOMPARE(home.value("text").toString(), QStringLiteral("Home"));
        QCOMPARE(home.value("path").toArray(), QJsonArray{"Work"});
        QCOMPARE(home.value("address").toString(), QStringLiteral("HTTP://Rust-Lang.org:80/"));
        QCOMPARE(home.value("kind").toString(), QStringLiteral("Http"));
    }

    // A damaged notebook is searched as far as it could be read, and the damage is named.
    void cliDamagedNotebook()
    {
        const QString file = m_dir.filePath(QStringLiteral("damaged.lqy"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(cfbtest::damagedTwoModelNotebook());
        // Closing writes out what QFile still buffers; the program started next must find the
        // complete file.
        f.close();
        const Run r = runCli({"duplicates", file});
        // Damage alone does not change the exit code: 0 still means that no duplicates were found
        // in the part that was read. The warning goes to standard error, so standard output keeps
        // its usual form.
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("No address is filed more than once.\n"));
        QVERIFY2(r.err.startsWith(("linquary-cli: " + file + " is damaged: ").toUtf8()), r.err.constData());
        QVERIFY2(r.err.endsWith("; searched what could be read\n"), r.err.constData());
    }

    // Words starting with @ stand for files whose paths are known only at run time; cliExitCodes
    // replaces them in the arguments and in the expected error. Code 2 is for a file that cannot
    // be read and 64 for a wrong command line.
    void cliExitCodes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("none") << QStringList{"duplicates", "@none"} << 0
                              << QByteArray("No address is filed more than once.\n") << QByteArray();
        // The option is placed before the command here and after the operand in cliListsGroups,
        // and both must work. Without duplicates the output is still a complete JSON object, so a
        // reader needs no special case.
        QTest::newRow("none, JSON") << QStringList{"--json", "duplicates", "@none"} << 0
                                    << QByteArray("{\"groups\":[]}\n") << QByteArray();
        QTest::newRow("not a notebook") << QStringList{"duplicates", "@text"} << 2 << QByteArray()
                                        << QByteArray("linquary-cli: cannot read @text: ");
        QTest::newRow("missing") << QStringList{"duplicates", "@missing"} << 2 << QByteArray()
                                 << QByteArray("linquary-cli: cannot read @missing: ");
        QTest::newRow("no operand") << QStringList{"duplicates"} << 64 << QByteArray()
                                    << QByteArray("linquary-cli: 'duplicates' needs one operand: FILE\n");
        QTest::newRow("--json elsewhere")
            << QStringList{"check", "@none", "--json"} << 64 << QByteArray()
            << QByteArray("linquary-cli: '--json' belongs to 'duplicates' and 'find' only\n");
    }
    void cliExitCodes()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        auto root = std::make_unique<NotebookNode>();
        NotebookNode *m = root->appendChild(std::make_unique<NotebookNode>(QStringLiteral("M")));
        m->appendChild(itemNode("a", "example.org", "Http"));
        m->appendChild(itemNode("b", "example.org", "Ftp"));
        m->appendChild(itemNode("c", "www.example.org", "Http"));
        const QMap<QString, QString> files{
            {"@none", writeNotebook(QStringLiteral("none.lqy"), std::move(root))},
            {"@text", m_dir.filePath(QStringLiteral("text.lqy"))},
            {"@missing", m_dir.filePath(QStringLiteral("missing.lqy"))},
        };
        QFile text(files["@text"]);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a notebook\n");
        text.close();
        // An argument that is not one of the @ names is its own fallback value and passes through
        // unchanged.
        for (QString &a : args)
            a = files.value(a, a);
        for (auto it = files.begin(); it != files.end(); ++it)
            err.replace(it.key().toUtf8(), it.value().toUtf8());
        const Run r = runCli(args);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, out);
        // Only the beginning is compared, because the reason that follows the path in a "cannot
        // read" message is not fixed by these tests.
        QVERIFY2(r.err.startsWith(err), r.err.constData());
    }
};

// Provides a main with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestDuplicates)
#include "tst_duplicates.moc"
