// Tests of the Tags panel in the window: hidden until View › Show Tags, its counts following the
// records, a click finding the tag, rename and merge through their dialog, an item dropped on a tag,
// Tools › Convert "Tags:" Lines, and a search saved as a smart folder whose match leads to the item.
#include "NotebookFilterModel.h"
#include "SmartFolderModel.h"
#include "TMainForm.h"
#include "TagCommands.h"
#include "TagsPanel.h"
#include "TestDialogs.h"
#include "TreeSelection.h"
#include "WindowActions.h"

#include <QAction>
#include <QClipboard>
#include <QDockWidget>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>

// Drives a real main window through the Tags panel and compares three views of one state: the tags
// in the items' records, what the panel and the smart folder model show, and the length of the
// undo history. Each test starts from the same small notebook, built anew, so undo steps are
// counted from zero. Where a test expects a text dialog, it queues the answer before the command
// that opens it. Changes to records are checked at once, while the panel's list and the tree's
// filter are mostly waited for with the QTRY macros, as they may follow later.
class TstTagsPanel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDialogs> m_dialogs;
    // Declared after the dialogs, so it is also destroyed before them if cleanup() has not reset
    // it.
    std::unique_ptr<TMainForm> m_form;

    // Looked up from the current window on each call, because init() replaces the window for every
    // test and a kept pointer would outlive it.
    TagCommands *tags() const { return TagCommands::of(m_form.get()); }
    TagsPanel *panel() const { return tags()->panel(); }
    NotebookModel *notebook() const { return m_form->notebook(); }
    QLineEdit *field() const { return m_form->findChild<QLineEdit *>(QStringLiteral("FindEdit")); }

    QModelIndex add(const QModelIndex &parent, const QString &title, const QStringList &tagList,
                    const QStringList &comments = {})
    {
        const QModelIndex item = m_form->AddItemNode(
            title, parent,
            QStringList{title, QStringLiteral("https://%1.example").arg(title), QStringLiteral("Http")} +
                comments);
        // Set on the model directly and not as a document command, so that it leaves no undo step:
        // the tests expect a count of 1 after their own first change.
        NodeRecord record;
        record.tags = tagList;
        notebook()->setNodeRecord(item, std::make_shared<const NodeRecord>(record));
        return item;
    }
    // Finds the first item with exactly this text at any depth, starting from the first top row.
    // It searches the notebook and not the tree's filtered view, so an item the filter hides is
    // still found. The index is invalid when nothing matches.
    QModelIndex node(const QString &text) const
    {
        const QModelIndexList found = notebook()->match(notebook()->index(0, 0), Qt::DisplayRole, text, 1,
                                                        Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }
    // The tags come in the order the record holds them, not sorted as in the panel, so expected
    // lists have to respect that order.
    QStringList tagsOf(const QString &text) const
    {
        return notebook()->nodeFromIndex(node(text))->record().tags;
    }
    // Answers the next text dialog with text.
    void answer(const QString &text)
    {
        // The text is captured by value because the handler runs later, when the dialog opens. One
        // call serves one dialog, so it must come right before the command that asks; a rename
        // with nothing queued counts as cancelled.
        m_dialogs->dialogs.enqueue([text](QDialog *dialog) {
            qobject_cast<QInputDialog *>(dialog)->setTextValue(text);
            return int(QDialog::Accepted);
        });
    }
    void showPanel()
    {
        QAction *entry = windowactions::action(*m_form, "ShowTags1");
        // Triggering the entry toggles it, so a panel already shown would be hidden without this
        // check.
        if (!entry->isChecked())
            entry->trigger();
        QTRY_VERIFY(tags()->dock()->isVisible());
    }
    // The point is in the coordinates of the list's viewport, where the mouse and drag events are
    // sent. The tag must be listed already, which is why callers first wait for itemOf() to find
    // it.
    QPoint centreOf(const QString &tag) const
    {
        return panel()->tagList()->visualItemRect(panel()->itemOf(tag)).center();
    }

private Q_SLOTS:
    void init()
    {
        m_dialogs = std::make_unique<TestDialogs>();
        m_form = std::make_unique<TMainForm>();
        const QModelIndex web = m_form->AddModel(QStringLiteral("Web"));
        add(web, QStringLiteral("Clang"), {QStringLiteral("Toolchain"), QStringLiteral("Native")});
        add(web, QStringLiteral("GCC"), {QStringLiteral("Toolchain")});
        // News has no tag in its record, only a comment that looks like one, so the panel starts
        // with Native and Toolchain alone.
        add(web, QStringLiteral("News"), {}, {QStringLiteral("Daily"), QStringLiteral("Tags: media, daily")});
        m_form->document()->setModified(false);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup()
    {
        // The window goes first, so that the dialogs are still there while it is being destroyed.
        m_form.reset();
        m_dialogs.reset();
    }

    void hiddenUntilShownFromTheViewMenu()
    {
        QVERIFY(tags());
        QVERIFY(tags()->dock()->isHidden());
        QAction *entry = windowactions::action(*m_form, "ShowTags1");
        QVERIFY(entry->isCheckable());
        QVERIFY(!entry->isChecked());
        showPanel();
        // Sorted by name: Clang's record has Toolchain before Native. Toolchain counts 2, for
        // Clang and GCC.
        QTRY_COMPARE(panel()->tags(), (QStringList{"Native", "Toolchain"}));
        QCOMPARE(panel()->itemOf(QStringLiteral("Toolchain"))->data(TagsPanel::CountRole).toInt(), 2);
        entry->trigger();
        QTRY_VERIFY(tags()->dock()->isHidden());
        // Closed by its own button: the entry follows.
        showPanel();
        tags()->dock()->close();
        QTRY_VERIFY(!entry->isChecked());
    }

    void countsFollowTheRecords()
    {
        showPanel();
        QTRY_COMPARE(panel()->tags(), (QStringList{"Native", "Toolchain"}));
        m_form->document()->tagNodes({node(QStringLiteral("News"))}, QStringLiteral("Native"));
        QTRY_COMPARE(panel()->itemOf(QStringLiteral("Native"))->data(TagsPanel::CountRole).toInt(), 2);
        m_form->document()->history()->undo();
        QTRY_COMPARE(panel()->itemOf(QStringLiteral("Native"))->data(TagsPanel::CountRole).toInt(), 1);
        // Clang was the last item with Native, so that tag leaves the list altogether, while GCC
        // keeps Toolchain in it.
        m_form->document()->deleteNode(node(QStringLiteral("Clang")));
        QTRY_COMPARE(panel()->tags(), QStringList{"Toolchain"});
    }

    void aClickFindsTheTag()
    {
        showPanel();
        QTRY_VERIFY(panel()->itemOf(QStringLiteral("Toolchain")));
        QTest::mouseClick(panel()->tagList()->viewport(), Qt::LeftButton, {},
                          centreOf(QStringLiteral("Toolchain")));
        // The click fills the field at once, but the filter takes the text over later, hence the
        // waiting comparisons below. The two matches are Clang and GCC.
        QCOMPARE(field()->text(), QStringLiteral("#Toolchain"));
        auto *filter = qobject_cast<NotebookFilterModel *>(m_form->treeView()->model());
        QTRY_COMPARE(filter->findText(), QStringLiteral("#Toolchain"));
        QTRY_COMPARE(filter->matchCount(), 2);

        // A tag of two words is quoted, so that it is found whole.
        m_form->document()->tagNodes({node(QStringLiteral("News"))}, QStringLiteral("read later"));
        QTRY_VERIFY(panel()->itemOf(QStringLiteral("read later")));
        QTest::mouseClick(panel()->tagList()->viewport(), Qt::LeftButton, {},
                          centreOf(QStringLiteral("read later")));
        QCOMPARE(field()->text(), QStringLiteral("#\"read later\""));
        QTRY_COMPARE(filter->findText(), QStringLiteral("#\"read later\""));
        QTRY_COMPARE(filter->matchCount(), 1);
    }

    void renameAndMergeAreOneStepEach()
    {
        showPanel();
        QUndoStack *history = m_form->document()->history();
        answer(QStringLiteral("Compilers"));
        tags()->renameTag(QStringLiteral("Toolchain"));
        // The new name takes the old one's place in the record, so Compilers stays ahead of
        // Native.
        QCOMPARE(tagsOf(QStringLiteral("Clang")), (QStringList{"Compilers", "Native"}));
        QCOMPARE(tagsOf(QStringLiteral("GCC")), QStringList{"Compilers"});
        QCOMPARE(history->count(), 1);
        QTRY_COMPARE(panel()->tags(), (QStringList{"Compilers", "Native"}));

        answer(QStringLiteral("Native"));
        tags()->mergeTags({QStringLiteral("Compilers"), QStringLiteral("Native")});
        // Clang had both tags and ends with a single Native, not a duplicate; GCC had only
        // Compilers and gets Native in its place.
        QCOMPARE(tagsOf(QStringLiteral("Clang")), QStringList{"Native"});
        QCOMPARE(tagsOf(QStringLiteral("GCC")), QStringList{"Native"});
        QCOMPARE(history->count(), 2);
        windowactions::trigger(*m_form, "Undo1");
        QCOMPARE(tagsOf(QStringLiteral("Clang")), (QStringList{"Compilers", "Native"}));
        // Cancelled: nothing.
        tags()->renameTag(QStringLiteral("Native"));
        // The index is compared because the count could not show a wrong step. After the undo the
        // count is 2 and the index 1; a new step would discard the undone merge and take its
        // place, leaving the count at 2 but moving the index to 2.
        QCOMPARE(history->index(), 1);
    }

    void anItemDroppedOnATagGetsIt()
    {
        showPanel();
        QTRY_VERIFY(panel()->itemOf(QStringLiteral("Native")));
        QTreeView *tree = m_form->treeView();
        const QModelIndex gcc = node(QStringLiteral("GCC"));
        // The drag data below names no item, so the drop has only the tree's selection to tell it
        // which item to tag. The selection belongs to the view, so the notebook index is mapped
        // first.
        tree->selectionModel()->setCurrentIndex(m_form->selection()->toView(gcc),
                                                QItemSelectionModel::ClearAndSelect);
        QMimeData data;
        // The data carries the process id, which marks the drag as coming from this same program.
        data.setData(QStringLiteral("application/x-linquary-tree-node"),
                     QByteArray::number(QCoreApplication::applicationPid()));
        QWidget *viewport = panel()->tagList()->viewport();
        const QPointF at = centreOf(QStringLiteral("Native"));
        // Enter, move and drop are sent by hand in the order a real drag delivers them, and each
        // must be accepted for the next to make sense.
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at.toPoint(), Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(at, Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
        // The dropped tag is added after those the item already has.
        QCOMPARE(tagsOf(QStringLiteral("GCC")), (QStringList{"Toolchain", "Native"}));
        QCOMPARE(m_form->document()->history()->count(), 1);
        QCOMPARE(m_form->document()->undoStep().kind, StepKind::TagItems);

        // What another program drags is not taken.
        QMimeData outside;
        outside.setText(QStringLiteral("https://elsewhere.example"));
        QDragEnterEvent other(at.toPoint(), Qt::CopyAction, &outside, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &other);
        QVERIFY(!other.isAccepted());
    }

    void tagLinesBecomeTags()
    {
        windowactions::trigger(*m_form, "ConvertTagLines1");
        // The tags keep the order of the line, and the line itself is gone from the comments. The
        // plain comment "Daily" stays, although it matches a tag but for its case.
        QCOMPARE(tagsOf(QStringLiteral("News")), (QStringList{"media", "daily"}));
        QCOMPARE(notebook()->nodeFromIndex(node(QStringLiteral("News")))->detailList()->mid(LineFirstComment),
                 QStringList{"Daily"});
        QCOMPARE(m_form->document()->history()->count(), 1);
        QVERIFY(m_dialogs->messages.isEmpty());
        // Once more: nothing is left, and the user is told so.
        windowactions::trigger(*m_form, "ConvertTagLines1");
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_form->document()->history()->count(), 1);
    }

    void aSavedSearchListsItsMatches()
    {
        // Nothing typed: nothing to keep.
        windowactions::trigger(*m_form, "SaveSearch1");
        QCOMPARE(m_dialogs->messages.size(), 1);
        QVERIFY(m_form->document()->smartFolders().empty());

        field()->setText(QStringLiteral("clang"));
        answer(QStringLiteral("Compilers I like"));
        windowactions::trigger(*m_form, "SaveSearch1");
        QCOMPARE(m_form->document()->smartFolders(),
                 (SmartFolders{{QStringLiteral("Compilers I like"), QStringLiteral("clang")}}));
        // Nothing here calls showPanel(): saving the search brings the panel up by itself.
        QTRY_VERIFY(tags()->dock()->isVisible());
        SmartFolderModel *folders = tags()->smartFolders();
        // Three folders are there without any saved search, so the first saved one is row 3 in
        // this model but number 0 for the document and for the rename, edit and delete calls
        // below.
        QCOMPARE(folders->folderCount(), 4);
        const QModelIndex folder = folders->folderIndex(3);
        QCOMPARE(folder.data().toString(), QStringLiteral("Compilers I like"));
        // The lower-case search "clang" finds the item Clang, the folder's only row.
        QCOMPARE(folders->rowCount(folder), 1);
        // A name taken: refused with a message, no step.
        answer(QStringLiteral("Compilers I like"));
        windowactions::trigger(*m_form, "SaveSearch1");
        QCOMPARE(m_dialogs->messages.size(), 2);
        QCOMPARE(m_form->document()->history()->count(), 1);

        // The match leads to the real item in the tree.
        field()->clear();
        auto *filter = qobject_cast<NotebookFilterModel *>(m_form->treeView()->model());
        QTRY_COMPARE(filter->findText(), QString());
        tags()->showMatch(folders->index(0, 0, folder));
        QCOMPARE(m_form->selection()->current(), node(QStringLiteral("Clang")));
        // The match's menu holds the window's own commands, which now act on the item.
        QStringList offered;
        for (const QAction *action : tags()->matchActions())
            offered << action->objectName();
        QCOMPARE(offered, (QStringList{"Connect1", "Edit1", "Copy1", "CopyAddress1"}));
        windowactions::trigger(*m_form, "CopyAddress1");
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://Clang.example"));

        // Renamed, edited and deleted, a step each, and undone.
        answer(QStringLiteral("Mine"));
        tags()->renameSmartFolder(0);
        answer(QStringLiteral("gcc"));
        tags()->editSmartFolder(0);
        QCOMPARE(m_form->document()->smartFolders(),
                 (SmartFolders{{QStringLiteral("Mine"), QStringLiteral("gcc")}}));
        // The folder index is asked for again, since one taken before the model changed may no
        // longer be valid.
        QCOMPARE(folders->folderIndex(3).data().toString(), QStringLiteral("Mine"));
        QCOMPARE(folders->index(0, 0, folders->folderIndex(3)).data().toString(), QStringLiteral("GCC"));
        tags()->deleteSmartFolder(0);
        QCOMPARE(folders->folderCount(), 3);
        // Saving, renaming, editing and deleting make four steps; the refused save added none. The
        // undo then takes back the deletion alone, so the folder returns under its new name.
        QCOMPARE(m_form->document()->history()->count(), 4);
        windowactions::trigger(*m_form, "Undo1");
        QCOMPARE(folders->folderCount(), 4);
        QCOMPARE(folders->folderIndex(3).data().toString(), QStringLiteral("Mine"));
    }
};

// Supplies a main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TstTagsPanel)
#include "tst_tagspanel.moc"
