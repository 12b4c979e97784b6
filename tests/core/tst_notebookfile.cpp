// Tests of the notebook file: exact layout, Windows-written files, damaged and hostile files.
#include "CfbBuilder.h"
#include "NotebookIO.h"
#include "ReadOutcome.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

using cfbtest::putInt;
using cfbtest::putString;

namespace {

// A tree in one line: text, {lines} when there is a detail list, [children] when there are any.
QString describe(const NotebookNode &node)
{
    QString out;
    for (int i = 0; i < node.childCount(); ++i) {
        const NotebookNode *c = node.child(i);
        if (i)
            out += QLatin1Char(',');
        out += c->text();
        // A list that is present but empty would print as {}, while a node without a list prints
        // no braces. One empty line at the end of a list shows as a pipe right before the closing
        // brace, as in "drivers|}".
        if (c->hasDetailList())
            out += QLatin1Char('{') + c->detailList()->join(QLatin1Char('|')) + QLatin1Char('}');
        if (c->childCount())
            out += QLatin1Char('[') + describe(*c) + QLatin1Char(']');
    }
    return out;
}

// Top-level nodes get no detail list and the globe for both images. The tree owns the node; the
// returned pointer is only borrowed, for adding children.
NotebookNode *addModel(NotebookNode &root, const QString &text)
{
    return root.appendChild(std::make_unique<NotebookNode>(text, std::nullopt, ImageGlobe, ImageGlobe));
}
// Items below the top level get the folder images, closed and open. Passing std::nullopt means no
// list at all, which is not the same argument as an empty QStringList.
NotebookNode *addItem(NotebookNode *parent, const QString &text, std::optional<QStringList> lines)
{
    return parent->appendChild(
        std::make_unique<NotebookNode>(text, std::move(lines), ImageClosedFolder, ImageOpenFolder));
}

// The tree must stay in step with WorkedExampleTree, with the sizes and bytes in
// workedExampleWrittenExactly, and with the Windows-written fixture. The trailing empty line of
// Archive is deliberate data: it costs four bytes in the stream and must survive loading.
std::unique_ptr<NotebookNode> workedExample()
{
    auto root = std::make_unique<NotebookNode>();
    NotebookNode *work = addModel(*root, QStringLiteral("Work"));
    NotebookNode *archive = addItem(work, QStringLiteral("Archive"),
                                    QStringList{"Archive", "archive/pub", "Ftp", "Manuals and drivers", ""});
    addItem(archive, QStringLiteral("Old archive"), QStringList{"Old archive", "archive/old", "Ftp"});
    addItem(work, QStringLiteral("Library"), QStringList{"Library", "library", "Telnet"});
    addModel(*root, QStringLiteral("Home"));
    return root;
}
const char WorkedExampleTree[] = "Work[Archive{Archive|archive/pub|Ftp|Manuals and drivers|}[Old archive{Old "
                                 "archive|archive/old|Ftp}],Library{Library|library|Telnet}],Home";

// Every element of a compound file read by an independent reader (python3-olefile): storages map
// to "<storage>", streams to their bytes.
QMap<QString, QByteArray> elements(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import olefile, sys\n"
                            "o = olefile.OleFileIO(sys.argv[1])\n"
                            "for e in o.listdir(streams=True, storages=True):\n"
                            "    n = '/'.join(e)\n"
                            "    if o.get_type(e) == olefile.STGTY_STREAM:\n"
                            "        print(n + '\\t' + o.openstream(e).read().hex())\n"
                            "    else:\n"
                            "        print(n + '\\t<storage>')\n"),
             path});
    // The wait is capped at 60 seconds so that a stuck interpreter cannot hang the tests.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << "olefile failed:" << p.readAllStandardError();
        return {};
    }
    QMap<QString, QByteArray> out;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        // The output ends with a newline, so the last piece of the split is empty and has no tab.
        if (tab < 0)
            continue;
        const QByteArray value = line.mid(tab + 1);
        // The marker cannot be mistaken for stream contents, because hex digits never include an
        // angle bracket.
        out.insert(QString::fromUtf8(line.left(tab)),
                   value == "<storage>" ? value : QByteArray::fromHex(value));
    }
    return out;
}

