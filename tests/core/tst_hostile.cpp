// Crafted, damaged and hostile notebook files: each must load as damaged or not
// a notebook, never crash or hang.
#include "BookmarkFile.h"
#include "CfbBuilder.h"
#include "NotebookIO.h"
#include "ReadOutcome.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <limits>

using namespace cfbtest;

namespace {

// A tree as text: one row per node, its depth, title and lines.
QStringList shape(const NotebookNode &node, int depth = 0)
{
    // The lines are joined with the control character U+001F, so a bar or a space inside a line
    // does not look like a border between two. A node without a list gets "-", which keeps it
    // apart from a node whose list is empty.
    QStringList rows{QString::number(depth) + u'|' + node.text() + u'|' +
                     (node.hasDetailList() ? node.detailList()->join(u'\x1f') : QStringLiteral("-"))};
    // Parents come before their children, one nested call per level. flatten() makes a similar
    // walk with a stack of its own, for whole notebooks.
    for (int i = 0; i < node.childCount(); ++i)
        rows += shape(*node.child(i), depth + 1);
    return rows;
}

// The depth of the deepest folder below node, which itself counts as 0. It is compared with
// BookmarkFile::MaxDepth to tell whether an export, which adds one level, goes over the limit.
int deepestFolder(const NotebookNode &node, int depth = 0)
{
    // A node with lines and no children is taken for a link and adds no depth. An empty folder
    // without lines still counts, and so does a node with both lines and children.
    int deepest = node.hasDetailList() && node.childCount() == 0 ? 0 : depth;
    for (int i = 0; i < node.childCount(); ++i)
        deepest = std::max(deepest, deepestFolder(*node.child(i), depth + 1));
    return deepest;
}

// A bookmark file imported, exported and imported again: the same links and texts, or an error.
void bookmarksRoundTrip(const QByteArray &data, const QString &name)
{
    BookmarkImport first = BookmarkFile::importData(data, name);
    if (!first.ok) {
        // A refused import must be refused entirely: no half-built model, and an error that is
        // set. The round trip ends there, as there is nothing to export.
        QVERIFY(!first.model);
        QVERIFY(first.error.isError());
        return;
    }
    // These three are taken now because first.model is moved into root below and is null
    // afterwards.
    const QStringList before = shape(*first.model);
    const int deepest = deepestFolder(*first.model);
    const int links = first.links;
    NotebookNode root;
    root.appendChild(std::move(first.model));
    BookmarkExport exported;
    const QByteArray html = BookmarkFile::exportData(root, QStringLiteral("Exported"), &exported);
    QVERIFY(exported.ok);
    const BookmarkImport second = BookmarkFile::importData(html, name);
    QVERIFY(second.ok);
    // The link count must hold even when folders are flattened, so it is compared before the depth
    // limit is looked at.
    QCOMPARE(second.links, links);
    // The model is exported as a folder, one level more: folders at the limit come back flattened.
    if (deepest >= BookmarkFile::MaxDepth) {
        QVERIFY(second.flattened > 0);
        return;
    }
    QCOMPARE(second.flattened, 0);
    // The second import wraps the exported model in a model of its own. Its only child is the old
    // model, and shape() starts that child at depth 0 again, so the depths in both lists line up.
    QCOMPARE(second.model->childCount(), 1);
    QStringList after = shape(*second.model->child(0));
    QCOMPARE(after.size(), before.size());
    after.first() = before.first(); // the model came back as a folder of the same name
    // The sizes are already known to be equal, so both indexes are in range; comparing row by row
    // shows the one node that differs.
    for (qsizetype i = 0; i < before.size(); ++i)
        QCOMPARE(after[i], before[i]);
}

// Each value names one kind of damage. hostileFile_data() passes it as an int, which also goes
// into the name of the case's file, and makeCase() turns it back into a Case. A new value needs a
// row there and a branch here in makeCase(): without a branch the file would stay empty and test
// nothing but the 0-byte case.
enum Case {
    EmptyFile,
    SignatureOnly,
    HeaderOnly,
    FatSelfLoop,
    FatCycleToStart,
    MiniFatCycle,
    DifatCycle,
    DirectoryChainCycle,
    EntryOwnChild,
    EntryOwnLeftSibling,
    EntryOwnRightSibling,
    ChildPointsToAncestor,
    EntryIdOutOfRange,
    DirectoryStartBeyondFile,
    FatCountBeyondSparseFile,
    FatCountMaximum,
    StreamSizeBeyondFile,
    MiniStreamSizeBeyondChain,
    ModelCountMaximum,
    ModelCountMaximumSparse,
    ModelCountNegative,
    ModelChildCountNegative,
    ItemChildCountNegative,
    LineCountNegative,
    LineCountBeyondZeros,
    ModelLineCountBeyondZeros,
    ChildCountMaximum,
    LineCountMaximum,
    StringLengthMaximum,
    StringLengthNegative,
    Nesting100000,
};

// The largest count a signed 32-bit field can hold, 2147483647; the expected reasons in
// hostileFile_data() spell this number out.
constexpr std::int32_t IntMax = std::numeric_limits<std::int32_t>::max();

// The worked example's tree, plus a model whose text needs several sectors.
std::vector<Node> sampleModels(const QByteArray &longText = QByteArray(3 * 512 + 100, 'L'))
{
    // The first model becomes MODEL0, with Archive as NODE0 and Library as NODE1. makeCase() looks
    // entries up by these names and the expected reasons quote them, so a change of order or title
    // here has to be followed there.
    Node work{"Work", {}, {}};
    work.children.push_back(Node{"Archive",
                                 {"Archive", "archive/pub", "Ftp", "Manuals and drivers", ""},
                                 {Node{"Old archive", {"Old archive", "archive/old", "Ftp"}, {}}}});
    work.children.push_back(Node{"Library", {"Library", "library", "Telnet"}, {}});
    Node home{"Home", {}, {}};
    // The 300 bytes of address keep this item's DATA stream below the 4096 bytes at which streams
    // leave the mini stream, yet spread it over at least five 64-byte mini sectors. MiniFatCycle
    // needs a second one to link back.
    home.children.push_back(Node{"Mini", {"Mini", QByteArray(300, 'm'), "Http"}, {}});
    // By default the title is 1636 + 5000 = 6636 bytes, so the model's DATA stream is stored in
    // ordinary sectors, at least thirteen of 512 bytes. The cases that bend a FAT chain need that
    // length.
    return {work, home, Node{longText + QByteArray(5000, 'B'), {}, {}}};
}

// A notebook whose first model's DATA stream holds the given bytes.
QByteArray withModelData(const QByteArray &data)
{
    Builder b;
    const std::vector<int> ids = addNotebook(b, sampleModels());
    for (int c : b.at(ids[0]).children)
        if (b.at(c).name == QLatin1String("DATA"))
            b.at(c).data = data;
    // The bytes are swapped before build(), so the sizes and chains in the container fit them and
    // the damage lies only in what the stream says.
    return b.build().bytes;
}

// The id of the entry called name directly under parent.
int childNamed(Builder &b, int parent, const QString &name)
{
    // Gives -1 when no child has the name. Callers use the result as an id straight away, also in
    // nested calls, so the name has to exist in the notebook that was added.
    for (int c : b.at(parent).children)
        if (b.at(c).name == name)
            return c;
    return -1;
}

// A notebook of a few megabytes: models of items, some with sub-items and comments.
std::unique_ptr<NotebookNode> largeNotebook()
{
    auto root = std::make_unique<NotebookNode>();
    // Four models of 2500 items, with a sub-item on each tenth item, make 4 + 10000 + 1000 = 11004
    // nodes. The numbers in the titles make each node's row different, so a lost or misplaced node
    // shows up in a comparison.
    for (int m = 0; m < 4; ++m) {
        NotebookNode *model =
            root->appendChild(std::make_unique<NotebookNode>(QStringLiteral("Model %1").arg(m)));
        for (int i = 0; i < 2500; ++i) {
            const QString title = QStringLiteral("Item %1.%2").arg(m).arg(i);
            NotebookNode *item = model->appendChild(std::make_unique<NotebookNode>(
                title, QStringList{title, QStringLiteral("www.example.org/%1/%2").arg(m).arg(i),
                                   QStringLiteral("Http"), QStringLiteral("A comment on %1").arg(title)}));
            if (i % 10 == 0)
                item->appendChild(std::make_unique<NotebookNode>(
                    title + QStringLiteral(" (old)"), QStringList{title, QStringLiteral("old.example.org")}));
        }
    }
    return root;
}

// Every node depth first: its depth, text and lines.
QStringList flatten(const NotebookNode &root)
{
    // The root itself gets no row, so models have depth 0 and items depth 1. The stack replaces
    // recursion, which keeps a deep tree off the call stack.
    QStringList out;
    std::vector<std::pair<const NotebookNode *, int>> todo;
    // Children are pushed last to first, so the first one is popped first and the rows come out in
    // the tree's order.
    for (int i = root.childCount(); i-- > 0;)
        todo.push_back({root.child(i), 0});
    while (!todo.empty()) {
        const auto [n, depth] = todo.back();
        todo.pop_back();
        // The text and the lines go into one arg() call, which fills both markers in a single
        // pass; a percent sign in a title is then left alone. The lines stand last, so a node that
        // lost lines at its end gives a row that is the start of the full one. cutShort() relies
        // on this.
        out.append(QStringLiteral("%1|%2|%3")
                       .arg(depth)
                       .arg(n->text(), n->hasDetailList() ? n->detailList()->join(u'|') : QString()));
        for (int i = n->childCount(); i-- > 0;)
            todo.push_back({n->child(i), depth + 1});
    }
    return out;
}

// A second process is needed to change the file while this one is busy reading it;
// truncatedWhileRead() starts it.
const QString Helper = QStringLiteral(LINQUARY_BINARY_DIR "/tests/lq_reliability_helper");

} // namespace

