// Tests of the nodes' record in the notebook file: what it keeps, that a tree rewritten without it
// never gets a date on the wrong node, and that a damaged record leaves the notebook as it is.
#include "CfbBuilder.h"
#include "NodeRecordFile.h"
#include "NotebookIO.h"
#include "NotebookSnapshot.h"

#include <QCborStreamWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <set>

using cfbtest::putInt;
using cfbtest::putString;

using Items = QList<QPair<QString, QString>>;

namespace {

// Builds a node of the kind its depth calls for. A parent without a parent of its own is the root,
// so its child becomes a model with no lines; deeper nodes get the three lines text, address and
// "Http". itemData() writes the same three lines, so a rewritten item can match one made here.
NotebookNode *add(NotebookNode *parent, const QString &text, const QString &address = QString())
{
    std::optional<QStringList> lines;
    if (parent->parentNode())
        lines = QStringList{text, address, QStringLiteral("Http")};
    return parent->appendChild(std::make_unique<NotebookNode>(text, std::move(lines)));
}

// Takes one time in milliseconds and derives the others, 1000 and 5000 later, so the three differ
// and a mix-up between them shows in a comparison.
NodeRecord dated(qint64 added, QStringList tags = {}, QByteArray icon = {})
{
    NodeRecord r;
    r.added = added;
    r.modified = added + 1000;
    r.opened = added + 5000;
    r.tags = std::move(tags);
    r.icon = std::move(icon);
    return r;
}

// Every node in tree order.
std::vector<const NotebookNode *> inOrder(const NotebookNode &root)
{
    std::vector<const NotebookNode *> out;
    // An explicit stack replaces recursion. Children are pushed last to first so that the first is
    // popped first, which gives parents before children and siblings in order. The root itself is
    // left out.
    std::vector<const NotebookNode *> pending;
    for (int i = root.childCount() - 1; i >= 0; --i)
        pending.push_back(root.child(i));
    while (!pending.empty()) {
        const NotebookNode *n = pending.back();
        pending.pop_back();
        out.push_back(n);
        for (int i = n->childCount() - 1; i >= 0; --i)
            pending.push_back(n->child(i));
    }
    return out;
}

// Returns the first match in tree order, or null. The tests can look nodes up by text because the
// texts in sample() are unique.
const NotebookNode *byText(const NotebookNode &root, const QString &text)
{
    for (const NotebookNode *n : inOrder(root))
        if (n->text() == text)
            return n;
    return nullptr;
}

// A model "M" with items A..E (addresses a.org ..), each added on its own day.
std::unique_ptr<NotebookNode> sample()
{
    auto root = std::make_unique<NotebookNode>();
    NotebookNode *m = add(root.get(), QStringLiteral("M"));
    m->setRecord(dated(1'600'000'000'000));
    // The length is given explicitly: one byte for the escape and ten for "PNG-shared". Items B
    // and D get copies of this one array, so they share its bytes, and the round trip checks that
    // this sharing comes back.
    const QByteArray icon = QByteArray("\x89PNG-shared", 11);
    for (int i = 0; i < 5; ++i) {
        const QString t = QString(QChar(u'A' + i));
        NotebookNode *n = add(m, t, t.toLower() + QStringLiteral(".org"));
        // 86'400'000 ms is one day, so C (i = 2) is added at 1'700'172'800'000. Different dates
        // and a tag of its own make each item's record distinct, so a record on the wrong node
        // can't pass for the right one. The tag "all" is common to the five items.
        n->setRecord(dated(1'700'000'000'000 + i * 86'400'000,
                           {QStringLiteral("tag") + t, QStringLiteral("all")}, i % 2 ? icon : QByteArray()));
    }
    return root;
}

// Opens the file's storage, then the record's storage, then its stream, and returns the string
// inside. The first step that fails ends the chain and gives a null array, which rewritten() would
// take as "write no record".
QByteArray recordContent(const QString &file)
{
    TStructuredStorage stg;
    StorageRef storage;
    StreamRef stream;
    QByteArray content;
    if (!stg.OpenStorageFile(file, ModeOpenFile) ||
        !stg.OpenSubStorage(NodeRecordStorageName, ModeOpenElement, stg.RootStorage, storage) ||
        !stg.OpenStream(storage, NodeRecordStreamName, ModeOpenElement, stream) ||
        !stg.ReadString(stream, content))
        return {};
    return content;
}

// The DATA stream of a node without lines: its text, then the number of its children.
QByteArray modelData(const QString &text, int children)
{
    QByteArray d;
    putString(d, text.toUtf8());
    putInt(d, children);
    return d;
}
// An item has the same start as a model, with no children, followed by the count 3 and its three
// lines. The count must agree with the strings put after it.
QByteArray itemData(const QString &text, const QString &address)
{
    QByteArray d = modelData(text, 0);
    putInt(d, 3);
    putString(d, text.toUtf8());
    putString(d, address.toUtf8());
    putString(d, "Http");
    return d;
}

// A file of model "M" with the given items, written by a program that knows nothing of the record
// but left the given record content in place.
QByteArray rewritten(const Items &items, const QByteArray &record)
{
    // Storage 0 is the root, and addStorage() returns the number under which a storage's own
    // streams and children are added.
    cfbtest::Builder b;
    QByteArray models;
    putInt(models, 1);
    putString(models, "M");
    b.addStream(0, QStringLiteral("MODELS"), models);
    const int m = b.addStorage(0, QStringLiteral("MODEL0"));
    // The child count written here has to equal the number of NODE storages added by the loop
    // below, which are numbered from 0 in list order.
    b.addStream(m, QStringLiteral("DATA"), modelData(QStringLiteral("M"), int(items.size())));
    for (int i = 0; i < items.size(); ++i) {
        const int s = b.addStorage(m, QStringLiteral("NODE%1").arg(i));
        b.addStream(s, QStringLiteral("DATA"), itemData(items[i].first, items[i].second));
    }
    // Null and empty differ here. A null array leaves the record's storage out altogether, while
    // an empty one still writes the storage and a stream holding an empty string.
    if (!record.isNull()) {
        const int r = b.addStorage(0, NodeRecordStorageName);
        QByteArray s;
        putString(s, record);
        b.addStream(r, NodeRecordStreamName, s);
    }
    return b.build().bytes;
}

using Field = std::function<void(QCborStreamWriter &)>;

// A record's map of columns, each key with the CBOR its writer gives.
QByteArray columns(const std::vector<std::pair<quint64, Field>> &fields)
{
    QByteArray out;
    QCborStreamWriter w(&out);
    // The map states its number of pairs up front, so each writer must put exactly one CBOR item
    // after its key. Keys go out in the order given, unsorted, which lets a test place an unknown
    // column before the known ones.
    w.startMap(quint64(fields.size()));
    for (const auto &[key, write] : fields) {
        w.append(key);
        write(w);
    }
    w.endMap();
    return out;
}

// Like the other Field makers, this captures its value by copy, because the writer runs only
// later, inside columns().
Field number(qint64 v)
{
    return [v](QCborStreamWriter &w) {
        w.append(v);
    };
}
// A plain literal passed here is converted up to its first zero byte. Columns that contain a zero
// byte are therefore passed as a QByteArray with an explicit length.
Field bytes(QByteArray b)
{
    return [b](QCborStreamWriter &w) {
        w.append(b);
    };
}
Field texts(QStringList list)
{
    return [list](QCborStreamWriter &w) {
        w.startArray(quint64(list.size()));
        for (const QString &t : list)
            w.append(t);
        w.endArray();
    };
}
// Puts each value in 4 bytes, lowest byte first, whatever the machine's own order: 5 becomes 05 00
// 00 00. Fingerprints are stored this way, identities likewise in 8 bytes.
QByteArray fixed32(std::initializer_list<quint32> values)
{
    QByteArray out;
    for (quint32 v : values)
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
    return out;
}
QByteArray fixed64(std::initializer_list<quint64> values)
{
    QByteArray out;
    for (quint64 v : values)
        for (int i = 0; i < 8; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
    return out;
}

// The columns of a valid record of one entry, with fields added or replaced.
QByteArray oneEntry(std::vector<std::pair<quint64, Field>> changes = {})
{
    // Column 1 is the number of entries, 4 their fingerprints and 5 their identities. The base is
    // valid, so a row that changes one thing fails for that reason and not for another.
    std::vector<std::pair<quint64, Field>> fields{
        {0, number(1)}, {1, number(1)}, {4, bytes(fixed32({5}))}, {5, bytes(fixed64({9}))}};
    for (auto &[key, write] : changes) {
        // A key already present is replaced in place, since adding it again would put a duplicate
        // key in the map. The key is copied into the lambda under a new name because C++17 doesn't
        // allow capturing a structured binding directly.
        const auto it =
            std::find_if(fields.begin(), fields.end(), [k = key](const auto &f) { return f.first == k; });
        if (it != fields.end())
            it->second = write;
        else
            fields.emplace_back(key, write);
    }
    return columns(fields);
}

} // namespace

// Qt Test runs the private slots as test cases and calls a slot named with _data first to fill the
// rows of its partner. The helpers are ordinary private methods, so they aren't run as tests.
// Files go into one temporary directory that is removed with the object.
class TestNodeRecord : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Returns the path even when writing fails. The warning gives the reason, and the failure
    // itself surfaces in the caller when it reads the file.
    QString write(const NotebookNode &root, const QString &name)
    {
        const QString file = path(name);
        NotebookIO io;
        if (!io.WriteNotebook(root, file))
            qWarning() << "write failed:" << io.lastError().element << io.lastError().reason;
        return file;
    }
    QString writeBytes(const QByteArray &bytes, const QString &name)
    {
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qWarning() << "cannot write" << f.fileName();
        return f.fileName();
    }

private Q_SLOTS:
    // Qt Test runs this slot first, and a failure here stops the remaining tests, which couldn't
    // write their files.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void roundTripKeepsIdentitiesAndRecords()
    {
        const std::unique_ptr<NotebookNode> tree = sample();
        NotebookNode *a = tree->child(0)->child(0);
        NodeRecord extra = a->record();
        extra.keyword = QStringLiteral("kw");
        extra.browserId = QStringLiteral("firefox:abcdefghijkl");
        // A modified time missing from the file is read as equal to the added time, so a real
        // "unknown" beside a known date must be stored explicitly to come back as 0.
        extra.modified = 0; // unknown, though added is known
        extra.check = {1'700'000'500'000, CheckHistory::Outcome::Failed, 4, 404, 1'700'000'100'000, 3};
        a->setRecord(extra);
        NodeRecord far = tree->child(0)->child(1)->record();
        // The extremes of 64 bits lie further apart than a signed 64-bit number can hold, so this
        // fails if a time is stored as a difference that isn't undone exactly. -1 covers a time
        // before the epoch.
        far.added = std::numeric_limits<qint64>::min();
        far.modified = std::numeric_limits<qint64>::max();
        far.opened = -1;
        // The status, code and failure count sit at the top of 8, 16 and 32 bits. The damaged rows
        // further down go one past each of these limits.
        far.check = {std::numeric_limits<qint64>::min(),
                     CheckHistory::Outcome::Moved,
                     255,
                     65535,
                     std::numeric_limits<qint64>::max(),
                     0xffffffffu};
        tree->child(0)->child(1)->setRecord(far);
        // Replaces C's whole record, dates and tags included, to show that a check is kept even
        // when nothing else is known about the node.
        NodeRecord checkedOnly;
        checkedOnly.check = {1'700'000'000'000, CheckHistory::Outcome::Ok, 1, 200, 0, 0};
        tree->child(0)->child(2)->setRecord(checkedOnly);
        const QString file = write(*tree, QStringLiteral("round.lqy"));

        NotebookIO io;
        const NotebookLoadResult r = io.LoadNotebook(file);
        QCOMPARE(r.status, NotebookLoadResult::Status::Complete);
        QCOMPARE(r.record.status, NodeRecordReadResult::Status::Read);
        QCOMPARE(r.record.dropped, 0);
        // Both lists run M, A, B, C, D, E. Index 2 is therefore B and index 4 is D, the two items
        // with the shared picture.
        const auto before = inOrder(*tree), after = inOrder(*r.root);
        QCOMPARE(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            QCOMPARE(after[i]->id(), before[i]->id());
            QVERIFY2(after[i]->record() == before[i]->record(), qPrintable(before[i]->text()));
        }
        // Shared pictures share their bytes again, and the file holds each picture once.
        QVERIFY(after[2]->record().icon.constData() == after[4]->record().icon.constData());
        QCOMPARE(recordContent(file).count("\x89PNG-shared"), 1);

        // Saving what was read gives the same file, byte for byte.
        const QString again = write(*r.root, QStringLiteral("again.lqy"));
        QFile f1(file), f2(again);
        QVERIFY(f1.open(QIODevice::ReadOnly) && f2.open(QIODevice::ReadOnly));
        QCOMPARE(f2.readAll(), f1.readAll());
    }