// The elements without the nodes' record, which other readers never look at; empty when the record
// is missing, as every file Linquary writes has one.
QMap<QString, QByteArray> notebookElements(QMap<QString, QByteArray> all)
{
    // The map is taken by value, so removing entries leaves the caller's copy alone. QMap::take
    // returns an empty array for a missing key, so an absent storage, an absent ENTRIES stream and
    // an empty one all end in the empty result.
    if (all.take(QStringLiteral("LinquaryRecord")) != "<storage>" ||
        all.take(QStringLiteral("LinquaryRecord/ENTRIES")).isEmpty())
        return {};
    return all;
}

QByteArray ints(std::initializer_list<std::int32_t> values)
{
    QByteArray out;
    for (std::int32_t v : values)
        putInt(out, v);
    return out;
}

// A storage holding a "DATA" stream with the given bytes; returns the storage's id.
int addElement(cfbtest::Builder &b, int parent, const QString &name, const QByteArray &data)
{
    const int s = b.addStorage(parent, name);
    b.addStream(s, QStringLiteral("DATA"), data);
    return s;
}
// Text first, as a length and its bytes, then the child count. For "Work" with 2 children that is
// 4 + 4 + 4 = 12 bytes. The count is written as given and need not match the nodes that exist.
QByteArray modelData(const QByteArray &text, std::int32_t children)
{
    QByteArray d;
    putString(d, text);
    putInt(d, children);
    return d;
}
// An item continues the model layout with a line count and the lines. The count is independent of
// the list, so a row can claim 4 lines and store 2. "Library" with its three lines takes 4 + 7 + 4
// + 4 = 19 bytes, then 11 + 11 + 10 for the lines, 51 in all.
QByteArray itemData(const QByteArray &text, std::int32_t children, std::int32_t lineCount,
                    const QList<QByteArray> &lines)
{
    QByteArray d = modelData(text, children);
    putInt(d, lineCount);
    for (const QByteArray &l : lines)
        putString(d, l);
    return d;
}
// The count may go without texts. Rows that expect a Complete load use it that way, so the loader
// takes the names in the tree from each model's own DATA and does not demand the texts here.
QByteArray modelsStream(std::int32_t count, const QList<QByteArray> &texts = {})
{
    QByteArray d;
    putInt(d, count);
    for (const QByteArray &t : texts)
        putString(d, t);
    return d;
}

} // namespace

