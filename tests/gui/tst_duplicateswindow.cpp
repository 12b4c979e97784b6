// Tests of the duplicates window: its rows, its signals, and how it follows changes of the notebook.
#include "DuplicateIndex.h"
#include "DuplicatesWindow.h"
#include "NotebookModel.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

namespace {

QModelIndex addItem(NotebookModel &model, const QModelIndex &parent, const QString &title,
                    const QString &address)
{
    return model.addItemNode(title, parent,
                             QStringList{title, address, QStringLiteral("Http"), QStringLiteral(" ")});
}

using Nodes = QList<NotebookNode *>;

} // namespace

// Each test gets a fresh notebook, index and window from init(). A test changes the model or
// clicks in the window, then reads the tree widget's rows and the summary label. The window only
// emits requests, so tests of deletion connect a handler that removes the nodes through the model,
// and the change comes back to the window by way of the index. That refresh may come later, which
// is why many checks after a change use QTRY_COMPARE, which runs the event loop while it waits.
class TstDuplicatesWindow : public QObject
{
    Q_OBJECT
private:
    // Reading
    //   Rust         rust-lang.org
    //     Std        doc.rust-lang.org/std
    //   Book         doc.rust-lang.org/book
    // Work
    //   Home         http://rust-lang.org/
    //   Book copy    HTTP://doc.rust-lang.org/book#ch1
    //   Holder       rust-lang.org:80
    //     Inner      rust-lang.org
    std::unique_ptr<NotebookModel> m_model;
    // Built from the model's raw pointer, and the window in turn from the index's. Members are
    // destroyed in reverse order of declaration, so the window goes first even if cleanup() did
    // not run.
    std::unique_ptr<DuplicateIndex> m_index;
    std::unique_ptr<DuplicatesWindow> m_window;
    // These are persistent because tests remove, move and re-address nodes after init(). A plain
    // QModelIndex would go stale at the first such change.
    QPersistentModelIndex m_reading, m_rust, m_std, m_book, m_work, m_home, m_bookCopy, m_holder, m_inner;

