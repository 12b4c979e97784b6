// Tests of the notebook tree: adding, sorting, moving and removing nodes.
#include "NotebookModel.h"
#include "TreeDisposal.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QtTest>

#include <thread>

// Drives a notebook model through its public calls and compares whole groups of children, in row
// order, with exact lists of texts. Each test builds its own model, so what one leaves behind does
// not reach the next; the switch for freeing in the background is shared, and its test sets it
// back. Changes that sort can fill a record of child orders, and the tests play that record back
// the way an undo does. Most tests attach an item model tester, which also checks the signals and
// indexes of each change.
class TestNotebookModel : public QObject
{
    Q_OBJECT
private:
    // Reads one level only, through index() and data() as a view would, not through the nodes. The
    // default parent gives the top-level rows; a parent without children gives an empty list.
    static QStringList texts(const NotebookModel &m, const QModelIndex &parent = {})
    {
        QStringList out;
        for (int i = 0; i < m.rowCount(parent); ++i)
            out << m.index(i, 0, parent).data().toString();
        return out;
    }
    // The detail list in the order title, address, kind. Its title is separate from the node's
    // text, so a rename can leave it behind.
    static QStringList item(const QString &t) { return {t, QStringLiteral("addr"), QStringLiteral("Http")}; }

private Q_SLOTS:
    void addNeverSortsAndTextChangeSorts()
    {
        NotebookModel m;
        // Must exist before the changes, as it checks them through the signals it receives. In
        // QtTest mode a broken model rule fails the test.
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex model = m.addModel(QStringLiteral("Linquary"));
        for (const char *t : {"b", "a", "C"})
            m.addItemNode(QLatin1String(t), model, item(QLatin1String(t)));
        QCOMPARE(texts(m, model), (QStringList{"b", "a", "C"}));
        // Row 0 already reads "b": writing the same text still sorts the group. The sort puts "C"
        // last, where plain character codes would put it first.
        m.setNodeText(m.index(0, 0, model), QStringLiteral("b"));
        QCOMPARE(texts(m, model), (QStringList{"a", "b", "C"}));
    }

    void collationOrder_data()
    {
        // Each row: the texts as added, and the whole group as a sort must leave it.
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("sorted");
        // The texts differ in case alone, and then the lower-case one comes first.
        QTest::newRow("lower before upper") << QStringList{"A", "a"} << QStringList{"a", "A"};
        QTest::newRow("letters before case")
            << QStringList{"B", "a", "b", "A"} << QStringList{"a", "A", "b", "B"};
        // The hyphen only breaks ties: "co-op" is placed as "coop" and then goes just before it.
        // Counted as a character it would come before "coa".
        QTest::newRow("hyphen next to the plain word")
            << QStringList{"cop", "coop", "coa", "co-op"} << QStringList{"coa", "co-op", "coop", "cop"};
        QTest::newRow("apostrophes and typographic dashes")
            << QStringList{"dont", "don\u2019t", "don't", "doe", "co\u2010op", "co\u2015op", "coop"}
            << QStringList{"co\u2010op", "co\u2015op", "coop", "doe", "don't", "don\u2019t", "dont"};
        // If the blank were skipped, "NewYork" would follow "Newark", as "a" comes before "y".
        // Counted, it comes before any letter.
        QTest::newRow("a blank counts")
            << QStringList{"Newark", "New York"} << QStringList{"New York", "Newark"};
        QTest::newRow("a blank before a letter") << QStringList{"AA", "A B"} << QStringList{"A B", "AA"};
        // Without its brackets "Old Zeta" would follow "Oak", as "l" comes after "k" or "a" in
        // second place.
        QTest::newRow("brackets count")
            << QStringList{"Oak", "(Old) Zeta", "Zebra"} << QStringList{"(Old) Zeta", "Oak", "Zebra"};
        QTest::newRow("a full stop counts")
            << QStringList{"ab", "a.b", "ac"} << QStringList{"a.b", "ab", "ac"};
        QTest::newRow("equal texts keep their order")
            << QStringList{"b", "x", "b", "a"} << QStringList{"a", "b", "b", "x"};
    }
    void collationOrder()
    {
        QFETCH(QStringList, input);
        QFETCH(QStringList, sorted);
        NotebookModel m;
        // Pins the collation, so that the expected orders do not depend on the locale of the
        // machine.
        m.setSortLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        const QModelIndex model = m.addModel(QStringLiteral("M"));
        for (const QString &t : input)
            m.addItemNode(t, model, item(t));
        m.sortChildren(model, false);
        QCOMPARE(texts(m, model), sorted);
        // The comparison offered to others agrees with the sort.
        for (int i = 1; i < sorted.size(); ++i)
            QVERIFY2(m.compareTexts(sorted.at(i - 1), sorted.at(i)) <= 0, qPrintable(sorted.at(i)));
    }