// Each slot whose name ends in _data fills the table for the slot of the same name, which Qt Test
// then runs once per row. Tests that write usually go through writeAndCheck and read back through
// load, so both directions are exercised on a real file.
class TestNotebookFile : public QObject
{
    Q_OBJECT
private:
    // One folder serves all tests and is removed with the object. Since files stay there between
    // tests, each test uses its own file name.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A failed write only logs the element and reason; the path is returned either way, and the
    // caller's later checks on the file have to fail the test.
    QString writeAndCheck(const NotebookNode &root, const QString &name)
    {
        const QString file = path(name);
        NotebookIO io;
        if (!io.WriteNotebook(root, file))
            qWarning() << "write failed:" << io.lastError().element << io.lastError().reason;
        return file;
    }
    // A fresh NotebookIO for each load means nothing remembered from writing can help the reading.
    static NotebookLoadResult load(const QString &file)
    {
        NotebookIO io;
        return io.LoadNotebook(file);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode points QStandardPaths at separate locations, so the run does not touch the
        // user's own application data.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    void workedExampleWrittenExactly()
    {
        const QString file = writeAndCheck(*workedExample(), QStringLiteral("worked.lqy"));
        // The same elements as the file written through the Windows storage API, plus the record.
        const QMap<QString, QByteArray> ours = notebookElements(elements(file));
        // Whole maps are compared, so an extra storage or stream fails just as a missing or
        // different one does. If the reader failed on both files, two empty maps would compare
        // equal; the size checks below catch that, since a missing stream has size 0.
        QCOMPARE(ours, elements(QStringLiteral(LINQUARY_FIXTURES "/worked-example-winapi.lqy")));

        const QStringList streams = {
            "MODELS",     "MODEL0/DATA", "MODEL0/NODE0/DATA", "MODEL0/NODE0/NODE0/DATA", "MODEL0/NODE1/DATA",
            "MODEL1/DATA"};
        // In the order of the names above. MODELS is 4 + (4 + 4) + (4 + 4) = 20. Archive is 19
        // bytes up to and including its line count, then 11 + 15 + 7 + 23 + 4 for its five lines,
        // 79 in all.
        const QList<int> sizes = {20, 12, 79, 60, 51, 12};
        for (int i = 0; i < streams.size(); ++i)
            QCOMPARE(ours.value(streams[i]).size(), sizes[i]);
        // These literals do not pass through putInt and putString, so a layout mistake shared by
        // the writer and those helpers would still show here.
        QCOMPARE(ours.value("MODELS"), QByteArray::fromHex("0200000004000000576f726b04000000486f6d65"));
        QCOMPARE(ours.value("MODEL0/DATA"), QByteArray::fromHex("04000000576f726b02000000"));
        QCOMPARE(ours.value("MODEL1/DATA"), QByteArray::fromHex("04000000486f6d6500000000"));
        QCOMPARE(ours.value("MODEL0/NODE0/DATA"),
                 itemData("Archive", 1, 5, {"Archive", "archive/pub", "Ftp", "Manuals and drivers", ""}));
        QCOMPARE(ours.value("MODEL0/NODE0/NODE0/DATA"),
                 itemData("Old archive", 0, 3, {"Old archive", "archive/old", "Ftp"}));
        QCOMPARE(ours.value("MODEL0/NODE1/DATA"),
                 itemData("Library", 0, 3, {"Library", "library", "Telnet"}));

        const NotebookLoadResult r = load(file);
        QCOMPARE(r.status, NotebookLoadResult::Status::Complete);
        QCOMPARE(describe(*r.root), QString::fromLatin1(WorkedExampleTree));
    }

    void windowsFilesLoad_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("tree");
        QTest::newRow("worked example")
            << "worked-example-winapi.lqy" << QString::fromLatin1(WorkedExampleTree);
        // The accented letters and curly quotes must arrive as the right Unicode characters. The
        // last line of the News and Desk items is a single space, which has to be kept and not
        // trimmed.
        QTest::newRow("windows-1252 text")
            << "ansi-text-winapi.lqy"
            << QStringLiteral(
                   "Café links[Résumé{Résumé|example.org/cv|Http|“quick” à lire.},"
                   "News{News|news.example.org|Gopher| }],Mail[Desk{Desk|desk@example.org|Email| }]");
    }
    void windowsFilesLoad()
    {
        QFETCH(QString, file);
        QFETCH(QString, tree);
        const NotebookLoadResult r = load(QStringLiteral(LINQUARY_FIXTURES "/") + file);
        QCOMPARE(r.status, NotebookLoadResult::Status::Complete);
        QVERIFY(!r.error.isError());
        QCOMPARE(describe(*r.root), tree);
        // Images follow from the depth of a node: globe at the top level, folders below it.
        const NotebookNode *model = r.root->child(0);
        QCOMPARE(model->imageIndex(), int(ImageGlobe));
        QCOMPARE(model->selectedImageIndex(), int(ImageGlobe));
        QVERIFY(!model->hasDetailList());
        QCOMPARE(model->child(0)->imageIndex(), int(ImageClosedFolder));
        QCOMPARE(model->child(0)->selectedImageIndex(), int(ImageOpenFolder));
    }

    void roundTripKeepsTexts()
    {
        auto root = workedExample();
        // An empty text is legal for a model and an item, and four empty lines must come back as
        // four, not as no list.
        NotebookNode *odd = addModel(*root, QString());
        addItem(odd, QString(), QStringList{"", "", "", ""});
        // The text mixes Cyrillic, a character outside the 16-bit range and curly quotes, so a
        // writer limited to one 8-bit code page would lose some of it. The explicit length 6 is
        // needed for the line, as fromUtf16 would otherwise stop at the embedded null after "nul".
        addItem(odd, QStringLiteral("Ж \U0001F600 “x”"),
                QStringList{QString::fromUtf16(u"nul\u0000in", 6), "é"});
        const QString file = writeAndCheck(*root, QStringLiteral("texts.lqy"));
        const NotebookLoadResult r = load(file);
        QCOMPARE(r.status, NotebookLoadResult::Status::Complete);
        QCOMPARE(r.fileName, file);
        QCOMPARE(describe(*r.root), describe(*root));
        // Child 2 is the added model, after Work and Home. The size shows directly that the line
        // was not cut at its null character, which would leave 3.
        QCOMPARE(r.root->child(2)->child(1)->line(0).size(), 6);
    }