    void fileWithoutRecordGivesFreshIdentities()
    {
        const QByteArray bytes = rewritten({{"A", "a.org"}, {"B", "b.org"}}, QByteArray());
        const NotebookLoadResult r = NotebookIO().loadNotebookBytes(bytes, QStringLiteral("plain"));
        QCOMPARE(r.status, NotebookLoadResult::Status::Complete);
        QCOMPARE(r.record.status, NodeRecordReadResult::Status::Absent);
        std::set<quint64> ids;
        for (const NotebookNode *n : inOrder(*r.root)) {
            QVERIFY(n->id() != 0);
            QVERIFY(n->record().isEmpty());
            ids.insert(n->id());
        }
        // The set drops duplicates, so a size of 3 means that M, A and B got three different
        // identities.
        QCOMPARE(ids.size(), size_t(3));
    }

    // Another program rewrote the tree and left the record as it was: each date stays with its node
    // or is dropped, never shown on another one.
    void rewrittenTreeNeverMovesDatesToOtherNodes_data()
    {
        QTest::addColumn<Items>("items");
        QTest::addColumn<QStringList>("keep"); // nodes that must get their own record back
        QTest::addColumn<QStringList>("bare"); // nodes that must have none
        // A and B trade the storages NODE0 and NODE1, so this row fails if entries are matched by
        // position alone.
        QTest::newRow("two items swapped")
            << Items{{"B", "b.org"}, {"A", "a.org"}, {"C", "c.org"}, {"D", "d.org"}, {"E", "e.org"}}
            << QStringList{"A", "B", "C", "D", "E"} << QStringList{};
        // X stands where B stood and has B's address, yet must stay bare: neither position nor
        // address is enough to claim an entry.
        QTest::newRow("one item retitled")
            << Items{{"A", "a.org"}, {"X", "b.org"}, {"C", "c.org"}, {"D", "d.org"}, {"E", "e.org"}}
            << QStringList{"A", "C", "D", "E"} << QStringList{"X"};
        QTest::newRow("address changed")
            << Items{{"A", "a.org"}, {"B", "other.org"}, {"C", "c.org"}, {"D", "d.org"}, {"E", "e.org"}}
            << QStringList{"A", "C", "D", "E"} << QStringList{"B"};
        // A moves from position 0 to 3, so the whole old run is shifted. The new nodes share one
        // address but have different texts.
        QTest::newRow("items put in front")
            << Items{{"N1", "n.org"}, {"N2", "n.org"}, {"N3", "n.org"}, {"A", "a.org"},
                     {"B", "b.org"},  {"C", "c.org"},  {"D", "d.org"},  {"E", "e.org"}}
            << QStringList{"A", "B", "C", "D", "E"} << QStringList{"N1", "N2", "N3"};
        // C is gone, so its entry finds no node. It must not settle on a neighbour.
        QTest::newRow("reversed, one dropped")
            << Items{{"E", "e.org"}, {"D", "d.org"}, {"B", "b.org"}, {"A", "a.org"}}
            << QStringList{"A", "B", "D", "E"} << QStringList{};
        QTest::newRow("all replaced")
            << Items{{"P", "p.org"}, {"Q", "q.org"}} << QStringList{} << QStringList{"P", "Q"};
    }
    void rewrittenTreeNeverMovesDatesToOtherNodes()
    {
        QFETCH(Items, items);
        QFETCH(QStringList, keep);
        QFETCH(QStringList, bare);
        const std::unique_ptr<NotebookNode> original = sample();
        // The record comes from a real save of the original tree and is then put unchanged beside
        // the new items. Checking that it isn't empty keeps a failed save from looking like a
        // matching error.
        const QByteArray record = recordContent(write(*original, QStringLiteral("original.lqy")));
        QVERIFY(!record.isEmpty());

        const NotebookLoadResult r =
            NotebookIO().loadNotebookBytes(rewritten(items, record), QStringLiteral("rewritten"));
        QCOMPARE(r.status, NotebookLoadResult::Status::Complete);
        QCOMPARE(r.record.status, NodeRecordReadResult::Status::Read);
        for (const QString &t : keep) {
            const NotebookNode *was = byText(*original, t), *now = byText(*r.root, t);
            QVERIFY(was && now);
            QCOMPARE(now->id(), was->id());
            QVERIFY2(now->record() == was->record(), qPrintable(t));
        }
        for (const QString &t : bare) {
            const NotebookNode *now = byText(*r.root, t);
            QVERIFY(now);
            QVERIFY2(now->record().isEmpty(), qPrintable(t));
        }
        // Whatever else happened: no node carries the record of a node with another text or address.
        for (const NotebookNode *now : inOrder(*r.root)) {
            // A bare node is allowed, since dropping a date is an accepted outcome. A node with a
            // record needs an original of the same text, so a record landing on a new node such as
            // N1 fails too.
            if (now->record().isEmpty())
                continue;
            const NotebookNode *was = byText(*original, now->text());
            QVERIFY2(was && was->record() == now->record() &&
                         was->line(LineAddress) == now->line(LineAddress),
                     qPrintable(now->text()));
        }
    }

