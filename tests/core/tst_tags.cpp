// Tests of the notebook's tags and saved searches: renaming, merging and giving tags, the comment lines
// of an earlier import turned into tags, the saved searches as undo steps and in the file, and what a
// damaged or hostile searches stream leaves of them.
#include "CfbBuilder.h"
#include "NotebookDocument.h"
#include "NotebookIO.h"
#include "NotebookSnapshot.h"
#include "NotebookTags.h"
#include "NotebookWalk.h"
#include "SmartFolderFile.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

namespace {

// A notebook of one model and items with these tags (and these lines, when given).
struct Fixture
{
    // The members go in reverse order, so the persistent indexes below are gone before the
    // document whose model they point into.
    NotebookDocument doc;
    // Persistent indexes, because the tests keep them across edits, undo and redo, where a plain
    // QModelIndex must not be held. Their order is that of the constructor's tag lists.
    QList<QPersistentModelIndex> items;

    explicit Fixture(const QList<QStringList> &tags, const QList<QStringList> &lines = {})
    {
        const QModelIndex model = doc.addModel(QStringLiteral("Links"));
        for (qsizetype i = 0; i < tags.size(); ++i) {
            const QString title = QStringLiteral("item%1").arg(i);
            const QStringList list = i < lines.size()
                                         ? lines.at(i)
                                         : QStringList{title, QStringLiteral("https://example.org/%1").arg(i),
                                                       QStringLiteral("https")};
            const QModelIndex item = doc.addItemNode(title, model, list);
            NodeRecord record;
            record.added = 1000 + i;
            record.tags = tags.at(i);
            // The tags are put straight into the model, not given by a document command. The tests
            // count undo steps from zero, so this setup must not add one of its own.
            doc.model()->setNodeRecord(item, std::make_shared<const NodeRecord>(record));
            items.append(item);
        }
        // This comes last, so that the filled notebook is the unmodified state that the tests
        // expect to be back at after undoing.
        doc.setModified(false);
    }
    // Reads the tags afresh from the nodes on each call, in the order of items, so one comparison
    // covers both which items changed and which did not.
    QList<QStringList> tags() const
    {
        QList<QStringList> all;
        for (const QPersistentModelIndex &item : items)
            all.append(doc.model()->nodeFromIndex(item)->record().tags);
        return all;
    }
    // An item's lines are optional. One without them gives an empty list here, which keeps the
    // positions in step with items.
    QList<QStringList> lines() const
    {
        QList<QStringList> all;
        for (const QPersistentModelIndex &item : items)
            all.append(doc.model()->nodeFromIndex(item)->detailList().value_or(QStringList()));
        return all;
    }
};

QByteArray cbor(const QCborValue &value)
{
    return value.toCbor();
}

// An undefined value, which is what a default QCborValue() is, leaves its key out. So row("D",
// QCborValue()) is a map with a name and no query, while a value of the wrong type, as in row(12,
// "q"), is written as it is.
QCborMap row(const QCborValue &name, const QCborValue &query)
{
    QCborMap map;
    if (!name.isUndefined())
        map.insert(QStringLiteral("name"), name);
    if (!query.isUndefined())
        map.insert(QStringLiteral("query"), query);
    return map;
}

// Wraps the rows as the searches stream has them: a map with the one key "folders". Its bytes
// begin with the map's head, followed by 0x67 and the seven letters of the key.
QByteArray folders(const QCborArray &rows)
{
    QCborMap content;
    content.insert(QStringLiteral("folders"), rows);
    return cbor(content);
}

} // namespace

using TagLists = QList<QStringList>;
using namespace cfbtest;