    // Two-digit storage names are where ordering by name would go wrong: as text, MODEL10 sorts
    // before MODEL2. The numbers are plain decimals from 0, so twelve models end at MODEL11, and
    // the load must return them in numeric order.
    void moreThanTenModels()
    {
        NotebookNode root;
        for (int k = 0; k < 12; ++k)
            addModel(root, QStringLiteral("m%1").arg(k));
        const QString file = writeAndCheck(root, QStringLiteral("twelve.lqy"));
        const QMap<QString, QByteArray> e = elements(file);
        QCOMPARE(e.value("MODEL10/DATA"), modelData("m10", 0));
        QCOMPARE(e.value("MODEL11/DATA"), modelData("m11", 0));
        QVERIFY(!e.contains("MODEL12"));
        QCOMPARE(describe(*load(file).root), QStringLiteral("m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11"));
    }

    void emptyTreeWritesZeroModels()
    {
        const QString file = writeAndCheck(NotebookNode(), QStringLiteral("empty.lqy"));
        // An empty notebook still has its MODELS stream, holding just the count 0. Without that
        // stream the loader reports NotANotebook, as the "no MODELS stream" row shows.
        QCOMPARE(notebookElements(elements(file)), (QMap<QString, QByteArray>{{"MODELS", ints({0})}}));
        const NotebookLoadResult r = load(file);
        QCOMPARE(r.status, NotebookLoadResult::Status::Complete);
        QCOMPARE(r.root->childCount(), 0);
    }

    // The file has no way to tell the two cases apart: each item ends with a line count of 0.
    // After loading, neither shows braces in the description, so the difference is lost in a save.
    void noListAndEmptyListAreBothLZero()
    {
        NotebookNode root;
        NotebookNode *m = addModel(root, QStringLiteral("M"));
        addItem(m, QStringLiteral("x"), std::nullopt);
        addItem(m, QStringLiteral("x"), QStringList());
        const QString file = writeAndCheck(root, QStringLiteral("lists.lqy"));
        const QMap<QString, QByteArray> e = elements(file);
        QCOMPARE(e.value("MODEL0/NODE0/DATA"), itemData("x", 0, 0, {}));
        QCOMPARE(e.value("MODEL0/NODE1/DATA"), itemData("x", 0, 0, {}));
        QCOMPARE(describe(*load(file).root), QStringLiteral("M[x,x]"));
    }

    // A node at the top level may carry lines, for instance after being moved there. Its DATA then
    // has the item layout, with line count and lines after the child count. Without lines the
    // stream ends at the child count, even when the node has an empty list; an item would still
    // write its zero.
    void topLevelNodeKeepsItsLines()
    {
        NotebookNode root;
        root.appendChild(std::make_unique<NotebookNode>(QStringLiteral("Moved"),
                                                        QStringList{"Moved", "example.org", "Http", "note"},
                                                        ImageClosedFolder, ImageOpenFolder));
        addItem(root.child(0), QStringLiteral("child"), QStringList{"child", "c", "Ftp"});
        root.appendChild(std::make_unique<NotebookNode>(QStringLiteral("Empty list"), QStringList()));
        addModel(root, QStringLiteral("Plain"));
        const QString file = writeAndCheck(root, QStringLiteral("toplines.lqy"));
        const QMap<QString, QByteArray> e = elements(file);
        QCOMPARE(e.value("MODEL0/DATA"), itemData("Moved", 1, 4, {"Moved", "example.org", "Http", "note"}));
        QCOMPARE(e.value("MODEL1/DATA"), modelData("Empty list", 0));
        QCOMPARE(e.value("MODEL2/DATA"), modelData("Plain", 0));
        const NotebookLoadResult r = load(file);
        QCOMPARE(r.status, NotebookLoadResult::Status::Complete);
        QCOMPARE(describe(*r.root),
                 QStringLiteral("Moved{Moved|example.org|Http|note}[child{child|c|Ftp}],Empty list,Plain"));
        // The node was created with folder images, but images are not part of its DATA, so loading
        // at the top level gives it the globe.
        QCOMPARE(r.root->child(0)->imageIndex(), int(ImageGlobe));
    }