    // A record that cannot be read is left aside: the notebook opens complete, its nodes with fresh
    // identities and no dates.
    void damagedRecordIsIgnored_data()
    {
        QTest::addColumn<QByteArray>("record");
        // The array is empty but not null, so the record's storage exists and the result must be
        // Damaged, not Absent.
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("not cbor") << QByteArray("\xff\xff\xff\xff garbage", 13);
        QTest::newRow("an array, not a map") << QByteArray("\x81\x00", 2);
        // The map has a fixed length and no end mark. The byte cut off is the last of the
        // identity's eight, so that byte string ends before its declared length.
        QTest::newRow("map never closed") << oneEntry().chopped(1);
        QTest::newRow("no count") << columns({{4, bytes(fixed32({5}))}, {5, bytes(fixed64({9}))}});
        // The count claims a million entries while the fingerprint column holds 4 bytes, enough
        // for one. The count has to be checked against the columns.
        QTest::newRow("count beyond the record") << oneEntry({{1, number(1'000'000)}});
        QTest::newRow("fingerprints short") << oneEntry({{4, bytes(fixed32({5}).chopped(1))}});
        QTest::newRow("no identities") << columns({{1, number(1)}, {4, bytes(fixed32({5}))}});
        // Zero isn't a valid identity; the tests require a nonzero one on every loaded node.
        QTest::newRow("identity zero") << oneEntry({{5, bytes(fixed64({0}))}});
        QTest::newRow("identities not bytes") << oneEntry({{5, number(9)}});
        // Count, fingerprints and identities agree on two entries, but the added column has one
        // number. A column that is present must cover all entries, and the next row shows that it
        // may not run past them either.
        QTest::newRow("added column one short") << oneEntry(
            {{1, number(2)}, {4, bytes(fixed32({5, 6}))}, {5, bytes(fixed64({9, 10}))}, {6, bytes("\x02")}});
        QTest::newRow("added column one too many") << oneEntry({{6, bytes("\x02\x02")}});
        // The high bit of a byte says that another follows. Here the last byte still has it set,
        // so the column ends inside a number.
        QTest::newRow("number never ends") << oneEntry({{6, bytes("\x80\x80\x80")}});
        // Each byte carries 7 bits, so nine give 63 and the tenth has room for just one more. 0xff
        // brings seven, and its high bit asks for yet another byte.
        QTest::newRow("number beyond 64 bits") << oneEntry({{6, bytes(QByteArray(10, '\xff'))}});
        // The entry has one tag with index 3, while the table in column 2 holds a single text.
        QTest::newRow("tag index beyond the table")
            << oneEntry({{2, texts({QStringLiteral("t")})}, {9, bytes(QByteArray("\x01\x03", 2))}});
        // The entry announces five tags, but one byte is left in the column.
        QTest::newRow("tag count beyond the column")
            << oneEntry({{2, texts({QStringLiteral("t")})}, {9, bytes(QByteArray("\x05\x00", 2))}});
        // The base record has no table of pictures, so index 1 points at nothing.
        QTest::newRow("icon index beyond the table") << oneEntry({{10, bytes(QByteArray("\x01", 1))}});
        // Column 11 is a flat array of entry number and text in turn. Entry 4 doesn't exist in a
        // record of one entry.
        QTest::newRow("keyword for an entry beyond the count")
            << oneEntry({{11, [](QCborStreamWriter &w) {
                              w.startArray(2);
                              w.append(quint64(4));
                              w.append(QStringLiteral("kw"));
                              w.endArray();
                          }}});
        QTest::newRow("keyword without its text") << oneEntry({{11, [](QCborStreamWriter &w) {
                                                                    w.startArray(1);
                                                                    w.append(quint64(0));
                                                                    w.endArray();
                                                                }}});
        QTest::newRow("check outcome beyond the kinds") << oneEntry({{13, bytes("\x05")}});
        QTest::newRow("check cut short") << oneEntry({{13, bytes("\x04\x02")}});
        // The bytes 80 02 make 2 * 128 = 256, one more than the 255 that the round trip keeps.
        QTest::newRow("check status beyond 8 bits")
            << oneEntry({{13, bytes(QByteArray("\x04\x02\x80\x02\x00\x00\x01", 7))}});
        // The bytes 80 80 04 make 4 * 16384 = 65536, one past the largest 16-bit code.
        QTest::newRow("check code beyond 16 bits")
            << oneEntry({{13, bytes(QByteArray("\x04\x02\x04\x80\x80\x04\x00\x01", 8))}});
        // The last five bytes make 16 * 2^28 = 2^32, one past the largest 32-bit count. Cutting it
        // down to 32 bits would silently give 0.
        QTest::newRow("check failures beyond 32 bits")
            << oneEntry({{13, bytes(QByteArray("\x04\x02\x04\x00\x00\x80\x80\x80\x80\x10", 10))}});
        QTest::newRow("checks column one too many") << oneEntry({{13, bytes(QByteArray("\x00\x00", 2))}});
        QTest::newRow("checks not bytes") << oneEntry({{13, number(0)}});
        // Each x is one byte in UTF-8, so the tag is exactly one byte over the limit.
        QTest::newRow("tag longer than allowed")
            << oneEntry({{2, texts({QString(int(NodeRecordLimits::TextBytes) + 1, u'x')})}});
        // Column 77 is unknown and would be skipped if it were shallow, as the later-columns test
        // shows. At 5000 nested arrays it must be refused, so skipping needs a bound on depth.
        QTest::newRow("deeply nested later column") << oneEntry({{77, [](QCborStreamWriter &w) {
                                                                      for (int i = 0; i < 5000; ++i)
                                                                          w.startArray(1);
                                                                      w.append(quint64(1));
                                                                      for (int i = 0; i < 5000; ++i)
                                                                          w.endArray();
                                                                  }}});
    }
    void damagedRecordIsIgnored()
    {
        QFETCH(QByteArray, record);
        const NotebookLoadResult r =
            NotebookIO().loadNotebookBytes(rewritten({{"A", "a.org"}}, record), QStringLiteral("damaged"));
        QCOMPARE(r.status, NotebookLoadResult::Status::Complete);
        QCOMPARE(r.record.status, NodeRecordReadResult::Status::Damaged);
        for (const NotebookNode *n : inOrder(*r.root)) {
            QVERIFY(n->id() != 0);
            QVERIFY(n->record().isEmpty());
        }
    }