// Qt Test runs the private slots one by one, and a slot ending in _data fills the table for the
// slot of the same name. The class has no fields: each test builds its own notebook, so their
// order does not matter.
class TagsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countsEachTagOncePerNode();
    void renameAndMerge_data();
    void renameAndMerge();
    void tagNodesGivesTheTagToThoseWithout();
    void convertTagLines_data();
    void convertTagLines();
    void smartFolderStepsAndTheirUndo();
    void smartFoldersRefused();
    void smartFoldersGoThroughTheFile();
    void hostileSearchesStream_data();
    void hostileSearchesStream();
    void damagedSearchesStreamLeavesTheNotebook();
    void hostileSearchesInTheFile_data();
    void hostileSearchesInTheFile();
};

void TagsTest::countsEachTagOncePerNode()
{
    // The second item has "rust" twice and counts once for it, so with the first item "rust" comes
    // to 2. "Rust" stays a tag of its own, as case tells tags apart.
    Fixture f({{"rust", "video"}, {"Rust", "rust", "rust"}, {}, {"video"}});
    const auto counts = countTags(*f.doc.model()->root());
    // A vector, so the order of the tags is compared as well as their counts.
    const std::vector<std::pair<QString, int>> expected{{"Rust", 1}, {"rust", 2}, {"video", 2}};
    QCOMPARE(counts, expected);
}

void TagsTest::renameAndMerge_data()
{
    QTest::addColumn<TagLists>("before");
    QTest::addColumn<QStringList>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<TagLists>("after");
    QTest::addColumn<int>("changed");
    QTest::addColumn<int>("stepKind");

    // The kinds go through the table as plain numbers and are compared as such with the kind of
    // the step on the history.
    const int rename = int(StepKind::RenameTag);
    const int merge = int(StepKind::MergeTags);
    QTest::newRow("rename") << TagLists{{"rust", "video"}, {"go"}, {"rust"}} << QStringList{"rust"} << "Rust"
                            << TagLists{{"Rust", "video"}, {"go"}, {"Rust"}} << 2 << rename;
    // An item that has both keeps the one, in the place of the first.
    QTest::newRow("rename onto a tag it has") << TagLists{{"a", "b"}, {"b", "a"}} << QStringList{"a"} << "b"
                                              << TagLists{{"b"}, {"b"}} << 2 << rename;
    // All three items count as changed. The last had "c" already, but it loses "b" and "a" and is
    // left with a single "c".
    QTest::newRow("merge") << TagLists{{"x", "a"}, {"b"}, {"c", "b", "a"}} << QStringList{"a", "b"} << "c"
                           << TagLists{{"x", "c"}, {"c"}, {"c"}} << 3 << merge;
    // Spaces around the new name go, the one inside it stays.
    QTest::newRow("name trimmed") << TagLists{{"a"}} << QStringList{"a"} << "  new one "
                                  << TagLists{{"new one"}} << 1 << rename;
    // Nothing is left of this name after trimming, so the tag must stay. Where the count is 0 the
    // test returns before it looks at the step kind, so the last column has no effect in these
    // rows.
    QTest::newRow("blank name: nothing")
        << TagLists{{"a"}} << QStringList{"a"} << "  " << TagLists{{"a"}} << 0 << rename;
    QTest::newRow("no such tag: nothing")
        << TagLists{{"a"}} << QStringList{"z"} << "b" << TagLists{{"a"}} << 0 << rename;
    QTest::newRow("same name: nothing")
        << TagLists{{"a"}} << QStringList{"a"} << "a" << TagLists{{"a"}} << 0 << rename;
}