class TestHostile : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // Writes the crafted file for one case at path.
    void makeCase(Case c, const QString &path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // This valid notebook is the base for the cases that patch an image. Cases that need other
        // stream contents or another tree fill a Builder of their own further down.
        Builder b;
        const std::vector<int> models = addNotebook(b, sampleModels());
        // Ids from the Builder also index the finished image: entryStart, entryMini and setEntry()
        // take the same numbers.
        const int model2Data = childNamed(b, models[2], QStringLiteral("DATA"));
        const int model1 = models[1];
        const int mini =
            childNamed(b, childNamed(b, model1, QStringLiteral("NODE0")), QStringLiteral("DATA"));
        // Changes made to a Builder before build() give a consistent container with bad contents.
        // Changes made to the image after it damage the container's own tables, which is what the
        // cases working on img are after.
        Builder::Image img = b.build();
        const std::uint32_t bigStart = img.entryStart[size_t(model2Data)];
        QByteArray bytes;
        switch (c) {
        case EmptyFile:
            break;
        case SignatureOnly:
            bytes = img.bytes.left(8);
            break;
        case HeaderOnly:
            bytes = img.bytes.left(512);
            break;
        case FatSelfLoop:
            // The stream's first sector names itself as the next one, so a reader that follows
            // links until the end mark would not stop.
            img.setFat(bigStart, bigStart);
            bytes = img.bytes;
            break;
        case FatCycleToStart: {
            // The third sector leads back to the first, long before the stream's size is reached.
            const std::uint32_t third = img.fat(img.fat(bigStart));
            QVERIFY(img.fat(third) != EndOfChain);
            img.setFat(third, bigStart);
            bytes = img.bytes;
            break;
        }
        case MiniFatCycle:
            // setMiniFat() below needs a number from the mini FAT. For a stream in ordinary
            // sectors the start would be a sector number, and the patch would hit something else.
            QVERIFY2(img.entryMini[size_t(mini)], "the item's stream should sit in the mini stream");
            // The stream's mini sectors are taken to lie one after the other, so start + 1 is the
            // second, and it now leads back to the first.
            img.setMiniFat(img.entryStart[size_t(mini)] + 1, img.entryStart[size_t(mini)]);
            bytes = img.bytes;
            break;
        case DifatCycle: {
            // A file large enough to need DIFAT sectors; the first one names itself
            // as the next, and the header claims more FAT sectors than one DIFAT
            // sector can list.
            Builder big;
            addNotebook(big, sampleModels());
            // 8 MiB fill 16384 sectors of 512 bytes. A FAT sector lists 128 of them, so the
            // padding alone takes 128 FAT sectors, more than the 109 the header has room for, and
            // the rest must go into DIFAT sectors.
            big.addStream(0, QStringLiteral("PAD"), QByteArray(8 * 1024 * 1024, 'p'));
            Builder::Image bi = big.build();
            QVERIFY(!bi.difatSectors.empty());
            const std::uint32_t d0 = bi.difatSectors[0];
            // A DIFAT sector holds 127 FAT sector numbers and then the link to the next DIFAT
            // sector, which is thus at byte 127 * 4 = 508.
            bi.setU32(bi.sectorOffset(d0) + 127 * 4, d0);
            bi.setHeader(72, 3);
            // This claims 109 + 381 = 490 FAT sectors, while the header and one DIFAT sector can
            // list only 109 + 127 = 236. A reader that wants them all has to follow the looping
            // link.
            bi.setHeader(44, 109 + 3 * 127);
            bytes = bi.bytes;
            break;
        }
        case DirectoryChainCycle:
            // With a single directory sector, front and back would be the same and this would be a
            // self loop instead of a longer cycle.
            QVERIFY(img.dirSectors.size() > 2);
            img.setFat(img.dirSectors.back(), img.dirSectors.front());
            bytes = img.bytes;
            break;
        case EntryOwnChild:
            // Offset 76 of a directory entry holds the id of its child, the top of the tree of
            // entries directly below it.
            img.setEntry(models[0], 76, std::uint32_t(models[0]));
            bytes = img.bytes;
            break;
        case EntryOwnLeftSibling:
        case EntryOwnRightSibling: {
            // The root's child is the top of its sibling tree; every model is reached
            // through it.
            const std::uint32_t top = img.entry(0, 76);
            // Offsets 68 and 72 hold the ids of the left and right sibling. As the spoilt entry is
            // the top of the tree, a walk over the root's children meets the loop at its first
            // step.
            img.setEntry(int(top), c == EntryOwnLeftSibling ? 68 : 72, top);
            bytes = img.bytes;
            break;
        }
        case ChildPointsToAncestor: {
            const int node0 = childNamed(b, models[0], QStringLiteral("NODE0"));
            // NODE0 gets the same child tree that its model has. NODE0 is itself a member of that
            // tree, so going down from it leads back to it.
            img.setEntry(node0, 76, img.entry(models[0], 76));
            bytes = img.bytes;
            break;
        }
        case EntryIdOutOfRange:
            // The id is far above the number of entries in this small directory, so using it as an
            // index unchecked would read outside.
            img.setEntry(models[0], 76, 0x7FFFFFF0u);
            bytes = img.bytes;
            break;
        case DirectoryStartBeyondFile:
            img.setHeader(48, 0x7FFFFFF0u);
            bytes = img.bytes;
            break;
        case FatCountBeyondSparseFile: {
            // Hundreds of megabytes on paper (a sparse file: no disk used) and ten
            // million FAT sectors claimed.
            img.setHeader(44, 10'000'000u);
            img.setHeader(72, 1);
            img.setHeader(68, img.fatSectors.back() + 1000);
            // The file is written and closed right here, since its final size comes from resize()
            // and not from bytes, which the common code at the end writes.
            QCOMPARE(f.write(img.bytes), img.bytes.size());
            QVERIFY(f.resize(qint64(300) * 1024 * 1024));
            f.close();
            return;
        }
        case FatCountMaximum:
            // The largest unsigned 32-bit value: adding one to it, or multiplying it by a sector
            // size, wraps round in 32-bit arithmetic.
            img.setHeader(44, 0xFFFFFFFFu);
            bytes = img.bytes;
            break;
        case StreamSizeBeyondFile:
            // Offset 120 holds the stream's size. It now says almost 2 GiB for a stream of a few
            // kilobytes, while the chain is left as it was.
            img.setEntry(model2Data, 120, 0x7FFFFFF0u);
            bytes = img.bytes;
            break;
        case MiniStreamSizeBeyondChain:
            // 4000 is still below 4096, so the stream is looked up in the mini stream as before,
            // but its chain has mini sectors for only a few hundred bytes.
            img.setEntry(mini, 120, 4000);
            bytes = img.bytes;
            break;
        case ModelCountMaximum:
        case ModelCountMaximumSparse:
        case ModelCountNegative: {
            Builder m;
            addNotebook(m, sampleModels());
            // The MODELS stream is a count followed by the titles. Just one title follows here, so
            // neither count can be right.
            QByteArray models0;
            putInt(models0, c == ModelCountNegative ? -1 : IntMax);
            putString(models0, "Work");
            m.at(childNamed(m, 0, QStringLiteral("MODELS"))).data = models0;
            bytes = m.build().bytes;
            if (c == ModelCountMaximumSparse) {
                // Millions of directory entries' worth of file, but only a few entries.
                QCOMPARE(f.write(bytes), bytes.size());
                QVERIFY(f.resize(qint64(300) * 1024 * 1024));
                f.close();
                return;
            }
            break;
        }
        case ModelChildCountNegative: {
            QByteArray d;
            putString(d, "Work");
            // After its title a model's DATA stream gives the number of children; the stream ends
            // there, without the optional lines.
            putInt(d, -1);
            bytes = withModelData(d);
            break;
        }
        case ItemChildCountNegative:
        case LineCountNegative:
        case LineCountBeyondZeros: {
            Builder m;
            const std::vector<int> ids = addNotebook(m, sampleModels());
            QByteArray d;
            putString(d, "Library");
            // An item's DATA stream is its title, the child count, the line count and then the
            // lines. Each of the three cases spoils one number and keeps the other valid: 0
            // children, or the 3 lines that the loop below writes.
            putInt(d, c == ItemChildCountNegative ? -5 : 0);
            putInt(d, c == LineCountNegative ? -1 : c == LineCountBeyondZeros ? IntMax : 3);
            // The 4194304 zero bytes are what remains after the line count, and the expected
            // reason quotes that number. Each four of them read as the length of an empty string,
            // so the stream would yield 1048576 lines before it ran out.
            if (c == LineCountBeyondZeros)
                d.append(QByteArray(4 * 1024 * 1024, '\0')); // a million empty lines, if counts were trusted
            else
                for (const char *line : {"Library", "library", "Telnet"})
                    putString(d, line);
            m.at(childNamed(m, childNamed(m, ids[0], QStringLiteral("NODE1")), QStringLiteral("DATA"))).data =
                d;
            bytes = m.build().bytes;
            break;
        }
        case ModelLineCountBeyondZeros: {
            // A top-level node's optional lines: a count beyond the bytes is no lines, read at once.
            QByteArray d;
            putString(d, "Work");
            // MODEL0 really has two children, so only the line count is wrong. A million lines
            // need at least 4 bytes each, 4000000 in all, and 1048576 follow.
            putInt(d, 2);
            putInt(d, 1'000'000);
            d.append(QByteArray(1024 * 1024, '\0'));
            bytes = withModelData(d);
            break;
        }
        case ChildCountMaximum: {
            QByteArray d;
            putString(d, "Work");
            // The title is intact and two items do exist, so only the number of children is out of
            // reach.
            putInt(d, IntMax);
            bytes = withModelData(d);
            break;
        }
        case LineCountMaximum: {
            Builder m;
            const std::vector<int> ids = addNotebook(m, sampleModels());
            QByteArray d;
            putString(d, "Library");
            putInt(d, 0);
            // One line follows the huge count and then the stream ends, unlike in
            // LineCountBeyondZeros, where the bytes go on for long.
            putInt(d, IntMax);
            putString(d, "Library");
            m.at(childNamed(m, childNamed(m, ids[0], QStringLiteral("NODE1")), QStringLiteral("DATA"))).data =
                d;
            bytes = m.build().bytes;
            break;
        }
        case StringLengthMaximum:
        case StringLengthNegative: {
            QByteArray d;
            // The length is written by hand, because putString() takes it from the text. Four
            // characters follow, whatever the length claims.
            putInt(d, c == StringLengthMaximum ? 0x7FFFFFFF : -1);
            d.append("Work");
            putInt(d, 0);
            bytes = withModelData(d);
            break;
        }
        case Nesting100000: {
            // A chain of 100,000 items, the deepest without its DATA stream.
            Builder m;
            QByteArray modelsStream;
            putInt(modelsStream, 1);
            putString(modelsStream, "Deep");
            m.addStream(0, QStringLiteral("MODELS"), modelsStream);
            int parent = m.addStorage(0, QStringLiteral("MODEL0"));
            QByteArray modelData;
            putString(modelData, "Deep");
            putInt(modelData, 1);
            m.addStream(parent, QStringLiteral("DATA"), modelData);
            // Each level is a storage inside the one before, whose DATA stream counts one child
            // and no lines. A reader that used a nested call per level would need 100,000 of them.
            for (int level = 0; level < 100'000; ++level) {
                parent = m.addStorage(parent, QStringLiteral("NODE0"));
                // The last storage gets no DATA stream although its parent counts it. Without this
                // gap the file would be a valid deep notebook, and hostileFile() does not accept
                // Complete.
                if (level + 1 == 100'000)
                    break;
                QByteArray d;
                putString(d, "n");
                putInt(d, 1);
                putInt(d, 0);
                m.addStream(parent, QStringLiteral("DATA"), d);
            }
            bytes = m.build().bytes;
            break;
        }
        }
        // Only EmptyFile comes here without bytes; opening with Truncate has already made its file
        // 0 bytes long.
        if (!bytes.isEmpty())
            QCOMPARE(f.write(bytes), bytes.size());
        f.close();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    // The crafted files start from a valid notebook: without damage it reads
    // completely.
    void undamagedBaseReadsCompletely()
    {
        Builder b;
        addNotebook(b, sampleModels());
        const QString path = m_dir.filePath(QStringLiteral("valid.lqy"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(b.build().bytes);
        f.close();
        NotebookIO io;
        const NotebookLoadResult r = io.LoadNotebook(path);
        QCOMPARE(int(r.status), int(NotebookLoadResult::Status::Complete));
        QCOMPARE(r.root->childCount(), 3);
        const NotebookNode *archive = r.root->child(0)->child(0);
        QCOMPARE(archive->text(), QStringLiteral("Archive"));
        // The fifth line of Archive is empty, so a count of 5 shows that a trailing empty line is
        // kept.
        QCOMPARE(archive->detailList()->size(), 5);
        QCOMPARE(archive->child(0)->text(), QStringLiteral("Old archive"));
        // This text comes out of the mini stream and the long title below out of ordinary sectors,
        // so both ways of storing a stream are shown to work before they are damaged.
        QCOMPARE(r.root->child(1)->child(0)->line(LineAddress), QString(300, QLatin1Char('m')));
        QCOMPARE(r.root->child(2)->text().size(), 3 * 512 + 100 + 5000);
    }

    void hostileFile_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("notebookExpected"); // false: must be NotANotebook
        QTest::addColumn<QString>("reason");        // its kinds and arguments, when given
        QTest::newRow("0-byte file") << int(EmptyFile) << false << QString();
        QTest::newRow("only the signature") << int(SignatureOnly) << false << QString();
        QTest::newRow("only the header") << int(HeaderOnly) << false << QString();
        QTest::newRow("FAT chain loops on itself") << int(FatSelfLoop) << true << QString();
        QTest::newRow("FAT chain loops to its start") << int(FatCycleToStart) << true << QString();
        QTest::newRow("mini-FAT chain cycle") << int(MiniFatCycle) << true << QString();
        QTest::newRow("DIFAT chain cycle") << int(DifatCycle) << true << QString();
        QTest::newRow("directory chain cycle") << int(DirectoryChainCycle) << true << QString();
        QTest::newRow("entry is its own child") << int(EntryOwnChild) << true << QString();
        QTest::newRow("entry is its own left sibling") << int(EntryOwnLeftSibling) << true << QString();
        QTest::newRow("entry is its own right sibling") << int(EntryOwnRightSibling) << true << QString();
        QTest::newRow("child points back to an ancestor") << int(ChildPointsToAncestor) << true << QString();
        QTest::newRow("entry id beyond the directory") << int(EntryIdOutOfRange) << true << QString();
        QTest::newRow("directory start beyond the file")
            << int(DirectoryStartBeyondFile) << true << QString();
        QTest::newRow("FAT-sector count beyond a 300 MB sparse file")
            << int(FatCountBeyondSparseFile) << true << QString();
        QTest::newRow("FAT-sector count 0xFFFFFFFF") << int(FatCountMaximum) << true << QString();
        QTest::newRow("stream size beyond the file") << int(StreamSizeBeyondFile) << true << QString();
        QTest::newRow("mini stream size beyond its chain")
            << int(MiniStreamSizeBeyondChain) << true << QString();
        QTest::newRow("model count 2,147,483,647") << int(ModelCountMaximum) << true << QString();
        QTest::newRow("model count 2,147,483,647 in a 300 MB sparse file")
            << int(ModelCountMaximumSparse) << true
            << QStringLiteral("Damaged: 2147483647 models beyond the file");
        QTest::newRow("model count -1")
            << int(ModelCountNegative) << true
            << QStringLiteral("Damaged: NegativeCount ModelsStream MODELS -1 models");
        QTest::newRow("model child count -1")
            << int(ModelChildCountNegative) << true
            << QStringLiteral("Damaged: NegativeCount Model 1 MODEL0/DATA -1 children");
        QTest::newRow("item child count -5")
            << int(ItemChildCountNegative) << true
            << QStringLiteral("Damaged: NegativeCount Item 2 of \"Work\" MODEL0/NODE1/DATA -5 children");
        QTest::newRow("line count -1")
            << int(LineCountNegative) << true
            << QStringLiteral("Damaged: NegativeCount ItemLines of \"Library\" MODEL0/NODE1/DATA -1 lines");
        QTest::newRow("line count 2,147,483,647 before 4 MB of zeros")
            << int(LineCountBeyondZeros) << true
            << QStringLiteral(
                   "Damaged: CountBeyondBytes ItemLines of \"Library\" MODEL0/NODE1/DATA 2147483647 lines > "
                   "4194304 bytes");
        QTest::newRow("child count 2,147,483,647") << int(ChildCountMaximum) << true << QString();
        QTest::newRow("line count 2,147,483,647") << int(LineCountMaximum) << true << QString();
        QTest::newRow("string length 0x7FFFFFFF") << int(StringLengthMaximum) << true << QString();
        QTest::newRow("string length -1") << int(StringLengthNegative) << true << QString();
        QTest::newRow("nesting 100,000 levels deep") << int(Nesting100000) << true << QString();
    }

    // A model's tail that promises more lines than it holds is bytes another writer left: ignored at
    // once, not read as a million empty lines, and not damage.
    void modelTailBeyondItsBytesIsIgnored()
    {
        const QString path = m_dir.filePath(QStringLiteral("model-tail.lqy"));
        makeCase(ModelLineCountBeyondZeros, path);
        const NotebookLoadResult r = NotebookIO().LoadNotebook(path);
        QCOMPARE(int(r.status), int(NotebookLoadResult::Status::Complete));
        QCOMPARE(r.root->childCount(), 3);
        QCOMPARE(r.root->child(0)->childCount(), 2);
        QVERIFY(!r.root->child(0)->hasDetailList());
    }

    // Damaged or not a notebook, never Complete, never a crash; a hang is caught
    // by the test's time limit.
    void hostileFile()
    {
        QFETCH(int, kind);
        QFETCH(bool, notebookExpected);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(QStringLiteral("case%1.lqy").arg(kind));
        makeCase(Case(kind), path);
        if (QTest::currentTestFailed())
            return;
        QElapsedTimer timer;
        timer.start();
        NotebookIO io;
        const NotebookLoadResult r = io.LoadNotebook(path);
        qInfo("%s: outcome %d after %lld ms (%s)", QTest::currentDataTag(), int(r.status), timer.elapsed(),
              qPrintable(readOutcome(r).left(160)));
        QVERIFY2(r.status != NotebookLoadResult::Status::Complete, "a damaged file read as complete");
        QVERIFY(r.root);
        if (!notebookExpected)
            QCOMPARE(int(r.status), int(NotebookLoadResult::Status::NotANotebook));
        if (r.status == NotebookLoadResult::Status::NotANotebook)
            QCOMPARE(r.root->childCount(), 0);
        const QString said = readOutcome(r);
        QVERIFY2(r.error.isError(), "the outcome should say what is wrong");
        if (!reason.isEmpty())
            QCOMPARE(said, reason);
        QCOMPARE(r.fileName, path);

        // The same bytes from memory (as the fuzzers read them) go the same way.
        QFile f(path);
        if (f.size() > 64 * 1024 * 1024)
            return; // the sparse files
        QVERIFY(f.open(QIODevice::ReadOnly));
        const NotebookLoadResult m = NotebookIO().loadNotebookBytes(f.readAll(), path);
        QCOMPARE(int(m.status), int(r.status));
        QCOMPARE(readOutcome(m), said);
        QCOMPARE(m.root->childCount(), r.root->childCount());
    }

    // A notebook cut short (a copy stopped part way, a full disk) gives back every model and item whose
    // bytes lie before the cut, in order, and says it is damaged.
    void cutShort_data()
    {
        QTest::addColumn<double>("kept");
        QTest::newRow("first fifth") << 0.2;
        QTest::newRow("first half") << 0.5;
        QTest::newRow("all but the last tenth") << 0.9;
    }
    void cutShort()
    {
        QFETCH(double, kept);
        const QString whole = m_dir.filePath(QStringLiteral("whole.lqy"));
        const std::unique_ptr<NotebookNode> notebook = largeNotebook();
        QVERIFY(NotebookIO().WriteNotebook(*notebook, whole));
        QFile f(whole);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        f.close();
        const QString cut = m_dir.filePath(QStringLiteral("cut.lqy"));
        QFile out(cut);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes.left(qsizetype(double(bytes.size()) * kept)));
        out.close();

        const NotebookLoadResult r = NotebookIO().LoadNotebook(cut);
        QCOMPARE(int(r.status), int(NotebookLoadResult::Status::Damaged));
        const QStringList all = flatten(*notebook);
        const QStringList read = flatten(*r.root);
        qInfo("%lld of %lld bytes: %lld of %lld nodes back (%s)", qint64(double(bytes.size()) * kept),
              qint64(bytes.size()), qint64(read.size()), qint64(all.size()),
              qPrintable(readOutcome(r).left(120)));
        // The last node read may have lost lines at the cut, as an item whose stream ends among them.
        QVERIFY(!read.isEmpty());
        QCOMPARE(read.mid(0, read.size() - 1), all.mid(0, read.size() - 1));
        QVERIFY2(all.at(read.size() - 1).startsWith(read.last()), qPrintable(read.last()));
        // The directory, tables and data of each node lie together, in the tree's order.
        QVERIFY2(double(read.size()) >= (kept - 0.1) * double(all.size()), "too little was read back");
    }

    // Another program cuts the file short and puts it back while we read it (the lock binds only
    // cooperating writers): every read ends as a notebook, damaged or not, never as a crash.
    void truncatedWhileRead()
    {
        const QString path = m_dir.filePath(QStringLiteral("shrinking.lqy"));
        QVERIFY(NotebookIO().WriteNotebook(*largeNotebook(), path));
        QProcess shrinker;
        shrinker.start(Helper, {QStringLiteral("shrink"), path, QStringLiteral("3000")});
        // Reading starts only after the other program has reported, so the loop's time is not
        // spent before it runs.
        QVERIFY2(shrinker.waitForReadyRead(30000) && shrinker.readLine().trimmed() == "ready",
                 shrinker.readAllStandardError().constData());
        QElapsedTimer timer;
        timer.start();
        // One counter per status, indexed by its number. The message below reads them as complete,
        // damaged and not a notebook, so the order of the Status values matters.
        int outcomes[3] = {};
        while (timer.elapsed() < 2500) {
            const NotebookLoadResult r = NotebookIO().LoadNotebook(path);
            QVERIFY(r.root);
            ++outcomes[int(r.status)];
        }
        QVERIFY(shrinker.waitForFinished(30000));
        qInfo("complete %d, damaged %d, not a notebook %d; the other program: %s", outcomes[0], outcomes[1],
              outcomes[2], shrinker.readAll().trimmed().constData());
        QCOMPARE(shrinker.exitCode(), 0);
        // At least one read must have met the shortened file; if all were complete, the run would
        // have shown nothing about truncation.
        QVERIFY(outcomes[1] + outcomes[2] > 0);
    }

    // A U+FEFF in a bookmark's texts is kept wherever it falls, also where the parser hands over a long
    // text in pieces (every thousand bytes or so) or an attribute begins with it.
    void bookmarkTextsKeepByteOrderMarks_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        const QString mark(QChar(0xFEFF));
        QTest::newRow("at the start of the title") << mark + QStringLiteral("Title") << QString();
        // The lengths put the first mark just before, at and just after a multiple of 1000: after
        // 999 characters it is the thousandth, after 1000 it opens the next thousand. The second
        // mark ends the title.
        for (const int length : {999, 1000, 1001, 2000, 4000})
            QTest::addRow("after %d characters of title", length)
                << QString(length, u'x') + mark + QStringLiteral("q") + mark << QString();
        QTest::newRow("after 1000 characters of description")
            << QStringLiteral("Title") << QString(1000, u'y') + mark + QStringLiteral("z");
    }
    void bookmarkTextsKeepByteOrderMarks()
    {
        QFETCH(QString, title);
        QFETCH(QString, description);
        QString html =
            QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A HREF=\"http://h.test/\">") +
            title + QStringLiteral("</A>\n");
        // The description is left out altogether when empty, so the title rows are tested without
        // a DD element.
        if (!description.isEmpty())
            html += QStringLiteral("<DD>") + description + u'\n';
        html += QStringLiteral("</DL>\n");
        const BookmarkImport r = BookmarkFile::importData(html.toUtf8(), QStringLiteral("marks.html"));
        QVERIFY(r.ok);
        QCOMPARE(r.links, 1);
        // The link stands outside any folder, so it is the model's first child.
        const NotebookNode *link = r.model->child(0);
        QCOMPARE(link->text(), title);
        if (!description.isEmpty())
            QCOMPARE(link->line(LineFirstComment), description);
        bookmarksRoundTrip(html.toUtf8(), QStringLiteral("marks.html"));
    }

    // Attributes without a value: no address, kind or title, never a crash.
    void bookmarkAttributesWithoutValue_data()
    {
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<int>("links");
        QTest::newRow("address") << QByteArray("<DT><A HREF>a</A>") << 0;
        QTest::newRow("kind and title")
            << QByteArray("<DT><A HREF=\"http://h.test/\" LINQUARY_KIND LINQUARY_TITLE>a</A>") << 1;
        QTest::newRow("guessed scheme and folder link")
            << QByteArray("<DT><A HREF=\"http://h.test/\" LINQUARY_GUESSED_SCHEME LINQUARY_FOLDER_LINK>a</A>")
            << 1;
        QTest::newRow("dates, icon, tags and keyword")
            << QByteArray(
                   "<DT><H3 ADD_DATE LAST_MODIFIED>f</H3><DL><p><DT><A HREF=\"http://h.test/\" ADD_DATE "
                   "LAST_MODIFIED LAST_VISIT ICON TAGS SHORTCUTURL>a</A></DL><p>")
            << 1;
    }
    void bookmarkAttributesWithoutValue()
    {
        QFETCH(QByteArray, link);
        QFETCH(int, links);
        const QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n" + link + "\n</DL>\n";
        const BookmarkImport r = BookmarkFile::importData(html, QStringLiteral("bare.html"));
        QVERIFY(r.ok);
        QCOMPARE(r.links, links);
        bookmarksRoundTrip(html, QStringLiteral("bare.html"));
    }

    // Folders nested as deep as an import takes: every link comes in, and again after an export, where
    // the deepest folder is one level too deep and is flattened.
    void bookmarksAtDepthLimit()
    {
        QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
        // Each round opens one folder inside the last, so the innermost is at exactly MaxDepth and
        // none has to be flattened yet.
        for (int depth = 1; depth <= BookmarkFile::MaxDepth; ++depth)
            html += "<DT><H3>f" + QByteArray::number(depth) + "</H3>\n<DL><p>\n";
        html += "<DT><A HREF=\"http://h.test/deep\">deep</A>\n";
        for (int depth = 1; depth <= BookmarkFile::MaxDepth; ++depth)
            html += "</DL><p>\n";
        // This link comes after all the folders are closed. It shows that the importer finds its
        // way back to the outermost level.
        html += "<DT><A HREF=\"http://h.test/top\">top</A>\n</DL>\n";
        const BookmarkImport r = BookmarkFile::importData(html, QStringLiteral("deep.html"));
        QVERIFY(r.ok);
        QCOMPARE(r.folders, BookmarkFile::MaxDepth);
        QCOMPARE(r.flattened, 0);
        QCOMPARE(r.links, 2);
        // deepestFolder() counts the model as 0, so f1 is at depth 1 and the last folder at
        // MaxDepth. That sends the round trip below into its branch for flattened folders.
        QCOMPARE(deepestFolder(*r.model), BookmarkFile::MaxDepth);
        bookmarksRoundTrip(html, QStringLiteral("deep.html"));
    }

    // Inputs the fuzzers once stopped on, named after their target: they load without a crash, whatever
    // the outcome; a bookmark file also comes back the same after an export.
    void fuzzRegressions_data()
    {
        QTest::addColumn<QString>("path");
        const QDir dir(QStringLiteral(LINQUARY_FIXTURES "/fuzz-regressions"));
        // Each file in the folder becomes a row under its own name, so a new input needs no change
        // here.
        for (const QString &name : dir.entryList(QDir::Files))
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }
    void fuzzRegressions()
    {
        QFETCH(QString, path);
        const QString name = QFileInfo(path).fileName();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        // The prefix decides only whether the bookmark importer sees the file. The notebook loader
        // then gets it in any case, and whatever it makes of it, a root must come back.
        if (name.startsWith(QLatin1String("bookmarks-")))
            bookmarksRoundTrip(data, name);
        const NotebookLoadResult r = NotebookIO().LoadNotebook(path);
        qInfo("%s: outcome %d", qPrintable(name), int(r.status));
        QVERIFY(r.root);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// after it because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestHostile)
#include "tst_hostile.moc"