    // Renames, moves and their undo in one large group, against a plain stable sort of the same texts
    // and the exact orders before each change.
    void editsKeepTheSortOrder()
    {
        NotebookModel m;
        m.setSortLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        const QPersistentModelIndex big = m.addModel(QStringLiteral("Big"));
        const QPersistentModelIndex small = m.addModel(QStringLiteral("Small"));
        // A constant seed gives the same words and rows on each run, so a failing step can be
        // repeated.
        QRandomGenerator rng(7);
        // Joins one to three parts: bounded(3) gives 0 to 2, and n is drawn once, before the loop.
        // The parts bring in case, hyphens, apostrophes, blanks and full stops, and a single part
        // has only ten values, so equal texts are to be expected.
        auto word = [&rng] {
            static const char *const parts[] = {"ka", "Lo", "mi-", "NE", "su", "t'a", "ri", " po", "an", "."};
            QString w;
            for (int k = 0, n = 1 + rng.bounded(3); k < n; ++k)
                w += QLatin1String(parts[rng.bounded(int(std::size(parts)))]);
            return w;
        };
        for (int k = 0; k < 300; ++k) {
            const QString t = word();
            m.addItemNode(t, big, item(t));
        }
        // Already in order, so the first node moved in can be checked against a sorted group.
        for (const char *t : {"x", "y"})
            m.addItemNode(QLatin1String(t), small, item(QLatin1String(t)));
        // Sorts a copy with the model's own comparison. This checks that the edits agree with that
        // comparison; whether the comparison itself is right is the matter of collationOrder().
        auto expected = [&m](QStringList list) {
            std::stable_sort(list.begin(), list.end(),
                             [&m](const QString &a, const QString &b) { return m.compareTexts(a, b) < 0; });
            return list;
        };
        // Adding does not sort, and the steps below compare with groups that were in order before
        // the change.
        m.sortChildren(big, false);
        QCOMPARE(texts(m, big), expected(texts(m, big)));

        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The remainder by 3 picks the edit: 0 moves a node, 1 gives it a new word, 2 writes its
        // old text again. Each move step brings its node back, so the big group stays at 300 rows.
        for (int step = 0; step < 200; ++step) {
            const QStringList before = texts(m, big);
            const QStringList smallBefore = texts(m, small);
            const int row = rng.bounded(m.rowCount(big));
            const QPersistentModelIndex node = m.index(row, 0, big);
            NotebookModel::ChildOrders orders;
            if (step % 3 == 0) {
                // Out of the group and back in, the way a drop and its undo go.
                QVERIFY(m.moveNode(node, small, NotebookModel::AttachMode::AddChild, &orders));
                // The group that receives the node is sorted, while the one it left only closes
                // the gap, as the next comparison shows.
                QCOMPARE(texts(m, small), expected(smallBefore + QStringList{before.at(row)}));
                QStringList rest = before;
                rest.removeAt(row);
                QCOMPARE(texts(m, big), rest);
                // The undo runs backwards: first the recorded orders, while the node is still in
                // the small group, then the node to its old row. moveNodeTo() does not sort, so
                // the row given is the row it gets.
                m.restoreChildOrder(orders);
                QVERIFY(m.moveNodeTo(node, big, row));
                QCOMPARE(texts(m, big), before);
                // The target is drawn from the whole group and may be the node itself; the move
                // must succeed then too.
                QVERIFY(m.moveNode(node, m.index(rng.bounded(m.rowCount(big)), 0, big),
                                   NotebookModel::AttachMode::Insert, &orders));
                QCOMPARE(texts(m, big), expected(before));
                continue;
            }
            const QString oldText = node.data().toString();
            const QString newText = step % 3 == 1 ? word() : oldText;
            m.setNodeText(node, newText, &orders);
            QStringList renamed = before;
            renamed[row] = newText;
            QCOMPARE(texts(m, big), expected(renamed));
            // Only odd steps are undone, so the group keeps changing: step 1 takes its new word
            // back, step 4 keeps it.
            if (step % 2) {
                // Undo, as the history does it: the text back, then the orders last first.
                m.restoreNodeText(node, oldText);
                m.restoreChildOrder(NotebookModel::ChildOrders(orders.rbegin(), orders.rend()));
                QCOMPARE(texts(m, big), before);
            }
        }
    }