void TagsTest::renameAndMerge()
{
    QFETCH(TagLists, before);
    QFETCH(QStringList, from);
    QFETCH(QString, to);
    QFETCH(TagLists, after);
    QFETCH(int, changed);
    QFETCH(int, stepKind);

    Fixture f(before);
    // Made after the fixture, so the signals of filling the notebook are not among those it
    // records.
    QSignalSpy records(f.doc.model(), &QAbstractItemModel::dataChanged);
    // One old name goes through renameTag and several through mergeTags. That is why the table
    // needs no column to choose the call.
    const int done = from.size() == 1 ? f.doc.renameTag(from.front(), to) : f.doc.mergeTags(from, to);
    QCOMPARE(done, changed);
    QCOMPARE(f.tags(), after);
    // One step for the whole change, however many items it touches: the merge row changes three
    // items and still adds one. A call that changes nothing must not add an empty step.
    QCOMPARE(f.doc.history()->count(), changed > 0 ? 1 : 0);
    if (changed == 0)
        return;
    QCOMPARE(int(f.doc.undoStep().kind), stepKind);
    QCOMPARE(f.doc.undoStep().count, changed);
    QVERIFY(f.doc.isModified());
    // The panel and the filter hear of it as of any record.
    QVERIFY(std::any_of(records.cbegin(), records.cend(), [](const QList<QVariant> &signal) {
        // The third argument of dataChanged is the list of roles. One signal that names the record
        // role is enough, whichever items it covers.
        return signal.at(2).value<QList<int>>().contains(NotebookModel::RecordRole);
    }));
    // Renaming back would not do here: once {"a", "b"} and {"b", "a"} have both become {"b"},
    // their old lists can't be worked out from the new ones. The undo has to bring back each list
    // in its old order.
    f.doc.history()->undo();
    QCOMPARE(f.tags(), before);
    // Undoing the one step returns to the state the fixture marked as unmodified.
    QVERIFY(!f.doc.isModified());
    f.doc.history()->redo();
    QCOMPARE(f.tags(), after);
}

void TagsTest::tagNodesGivesTheTagToThoseWithout()
{
    Fixture f({{"a"}, {"b", "read"}, {}});
    // The first item is chosen twice on purpose. It must get the tag once and count once, so with
    // the second item tagged already the result is 2 of four indexes.
    const QModelIndexList chosen{f.items[0], f.items[1], f.items[2], f.items[0]};
    QCOMPARE(f.doc.tagNodes(chosen, QStringLiteral(" read ")), 2);
    QCOMPARE(f.tags(), (TagLists{{"a", "read"}, {"b", "read"}, {"read"}}));
    QCOMPARE(f.doc.history()->count(), 1);
    // The step carries the trimmed name and the number of items changed, not the number chosen.
    QCOMPARE(f.doc.undoStep(), (StepName{StepKind::TagItems, QStringLiteral("read"), 2}));
    f.doc.history()->undo();
    // The second item had "read" of its own before the step, so the undo must leave it there.
    QCOMPARE(f.tags(), (TagLists{{"a"}, {"b", "read"}, {}}));
    // Nothing to give: no step.
    QCOMPARE(f.doc.tagNodes({f.items[1]}, QStringLiteral("read")), 0);
    QCOMPARE(f.doc.tagNodes({f.items[1]}, QString()), 0);
    // The index is checked, not the count. The undone step is still on the stack for a redo, so
    // the count is 1, and it would also be 1 if a new step had replaced that one. Only the index
    // would have moved to 1.
    QCOMPARE(f.doc.history()->index(), 0);
}

void TagsTest::convertTagLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QStringList>("linesAfter");
    QTest::addColumn<QStringList>("tagsAfter");

    // Title, address and protocol take the first three lines; comment lines begin after them.
    const QStringList head{"Rust book", "https://doc.rust-lang.org/book", "https"};
    // The text after "Tags:" is split at the commas and trimmed, and the line itself goes.
    QTest::newRow("one line") << head + QStringList{"Tags: rust, books"} << QStringList{} << head
                              << QStringList{"rust", "books"};
    // The prefix is found in any case. The line splits into "books", an empty piece, "rust" and
    // "books"; the empty piece and the repeats are dropped. The item's own "rust" stays in front
    // and "books" follows, while the other comments keep their order.
    QTest::newRow("among comments, tags kept first")
        << head + QStringList{"A good read", "tags:  books ,, rust,books ", "More"} << QStringList{"rust"}
        << head + QStringList{"A good read", "More"} << QStringList{"rust", "books"};
    // Both lines are used, in their order: "a" from the first, then "b" from the second, whose "a"
    // is there already.
    QTest::newRow("two lines") << head + QStringList{"Tags: a", "TAGS: b, a"} << QStringList{} << head
                               << QStringList{"a", "b"};
    // The tags stay as they were, yet the line is removed, so the item still counts as converted.
    QTest::newRow("empty tag line still goes")
        << head + QStringList{"Tags:"} << QStringList{"x"} << head << QStringList{"x"};
    // Only comment lines count: a title or an address that reads so is the item's own.
    QTest::newRow("title is no comment")
        << QStringList{"Tags: a", "https://a.example", "https"} << QStringList{}
        << QStringList{"Tags: a", "https://a.example", "https"} << QStringList{};
    // The word has to begin the line. In the middle of one it is ordinary text, and the comment
    // stays.
    QTest::newRow("not at the start") << head + QStringList{"My Tags: a"} << QStringList{}
                                      << head + QStringList{"My Tags: a"} << QStringList{};
}

