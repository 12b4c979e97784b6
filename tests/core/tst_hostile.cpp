// Crafted, damaged and hostile notebook files: each must load as damaged or not
// a notebook, never crash or hang.
#include "CfbBuilder.h"
#include "NotebookIO.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace cfbtest;

namespace {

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
    ChildCountMaximum,
    LineCountMaximum,
    StringLengthMaximum,
    StringLengthNegative,
    Nesting100000,
};

constexpr std::int32_t IntMax = std::numeric_limits<std::int32_t>::max();

// The worked example's tree, plus a model whose text needs several sectors.
std::vector<Node> sampleModels(const QByteArray &longText = QByteArray(3 * 512 + 100, 'L'))
{
    Node work{"Work", {}, {}};
    work.children.push_back(Node{"Archive",
                                 {"Archive", "archive/pub", "Ftp", "Manuals and drivers", ""},
                                 {Node{"Old archive", {"Old archive", "archive/old", "Ftp"}, {}}}});
    work.children.push_back(Node{"Library", {"Library", "library", "Telnet"}, {}});
    Node home{"Home", {}, {}};
    home.children.push_back(Node{"Mini", {"Mini", QByteArray(300, 'm'), "Http"}, {}});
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
    return b.build().bytes;
}

// The id of the entry called name directly under parent.
int childNamed(Builder &b, int parent, const QString &name)
{
    for (int c : b.at(parent).children)
        if (b.at(c).name == name)
            return c;
    return -1;
}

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
        Builder b;
        const std::vector<int> models = addNotebook(b, sampleModels());
        const int model2Data = childNamed(b, models[2], QStringLiteral("DATA"));
        const int model1 = models[1];
        const int mini =
            childNamed(b, childNamed(b, model1, QStringLiteral("NODE0")), QStringLiteral("DATA"));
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
            QVERIFY2(img.entryMini[size_t(mini)], "the item's stream should sit in the mini stream");
            img.setMiniFat(img.entryStart[size_t(mini)] + 1, img.entryStart[size_t(mini)]);
            bytes = img.bytes;
            break;
        case DifatCycle: {
            // A file large enough to need DIFAT sectors; the first one names itself
            // as the next, and the header claims more FAT sectors than one DIFAT
            // sector can list.
            Builder big;
            addNotebook(big, sampleModels());
            big.addStream(0, QStringLiteral("PAD"), QByteArray(8 * 1024 * 1024, 'p'));
            Builder::Image bi = big.build();
            QVERIFY(!bi.difatSectors.empty());
            const std::uint32_t d0 = bi.difatSectors[0];
            bi.setU32(bi.sectorOffset(d0) + 127 * 4, d0);
            bi.setHeader(72, 3);
            bi.setHeader(44, 109 + 3 * 127);
            bytes = bi.bytes;
            break;
        }
        case DirectoryChainCycle:
            QVERIFY(img.dirSectors.size() > 2);
            img.setFat(img.dirSectors.back(), img.dirSectors.front());
            bytes = img.bytes;
            break;
        case EntryOwnChild:
            img.setEntry(models[0], 76, std::uint32_t(models[0]));
            bytes = img.bytes;
            break;
        case EntryOwnLeftSibling:
        case EntryOwnRightSibling: {
            // The root's child is the top of its sibling tree; every model is reached
            // through it.
            const std::uint32_t top = img.entry(0, 76);
            img.setEntry(int(top), c == EntryOwnLeftSibling ? 68 : 72, top);
            bytes = img.bytes;
            break;
        }
        case ChildPointsToAncestor: {
            const int node0 = childNamed(b, models[0], QStringLiteral("NODE0"));
            img.setEntry(node0, 76, img.entry(models[0], 76));
            bytes = img.bytes;
            break;
        }
        case EntryIdOutOfRange:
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
            QCOMPARE(f.write(img.bytes), img.bytes.size());
            QVERIFY(f.resize(qint64(300) * 1024 * 1024));
            f.close();
            return;
        }
        case FatCountMaximum:
            img.setHeader(44, 0xFFFFFFFFu);
            bytes = img.bytes;
            break;
        case StreamSizeBeyondFile:
            img.setEntry(model2Data, 120, 0x7FFFFFF0u);
            bytes = img.bytes;
            break;
        case MiniStreamSizeBeyondChain:
            img.setEntry(mini, 120, 4000);
            bytes = img.bytes;
            break;
        case ModelCountMaximum: {
            Builder m;
            addNotebook(m, sampleModels());
            QByteArray models0;
            putInt(models0, IntMax);
            putString(models0, "Work");
            m.at(childNamed(m, 0, QStringLiteral("MODELS"))).data = models0;
            bytes = m.build().bytes;
            break;
        }
        case ChildCountMaximum: {
            QByteArray d;
            putString(d, "Work");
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
            for (int level = 0; level < 100'000; ++level) {
                parent = m.addStorage(parent, QStringLiteral("NODE0"));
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
        QCOMPARE(archive->detailList()->size(), 5);
        QCOMPARE(archive->child(0)->text(), QStringLiteral("Old archive"));
        QCOMPARE(r.root->child(1)->child(0)->line(LineAddress), QString(300, QLatin1Char('m')));
        QCOMPARE(r.root->child(2)->text().size(), 3 * 512 + 100 + 5000);
    }

    void hostileFile_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("notebookExpected"); // false: must be NotANotebook
        QTest::newRow("0-byte file") << int(EmptyFile) << false;
        QTest::newRow("only the signature") << int(SignatureOnly) << false;
        QTest::newRow("only the header") << int(HeaderOnly) << false;
        QTest::newRow("FAT chain loops on itself") << int(FatSelfLoop) << true;
        QTest::newRow("FAT chain loops to its start") << int(FatCycleToStart) << true;
        QTest::newRow("mini-FAT chain cycle") << int(MiniFatCycle) << true;
        QTest::newRow("DIFAT chain cycle") << int(DifatCycle) << true;
        QTest::newRow("directory chain cycle") << int(DirectoryChainCycle) << true;
        QTest::newRow("entry is its own child") << int(EntryOwnChild) << true;
        QTest::newRow("entry is its own left sibling") << int(EntryOwnLeftSibling) << true;
        QTest::newRow("entry is its own right sibling") << int(EntryOwnRightSibling) << true;
        QTest::newRow("child points back to an ancestor") << int(ChildPointsToAncestor) << true;
        QTest::newRow("entry id beyond the directory") << int(EntryIdOutOfRange) << true;
        QTest::newRow("directory start beyond the file") << int(DirectoryStartBeyondFile) << true;
        QTest::newRow("FAT-sector count beyond a 300 MB sparse file")
            << int(FatCountBeyondSparseFile) << true;
        QTest::newRow("FAT-sector count 0xFFFFFFFF") << int(FatCountMaximum) << true;
        QTest::newRow("stream size beyond the file") << int(StreamSizeBeyondFile) << true;
        QTest::newRow("mini stream size beyond its chain") << int(MiniStreamSizeBeyondChain) << true;
        QTest::newRow("model count 2,147,483,647") << int(ModelCountMaximum) << true;
        QTest::newRow("child count 2,147,483,647") << int(ChildCountMaximum) << true;
        QTest::newRow("line count 2,147,483,647") << int(LineCountMaximum) << true;
        QTest::newRow("string length 0x7FFFFFFF") << int(StringLengthMaximum) << true;
        QTest::newRow("string length -1") << int(StringLengthNegative) << true;
        QTest::newRow("nesting 100,000 levels deep") << int(Nesting100000) << true;
    }

    // Damaged or not a notebook, never Complete, never a crash; a hang is caught
    // by the test's time limit.
    void hostileFile()
    {
        QFETCH(int, kind);
        QFETCH(bool, notebookExpected);
        const QString path = m_dir.filePath(QStringLiteral("case%1.lqy").arg(kind));
        makeCase(Case(kind), path);
        if (QTest::currentTestFailed())
            return;
        QElapsedTimer timer;
        timer.start();
        NotebookIO io;
        const NotebookLoadResult r = io.LoadNotebook(path);
        qInfo("%s: outcome %d after %lld ms (%s)", QTest::currentDataTag(), int(r.status), timer.elapsed(),
              qPrintable(r.reason.left(160)));
        QVERIFY2(r.status != NotebookLoadResult::Status::Complete, "a damaged file read as complete");
        QVERIFY(r.root);
        if (!notebookExpected)
            QCOMPARE(int(r.status), int(NotebookLoadResult::Status::NotANotebook));
        if (r.status == NotebookLoadResult::Status::NotANotebook)
            QCOMPARE(r.root->childCount(), 0);
        QVERIFY2(!r.reason.isEmpty(), "the outcome should say what is wrong");
        QCOMPARE(r.fileName, path);
    }

    // Inputs the fuzzers once crashed on: they load without a crash, whatever the outcome.
    void fuzzRegressions()
    {
        const QDir dir(QStringLiteral(LINQUARY_FIXTURES "/fuzz-regressions"));
        const QStringList files = dir.entryList(QDir::Files);
        for (const QString &name : files) {
            const NotebookLoadResult r = NotebookIO().LoadNotebook(dir.filePath(name));
            qInfo("%s: outcome %d", qPrintable(name), int(r.status));
            QVERIFY(r.root);
        }
        if (files.isEmpty())
            QSKIP("no fuzz regression inputs yet");
    }
};

QTEST_GUILESS_MAIN(TestHostile)
#include "tst_hostile.moc"