    // Columns a later version adds are skipped; a duplicated identity stays with the first node only.
    void laterColumnsSkippedAndIdentitiesUnique()
    {
        const QByteArray plain = rewritten({{"A", "a.org"}, {"B", "b.org"}}, QByteArray());
        const NotebookLoadResult bare = NotebookIO().loadNotebookBytes(plain, QStringLiteral("plain"));
        // The tree is loaded once without a record to get its nodes as the reader builds them.
        // Their fingerprints, in the order M, A, B, then go into a record that matches the same
        // items.
        const auto nodes = inOrder(*bare.root);
        QCOMPARE(nodes.size(), size_t(3));
        // Column 200 comes before the count and column 201 holds a tagged map, so skipping has to
        // work before the number of entries is known and step over a whole nested item.
        const QByteArray record =
            columns({{0, number(1)},
                     {200,
                      [](QCborStreamWriter &w) {
                          w.append(QStringLiteral("later"));
                      }},
                     {1, number(3)},
                     {4, bytes(fixed32({nodeFingerprint(*nodes[0]), nodeFingerprint(*nodes[1]),
                                        nodeFingerprint(*nodes[2])}))},
                     {5, bytes(fixed64({7, 42, 42}))},
                     {6, bytes(QByteArray("\x00\xd0\x0f\xd2\x0f", 5))}, // 0, 1000, 1001
                     {201, [](QCborStreamWriter &w) {
                          w.append(QCborTag(99));
                          w.startMap(1);
                          w.append(quint64(1));
                          w.append(quint64(2));
                          w.endMap();
                      }}});
        const NotebookLoadResult r = NotebookIO().loadNotebookBytes(
            rewritten({{"A", "a.org"}, {"B", "b.org"}}, record), QStringLiteral("later"));
        QCOMPARE(r.record.status, NodeRecordReadResult::Status::Read);
        const NotebookNode *a = r.root->child(0)->child(0), *b = r.root->child(0)->child(1);
        QCOMPARE(r.root->child(0)->id(), quint64(7));
        QCOMPARE(a->id(), quint64(42));
        // B loses the duplicate identity and gets a fresh one, but keeps its dates: the clash
        // concerns the identity alone.
        QVERIFY(b->id() != 42 && b->id() != 0);
        // In the added column the low 7 bits of each byte count, lowest group first. The bytes d0
        // 0f are 80 + 15 * 128 = 2000, twice the value, which gives A 1000; d2 0f is 2002 and
        // gives B 1001.
        QCOMPARE(a->record().added, 1000);
        QCOMPARE(b->record().added, 1001);
        // The record has no column of modified times, so the added time stands in for them.
        QCOMPARE(a->record().modified, 1000);
    }