void TagsTest::convertTagLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, tags);
    QFETCH(QStringList, linesAfter);
    QFETCH(QStringList, tagsAfter);

    // The second item has no lines in the list, so it gets the fixture's plain ones. It stands for
    // the neighbours that a conversion must not touch.
    Fixture f({tags, {"other"}}, {lines});
    // Judged by the lines, not the tags: for the row with the bare "Tags:" the tags are equal
    // before and after, but the line goes and a step is due.
    const bool changes = linesAfter != lines;
    QCOMPARE(f.doc.convertTagLines(), changes ? 1 : 0);
    QCOMPARE(f.lines().at(0), linesAfter);
    QCOMPARE(f.tags().at(0), tagsAfter);
    QCOMPARE(f.tags().at(1), QStringList{"other"});
    QCOMPARE(f.doc.history()->count(), changes ? 1 : 0);
    if (!changes)
        return;
    QCOMPARE(f.doc.undoStep().kind, StepKind::ConvertTagLines);
    // Lines and tags change in the same step, so a single undo has to bring back both.
    f.doc.history()->undo();
    QCOMPARE(f.lines().at(0), lines);
    QCOMPARE(f.tags().at(0), tags);
    f.doc.history()->redo();
    QCOMPARE(f.lines().at(0), linesAfter);
    // Once converted, there is nothing left to convert.
    QCOMPARE(f.doc.convertTagLines(), 0);
}

void TagsTest::smartFolderStepsAndTheirUndo()
{
    Fixture f({{"rust"}});
    QSignalSpy changed(&f.doc, &NotebookDocument::smartFoldersChanged);
    const SmartFolder rust{QStringLiteral("Rust"), QStringLiteral("#rust")};
    QVERIFY(f.doc.addSmartFolder(rust));
    // The spaces around the name are to be dropped. The undo step checked further down names this
    // search "Old", without them.
    QVERIFY(f.doc.addSmartFolder({QStringLiteral(" Old "), QStringLiteral("added:>2020-01-01")}));
    // Searches are addressed by their place in the list, so 1 is the second one added.
    QVERIFY(f.doc.renameSmartFolder(1, QStringLiteral("Older")));
    QVERIFY(f.doc.editSmartFolder(0, QStringLiteral("#rust -video")));
    QCOMPARE(f.doc.smartFolders(), (SmartFolders{{"Rust", "#rust -video"}, {"Older", "added:>2020-01-01"}}));
    QVERIFY(f.doc.deleteSmartFolder(0));
    QCOMPARE(f.doc.smartFolders(), (SmartFolders{{"Older", "added:>2020-01-01"}}));
    // Two additions, a rename, an edit and a deletion, each a step of its own and each told once
    // by the signal.
    QCOMPARE(f.doc.history()->count(), 5);
    QCOMPARE(changed.count(), 5);
    QCOMPARE(f.doc.undoStep(), (StepName{StepKind::DeleteSmartFolder, QStringLiteral("Rust"), 1}));

    // The deleted search returns to its old place at the front, not to the end of the list.
    f.doc.history()->undo();
    QCOMPARE(f.doc.smartFolders(), (SmartFolders{{"Rust", "#rust -video"}, {"Older", "added:>2020-01-01"}}));
    QCOMPARE(f.doc.undoStep().kind, StepKind::EditSmartFolder);
    f.doc.history()->undo();
    // The rename step is named after the search as it was called before, "Old", not "Older".
    QCOMPARE(f.doc.undoStep(), (StepName{StepKind::RenameSmartFolder, QStringLiteral("Old"), 1}));
    f.doc.history()->undo();
    f.doc.history()->undo();
    // The rename and the second addition are undone now. The first search has its first query
    // again, as the undo of the edit gave it back.
    QCOMPARE(f.doc.smartFolders(), SmartFolders{rust});
    f.doc.history()->undo();
    QVERIFY(f.doc.smartFolders().empty());
    QVERIFY(!f.doc.isModified());
    // Five steps and five undos. An undo has to tell the listeners just as the step did.
    QCOMPARE(changed.count(), 10);
    // The tree's root carries nothing once they are all gone.
    QVERIFY(!f.doc.model()->root()->hasDetailList());
}

