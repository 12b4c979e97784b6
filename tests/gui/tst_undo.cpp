// Tests of undo and redo: every command taken back and done again leaves the whole notebook exactly
// as it was, the Edit menu's entries, the changed mark across saves, and the history's clearing.
#include "EditingFixture.h"
#include "StepTexts.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QUndoStack>

using Zone = NotebookTreeView::HitTest;

// Drives the real form through its actions, drops and inline editor, then compares dumps of the
// notebook. init() builds the same tree before each test:
// Work(Tools(Compilers),Zeta,Library),Home(Soup,Recipes). perform() runs one command on fixed
// paths of that tree, so a test that calls it again depends on the nodes it names still being
// there.
class TstUndo : public QObject
{
    Q_OBJECT

public:
    enum Operation {
        Add,
        Edit,
        Delete,
        MoveOnLabel,
        MoveToTop,
        MoveInGroup,
        MoveOnlyChild,
        RenameModel,
        RenameItem
    };
    // Registers the enum with Qt's meta-object system, so a failed comparison can print the name
    // of a value.
    Q_ENUM(Operation)

private:
    EditingFixture f;
    // Asked for anew at each use, because the fixture is set up again for each test.
    QUndoStack *stack() const { return f.form->document()->history(); }
    QAction *action(const char *name) const { return f.form->findChild<QAction *>(QLatin1String(name)); }
    // Goes through the menu action and not the stack. Triggering a disabled action does nothing,
    // so an entry that is wrongly disabled makes the tests fail too.
    void undo() const { action("Undo1")->trigger(); }
    void redo() const { action("Redo1")->trigger(); }

    void dropOn(const QString &moving, const QString &target, Zone zone)
    {
        // The drop moves whatever is selected; the path of the moving node is used only here.
        f.form->selection()->select(f.find(moving));
        QVERIFY(f.dropAt(f.pointIn(f.find(target), zone)));
    }
    void rename(const QString &path, const QString &text)
    {
        const QModelIndex index = f.find(path);
        f.form->selection()->select(index);
        // The view needs its own index, so the notebook's index is translated first.
        f.tree()->edit(f.form->selection()->toView(index));
        auto *edit = f.tree()->viewport()->findChild<QLineEdit *>();
        QVERIFY(edit);
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
        // The edit may be committed after the key event, so this waits for it. It expects exactly
        // one step, which means rename() works only as the first command on an empty history.
        QTRY_COMPARE(stack()->count(), 1);
    }
    void perform(Operation operation)
    {
        f.focusTree();
        switch (operation) {
        case Add:
            f.form->selection()->select(f.find(QStringLiteral("Home")));
            // The answer is prepared before the trigger, because the command opens the editor and
            // needs it while it runs.
            f.answerEditor(QStringLiteral("Archive"), QStringLiteral("a.example"));
            f.trigger("Add1");
            break;
        case Edit:
            f.form->selection()->select(f.find(QStringLiteral("Work/Zeta")));
            // The new name also changes where the node sorts, so undo has to restore its place as
            // well as its texts. The step is still named after the old name, 'Zeta'.
            f.answerEditor(QStringLiteral("Alpha"), QStringLiteral("new.example"), QStringLiteral("Ftp"),
                           {QStringLiteral("new note")});
            f.trigger("Edit1");
            break;
        case Delete:
            f.form->selection()->select(f.find(QStringLiteral("Work/Tools")));
            f.trigger("Delete1");
            break;
        case MoveOnLabel:
            // A drop on the label makes the node a child of the target, here the last one in Home.
            dropOn(QStringLiteral("Work/Library"), QStringLiteral("Home"), Zone::OnLabel);
            break;
        case MoveToTop:
            // A drop in the indent makes the node a sibling of the target. Home is at the top
            // level, so Library gets there too; with Work/Tools as the target, in the next case,
            // it stays in its group.
            dropOn(QStringLiteral("Work/Library"), QStringLiteral("Home"), Zone::Indent);
            break;
        case MoveInGroup:
            dropOn(QStringLiteral("Work/Library"), QStringLiteral("Work/Tools"), Zone::Indent);
            break;
        case MoveOnlyChild:
            // Compilers is the only child of Tools, so the move leaves Tools without children and
            // undo has to give it one again.
            dropOn(QStringLiteral("Work/Tools/Compilers"), QStringLiteral("Work/Zeta"), Zone::OnPicture);
            break;
        case RenameModel:
            rename(QStringLiteral("Work"), QStringLiteral("Alpha"));
            break;
        case RenameItem:
            rename(QStringLiteral("Home/Soup"), QStringLiteral("Broth"));
            break;
        }
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        f.setUp();
        f.buildTree();
        QVERIFY(stack());
        // Building the tree must not leave steps behind, since the tests count from zero.
        QCOMPARE(stack()->count(), 0);
    }
    void cleanup() { f.tearDown(); }