    NotebookNode *node(const QModelIndex &i) const { return m_model->nodeFromIndex(i); }
    // The lookups here go by object name, and callers use the result unchecked, so renaming a
    // widget in the window breaks the tests with a null pointer.
    QTreeWidget *tree() const { return m_window->findChild<QTreeWidget *>(QStringLiteral("DuplicatesTree")); }
    QPushButton *button(const char *name) const
    {
        return m_window->findChild<QPushButton *>(QLatin1String(name));
    }
    QString summary() const { return m_window->findChild<QLabel *>(QStringLiteral("SummaryLabel"))->text(); }
    QTreeWidgetItem *group(const QString &address) const
    {
        const QList<QTreeWidgetItem *> found = tree()->findItems(address, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    }
    // The row of an item, found by the start of its title.
    QTreeWidgetItem *row(const QString &title) const
    {
        // The first match in display order wins. "Book" also begins "Book copy", and finds the
        // right row only while Book is listed above it. Matching the start lets "Rust" find "Rust
        // (and 1 item below it)".
        for (int g = 0; g < tree()->topLevelItemCount(); ++g)
            for (int i = 0; i < tree()->topLevelItem(g)->childCount(); ++i)
                if (QTreeWidgetItem *r = tree()->topLevelItem(g)->child(i); r->text(0).startsWith(title))
                    return r;
        return nullptr;
    }
    void selectRows(const QStringList &titles)
    {
        tree()->clearSelection();
        for (const QString &t : titles) {
            QTreeWidgetItem *r = row(t);
            // A failed check returns from this helper only: the test is marked as failed, but its
            // caller goes on with the titles selected so far.
            QVERIFY2(r, qPrintable(t));
            r->setSelected(true);
        }
    }
    // Deletes through the model, as the main window's command will.
    void deleteThroughModel(const Nodes &nodes)
    {
        // The index is looked up anew for each node because each removal can shift rows. A removal
        // takes the subtree along, so the list must not hold both a node and one below it: the
        // second lookup would use a node already gone.
        for (NotebookNode *n : nodes)
            m_model->removeNode(m_model->indexFromNode(n));
    }

private Q_SLOTS:
    // Test mode points the standard paths at separate test locations, so a run leaves the user's
    // own settings and data alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        // The notebook is filled before the index exists, so the first list shows that the index
        // reads existing nodes. Later tests cover the changes it has to follow.
        m_model = std::make_unique<NotebookModel>();
        m_reading = m_model->addModel(QStringLiteral("Reading"));
        m_rust = addItem(*m_model, m_reading, QStringLiteral("Rust"), QStringLiteral("rust-lang.org"));
        m_std = addItem(*m_model, m_rust, QStringLiteral("Std"), QStringLiteral("doc.rust-lang.org/std"));
        m_book =
            addItem(*m_model, m_reading, QStringLiteral("Book"), QStringLiteral("doc.rust-lang.org/book"));
        m_work = m_model->addModel(QStringLiteral("Work"));
        m_home = addItem(*m_model, m_work, QStringLiteral("Home"), QStringLiteral("http://rust-lang.org/"));
        // The upper-case scheme and the "#ch1" part do not count in the comparison, so this item
        // shares a group with Book.
        m_bookCopy = addItem(*m_model, m_work, QStringLiteral("Book copy"),
                             QStringLiteral("HTTP://doc.rust-lang.org/book#ch1"));
        // Port 80 is the default for http, so this address equals the bare host name. Holder and
        // Inner share it, which gives the tests a duplicate that lies below another duplicate.
        m_holder = addItem(*m_model, m_work, QStringLiteral("Holder"), QStringLiteral("rust-lang.org:80"));
        m_inner = addItem(*m_model, m_holder, QStringLiteral("Inner"), QStringLiteral("rust-lang.org"));
        m_index = std::make_unique<DuplicateIndex>(m_model.get());
        m_window = std::make_unique<DuplicatesWindow>(m_index.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        // The reverse of the order in init(), so nothing outlives what it points to. A test may
        // have reset the index already; resetting an empty pointer does nothing.
        m_window.reset();
        m_index.reset();
        m_model.reset();
    }

    // Expects the fixture's two groups: Book and Book copy make 2 items, and Rust, Home, Holder
    // and Inner make 4, so the summary says 6. Std has an address of its own and gets no row, yet
    // it counts as the item below Rust.
    void showsGroupsWithPlaces()
    {
        QVERIFY(!m_window->isModal());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Linquary - Duplicates"));
        QCOMPARE(tree()->topLevelItemCount(), 2);
        QTreeWidgetItem *book = tree()->topLevelItem(0);
        QCOMPARE(book->text(0), QStringLiteral("http://doc.rust-lang.org/book"));
        QCOMPARE(book->text(1), QStringLiteral("2 items"));
        QVERIFY(book->isExpanded());
        QCOMPARE(book->child(0)->text(0), QStringLiteral("Book"));
        QCOMPARE(book->child(0)->text(1), QStringLiteral("Reading"));
        QCOMPARE(book->child(1)->text(1), QStringLiteral("Work"));
        QTreeWidgetItem *rust = group(QStringLiteral("http://rust-lang.org"));
        QVERIFY(rust);
        QCOMPARE(rust->text(1), QStringLiteral("4 items"));
        QCOMPARE(rust->child(0)->text(0), QStringLiteral("Rust (and 1 item below it)"));
        QCOMPARE(rust->child(3)->text(0), QStringLiteral("Inner"));
        // The place names the ancestors from the top down and leaves out the item itself.
        QCOMPARE(rust->child(3)->text(1), QStringLiteral("Work \u203a Holder"));
        QCOMPARE(summary(), QStringLiteral("2 addresses filed more than once, 6 items in all."));
        QVERIFY(!button("KeepButton")->isEnabled());
        QVERIFY(!button("DeleteButton")->isEnabled());
    }

    void doubleClickShowsTheItem()
    {
        QSignalSpy shown(m_window.get(), &DuplicatesWindow::showNodeRequested);
        QTreeWidgetItem *home = row(QStringLiteral("Home"));
        // visualItemRect() gives viewport coordinates, so the mouse events go to the viewport and
        // not to the tree widget.
        const QPoint at = tree()->visualItemRect(home).center();
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, at);
        // A double click can raise both a double-click and an activation signal. Exactly one
        // request shows that the window does not answer twice.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).value<NotebookNode *>(), node(m_home));
        // A group row stands for no item.
        tree()->itemActivated(tree()->topLevelItem(0), 0);
        QCOMPARE(shown.size(), 1);
    }