void TagsTest::smartFoldersRefused()
{
    Fixture f({});
    QVERIFY(f.doc.addSmartFolder({QStringLiteral("A"), QStringLiteral("x")}));
    QVERIFY(f.doc.addSmartFolder({QStringLiteral("B"), QStringLiteral("y")}));
    // Names must differ, even when the queries do.
    QVERIFY(!f.doc.addSmartFolder({QStringLiteral("A"), QStringLiteral("z")}));
    QVERIFY(!f.doc.addSmartFolder({QStringLiteral("  "), QStringLiteral("z")}));
    // One character over the limit, the shortest name that is too long.
    QVERIFY(!f.doc.addSmartFolder({QString(SmartFolderLimits::NameLength + 1, u'n'), QStringLiteral("z")}));
    QVERIFY(!f.doc.renameSmartFolder(0, QStringLiteral("B")));
    // Renaming a search to the name it has is refused as well, since it would add a step that
    // changes nothing. Setting the same query again, below, is treated alike.
    QVERIFY(!f.doc.renameSmartFolder(0, QStringLiteral("A")));
    // With two searches the valid places are 0 and 1, so 2 is the first one past the end.
    QVERIFY(!f.doc.renameSmartFolder(2, QStringLiteral("C")));
    QVERIFY(!f.doc.renameSmartFolder(-1, QStringLiteral("C")));
    QVERIFY(!f.doc.editSmartFolder(1, QStringLiteral("y")));
    QVERIFY(!f.doc.editSmartFolder(0, QString(SmartFolderLimits::QueryLength + 1, u'q')));
    QVERIFY(!f.doc.deleteSmartFolder(2));
    // The two additions at the start. None of the refused calls may leave a step behind.
    QCOMPARE(f.doc.history()->count(), 2);
}

void TagsTest::smartFoldersGoThroughTheFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("searches.lqy"));
    // Letters outside ASCII, quotes in the name and the query, and an empty query, which is a
    // valid one and must not get the search dropped on reading.
    const SmartFolders kept{{QStringLiteral("Rust"), QStringLiteral("#rust")},
                            {QStringLiteral("Ünïcode \"quoted\""), QStringLiteral("title:\"a b\" OR /x+/")},
                            {QStringLiteral("No query"), QString()}};
    Fixture f({{"rust"}, {}});
    for (const SmartFolder &folder : kept)
        QVERIFY(f.doc.addSmartFolder(folder));
    // A copy of the tree (for a save in the background, a recovery file) keeps them.
    QCOMPARE(smartFoldersOf(*cloneTree(*f.doc.model()->root())), kept);
    // The snapshot goes from a tree to its own form and back to a tree, a second way of copying
    // that has to carry the searches.
    QCOMPARE(smartFoldersOf(*NotebookSnapshot(*f.doc.model()->root()).takeTree()), kept);
    QVERIFY(f.doc.save(path).ok());

    NotebookDocument read;
    QSignalSpy changed(&read, &NotebookDocument::smartFoldersChanged);
    const NotebookOpenResult opened = read.open(path);
    QCOMPARE(opened.status, NotebookLoadResult::Status::Complete);
    QCOMPARE(read.smartFolders(), kept);
    // Three searches, but one signal for the opening as a whole.
    QCOMPARE(changed.count(), 1);
    // They are no part of the tree: the same models and items as before.
    QCOMPARE(read.model()->rowCount(), 1);
    QCOMPARE(read.model()->rowCount(read.model()->index(0, 0)), 2);

    // A notebook without them writes no stream and reads none.
    Fixture plain({{"a"}});
    const QString plainPath = dir.filePath(QStringLiteral("plain.lqy"));
    QVERIFY(plain.doc.save(plainPath).ok());
    NotebookIO io;
    const NotebookLoadResult loaded = io.LoadNotebook(plainPath);
    // Absent, not Damaged: a notebook without searches must not look like one that lost them.
    QCOMPARE(loaded.smartFolders.status, SmartFolderReadResult::Status::Absent);
    QVERIFY(!loaded.root->hasDetailList());
    // The writer that leaves the record out (for comparisons) leaves them out too.
    NotebookIO bare;
    // The searches are stored inside the record's storage, so a writer told to leave the record
    // out has no place for them.
    bare.setWritesRecord(false);
    const QString barePath = dir.filePath(QStringLiteral("bare.lqy"));
    QVERIFY(bare.WriteNotebook(*f.doc.model()->root(), barePath));
    QCOMPARE(NotebookIO().LoadNotebook(barePath).smartFolders.status, SmartFolderReadResult::Status::Absent);
}

void TagsTest::hostileSearchesStream_data()
{
    using Status = SmartFolderReadResult::Status;
    // The names are those of the searches that survive, in order; dropped counts the rows left
    // out.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("dropped");

    // Without a single byte there is no map to read. The decoder was given a stream all the same,
    // so the answer is Damaged and not Absent.
    QTest::newRow("empty") << QByteArray() << int(Status::Damaged) << QStringList{} << 0;
    // The length is given because the third byte is zero, where a plain C string would end.
    QTest::newRow("not cbor") << QByteArray("\xff\xff\x00garbage", 10) << int(Status::Damaged)
                              << QStringList{} << 0;
    // The row lies near the cut end. Nothing is taken from a stream that breaks off, so "Alpha" is
    // not kept.
    QTest::newRow("cut short") << folders({row("Alpha", "x")}).chopped(3) << int(Status::Damaged)
                               << QStringList{} << 0;
    QTest::newRow("an array, not a map")
        << cbor(QCborArray{row("A", "x")}) << int(Status::Damaged) << QStringList{} << 0;
    QTest::newRow("folders not an array") << cbor(QCborMap{{QStringLiteral("folders"), QStringLiteral("A")}})
                                          << int(Status::Damaged) << QStringList{} << 0;
    // Sound CBOR, but without the key there is no list of searches, and that is damage too, not an
    // empty list.
    QTest::newRow("no folders") << cbor(QCborMap{{QStringLiteral("later"), 1}}) << int(Status::Damaged)
                                << QStringList{} << 0;
    // Eleven rows, of which "A" and "D" stay. The other nine go: a number, a missing, a numeric,
    // an empty and a blank name, a query that is a number, a second "A", and a name and a query
    // one character too long. "D" shows that a missing query is no reason to drop a row.
    QTest::newRow("bad rows dropped, good kept")
        << folders({row("A", "x"), QCborValue(7), row(QCborValue(), "q"), row(12, "q"), row("", "q"),
                    row("   ", "q"), row("B", 5), row("A", "again"),
                    row(QString(SmartFolderLimits::NameLength + 1, u'n'), "q"),
                    row("C", QString(SmartFolderLimits::QueryLength + 1, u'q')), row("D", QCborValue())})
        << int(Status::Read) << QStringList{"A", "D"} << 9;
    // An unknown text key and an unknown numeric key. They are passed over, and the row neither
    // fails nor counts as dropped.
    QCborMap later = row("E", "x");
    later.insert(QStringLiteral("colour"), QStringLiteral("red"));
    later.insert(7, QCborArray{1, 2});
    QTest::newRow("keys of a later version skipped")
        << folders({later}) << int(Status::Read) << QStringList{"E"} << 0;
    // The numbers make every name different, so the 5 dropped rows are those over the limit and
    // not repeats.
    QCborArray many;
    for (int i = 0; i < SmartFolderLimits::Folders + 5; ++i)
        many.append(row(QString::number(i), "x"));
    QTest::newRow("too many") << folders(many) << int(Status::Read) << QStringList{} << 5;
    // The byte 0x81 begins an array of one element, so this is well-formed CBOR 100000 levels deep
    // with the number 0 innermost. A reader that calls itself for each level could run out of
    // stack on it.
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep.append(char(0x81)); // arrays in arrays
    deep.append(char(0x00));
    QTest::newRow("nested deep") << deep << int(Status::Damaged) << QStringList{} << 0;
}