    // Renaming "z" must also sort the children and grandchildren of "y", a node that was not
    // itself renamed.
    void renamingTopLevelSortsEveryLevel()
    {
        NotebookModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex z = m.addModel(QStringLiteral("z"));
        const QModelIndex y = m.addModel(QStringLiteral("y"));
        const QModelIndex c = m.addItemNode(QStringLiteral("c"), y, item("c"));
        m.addItemNode(QStringLiteral("b"), y, item("b"));
        m.addItemNode(QStringLiteral("f"), c, item("f"));
        m.addItemNode(QStringLiteral("e"), c, item("e"));
        m.setNodeText(z, QStringLiteral("x"));
        QCOMPARE(texts(m), (QStringList{"x", "y"}));
        // Indexes are fetched again because a plain QModelIndex does not follow its node: "c" went
        // from row 0 to row 1.
        const QModelIndex y2 = m.index(1, 0);
        QCOMPARE(texts(m, y2), (QStringList{"b", "c"}));
        QCOMPARE(texts(m, m.index(1, 0, y2)), (QStringList{"e", "f"}));
    }

    void moves()
    {
        NotebookModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Persistent indexes follow their nodes through the moves below; plain ones would go stale
        // after the first.
        const QPersistentModelIndex work = m.addModel(QStringLiteral("Work"));
        const QPersistentModelIndex home = m.addModel(QStringLiteral("Home"));
        const QPersistentModelIndex archive = m.addItemNode(QStringLiteral("Archive"), work, item("Archive"));
        const QPersistentModelIndex old = m.addItemNode(QStringLiteral("Old"), archive, item("Old"));

        // Into its own subtree: refused, nothing changes.
        QVERIFY(!m.moveNode(archive, old, NotebookModel::AttachMode::AddChild));
        QCOMPARE(m.rowCount(archive), 1);

        // Before a top-level node: becomes a top-level node, keeps its list, the whole tree sorts.
        QVERIFY(m.moveNode(old, home, NotebookModel::AttachMode::Insert));
        QCOMPARE(texts(m), (QStringList{"Home", "Old", "Work"}));
        // A top-level node counts as having no parent.
        QVERIFY(!m.nodeFromIndex(old)->hasParent());
        QVERIFY(m.nodeFromIndex(old)->hasDetailList());
        QCOMPARE(m.rowCount(archive), 0);

        // As last child of an item.
        QVERIFY(m.moveNode(home, archive, NotebookModel::AttachMode::AddChild));
        QCOMPARE(m.parent(home), QModelIndex(archive));
        // A move neither takes a detail list away nor makes one: the former item keeps its list at
        // the top, and the former top-level node has none as an item.
        QVERIFY(!m.nodeFromIndex(home)->hasDetailList());
    }
    void sortRecordsAndRestoresOrders()
    {
        NotebookModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex z = m.addModel(QStringLiteral("z"));
        const QModelIndex y = m.addModel(QStringLiteral("y"));
        for (const char *t : {"c", "a", "b"})
            m.addItemNode(QLatin1String(t), y, item(QLatin1String(t)));
        m.addItemNode(QStringLiteral("only"), z, item("only"));
        // Renaming a model sorts the whole tree; the record holds only the groups that changed.
        NotebookModel::ChildOrders previous;
        m.setNodeText(z, QStringLiteral("zz"), &previous);
        QCOMPARE(texts(m), (QStringList{"y", "zz"}));
        QCOMPARE(texts(m, m.index(0, 0)), (QStringList{"a", "b", "c"}));
        // The two are the top level (z, y) and the children of y (c, a, b). The group under z has
        // one node and cannot change.
        QCOMPARE(previous.size(), size_t(2));
        m.restoreNodeText(m.index(1, 0), QStringLiteral("z"));
        QCOMPARE(texts(m), (QStringList{"y", "z"})); // restoring a text never sorts
        // One call puts back both levels, so y is at row 1 again when its children are read.
        m.restoreChildOrder(previous);
        QCOMPARE(texts(m), (QStringList{"z", "y"}));
        QCOMPARE(texts(m, m.index(1, 0)), (QStringList{"c", "a", "b"}));
    }