    // Rows build files by hand with wrong counts, cut streams or absent elements, and state the
    // status, the part of the tree that is still recovered, and the reported reason. Parent id 0
    // is the root of the compound file. Positions in the reasons count from 1 while storage names
    // count from 0, so "Model 2" is MODEL1.
    void damaged_data()
    {
        using cfbtest::Builder;
        QTest::addColumn<QByteArray>("bytes"); // null: no file at all
        QTest::addColumn<NotebookLoadResult::Status>("status");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("reason"); // kinds and arguments: see ReadOutcome.h
        const auto Complete = NotebookLoadResult::Status::Complete;
        const auto Damaged = NotebookLoadResult::Status::Damaged;
        const auto NotANotebook = NotebookLoadResult::Status::NotANotebook;
        const QByteArray leaf = itemData("leaf", 0, 1, {"leaf"});

        {
            Builder b;
            b.addStream(0, "MODELS", modelsStream(3, {"A", "B", "C"}));
            addElement(b, 0, "MODEL0", modelData("A", 0));
            addElement(b, 0, "MODEL2", modelData("C", 0));
            // The loader goes on to MODEL2 after the gap: a broken model costs itself, not the
            // models after it.
            QTest::newRow("model missing") << b.build().bytes << Damaged << "A,C"
                                           << "Damaged: Missing Model 2 MODEL1";
        }
        {
            Builder b;
            b.addStream(0, "MODELS", modelsStream(3));
            addElement(b, 0, "MODEL0", modelData("A", 0));
            b.addStorage(0, "MODEL1");
            addElement(b, 0, "MODEL2", modelData("C", 0));
            QTest::newRow("model without DATA") << b.build().bytes << Damaged << "A,C"
                                                << "Damaged: Missing Model 2 MODEL1/DATA";
        }
        {
            Builder b;
            b.addStream(0, "MODELS", modelsStream(3));
            addElement(b, 0, "MODEL0", modelData("A", 0));
            // Six bytes are the length, the one letter and a single byte of the child count. The
            // text is readable, yet the model is dropped because its count is not.
            addElement(b, 0, "MODEL1", modelData("B", 0).left(6));
            addElement(b, 0, "MODEL2", modelData("C", 0));
            QTest::newRow("model DATA cut") << b.build().bytes << Damaged << "A,C"
                                            << "Damaged: Truncated Model 2 MODEL1/DATA";
        }
        {
            Builder b;
            b.addStream(0, "MODELS", modelsStream(3));
            addElement(b, 0, "MODEL0", modelData("A", 0));
            const int m1 = addElement(b, 0, "MODEL1", modelData("B", 3));
            addElement(b, m1, "NODE0", leaf);
            addElement(b, m1, "NODE2", leaf);
            addElement(b, 0, "MODEL2", modelData("C", 0));
            // The model stays with what was read before the gap. NODE2 exists but is not read,
            // because a missing item ends the reading of that model; MODEL2 is read as usual.
            QTest::newRow("model damaged after its DATA") << b.build().bytes << Damaged << "A,B[leaf{leaf}],C"
                                                          << "Damaged: Missing Item 2 of \"B\" MODEL1/NODE1";
        }
        {
            Builder b;
            b.addStream(0, "MODELS", modelsStream(1));
            const int m = addElement(b, 0, "MODEL0", modelData("M", 3));
            const int n0 = addElement(b, m, "NODE0", itemData("a", 1, 1, {"a"}));
            addElement(b, n0, "NODE0", leaf);
            // Four lines are claimed, and 5 + 8 = 13 bytes follow the count. Each line needs at
            // least its 4-byte length, so 4 lines need 16 and the count is reported as impossible.
            // The two lines present are still kept, but the leaf below "b" and the later sibling
            // NODE2 are not read.
            const int n1 = addElement(b, m, "NODE1", itemData("b", 1, 4, {"b", "addr"}));
            addElement(b, n1, "NODE0", leaf);
            addElement(b, m, "NODE2", leaf);
            QTest::newRow("item DATA ends among its lines")
                << b.build().bytes << Damaged << "M[a{a}[leaf{leaf}],b{b|addr}]"
                << "Damaged: CountBeyondBytes ItemLines of \"b\" MODEL0/NODE1/DATA 4 lines > 13 bytes";
        }
        {
            Builder b;
            b.addStream(0, "MODELS", modelsStream(2));
            const int m = addElement(b, 0, "MODEL0", modelData("M", 2));
            const int n0 = addElement(b, m, "NODE0", itemData("a", 2, 0, {}));
            const int deep = addElement(b, n0, "NODE0", itemData("x", 0, 0, {}));
            Q_UNUSED(deep);
            // Seven bytes hold the length and the text "cut" but no child count, so the item is
            // dropped. The stop reaches beyond its own parent: NODE1 of the model is skipped too,
            // and reading resumes at MODEL1.
            addElement(b, n0, "NODE1", itemData("cut", 0, 0, {}).left(7));
            addElement(b, m, "NODE1", leaf);
            addElement(b, 0, "MODEL1", modelData("N", 0));
            QTest::newRow("failure ends later siblings up to the model")
                << b.build().bytes << Damaged << "M[a[x]],N"
                << "Damaged: Truncated Item 2 of \"a\" MODEL0/NODE0/NODE1/DATA";
        }
        {
            Builder b;
            addElement(b, 0, "MODEL0", modelData("A", 0));
            QTest::newRow("no MODELS stream") << b.build().bytes << NotANotebook << ""
                                              << "NotANotebook: in MODELS";
        }
        QTest::newRow("not a compound file") << QByteArray("Work\nHome\n") << NotANotebook << ""
                                             << "NotCompound";
        // An empty but non-null array makes a file of zero bytes. It must stay distinct from the
        // null array in the next row, for which no file is written.
        QTest::newRow("empty file") << QByteArray("") << NotANotebook << ""
                                    << "NotCompound";
        QTest::newRow("missing file") << QByteArray() << NotANotebook << ""
                                      << "FileMissing";
        {
            Builder b;
            // Two of the four bytes of the count. The explicit length is needed because the second
            // byte is null. The stream exists, so the result is Damaged and not NotANotebook,
            // though no model can be read.
            b.addStream(0, "MODELS", QByteArray("\x01\x00", 2));
            addElement(b, 0, "MODEL0", modelData("A", 0));
            QTest::newRow("MODELS cut") << b.build().bytes << Damaged << ""
                                        << "Damaged: Truncated ModelsStream MODELS";
        }
        {
            // The count decides, not the storages: MODEL0 is present but ignored, and the load
            // still counts as complete.
            Builder b;
            b.addStream(0, "MODELS", modelsStream(0));
            addElement(b, 0, "MODEL0", modelData("A", 0));
            QTest::newRow("zero models") << b.build().bytes << Complete << ""
                                         << "";
        }
        {
            Builder b;
            b.addStream(0, "MODELS", modelsStream(-1));
            addElement(b, 0, "MODEL0", modelData("A", 0));
            QTest::newRow("negative model count") << b.build().bytes << Damaged << ""
                                                  << "Damaged: NegativeCount ModelsStream MODELS -1 models";
        }
        {
            Builder b;
            b.addStream(0, "MODELS", modelsStream(1));
            // The node itself is kept, the count is treated as none, and the stored NODE0 is not
            // looked for.
            const int m = addElement(b, 0, "MODEL0", modelData("A", -3));
            addElement(b, m, "NODE0", leaf);
            QTest::newRow("negative child count") << b.build().bytes << Damaged << "A"
                                                  << "Damaged: NegativeCount Model 1 MODEL0/DATA -3 children";
        }
        {
            Builder b;
            b.addStream(0, "MODELS", modelsStream(1));
            const int m = addElement(b, 0, "MODEL0", modelData("A", 1));
            // The line is stored after the count, but a negative count means no lines are read, so
            // "x" appears without any.
            addElement(b, m, "NODE0", itemData("x", 0, -2, {"ignored"}));
            QTest::newRow("negative line count")
                << b.build().bytes << Damaged << "A[x]"
                << "Damaged: NegativeCount ItemLines of \"x\" MODEL0/NODE0/DATA -2 lines";
        }
        {
            Builder b;
            // The loader must neither reserve room for the claimed number nor try every index up
            // to it. MODEL0 is still delivered, and the excess is reported as one error.
            b.addStream(0, "MODELS", modelsStream(INT_MAX));
            addElement(b, 0, "MODEL0", modelData("A", 0));
            QTest::newRow("hostile model count") << b.build().bytes << Damaged << "A"
                                                 << "Damaged: 2147483647 models beyond the file";
        }
        {
            Builder b;
            b.addStream(0, "MODELS", modelsStream(1));
            const int m = addElement(b, 0, "MODEL0", modelData("A", INT_MAX));
            // After the line count only 4 + 3 = 7 bytes remain, enough for "one". The reason names
            // the lines; the equally impossible child counts of the item and its model are not
            // reported separately.
            addElement(b, m, "NODE0", itemData("x", INT_MAX, INT_MAX, {"one"}));
            QTest::newRow("hostile child and line counts") << b.build().bytes << Damaged << "A[x{one}]"
                                                           << "Damaged: CountBeyondBytes ItemLines of \"x\" "
                                                              "MODEL0/NODE0/DATA 2147483647 lines > 7 bytes";
        }
        {
            Builder b;
            b.addStream(0, "MODELS", modelsStream(1));
            QByteArray data = modelData("A", 0);
            // For a model, what follows the child count is optional and is not held against the
            // file. The same excess in an item is damage, as the row before shows.
            putInt(data, 0x7ffffff0); // a line count far beyond the stream
            addElement(b, 0, "MODEL0", data);
            QTest::newRow("a model's tail that is not its lines is ignored")
                << b.build().bytes << Complete << "A"
                << "";
        }
        {
            Builder b;
            b.addStream(0, "MODELS", modelsStream(3));
            // Three tails: two bytes that cannot hold a line count, a count of 3 with one line,
            // and a count of 2 with exactly two lines. Only the last uses up its tail exactly and
            // becomes lines; the others load without lines and without an error.
            addElement(b, 0, "MODEL0", modelData("stray", 0) + QByteArray("\x01\x02", 2));
            addElement(b, 0, "MODEL1", itemData("short", 0, 3, {"one"}));
            addElement(b, 0, "MODEL2", itemData("lines", 0, 2, {"one", "two"}));
            QTest::newRow("top-level lines only when the whole tail is lines")
                << b.build().bytes << Complete << "stray,short,lines{one|two}"
                << "";
        }
        {
            Builder b;
            b.addStream(0, "MODELS", modelsStream(2));
            // The check works in both directions. A count of -1 is no list, and a count of 1
            // followed by two lines leaves bytes over, so neither tail is taken, not even the
            // first line of the second one.
            addElement(b, 0, "MODEL0", itemData("neg", 0, -1, {"x"}));
            addElement(b, 0, "MODEL1", itemData("more", 0, 1, {"one", "left over"}));
            QTest::newRow("a model's tail with a negative count or bytes past its lines is ignored")
                << b.build().bytes << Complete << "neg,more"
                << "";
        }
        // A negative count reads as none; the siblings after it are read as usual.
        for (const bool lines : {false, true}) {
            Builder b;
            b.addStream(0, "MODELS", modelsStream(2));
            const int m0 = addElement(b, 0, "MODEL0", modelData("M0", 3));
            // With lines false the child count is -1, so the leaf stored below is not read. With
            // lines true the child count is 1 and the line count -1, so the leaf is read and only
            // the lines are missing. Both keep i1 and i2, unlike a cut or missing element, which
            // would end the model.
            const int i0 = addElement(b, m0, "NODE0", itemData("i0", lines ? 1 : -1, lines ? -1 : 0, {}));
            addElement(b, i0, "NODE0", leaf);
            addElement(b, m0, "NODE1", itemData("i1", 0, 0, {}));
            addElement(b, m0, "NODE2", itemData("i2", 0, 0, {}));
            const int m1 = addElement(b, 0, "MODEL1", modelData("M1", 1));
            addElement(b, m1, "NODE0", itemData("j0", 0, 0, {}));
            if (lines)
                QTest::newRow("negative line count keeps the siblings")
                    << b.build().bytes << Damaged << "M0[i0[leaf{leaf}],i1,i2],M1[j0]"
                    << "Damaged: NegativeCount ItemLines of \"i0\" MODEL0/NODE0/DATA -1 lines";
            else
                QTest::newRow("negative child count keeps the siblings")
                    << b.build().bytes << Damaged << "M0[i0,i1,i2],M1[j0]"
                    << "Damaged: NegativeCount Item 1 of \"M0\" MODEL0/NODE0/DATA -1 children";
        }
        {
            Builder b;
            cfbtest::addNotebook(b, {{"Work", {}, {{"Archive", {"Archive", "a", "Ftp"}, {}}}}});
            // The contents are ordinary; only the container version passed to build differs from
            // the other rows, and the tree must come out the same.
            QTest::newRow("version 4 file") << b.build(4).bytes << Complete << "Work[Archive{Archive|a|Ftp}]"
                                            << "";
        }
    }
    void damaged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(NotebookLoadResult::Status, status);
        QFETCH(QString, tree);
        QFETCH(QString, reason);
        const QString file = path(QStringLiteral("damaged-%1.lqy").arg(QTest::currentDataTag()));
        // The missing file row depends on nothing being there under its name, so any leftover is
        // removed first.
        QFile::remove(file);
        // The inner scope closes the file, and so flushes it, before load opens it.
        if (!bytes.isNull()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        const NotebookLoadResult r = load(file);
        QCOMPARE(r.status, status);
        // The root is dereferenced in every row, so a load must supply one, if only an empty one,
        // even for NotANotebook and a missing file.
        QCOMPARE(describe(*r.root), tree);
        QCOMPARE(r.fileName, file);
        QCOMPARE(readOutcome(r), reason);
        if (status != NotebookLoadResult::Status::Complete)
            QCOMPARE(r.error.fileName, file);
    }