void TagsTest::hostileSearchesStream()
{
    QFETCH(QByteArray, content);
    QFETCH(int, status);
    QFETCH(QStringList, names);
    QFETCH(int, dropped);

    const SmartFolderReadResult read = decodeSmartFolders(content);
    QCOMPARE(int(read.status), status);
    QCOMPARE(read.dropped, dropped);
    // This row has no names in the table, as listing them up to the limit would be long. The
    // number kept is checked instead.
    if (QTest::currentDataTag() == QLatin1String("too many")) {
        QCOMPARE(qsizetype(read.folders.size()), SmartFolderLimits::Folders);
        return;
    }
    QStringList got;
    for (const SmartFolder &folder : read.folders)
        got.append(folder.name);
    QCOMPARE(got, names);
}

void TagsTest::damagedSearchesStreamLeavesTheNotebook()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("damaged.lqy"));
    Fixture f({{"a"}});
    QVERIFY(f.doc.addSmartFolder({QStringLiteral("Mine"), QStringLiteral("#a")}));
    QVERIFY(f.doc.save(path).ok());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The stream's map loses its head: what follows is no CBOR any more.
    const qsizetype key = bytes.indexOf(QByteArray("\x67"
                                                   "folders"));
    // A result of -1 would mean the key was not found. The check also makes the index key - 1
    // below a valid one.
    QVERIFY(key > 0);
    // The byte in front of the key is the head of the map. In CBOR 0xff is the break mark, which
    // cannot begin a value. One byte replaces another, so the rest of the file keeps its layout
    // and only this stream is hurt.
    bytes[key - 1] = char(0xff);
    // Reading left the position at the end of the file, and writing from there would append a
    // second copy.
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    NotebookIO io;
    const NotebookLoadResult loaded = io.LoadNotebook(path);
    QCOMPARE(loaded.status, NotebookLoadResult::Status::Complete);
    QCOMPARE(loaded.smartFolders.status, SmartFolderReadResult::Status::Damaged);
    // The tags come from another part of the record, which must still be read in full when the
    // searches are not.
    QCOMPARE(loaded.record.status, NodeRecordReadResult::Status::Read);
    QVERIFY(!loaded.root->hasDetailList());
    QCOMPARE(loaded.root->child(0)->child(0)->record().tags, QStringList{"a"});

    // The document says so, for the window to tell the user.
    NotebookDocument read;
    QSignalSpy damaged(&read, &NotebookDocument::smartFoldersDamaged);
    QCOMPARE(read.open(path).status, NotebookLoadResult::Status::Complete);
    QCOMPARE(damaged.count(), 1);
    // The signal carries the path, so that a listener can name the file.
    QCOMPARE(damaged.at(0).at(0).toString(), path);
    QVERIFY(read.smartFolders().empty());
    // A file whose searches read well says nothing.
    QVERIFY(f.doc.save(path).ok());
    QCOMPARE(read.open(path).status, NotebookLoadResult::Status::Complete);
    // Still the one signal from the first opening, as the spy goes on counting across both.
    QCOMPARE(damaged.count(), 1);
    QCOMPARE(read.smartFolders().size(), size_t(1));
}