    void restoreSkipsNodesThatLeft()
    {
        NotebookModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex model = m.addModel(QStringLiteral("M"));
        for (const char *t : {"c", "a", "b"})
            m.addItemNode(QLatin1String(t), model, item(QLatin1String(t)));
        // Taken before the sort, so it holds c, a, b.
        const NotebookModel::ChildOrders recorded = m.allChildOrders();
        m.sortChildren(model, false);
        // The caller now owns the node, which stays alive outside the tree while the record that
        // includes it is restored.
        std::unique_ptr<NotebookNode> taken = m.takeNode(m.index(1, 0, model)); // b
        m.addItemNode(QStringLiteral("new"), model, item("new"));
        m.restoreChildOrder(recorded);
        // The recorded nodes still present take their recorded order; "new", which the record does
        // not know, goes after them.
        QCOMPARE(texts(m, model), (QStringList{"c", "a", "new"}));
        QCOMPARE(taken->text(), QStringLiteral("b"));
    }

    // "to" is the row the node has afterwards. Moving row 0 to 2 leaves "a" at row 2, whereas
    // beginMoveRows() would want 3 for the same move. A row past the end means the last one: 99
    // becomes 3.
    void moveNodeTo_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("down") << 0 << 2 << QStringList{"b", "c", "a", "d"};
        QTest::newRow("up") << 3 << 1 << QStringList{"a", "d", "b", "c"};
        QTest::newRow("same place") << 1 << 1 << QStringList{"a", "b", "c", "d"};
        QTest::newRow("past the end") << 0 << 99 << QStringList{"b", "c", "d", "a"};
    }
    void moveNodeTo()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, order);
        NotebookModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex model = m.addModel(QStringLiteral("M"));
        for (const char *t : {"a", "b", "c", "d"})
            m.addItemNode(QLatin1String(t), model, item(QLatin1String(t)));
        QVERIFY(m.moveNodeTo(m.index(from, 0, model), model, to));
        // The check below takes whatever node is now at row 0, which is "b" after the first data
        // row.
        QCOMPARE(texts(m, model), order);
        // Into its own subtree: refused.
        const QModelIndex a = m.index(0, 0, model);
        const QModelIndex child = m.addItemNode(QStringLiteral("child"), a, item("child"));
        QVERIFY(!m.moveNodeTo(a, child, 0));
    }

    void renameHandlerTakesOverLabelEdits()
    {
        NotebookModel m;
        const QModelIndex model = m.addModel(QStringLiteral("M"));
        const QModelIndex b = m.addItemNode(QStringLiteral("b"), model, item("b"));
        m.addItemNode(QStringLiteral("a"), model, item("a"));
        QSignalSpy renamed(&m, &NotebookModel::nodeRenamed);
        // Without a handler the edit applies at once and sorts.
        QVERIFY(m.setData(b, QStringLiteral("z")));
        QCOMPARE(texts(m, model), (QStringList{"a", "z"}));
        QCOMPARE(renamed.size(), 1);
        QString handed;
        m.setRenameHandler([&handed](const QModelIndex &, const QString &text) { handed = text; });
        // With a handler set, the edit is accepted but only handed over: no text changes, nothing
        // is sorted and no signal is sent until the handler's owner acts.
        QVERIFY(m.setData(m.index(0, 0, model), QStringLiteral("q")));
        QCOMPARE(handed, QStringLiteral("q"));
        QCOMPARE(texts(m, model), (QStringList{"a", "z"}));
        QCOMPARE(renamed.size(), 1);
        // The detail list is never touched by a label edit.
        QCOMPARE(m.nodeFromIndex(m.index(1, 0, model))->line(LineTitle), QStringLiteral("b"));
    }

    // A replaced tree is freed whole, off the thread that replaced it (a big one would hold up the
    // window); with freeing in the background off, on that thread, as before.
    void replacedTreeIsFreedElsewhere_data()
    {
        QTest::addColumn<bool>("inBackground");
        QTest::newRow("in the background") << true;
        QTest::newRow("on the caller's thread") << false;
    }
    void replacedTreeIsFreedElsewhere()
    {
        QFETCH(bool, inBackground);
        TreeDisposal::setInBackground(inBackground);
        // Atomic because the deleter may run on another thread, and declared before the model so
        // that they outlive the records it holds.
        std::atomic<int> freed = 0;
        std::atomic<bool> elsewhere = false;
        const std::thread::id caller = std::this_thread::get_id();
        NotebookModel m;
        QAbstractItemModelTester tester(&m);
        const QModelIndex model = m.addModel(QStringLiteral("M"));
        for (int i = 0; i < 3; ++i) {
            const QModelIndex added = m.addItemNode(QStringLiteral("x%1").arg(i), model, item("x"));
            // The record is the one part of a node that says where it was freed (an empty one is
            // not kept).
            auto *kept = new NodeRecord;
            kept->keyword = QStringLiteral("k");
            // The deleter runs when the last reference goes, so the test must keep no copy of the
            // record.
            m.nodeFromIndex(added)->setRecord(NodeRecordRef(kept, [&](const NodeRecord *record) {
                elsewhere = std::this_thread::get_id() != caller;
                ++freed;
                delete record;
            }));
        }
        auto next = std::make_unique<NotebookNode>();
        // The root itself is not shown; its children become the top-level rows.
        next->appendChild(std::make_unique<NotebookNode>(QStringLiteral("N")));
        m.resetRoot(std::move(next));
        // Without the wait, the counter could be read while the old tree is still being freed.
        TreeDisposal::waitIdle();
        // Set back before the comparisons: a failing QCOMPARE returns from the function at once
        // and would leave the switch off for later tests.
        TreeDisposal::setInBackground(true);
        QCOMPARE(freed.load(), 3);
        QCOMPARE(elsewhere.load(), inBackground);
        QCOMPARE(texts(m), QStringList{"N"});
    }
};

// Runs on a QCoreApplication, without a display. The .moc include after it is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestNotebookModel)
#include "tst_notebookmodel.moc"