    void editMenu()
    {
        auto *menu = f.form->findChild<QMenu *>(QStringLiteral("List1"));
        const QList<QAction *> actions = menu->actions();
        // The checks below read up to index 5, so six entries have to be there.
        QVERIFY(actions.size() >= 6);
        QCOMPARE(actions.at(0), action("Add1"));
        QCOMPARE(actions.at(1), action("Edit1"));
        QCOMPARE(actions.at(2), action("Delete1"));
        QVERIFY(actions.at(3)->isSeparator());
        QCOMPARE(actions.at(4), action("Undo1"));
        QCOMPARE(actions.at(5), action("Redo1"));
        QCOMPARE(action("Add1")->text(), QStringLiteral("&Add New Item"));
        QCOMPARE(action("Undo1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(action("Redo1")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        QVERIFY(!action("Undo1")->isEnabled());
        QVERIFY(!action("Redo1")->isEnabled());

        perform(Add);
        QVERIFY(action("Undo1")->isEnabled());
        QCOMPARE(action("Undo1")->text(), QStringLiteral("&Undo Add 'Archive'"));
        undo();
        // The only step has been taken back: there is nothing more to undo, and its name has moved
        // to the Redo entry.
        QVERIFY(!action("Undo1")->isEnabled());
        QCOMPARE(action("Redo1")->text(), QStringLiteral("&Redo Add 'Archive'"));
    }

    void undoAndRedo_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("text");
        QTest::newRow("Add") << Add << "Add 'Archive'";
        QTest::newRow("Edit (text, list, sort)") << Edit << "Edit 'Zeta'";
        QTest::newRow("Delete of a subtree") << Delete << "Delete 'Tools'";
        QTest::newRow("Move as last child") << MoveOnLabel << "Move 'Library'";
        QTest::newRow("Move to the top level") << MoveToTop << "Move 'Library'";
        QTest::newRow("Move within its group") << MoveInGroup << "Move 'Library'";
        QTest::newRow("Move of an only child") << MoveOnlyChild << "Move 'Compilers'";
        QTest::newRow("Rename of a model") << RenameModel << "Rename 'Work'";
        QTest::newRow("Rename of an item") << RenameItem << "Rename 'Soup'";
    }
    void undoAndRedo()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, text);
        const QStringList before = f.dump();
        perform(operation);
        const QStringList after = f.dump();
        // A command that changed nothing would let every comparison below pass.
        QVERIFY(after != before);
        QCOMPARE(stack()->count(), 1);
        QCOMPARE(stack()->undoText(), text);
        undo();
        QCOMPARE(f.dump(), before);
        redo();
        QCOMPARE(f.dump(), after);
        // A second undo shows that redo left the step in a state from which it can be taken back
        // again.
        undo();
        QCOMPARE(f.dump(), before);
    }

    // How the history names each kind of step: the node's name for one node, the count for several.
    void stepTexts_data()
    {
        QTest::addColumn<StepName>("step");
        QTest::addColumn<QString>("text");
        const auto one = [](StepKind kind, const QString &name) {
            return StepName{kind, name, 1};
        };
        const auto several = [](StepKind kind, qint64 count) {
            return StepName{kind, QString(), count};
        };
        QTest::newRow("add") << one(StepKind::Add, QStringLiteral("Archive")) << "Add 'Archive'";
        QTest::newRow("edit") << one(StepKind::Edit, QStringLiteral("Zeta")) << "Edit 'Zeta'";
        QTest::newRow("delete") << one(StepKind::Delete, QStringLiteral("Tools")) << "Delete 'Tools'";
        QTest::newRow("delete several") << several(StepKind::Delete, 3) << "Delete 3 nodes";
        QTest::newRow("move") << one(StepKind::Move, QStringLiteral("Library")) << "Move 'Library'";
        QTest::newRow("rename") << one(StepKind::Rename, QStringLiteral("Soup")) << "Rename 'Soup'";
        QTest::newRow("cut") << one(StepKind::Cut, QStringLiteral("A")) << "Cut 'A'";
        QTest::newRow("address") << one(StepKind::SetAddresses, QStringLiteral("Zeta"))
                                 << "Change the address of 'Zeta'";
        QTest::newRow("addresses") << several(StepKind::SetAddresses, 2) << "Change 2 addresses";
        QTest::newRow("paste") << one(StepKind::Paste, QStringLiteral("Work")) << "Paste 'Work'";
        QTest::newRow("paste several") << several(StepKind::Paste, 4) << "Paste 4 nodes";
        QTest::newRow("drop") << one(StepKind::Drop, QStringLiteral("Tools")) << "Drop 'Tools'";
        QTest::newRow("drop several") << several(StepKind::Drop, 2) << "Drop 2 nodes";
        QTest::newRow("import") << one(StepKind::ImportBookmarks, QStringLiteral("Bookmarks"))
                                << "Import Bookmarks";
        QTest::newRow("site icons") << several(StepKind::FetchIcons, 7) << "Fetch Site Icons";
        // A menu caption: a long name shortened, an ampersand kept from becoming a mnemonic.
        QTest::newRow("long name") << one(StepKind::Edit, QString(41, u'x'))
                                   << "Edit '" + QString(39, u'x') + QChar(0x2026) + u'\'';
        QTest::newRow("ampersand") << one(StepKind::Rename, QStringLiteral("R&D")) << "Rename 'R&&D'";
    }
    void stepTexts()
    {
        QFETCH(StepName, step);
        QFETCH(QString, text);
        QCOMPARE(StepTexts::text(step), text);
    }

    void aSequenceUndoneAndRedone()
    {
        // states.at(i) is the notebook after i commands, with the untouched tree at 0.
        QList<QStringList> states{f.dump()};
        // The order matters: MoveOnlyChild drops on Work/Zeta, so it must run before Edit renames
        // that node to Alpha. The renames are left out because rename() waits for a history of
        // exactly one step.
        for (Operation operation : {Add, MoveToTop, MoveOnlyChild, Edit, Delete}) {
            perform(operation);
            states << f.dump();
        }
        QCOMPARE(stack()->count(), 5);
        // With six states this starts at 4, the one before the Delete, and runs down to 0. The
        // index is signed, so it can fall below zero and end the loop.
        for (qsizetype i = states.size() - 2; i >= 0; --i) {
            undo();
            QCOMPARE(f.dump(), states.at(i));
        }
        for (qsizetype i = 1; i < states.size(); ++i) {
            redo();
            QCOMPARE(f.dump(), states.at(i));
        }
    }

    void deleteUndoneBringsBackEveryList()
    {
        const QModelIndex compilers = f.find(QStringLiteral("Work/Tools/Compilers"));
        // Gives the child a list of its own, different from what the fixture put there, so that a
        // restored default would be noticed.
        f.notebook()->setDetailList(compilers, QStringList{"Compilers", "gcc.example", "Ftp", "a", "b"});
        perform(Delete);
        QVERIFY(!f.find(QStringLiteral("Work/Tools")).isValid());
        undo();
        QCOMPARE(f.shape(), QStringLiteral("Work(Tools(Compilers),Zeta,Library),Home(Soup,Recipes)"));
        // The lists are compared by content; the nodes need not be the same objects as before the
        // Delete.
        QCOMPARE(*f.notebook()->nodeFromIndex(f.find(QStringLiteral("Work/Tools")))->detailList(),
                 EditingFixture::item(QStringLiteral("Tools")));
        QCOMPARE(*f.notebook()->nodeFromIndex(f.find(QStringLiteral("Work/Tools/Compilers")))->detailList(),
                 (QStringList{"Compilers", "gcc.example", "Ftp", "a", "b"}));
    }

    void changedMarkFollowsTheSavedState()
    {
        // Declares the present state the saved one; the mark then depends on whether the history
        // stands at this point.
        f.form->document()->setModified(false);
        QVERIFY(!f.form->isModified());
        perform(Add);
        QVERIFY(f.form->isModified());
        undo();
        QVERIFY(!f.form->isModified());
        redo();
        QVERIFY(f.form->isModified());
        // Saved after the change: undoing leaves the saved state, redoing comes back to it.
        f.form->document()->setModified(false);
        QVERIFY(!f.form->isModified());
        undo();
        QVERIFY(f.form->isModified());
        redo();
        QVERIFY(!f.form->isModified());
        // A cancelled Add still sets the mark; no command joins the history.
        f.trigger("Add1");
        QVERIFY(f.form->isModified());
        QCOMPARE(stack()->count(), 1);
    }

    void savedStateLostByANewBranch()
    {
        f.form->document()->setModified(false);
        perform(Add);
        // The saved state is now after one step. The undo goes back to none, and Delete then
        // replaces the undone Add, so the last undo reaches the start, which is not what was
        // saved.
        f.form->document()->setModified(false);
        undo();
        perform(Delete); // the saved state can no longer be reached
        undo();
        QVERIFY(f.form->isModified());
    }

    void historyCleared()
    {
        perform(Add);
        QCOMPARE(stack()->count(), 1);
        f.form->document()->newNotebook();
        QCOMPARE(stack()->count(), 0);
        QVERIFY(!action("Undo1")->isEnabled());
        QVERIFY(f.form->isModified()); // the mark is the document's, not the history's

        perform(Add);
        // The prompt opens while the action is being triggered, so its answer has to be queued
        // first.
        f.dialogs->buttons.enqueue(QMessageBox::No); // New asks about the unsaved change
        f.trigger("NewItem");
        QCOMPARE(stack()->count(), 0);
        QCOMPARE(f.shape(), QStringLiteral("Linquary"));

        f.focusTree();
        // The new notebook holds only the node Linquary. perform(Add) looks for Home, so the Add
        // is done by hand here.
        f.form->selection()->select(f.find(QStringLiteral("Linquary")));
        f.answerEditor(QStringLiteral("Archive"));
        f.trigger("Add1");
        QCOMPARE(stack()->count(), 1);
        // The Add just made is another unsaved change, so opening a file asks again.
        f.dialogs->buttons.enqueue(QMessageBox::No);
        f.form->openNotebookFromCommandLine(QStringLiteral(LINQUARY_FIXTURES "/worked-example-winapi.lqy"));
        // Shows that the file was really loaded, so that the empty history below is the result of
        // opening it.
        QVERIFY(f.notebook()->rowCount() > 0);
        QCOMPARE(stack()->count(), 0);
    }

    void changeOutsideTheHistoryClearsIt()
    {
        perform(Add);
        // Adds a node directly, without a step. The recorded Add no longer describes the tree as
        // it is, so the history has to be emptied.
        f.form->AddItemNode(QStringLiteral("Imported"), f.find(QStringLiteral("Home")), f.item("Imported"));
        QCOMPARE(stack()->count(), 0);
        // The state reached is not the saved one: no undo can clear the mark now.
        perform(Delete);
        // The history is back at its start, where a fresh stack counts as clean, yet the mark has
        // to stay because the imported node is unsaved.
        undo();
        QVERIFY(f.form->isModified());
    }
};

QTEST_MAIN(TstUndo)
#include "tst_undo.moc"