void TagsTest::hostileSearchesInTheFile_data()
{
    using Status = SmartFolderReadResult::Status;
    QTest::addColumn<QByteArray>("stream"); // the stream's bytes as the file holds them
    QTest::addColumn<bool>("asStorage");    // "SEARCHES" is a storage, not a stream
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("folders");

    // Writes the content as a well-formed string of the file, for the rows where the damage, if
    // any, lies inside it. The rows on lengths write the number themselves.
    const auto asString = [](const QByteArray &content) {
        QByteArray bytes;
        putString(bytes, content);
        return bytes;
    };
    const QByteArray good = encodeSmartFolders({{QStringLiteral("A"), QStringLiteral("x")}});
    QTest::newRow("well formed") << asString(good) << false << int(Status::Read) << 1;
    // The stream is there but holds no length, which differs from having no stream at all.
    QTest::newRow("empty stream") << QByteArray() << false << int(Status::Damaged) << 0;
    // Two bytes, where a length takes four.
    QTest::newRow("length cut short") << QByteArray("\x02\x00", 2) << false << int(Status::Damaged) << 0;
    QByteArray negative;
    putInt(negative, -1);
    QTest::newRow("length -1") << negative + good << false << int(Status::Damaged) << 0;
    // The length promises about 2 GB with a few bytes following. It has to be held against what is
    // there, not taken at its word.
    QByteArray huge;
    putInt(huge, std::numeric_limits<std::int32_t>::max());
    QTest::newRow("length 0x7FFFFFFF, a few bytes") << huge + good << false << int(Status::Damaged) << 0;
    // Here the length is right and the content is not: 0xff cannot begin a CBOR value.
    QTest::newRow("garbage") << asString(QByteArray(300, '\xff')) << false << int(Status::Damaged) << 0;
    // Not a stream this version wrote: there are no searches to read.
    QTest::newRow("a storage of that name") << QByteArray() << true << int(Status::Absent) << 0;
}

void TagsTest::hostileSearchesInTheFile()
{
    QFETCH(QByteArray, stream);
    QFETCH(bool, asStorage);
    QFETCH(int, status);
    QFETCH(int, folders);

    Builder b;
    addNotebook(
        b, {{"Links", {}, {{"Rust book", {"Rust book", "https://doc.rust-lang.org/book", "Http"}, {}}}}});
    // The storage of the record hangs under entry 0 and gets nothing but the entry for the
    // searches, so this notebook has no record data beside it.
    const int record = b.addStorage(0, NodeRecordStorageName);
    // Both branches use the same name, so only the kind of the entry differs.
    if (asStorage)
        b.addStorage(record, SmartFolderStreamName);
    else
        b.addStream(record, SmartFolderStreamName, stream);
    // The file is built and read in memory; the name given here is not that of a file on disk.
    const NotebookLoadResult loaded =
        NotebookIO().loadNotebookBytes(b.build().bytes, QStringLiteral("hostile.lqy"));
    // The notebook is whole either way; only its searches may be gone.
    QCOMPARE(loaded.status, NotebookLoadResult::Status::Complete);
    QCOMPARE(loaded.root->childCount(), 1);
    QCOMPARE(loaded.root->child(0)->child(0)->text(), QStringLiteral("Rust book"));
    QCOMPARE(int(loaded.smartFolders.status), status);
    // The status says how the reading went, this says what reached the tree: one search for the
    // well-formed row, none for the others.
    QCOMPARE(qsizetype(smartFoldersOf(*loaded.root).size()), qsizetype(folders));
}

// Runs without a GUI application, so these tests need no display.
QTEST_GUILESS_MAIN(TagsTest)
#include "tst_tags.moc"