    // libgsf sees the notebook's elements as in a file written through the Windows storage API, and
    // the record beside them.
    void otherReadersSeeTheSameTree()
    {
        // Needs the gsf tool on the path. If it doesn't start, takes over a minute or reports an
        // error, the single marker line makes the comparisons fail instead of skipping the test.
        // Spaces are collapsed and lines sorted, so neither column widths nor directory order
        // matter.
        const auto listing = [](const QString &file) {
            QProcess p;
            p.start(QStringLiteral("gsf"), {QStringLiteral("list"), file});
            if (!p.waitForFinished(60000) || p.exitCode() != 0)
                return QStringList{QStringLiteral("gsf failed")};
            QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            lines.removeFirst(); // the file's name
            for (QString &l : lines)
                l = l.simplified();
            lines.sort();
            return lines;
        };
        auto root = std::make_unique<NotebookNode>();
        NotebookNode *work = add(root.get(), QStringLiteral("Work"));
        // These nodes are built by hand because add() makes only three-line "Http" items. Texts,
        // lines and nesting must match the fixture file, or the listings differ.
        NotebookNode *archive = work->appendChild(std::make_unique<NotebookNode>(
            QStringLiteral("Archive"),
            QStringList{"Archive", "archive/pub", "Ftp", "Manuals and drivers", ""}));
        archive->appendChild(std::make_unique<NotebookNode>(
            QStringLiteral("Old archive"), QStringList{"Old archive", "archive/old", "Ftp"}));
        work->appendChild(std::make_unique<NotebookNode>(QStringLiteral("Library"),
                                                         QStringList{"Library", "library", "Telnet"}));
        add(root.get(), QStringLiteral("Home"));
        archive->setRecord(dated(1'700'000'000'000, {QStringLiteral("ftp")}));

        QStringList ours = listing(write(*root, QStringLiteral("gsf.lqy")));
        const QStringList record = ours.filter(QStringLiteral("LinquaryRecord"));
        // The record adds two elements, its storage and the stream inside. With these lines
        // removed, the rest must equal the listing of a file that has no record.
        QCOMPARE(record.size(), 2);
        for (const QString &l : record)
            ours.removeOne(l);
        QCOMPARE(ours, listing(QStringLiteral(LINQUARY_FIXTURES "/worked-example-winapi.lqy")));
    }

    void snapshotsKeepIdentitiesAndRecords()
    {
        const std::unique_ptr<NotebookNode> tree = sample();
        const std::unique_ptr<NotebookNode> clone = cloneTree(*tree);
        // The snapshot is a temporary and is gone after this line. The taken tree has its own
        // owner and is compared with the source afterwards, as is the direct clone.
        std::unique_ptr<NotebookNode> taken = NotebookSnapshot(*tree).takeTree();
        const auto a = inOrder(*tree), b = inOrder(*clone), c = inOrder(*taken);
        for (size_t i = 0; i < a.size(); ++i) {
            QCOMPARE(b[i]->id(), a[i]->id());
            QCOMPARE(c[i]->id(), a[i]->id());
            QVERIFY(b[i]->record() == a[i]->record());
            QVERIFY(c[i]->record() == a[i]->record());
        }
    }
};

// Runs without a GUI application, so the tests need no display. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestNodeRecord)
#include "tst_noderecord.moc"
