// Tests of Add, Edit, Delete, the selection's views, drag and drop onto each zone and rename in place,
// driving the real window offscreen.
#include "EditingFixture.h"

#include <QAction>
#include <QCompleter>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStringListModel>
#include <QUndoStack>

using Zone = NotebookTreeView::HitTest;
// Makes the zone type known to QMetaType, through which QTest::addColumn<Zone>() in drop_data()
// stores the zones and QFETCH in drop() reads them back. The macro has to stand at namespace
// scope, before the class whose tests use the type.
Q_DECLARE_METATYPE(NotebookTreeView::HitTest)

class TstEditing : public QObject
{
    Q_OBJECT

private:
    // One fixture object serves all the tests. init() sets it up and cleanup() tears it down
    // around each test function and each data row, so an index or node pointer must not be carried
    // from one test into another.
    EditingFixture f;
    // The widgets are found by object name at each call instead of being cached, because the
    // window belongs to the fixture and is set up again for the next test. An object name changed
    // in the window has to be changed here too, or findChild() returns null.
    QPlainTextEdit *pane() const { return f.form->findChild<QPlainTextEdit *>(QStringLiteral("Memo1")); }
    QStatusBar *statusBar() const { return f.form->findChild<QStatusBar *>(QStringLiteral("StatusBar")); }
    // The editor is a child of the window that can be reached before a command opens it.
    // addWithOnlyATitle() and editOfANodeWithoutAList() use this to leave values in its fields and
    // see which of them survive until it is shown.
    TListForm *editor() const { return f.form->findChild<TListForm *>(QStringLiteral("ListForm")); }

private Q_SLOTS:
    // Runs once, ahead of the first init(), so that standard locations asked for later are Qt's
    // test locations and not the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        f.setUp();
        // The tree built is Work(Tools(Compilers),Zeta,Library),Home(Soup,Recipes). The children
        // of Work and of Home are not in alphabetical order, so a command that sorts a group shows
        // itself in shape(), and so does one that leaves the order alone.
        f.buildTree();
        // The tests take a set mark as proof that their own command set it, so building the tree
        // has to leave it clear. When a check in init() fails, Qt Test does not run the test
        // function.
        QVERIFY(!f.form->isModified());
    }
    void cleanup() { f.tearDown(); }

    // Covers what Add fills in by itself when the answer gives a title and nothing else, and what
    // it leaves alone: the selection, the expansion of the parent and the order of the group.
    void addWithOnlyATitle()
    {
        const QModelIndex home = f.find(QStringLiteral("Home"));
        f.form->selection()->select(home);
        // Home is collapsed before the Add. Without this check the same one after it could not
        // show that adding a child leaves the parent collapsed.
        QVERIFY(!f.tree()->isExpanded(f.form->selection()->toView(home)));
        editor()->setTypeText(QStringLiteral("Ftp"));
        f.answerEditor(QStringLiteral("Archive"));
        f.trigger("Add1");
        QCOMPARE(f.dialogs->shownDialogs.size(), 1);
        // Archive comes last, behind Recipes, although it would sort first: Add appends the new
        // node and does not sort the group.
        QCOMPARE(f.shape(), QStringLiteral("Work(Tools(Compilers),Zeta,Library),Home(Soup,Recipes,Archive)"));
        const NotebookNode *added = f.notebook()->nodeFromIndex(f.find(QStringLiteral("Home/Archive")));
        QCOMPARE(*added->detailList(), (QStringList{"Archive", " ", "Ftp", " "}));
        QCOMPARE(added->imageIndex(), 0);
        QCOMPARE(added->selectedImageIndex(), 0);
        QVERIFY(!f.tree()->isExpanded(f.form->selection()->toView(home)));
        QCOMPARE(f.form->selection()->current(), home);
        QVERIFY(f.form->isModified());
    }

    // Adds below an item instead of a model and checks the lengths to which Add cuts its values:
    // 50 characters for the title, 250 for the address and 10 for the type.
    void addBelowAnItemAndCuts()
    {
        f.form->selection()->select(f.find(QStringLiteral("Work/Zeta")));
        // 49 letters and a character outside the BMP: 50 characters, kept whole.
        const QString title =
            QString(49, QLatin1Char('t')) + QStringLiteral("\U0001F600") + QStringLiteral("rest");
        // The address has 300 characters and is cut to 250. Telnetplus! has 11 and loses its last
        // one. The two comment lines are passed through unchanged.
        f.answerEditor(title, QString(300, QLatin1Char('a')), QStringLiteral("Telnetplus!"),
                       {QStringLiteral("one"), QStringLiteral("two")});
        f.trigger("Add1");
        // Zeta had no children, so the new node is its row 0.
        const QModelIndex added = f.notebook()->index(0, 0, f.find(QStringLiteral("Work/Zeta")));
        const QStringList list = *f.notebook()->nodeFromIndex(added)->detailList();
        // The kept title is 51 QChars long, 49 letters plus the surrogate pair of the last
        // character. A cut that counted QChars would stop at 50 and split the pair, so the limit
        // has to count whole characters.
        QCOMPARE(list.at(0), QString(49, QLatin1Char('t')) + QStringLiteral("\U0001F600"));
        // The text in the tree is the cut title as well, not the one that was typed.
        QCOMPARE(added.data().toString(), list.at(0));
        QCOMPARE(list.at(1), QString(250, QLatin1Char('a')));
        QCOMPARE(list.at(2), QStringLiteral("Telnetplus"));
        QCOMPARE(list.mid(3), (QStringList{"one", "two"}));
    }

    // Each row is a command that must do nothing. All three commands are refused while the text
    // pane has the focus, Edit and Delete are also refused for a top-level node, and Add needs a
    // selected node. An empty "selected" stands for no selection.
    void guards_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("focusInPane");
        QTest::newRow("Add, focus in the pane") << "Add1"
                                                << "Work/Zeta" << true;
        QTest::newRow("Edit, focus in the pane") << "Edit1"
                                                 << "Work/Zeta" << true;
        QTest::newRow("Delete, focus in the pane") << "Delete1"
                                                   << "Work/Zeta" << true;
        QTest::newRow("Edit of a model") << "Edit1"
                                         << "Work" << false;
        QTest::newRow("Delete of a model") << "Delete1"
                                           << "Work" << false;
        QTest::newRow("Add, nothing selected") << "Add1"
                                               << "" << false;
    }
    void guards()
    {
        QFETCH(QString, action);
        QFETCH(QString, selected);
        QFETCH(bool, focusInPane);
        // Selecting an invalid index clears the selection, which is the state the last row needs.
        f.form->selection()->select(selected.isEmpty() ? QModelIndex() : f.find(selected));
        if (focusInPane)
            pane()->setFocus();
        // Checks both kinds of row. Where the pane was not focused the tree must have the focus,
        // so that the refusal comes from the selection and not from the focus.
        QCOMPARE(f.form->treeView()->hasFocus(), !focusInPane);
        const QStringList before = f.dump();
        // An accepting answer is queued although no editor may open. If a guard failed, the editor
        // would be accepted and the dump would change, whereas a cancelled editor would leave the
        // tree as it was.
        f.answerEditor(QStringLiteral("Never"));
        // constData() points into the temporary made by toLatin1(), which lives until the whole
        // call has returned.
        f.trigger(action.toLatin1().constData());
        QVERIFY(f.dialogs->shownDialogs.isEmpty());
        QCOMPARE(f.dump(), before);
        QVERIFY(!f.form->isModified());
    }

    void cancelLeavesTheTreeAndSetsTheMark_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Add") << "Add1";
        QTest::newRow("Edit") << "Edit1";
    }
    // Once the editor has been shown the mark is set, even when it is cancelled. This is the
    // difference from guards(), where the command is refused before the editor opens and the mark
    // stays clear.
    void cancelLeavesTheTreeAndSetsTheMark()
    {
        QFETCH(QString, action);
        f.form->selection()->select(f.find(QStringLiteral("Work/Zeta")));
        // The dump is taken after selecting, so that the comparison covers the command alone.
        const QStringList before = f.dump();
        f.trigger(action.toLatin1().constData()); // no answer queued: the editor is cancelled
        QCOMPARE(f.dialogs->shownDialogs.size(), 1);
        QCOMPARE(f.dump(), before);
        QVERIFY(f.form->isModified());
    }

    void editFillsTheEditorAndSortsTheGroup()
    {
        const QModelIndex zeta = f.find(QStringLiteral("Work/Zeta"));
        f.notebook()->setDetailList(zeta, QStringList{"Zeta", "z.example", "Gopher", "c1", "c2"});
        // A label edited in place: the editor shows the node's text, not line 0.
        f.notebook()->restoreNodeText(zeta, QStringLiteral("Renamed"));
        f.form->selection()->select(zeta);
        QString shownTitle, shownAddress, shownType;
        QStringList shownComments;
        // The callback plays the user while the editor is open. It copies the fields before it
        // clicks OK, and what it returns is taken as the dialog's result. Capturing the locals by
        // reference works because trigger() runs the dialog before this function goes on.
        f.dialogs->dialogs.enqueue([&](QDialog *dialog) {
            auto *e = qobject_cast<TListForm *>(dialog);
            shownTitle = e->titleText();
            shownAddress = e->addressText();
            shownType = e->typeText();
            shownComments = e->commentLines();
            e->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
            return e->result();
        });
        f.trigger("Edit1");
        QCOMPARE(shownTitle, QStringLiteral("Renamed"));
        QCOMPARE(shownAddress, QStringLiteral("z.example"));
        QCOMPARE(shownType, QStringLiteral("Gopher"));
        QCOMPARE(shownComments, (QStringList{"c1", "c2"}));
        // Accept without a change sorts the group and writes the title into line 0.
        QCOMPARE(f.shape(), QStringLiteral("Work(Library,Renamed,Tools(Compilers)),Home(Soup,Recipes)"));
        QCOMPARE(*f.notebook()->nodeFromIndex(f.find(QStringLiteral("Work/Renamed")))->detailList(),
                 (QStringList{"Renamed", "z.example", "Gopher", "c1", "c2"}));
        QVERIFY(f.form->isModified());
    }

    // The editor shows the item's times and tags; tags as they were change nothing of them, new ones
    // are one undo step with the edit.
    void editShowsTimesAndChangesTagsOnlyWhenTheyChanged()
    {
        const QModelIndex zeta = f.find(QStringLiteral("Work/Zeta"));
        // The time of the last change is left unset on purpose of the test: the editor then has a
        // missing time to show beside two that are present.
        NodeRecord record;
        record.added = QDateTime(QDate(2023, 5, 1), QTime(9, 30)).toMSecsSinceEpoch();
        record.opened = QDateTime(QDate(2024, 1, 2), QTime(18, 0)).toMSecsSinceEpoch();
        record.tags = QStringList{QStringLiteral("b"), QStringLiteral("a")};
        record.keyword = QStringLiteral("z");
        f.notebook()->setNodeRecord(zeta, std::make_shared<const NodeRecord>(record));
        NodeRecord other;
        // The tag "a" stands on both items. The list of choices below must name it once, together
        // with the tags that only one of the items has.
        other.tags = QStringList{QStringLiteral("elsewhere"), QStringLiteral("a")};
        f.notebook()->setNodeRecord(f.find(QStringLiteral("Home/Soup")),
                                    std::make_shared<const NodeRecord>(other));
        f.form->selection()->select(zeta);
        QString added, changed, opened, tags;
        QStringList choices;
        // Queues one reply for the next editor and copies what it shows into the locals above. The
        // new tags are captured by value, since the queued callback runs after this helper has
        // returned. A null string leaves the tag field alone, which differs from an empty string,
        // which would clear it.
        auto answer = [&](const QString &newTags) {
            f.dialogs->dialogs.enqueue([&, newTags](QDialog *dialog) {
                auto *e = qobject_cast<TListForm *>(dialog);
                added = e->findChild<QLabel *>(QStringLiteral("AddedValue"))->text();
                changed = e->findChild<QLabel *>(QStringLiteral("ChangedValue"))->text();
                opened = e->findChild<QLabel *>(QStringLiteral("OpenedValue"))->text();
                auto *field = e->findChild<QLineEdit *>(QStringLiteral("TagsEdit"));
                tags = field->text();
                // The completer of the tag field offers the tags known in the notebook. The cast
                // relies on its model being a QStringListModel, so another kind of model there
                // needs a change here.
                choices = qobject_cast<QStringListModel *>(field->completer()->model())->stringList();
                if (!newTags.isNull())
                    field->setText(newTags);
                e->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
                return e->result();
            });
        };
        answer(QString());
        f.trigger("Edit1");
        QCOMPARE(added, TListForm::timeText(record.added));
        // A time that was never set is shown as a dash and not as a date.
        QCOMPARE(changed, QStringLiteral("\u2014"));
        QCOMPARE(opened, TListForm::timeText(record.opened));
        QCOMPARE(tags, QStringLiteral("b, a"));
        // The choices are the tags of all items, each one once and sorted: b, a from Zeta and
        // elsewhere, a from Soup become a, b, elsewhere. The field itself keeps the item's own
        // order, "b, a".
        QCOMPARE(choices, (QStringList{"a", "b", "elsewhere"}));
        const NotebookNode *node = f.notebook()->nodeFromIndex(f.find(QStringLiteral("Work/Zeta")));
        QCOMPARE(node->record().tags, record.tags);
        QCOMPARE(node->record().keyword, record.keyword);
        // Accepted as it was: no date changes.
        QCOMPARE(node->record().modified, record.modified);
        // Counted after the first Accept, so that steps made by it do not enter the comparison
        // with the second edit.
        const int steps = f.form->document()->history()->count();

        answer(QStringLiteral("new, b"));
        f.trigger("Edit1");
        // The editor shows the times from before its own Accept. The first Accept changed no date,
        // so the dash is still there. The second one sets the date, which the next check reads
        // from the record.
        QCOMPARE(changed, QStringLiteral("\u2014"));
        QVERIFY(node->record().modified > 0);
        // The tags are replaced by those in the field, in the order typed: "new" is added, "b"
        // stays and "a" goes. The pointer taken before this edit is still used here and after the
        // undo, so both have to change the node in place.
        QCOMPARE(node->record().tags, (QStringList{"new", "b"}));
        QCOMPARE(node->record().added, record.added);
        // The edit and its tags make one step together. With two steps the single undo below would
        // take back only a part.
        QCOMPARE(f.form->document()->history()->count(), steps + 1);
        f.form->document()->history()->undo();
        QCOMPARE(node->record().tags, record.tags);
    }

    void addGivesTheNewItemItsTags()
    {
        f.form->selection()->select(f.find(QStringLiteral("Home")));
        f.dialogs->dialogs.enqueue([](QDialog *dialog) {
            auto *e = qobject_cast<TListForm *>(dialog);
            e->setTitleText(QStringLiteral("Bread"));
            // The text is split at the commas and parts that are blank are dropped, so "baking, ,"
            // gives one tag.
            e->findChild<QLineEdit *>(QStringLiteral("TagsEdit"))->setText(QStringLiteral("baking, ,"));
            e->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
            return e->result();
        });
        // Taken before the command, so the time stored with the new node cannot be earlier.
        const qint64 before = recordNow();
        f.trigger("Add1");
        const NotebookNode *bread = f.notebook()->nodeFromIndex(f.find(QStringLiteral("Home/Bread")));
        QCOMPARE(bread->record().tags, QStringList{"baking"});
        QVERIFY(bread->record().added >= before);
        // Undo and redo of the Add keep the node with its tags.
        f.form->document()->history()->undo();
        // From here on the node is looked up by its path again. The pointer from before the undo
        // is not used, as the node has left the tree.
        QVERIFY(!f.find(QStringLiteral("Home/Bread")).isValid());
        f.form->document()->history()->redo();
        QCOMPARE(f.notebook()->nodeFromIndex(f.find(QStringLiteral("Home/Bread")))->record().tags,
                 QStringList{"baking"});
        // Without tags typed the item has none.
        f.answerEditor(QStringLiteral("Plain"));
        f.trigger("Add1");
        // The tags typed for Bread must not stay in the editor for the next Add. The type does
        // stay there, as addWithOnlyATitle() shows, so the two fields follow different rules.
        QVERIFY(f.notebook()->nodeFromIndex(f.find(QStringLiteral("Home/Plain")))->record().tags.isEmpty());
    }

    // A value that was already longer than its limit (an import, a paste) survives an Accept whole.
    void editKeepsValuesLongerThanTheirLimits()
    {
        const QModelIndex zeta = f.find(QStringLiteral("Work/Zeta"));
        // All three values are longer than what Add would keep: the title has 60 characters
        // against 50, the address 12 + 384 = 396 against 250, and the type 16 against 10.
        const QString title(60, QLatin1Char('t'));
        const QString address = QStringLiteral("example.org/") + QString(384, QLatin1Char('p'));
        const QString kind = QStringLiteral("Chrome-extension");
        QCOMPARE(address.size(), 396);
        f.notebook()->setDetailList(zeta, QStringList{title, address, kind, QStringLiteral("c")});
        f.notebook()->restoreNodeText(zeta, title);
        f.form->selection()->select(zeta);
        f.dialogs->dialogs.enqueue([](QDialog *dialog) {
            dialog->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
            return dialog->result();
        });
        f.trigger("Edit1");
        // The path holds the full title of 60 characters, so a node whose title had been cut would
        // not be found.
        const QModelIndex edited = f.find(QStringLiteral("Work/") + title);
        QVERIFY(edited.isValid());
        QCOMPARE(*f.notebook()->nodeFromIndex(edited)->detailList(),
                 (QStringList{title, address, kind, QStringLiteral("c")}));
    }

    void editOfANodeWithoutAList()
    {
        // A model dropped below another node has a parent but no list.
        const QModelIndex zeta = f.find(QStringLiteral("Work/Zeta"));
        f.notebook()->setDetailList(zeta, std::nullopt);
        f.form->selection()->select(zeta);
        // Two values are left in the editor, as if from an earlier use. For a node without a list
        // the address has to be emptied, while the type stays.
        editor()->setTypeText(QStringLiteral("Telnet"));
        editor()->setAddressText(QStringLiteral("left over"));
        QString shownAddress, shownType;
        f.dialogs->dialogs.enqueue([&](QDialog *dialog) {
            auto *e = qobject_cast<TListForm *>(dialog);
            shownAddress = e->addressText();
            shownType = e->typeText();
            e->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
            return e->result();
        });
        f.trigger("Edit1");
        QCOMPARE(shownAddress, QString());
        QCOMPARE(shownType, QStringLiteral("Telnet"));
        // Accepting gives the node a list of the usual four lines, with its text as title, the
        // type that was left in the editor and one space each for the address and the comment.
        QCOMPARE(*f.notebook()->nodeFromIndex(f.find(QStringLiteral("Work/Zeta")))->detailList(),
                 (QStringList{"Zeta", " ", "Telnet", " "}));
    }

    // Delete takes Compilers away together with its parent Tools, and it does so without asking:
    // neither a dialog nor a message is shown.
    void deleteRemovesTheSubtree()
    {
        f.form->selection()->select(f.find(QStringLiteral("Work/Tools")));
        f.trigger("Delete1");
        QVERIFY(f.dialogs->shownDialogs.isEmpty());
        QVERIFY(f.dialogs->messages.isEmpty());
        QCOMPARE(f.shape(), QStringLiteral("Work(Zeta,Library),Home(Soup,Recipes)"));
        QVERIFY(f.form->isModified());
        // The tree selects another node, which the views then show.
        QCOMPARE(f.form->selection()->current(), f.find(QStringLiteral("Work/Zeta")));
        // Zeta was the sibling after Tools. The pane shows its note without a further selection by
        // the test, so removing the node has to reach the views as well.
        QCOMPARE(pane()->toPlainText(), QStringLiteral("note of Zeta"));
    }

    void selectionViews()
    {
        const QModelIndex zeta = f.find(QStringLiteral("Work/Zeta"));
        f.notebook()->setDetailList(zeta, QStringList{"Zeta", "z.example", "Http", "line 3", "line 4"});
        f.form->selection()->select(zeta);
        QCOMPARE(statusBar()->currentMessage(), QStringLiteral("z.example"));
        QCOMPARE(pane()->toPlainText(), QStringLiteral("line 3\nline 4"));
        // An address that changes while selected (an edit, an undo) is shown as it is now.
        f.notebook()->setDetailList(zeta, QStringList{"Zeta", "z2.example", "Http", "line 3", "line 4"});
        QCOMPARE(statusBar()->currentMessage(), QStringLiteral("z2.example"));
        // A model has no address: the bar is emptied, the pane left.
        f.form->selection()->select(f.find(QStringLiteral("Home")));
        QCOMPARE(statusBar()->currentMessage(), QString());
        QCOMPARE(pane()->toPlainText(), QStringLiteral("line 3\nline 4"));
        // An item without a list: both are emptied.
        f.form->selection()->select(f.find(QStringLiteral("Work/Zeta")));
        f.notebook()->setDetailList(f.find(QStringLiteral("Work/Library")), std::nullopt);
        f.form->selection()->select(f.find(QStringLiteral("Work/Library")));
        QCOMPARE(statusBar()->currentMessage(), QString());
        QCOMPARE(pane()->toPlainText(), QString());
        // A short list (a damaged file): missing lines read as empty.
        const QModelIndex tools = f.find(QStringLiteral("Work/Tools"));
        f.notebook()->setDetailList(tools, QStringList{"Tools"});
        f.form->selection()->select(tools);
        QCOMPARE(statusBar()->currentMessage(), QString());
        QCOMPARE(pane()->toPlainText(), QString());
        // A new notebook: nothing of the old one stays in the bar.
        f.form->selection()->select(f.find(QStringLiteral("Work/Zeta")));
        // Makes sure that the bar holds an address first. Otherwise the check after the new
        // notebook would pass with a bar that was already empty.
        QCOMPARE(statusBar()->currentMessage(), QStringLiteral("z2.example"));
        f.form->document()->newNotebook();
        QCOMPARE(statusBar()->currentMessage(), QString());
    }

    // Asks whether a drag is accepted, which is what dropAt() returns. Accepted does not mean
    // moved: drop() has rows in which the drop is accepted and the tree stays the same.
    void dragOverAccepts()
    {
        const QModelIndex zeta = f.find(QStringLiteral("Work/Zeta"));
        f.form->selection()->select(zeta);
        const QStringList before = f.dump();
        // On the selected node itself: refused.
        QVERIFY(!f.dropAt(f.pointIn(zeta, Zone::OnLabel)));
        // Below the last row: refused.
        const QRect last = f.tree()->visualRect(f.form->selection()->toView(f.find(QStringLiteral("Home"))));
        // Home is the last node of the top level and is collapsed, so its row is the lowest one
        // and a point 20 pixels under it lies on no row.
        QVERIFY(!f.dropAt(QPoint(30, last.bottom() + 20)));
        QCOMPARE(f.tree()->hitTest(QPoint(30, last.bottom() + 20)),
                 NotebookTreeView::HitTests(Zone::Nowhere));
        // A drag from elsewhere: refused.
        auto *foreign = new QMimeData;
        foreign->setText(QStringLiteral("text"));
        QVERIFY(!f.dropAt(f.pointIn(f.find(QStringLiteral("Home")), Zone::OnLabel), foreign));
        // The test still owns the mime data after the drop and has to delete it.
        delete foreign;
        // Compared after all the refused drags, so it covers each of them.
        QCOMPARE(f.dump(), before);
        QVERIFY(!f.form->isModified());
        // On another node, in any zone of its row: accepted.
        QVERIFY(f.tree()->hitTest(f.pointIn(f.find(QStringLiteral("Home")), Zone::OnButton)) &
                Zone::OnButton);
    }

    // A drop on the label or picture makes the node a child of the target. One on the indent puts
    // it beside the target, under the same parent. The group it arrives in is sorted, so the place
    // of insertion does not show. The other zones and a drop into the node's own subtree move
    // nothing.
    void drop_data()
    {
        QTest::addColumn<QString>("moving");
        QTest::addColumn<QString>("target");
        QTest::addColumn<Zone>("zone");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("newParent"); // expanded afterwards; empty when nothing moved
        const QString unchanged = QStringLiteral("Work(Tools(Compilers),Zeta,Library),Home(Soup,Recipes)");
        QTest::newRow("label: last child, sorted")
            << "Work/Library"
            << "Home" << Zone::OnLabel << "Work(Tools(Compilers),Zeta),Home(Library,Recipes,Soup)"
            << "Home";
        // Work keeps Tools before Library after Zeta has left, so the group that loses the node is
        // not sorted.
        QTest::newRow("picture: last child, sorted")
            << "Work/Zeta"
            << "Home" << Zone::OnPicture << "Work(Tools(Compilers),Library),Home(Recipes,Soup,Zeta)"
            << "Home";
        QTest::newRow("indent: before, sorted") << "Work/Library"
                                                << "Work/Tools/Compilers" << Zone::Indent
                                                << "Work(Tools(Compilers,Library),Zeta),Home(Soup,Recipes)"
                                                << "Work/Tools";
        // The target is a model, so Library arrives at the top level and the sort reaches every
        // level: Home comes first and its children become Recipes, Soup. There is no parent to
        // expand, hence the empty last column.
        QTest::newRow("indent of a model: top level, all sorted")
            << "Work/Library"
            << "Home" << Zone::Indent << "Home(Recipes,Soup),Library,Work(Tools(Compilers),Zeta)"
            << "";
        // Tools is left without children. drop() then also checks that it is collapsed.
        QTest::newRow("only child leaves")
            << "Work/Tools/Compilers"
            << "Home" << Zone::OnLabel << "Work(Tools,Zeta,Library),Home(Compilers,Recipes,Soup)"
            << "Home";
        QTest::newRow("button: nothing") << "Work/Library"
                                         << "Home" << Zone::OnButton << unchanged << "";
        QTest::newRow("right of label: nothing") << "Work/Library"
                                                 << "Home" << Zone::RightOfLabel << unchanged << "";
        QTest::newRow("own subtree: nothing") << "Work/Tools"
                                              << "Work/Tools/Compilers" << Zone::OnLabel << unchanged << "";
    }
    void drop()
    {
        QFETCH(QString, moving);
        QFETCH(QString, target);
        QFETCH(Zone, zone);
        QFETCH(QString, shape);
        QFETCH(QString, newParent);
        // Persistent indexes follow the node and its old parent through the move. A plain
        // QModelIndex keeps its row number and could name another node afterwards.
        const QPersistentModelIndex node = f.find(moving);
        const QPersistentModelIndex oldParent = node.parent();
        const QString movingText = node.data().toString();
        const QStringList movingList = *f.notebook()->nodeFromIndex(node)->detailList();
        f.form->selection()->select(node);
        // Selecting a node writes its address into the status bar, so the marker has to be set
        // after the selection. If the move made the views update, the marker would be overwritten.
        statusBar()->showMessage(QStringLiteral("marker"));
        const QPoint point = f.pointIn(f.find(target), zone);
        // Makes sure that the point really lies in the zone the row is about, so that a change in
        // the layout fails here and not as a wrong shape.
        QVERIFY2(f.tree()->hitTest(point) & zone,
                 qPrintable(QStringLiteral("point %1,%2").arg(point.x()).arg(point.y())));
        QVERIFY(f.dropAt(point));
        QCOMPARE(f.shape(), shape);
        // A row moves something exactly when its expected shape differs from the starting one. The
        // mark has to agree with that.
        const bool moved = shape != QStringLiteral("Work(Tools(Compilers),Zeta,Library),Home(Soup,Recipes)");
        QCOMPARE(f.form->isModified(), moved);
        // The moved node keeps its list and the selection; the views were not updated during the move.
        QCOMPARE(node.data().toString(), movingText);
        QCOMPARE(*f.notebook()->nodeFromIndex(node)->detailList(), movingList);
        QCOMPARE(f.form->selection()->current(), QModelIndex(node));
        QCOMPARE(statusBar()->currentMessage(), QStringLiteral("marker"));
        if (!newParent.isEmpty())
            QVERIFY(f.tree()->isExpanded(f.form->selection()->toView(f.find(newParent))));
        // A parent that has lost its last child must not stay expanded. Of the rows, the one that
        // moves Compilers out of Tools gets here.
        if (moved && f.notebook()->rowCount(oldParent) == 0)
            QVERIFY(!f.tree()->isExpanded(f.form->selection()->toView(oldParent)));
    }

    // A rename that sorts its node out of sight keeps it selected and scrolls to it.
    void renameFollowsTheNodeItSorts()
    {
        const QModelIndex home = f.find(QStringLiteral("Home"));
        // The numbers are padded to three digits, so 7 becomes "item 007" and the order of the
        // texts is the order of the numbers. With 300 rows the first and the last item are too far
        // apart to be in view together.
        for (int i = 0; i < 300; ++i) {
            const QString text = QStringLiteral("item %1").arg(i, 3, 10, QLatin1Char('0'));
            f.form->document()->addItemNode(text, home,
                                            QStringList{text, QStringLiteral("a"), QStringLiteral("Http")});
        }
        f.tree()->expand(f.form->selection()->toView(home));
        const QPersistentModelIndex first = f.find(QStringLiteral("Home/item 000"));
        f.form->selection()->select(first);
        // Scrolls to the old place first, so that the renamed node is visible at the end only if
        // the view has followed it.
        f.tree()->scrollTo(f.form->selection()->toView(first));
        f.form->document()->renameNode(first, QStringLiteral("zzz"));
        // "zzz" sorts behind the other items as well as behind Recipes and Soup, so the node ends
        // in the last row. The persistent index gives its new row.
        QCOMPARE(first.row(), f.notebook()->rowCount(home) - 1);
        QCOMPARE(f.form->selection()->current(), QModelIndex(first));
        const QRect shown = f.tree()->visualRect(f.form->selection()->toView(first));
        QVERIFY2(f.tree()->viewport()->rect().contains(shown.center()), "the renamed node is out of sight");
    }

    // Renaming a model sorts all levels, renaming an item sorts just its own group: Work keeps its
    // unsorted children in the second row. An empty text is accepted and sorts first. Escape
    // leaves the text, the order and the mark alone.
    void renameInPlace_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("shape");
        QTest::newRow("model: the whole tree sorts")
            << "Work"
            << "Alpha" << int(Qt::Key_Return) << "Alpha(Library,Tools(Compilers),Zeta),Home(Recipes,Soup)";
        QTest::newRow("item: its group sorts")
            << "Home/Soup"
            << "Broth" << int(Qt::Key_Return) << "Work(Tools(Compilers),Zeta,Library),Home(Broth,Recipes)";
        QTest::newRow("empty text") << "Home/Soup"
                                    << "" << int(Qt::Key_Return)
                                    << "Work(Tools(Compilers),Zeta,Library),Home(,Recipes)";
        QTest::newRow("cancelled") << "Work"
                                   << "Alpha" << int(Qt::Key_Escape)
                                   << "Work(Tools(Compilers),Zeta,Library),Home(Soup,Recipes)";
    }
    void renameInPlace()
    {
        QFETCH(QString, node);
        QFETCH(QString, text);
        QFETCH(int, key);
        const QPersistentModelIndex index = f.find(node);
        // Kept as an optional and not dereferenced, because the row that renames a model has a
        // node without a list.
        const auto listBefore = f.notebook()->nodeFromIndex(index)->detailList();
        f.form->selection()->select(index);
        f.tree()->edit(f.form->selection()->toView(index));
        // The view creates its line edit as a child of the viewport, which is how the test gets
        // hold of it.
        auto *edit = f.tree()->viewport()->findChild<QLineEdit *>();
        QVERIFY(edit);
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key(key));
        // The editor commits once the event loop runs.
        QFETCH(QString, shape);
        // The view may already have deleted the line edit. The search comes first, and the pointer
        // is used only while a line edit is still found.
        QTRY_VERIFY(!f.tree()->viewport()->findChild<QLineEdit *>() || !edit->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(f.shape(), shape);
        // Return sets the mark and Escape does not. Both rows with Return that change a label and
        // the one that empties it are covered by this one comparison.
        QCOMPARE(f.form->isModified(), key == Qt::Key_Return);
        // The detail list is not touched.
        QCOMPARE(f.notebook()->nodeFromIndex(index)->detailList(), listBefore);
    }
};

// Supplies a main() with the application object that widgets need. The moc file is included below
// it because a class with Q_OBJECT that is defined in a .cpp file has its meta-object code
// compiled in the same file.
QTEST_MAIN(TstEditing)
#include "tst_editing.moc"