    // Keeping Rust deletes Home and Holder with Inner, so Rust is alone and its group goes: 1
    // left. Keeping Inner deletes Rust and Home, but Holder stays as its parent with the same
    // address, so both groups remain.
    void keepThisDeleteOthers_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<int>("groupsLeft");
        // Holder goes with Inner below it; an item that holds the kept one stays.
        QTest::newRow("keep the first") << "Rust" << QStringList{"Home", "Holder"} << 1;
        QTest::newRow("keep one held by another") << "Inner" << QStringList{"Rust", "Home"} << 2;
    }
    void keepThisDeleteOthers()
    {
        QFETCH(QString, kept);
        QFETCH(QStringList, others);
        QFETCH(int, groupsLeft);
        const NotebookNode *keptNode = nullptr;
        QStringList otherTitles;
        int requests = 0;
        // The handler deletes while the window is still emitting, so the window must cope with the
        // model changing under its own signal. Titles are copied first because the nodes are gone
        // afterwards.
        connect(m_window.get(), &DuplicatesWindow::deleteOthersRequested, this,
                [&](NotebookNode *keep, const Nodes &nodes) {
                    ++requests;
                    keptNode = keep;
                    for (const NotebookNode *n : nodes)
                        otherTitles.append(n->text());
                    deleteThroughModel(nodes);
                });
        selectRows({kept});
        QVERIFY(button("KeepButton")->isEnabled());
        QTest::mouseClick(button("KeepButton"), Qt::LeftButton);
        QCOMPARE(requests, 1);
        QCOMPARE(otherTitles, others);
        // Checked before the text is read, so a kept node that was wrongly deleted fails here
        // instead of being dereferenced.
        QVERIFY(m_index->contains(keptNode));
        QCOMPARE(keptNode->text(), kept);
        // The window follows: a group left with one item goes (Inner stays with Holder above it).
        QTRY_COMPARE(tree()->topLevelItemCount(), groupsLeft);
        QCOMPARE(tree()->topLevelItem(0)->text(0), QStringLiteral("http://doc.rust-lang.org/book"));
        QCOMPARE(bool(row(kept)), groupsLeft == 2);
        if (groupsLeft == 1)
            QCOMPARE(summary(), QStringLiteral("1 address filed more than once, 2 items in all."));
    }

    void deleteSelectedItems()
    {
        Nodes requested;
        connect(m_window.get(), &DuplicatesWindow::deleteItemsRequested, this, [&](const Nodes &nodes) {
            requested = nodes;
            deleteThroughModel(nodes);
        });
        // Holder and Inner below it: deleting Holder is enough.
        selectRows({"Book copy", "Holder", "Inner"});
        // Keeping one item needs a single choice; three rows are selected here.
        QVERIFY(!button("KeepButton")->isEnabled());
        // Built before the click, since the handler removes these nodes. Afterwards only the
        // pointers are compared.
        const Nodes expected{node(m_bookCopy), node(m_holder)};
        QTest::mouseClick(button("DeleteButton"), Qt::LeftButton);
        QCOMPARE(requested, expected);
        // Book is left alone, so its group goes. Rust and Home remain as the one group of 2.
        QTRY_COMPARE(tree()->topLevelItemCount(), 1);
        QCOMPARE(tree()->topLevelItem(0)->text(1), QStringLiteral("2 items"));
        QVERIFY(!button("DeleteButton")->isEnabled());
    }

    void followsTheNotebook()
    {
        // Rename: the places follow.
        m_model->setNodeText(m_work, QStringLiteral("Job"));
        QTRY_COMPARE(row(QStringLiteral("Home"))->text(1), QStringLiteral("Job"));
        // The user's choices survive a refresh: a closed group stays closed, a selection stays.
        tree()->topLevelItem(0)->setExpanded(false);
        selectRows({"Home"});
        // Readdress: a third copy of the book, and an edit elsewhere.
        m_model->setDetailList(m_std, QStringList{"Std", "doc.rust-lang.org/book/", "Http", " "});
        // Both spellings match the book's address, so Std joins Book and Book copy for 3 items.
        // The two edits come with no event loop run between them.
        m_model->setDetailList(m_std, QStringList{"Std", "doc.rust-lang.org/book", "Http", " "});
        QTRY_COMPARE(tree()->topLevelItem(0)->text(1), QStringLiteral("3 items"));
        QVERIFY(!tree()->topLevelItem(0)->isExpanded());
        QVERIFY(row(QStringLiteral("Home"))->isSelected());
        QVERIFY(button("KeepButton")->isEnabled());
        // Move: Holder to the top level, where it is a model; Inner stays an item below it.
        QVERIFY(m_model->moveNodeTo(m_holder, {}, 2));
        // As a model, Holder no longer counts as an item, so Rust, Home and Inner are left: 3
        // instead of 4.
        QTRY_COMPARE(row(QStringLiteral("Home"))->parent()->text(1), QStringLiteral("3 items"));
        QCOMPARE(row(QStringLiteral("Inner"))->text(1), QStringLiteral("Holder"));
        // Reset: a new, empty notebook.
        m_model->clear();
        QTRY_COMPARE(tree()->topLevelItemCount(), 0);
        QCOMPARE(summary(), QStringLiteral("No address is filed more than once."));
        QVERIFY(!button("KeepButton")->isEnabled());
    }

    // A row made before a change is not acted on once its item is gone, even before the list is redrawn.
    void rowsOfDeletedItemsDoNothing()
    {
        QSignalSpy deleted(m_window.get(), &DuplicatesWindow::deleteItemsRequested);
        QSignalSpy kept(m_window.get(), &DuplicatesWindow::deleteOthersRequested);
        selectRows({"Home"});
        m_model->removeNode(m_home);
        QTest::mouseClick(button("DeleteButton"), Qt::LeftButton);
        selectRows({"Book copy"});
        // Home was deleted outright, but Book copy still exists and has only left its group.
        // Acting on its old row would delete Book, which is no longer a duplicate of it.
        m_model->setDetailList(m_bookCopy, QStringList{"Book copy", "example.org", "Http", " "});
        QTest::mouseClick(button("KeepButton"), Qt::LeftButton);
        QCOMPARE(deleted.size(), 0);
        QCOMPARE(kept.size(), 0);
        // Book's group is down to one item and gone. Rust, Holder and Inner still form the other.
        QCOMPARE(tree()->topLevelItemCount(), 1);
    }

    void hiddenWindowRedrawsWhenShown()
    {
        m_window->hide();
        m_model->removeNode(m_bookCopy);
        // Gives a pending refresh time to run. The count after it is still the old 2, so a hidden
        // window leaves its rows as they were.
        QTest::qWait(20);
        QCOMPARE(tree()->topLevelItemCount(), 2);
        m_window->show();
        // No retry here: the list must be up to date as soon as show() returns.
        QCOMPARE(tree()->topLevelItemCount(), 1);
    }

    void indexDestroyedFirst()
    {
        // The window must drop its rows at once, since there is no wait before the count, and a
        // later click must not reach the destroyed index.
        m_index.reset();
        QCOMPARE(tree()->topLevelItemCount(), 0);
        QTest::mouseClick(button("DeleteButton"), Qt::LeftButton);
    }
};

QTEST_MAIN(TstDuplicatesWindow)
#include "tst_duplicateswindow.moc"