    // One call per level would risk exhausting the stack at 100000 levels, so writing, loading and
    // freeing the tree all have to cope without that. The check counts levels in a loop for the
    // same reason and does not use describe.
    void deepNestingLoadsWithoutRecursion()
    {
        const int depth = 100000;
        NotebookNode root;
        NotebookNode *n = addModel(root, QStringLiteral("deep"));
        for (int i = 0; i < depth; ++i)
            n = addItem(n, QString::number(i), std::nullopt);
        const QString file = writeAndCheck(root, QStringLiteral("deep.lqy"));
        const NotebookLoadResult r = load(file);
        QCOMPARE(r.status, NotebookLoadResult::Status::Complete);
        int levels = 0;
        // The count rises once for each node that has a child: the model and all items but the
        // last, which makes exactly depth.
        for (const NotebookNode *m = r.root->child(0); m->childCount(); m = m->child(0))
            ++levels;
        QCOMPARE(levels, depth);
    }

    void failedSaveLeavesOldFile()
    {
        const QString file = writeAndCheck(*workedExample(), QStringLiteral("kept.lqy"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        // Closed first, so that the storage opened next is the only thing holding the file when
        // the save is tried.
        f.close();
        // A reader holds the file: nobody may write it meanwhile.
        TStructuredStorage reader;
        // The reader has to stay open until the end of the test. If it were closed before
        // WriteNotebook, the save could succeed and the test would prove nothing.
        QVERIFY(reader.OpenStorageFile(file, ModeOpenFile));
        NotebookNode other;
        addModel(other, QStringLiteral("other"));
        NotebookIO io;
        QVERIFY(!io.WriteNotebook(other, file));
        QVERIFY(io.lastError().isError());
        QVERIFY(Failed(io.lastError().code));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Comparing every byte also catches a save that fails only after it has begun to change
        // the file.
        QCOMPARE(f.readAll(), before);
    }

    void saveToMissingFolderFails()
    {
        NotebookIO io;
        const QString file = path(QStringLiteral("no/such/folder/x.lqy"));
        // The save must report the failure and must not create the folders or the file on its own.
        QVERIFY(!io.WriteNotebook(*workedExample(), file));
        QVERIFY(io.lastError().isError());
        QVERIFY(!QFile::exists(file));
    }
};

// The tests need no window system, so a QCoreApplication is enough. The moc include after it is
// required because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestNotebookFile)
#include "tst_notebookfile.moc"
