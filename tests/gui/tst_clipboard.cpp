// Tests of the desktop habits of the tree: Copy, Cut and Paste through the system clipboard, links
// dropped from other programs on each zone, the data a node dragged out offers, the context menu
// made of the menus' own actions, and the keys (Delete, Return, double-click).
#include "ClipboardCommands.h"
#include "ClipboardProbe.h"
#include "EditingFixture.h"
#include "NotebookMime.h"
#include "NotebookWalk.h"
#include "TURL.h"
#include "WindowActions.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStringEncoder>
#include <QUndoStack>

using Zone = NotebookTreeView::HitTest;

namespace {
// As Firefox puts text/x-moz-url on the clipboard: UTF-16, little-endian, no byte order mark.
QByteArray utf16le(const QString &text)
{
    // The encoder is built without a flag asking for a byte order mark, so the bytes start with
    // the text itself: "h" becomes 68 00.
    return QStringEncoder(QStringConverter::Utf16LE).encode(text);
}

// As Firefox offers a dragged link: text/x-moz-url in UTF-16 "url\ntitle", with the others beside it.
QMimeData *firefoxLink(const QString &url, const QString &title)
{
    // The result is a raw pointer that the caller must hand to an owner; the tests here pass it to
    // dropOutside(), which deletes it.
    auto *data = new QMimeData;
    // The first line is the address and the second the title, so a url that held a line break
    // would be split in the wrong place.
    data->setData(QStringLiteral("text/x-moz-url"), utf16le(url + u'\n' + title));
    data->setData(QStringLiteral("text/uri-list"), url.toUtf8() + "\r\n");
    data->setText(url);
    // Both values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, a "%2" inside a percent-encoded url would be taken for the second marker.
    data->setHtml(QStringLiteral("<a href=\"%1\">%2</a>").arg(url, title));
    return data;
}

// As Chromium offers links: text/uri-list with text/plain, no title.
QMimeData *chromiumLinks(const QStringList &urls)
{
    auto *data = new QMimeData;
    // join() puts a line end only between the addresses, so one more is added to close the last
    // line: three addresses give three lines, each ended by CR LF.
    data->setData(QStringLiteral("text/uri-list"), urls.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    data->setText(urls.join(u'\n'));
    return data;
}
} // namespace

// Each slot works on a small tree that init() builds anew: it selects a node by path, triggers a
// menu action or sends events to the view, then compares the tree, the undo stack, the modified
// flag and the clipboard. The tree is compared as a string from shape() or a list from dump(),
// which stay comparable after the nodes themselves have moved or gone.
class TstClipboard : public QObject
{
    Q_OBJECT

private:
    // Shared by all slots, but set up in init() and torn down in cleanup(), so nothing taken from
    // it may be kept from one test to the next.
    EditingFixture f;
    // This and the next helpers look their object up on each call instead of keeping a pointer, so
    // nothing here needs resetting when the fixture is set up again.
    QUndoStack *stack() const { return f.form->document()->history(); }
    // An unknown name gives null, and callers use the result without checking, so the names passed
    // here must match the object names in the form.
    QAction *action(const char *name) const { return f.form->findChild<QAction *>(QLatin1String(name)); }
    QStatusBar *statusBar() const { return f.form->findChild<QStatusBar *>(QStringLiteral("StatusBar")); }
    QClipboard *clipboard() const { return QGuiApplication::clipboard(); }
    void select(const QString &path)
    {
        // The clipboard commands act only while the tree has the focus, as guardsNeedTheTree()
        // shows, so the focus is set together with the selection.
        f.focusTree();
        f.form->selection()->select(f.find(path));
    }
    // Everything a subtree holds, its top first: texts, lists, pictures, by level.
    QStringList subtree(const QString &path) const
    {
        // Two spaces of indent per level keep the nesting visible in a flat list. A node without a
        // detail list gets a marker of its own, so it cannot pass for one whose list is empty.
        // Records and identities are left out; ids() and records() cover those.
        auto line = [](const NotebookNode &node, int level) {
            return QString(level * 2, u' ') + node.text() + QStringLiteral(" | ") +
                   (node.hasDetailList() ? node.detailList()->join(u'/') : QStringLiteral("<no list>")) +
                   QStringLiteral(" | %1,%2").arg(node.imageIndex()).arg(node.selectedImageIndex());
        };
        const NotebookNode *top = f.notebook()->nodeFromIndex(f.find(path));
        // The walk visits only what lies below the node it is given, so the top is added by hand.
        // Levels count from that top, which lets a subtree compare equal to its copy at another
        // depth.
        QStringList out{line(*top, 0)};
        walkNotebook(*top, [&](const NotebookNode &node, int level) { out << line(node, level); });
        return out;
    }
    // The identities and records of a subtree, its top first.
    std::vector<quint64> ids(const QString &path) const
    {
        const NotebookNode *top = f.notebook()->nodeFromIndex(f.find(path));
        // The top goes in first, so front() of the result is the identity of the subtree's own top
        // node; recordsAndIdentitiesThroughTheClipboard() relies on that.
        std::vector<quint64> out{top->id()};
        walkNotebook(*top, [&](const NotebookNode &node, int) { out.push_back(node.id()); });
        return out;
    }
    // The model is a parameter so that the notebook of a second window can be read too. The
    // records are returned as copies and stay valid after the nodes are cut or the notebook is
    // replaced.
    std::vector<NodeRecord> records(const NotebookModel *notebook, const QModelIndex &index) const
    {
        const NotebookNode *top = notebook->nodeFromIndex(index);
        std::vector<NodeRecord> out{top->record()};
        walkNotebook(*top, [&](const NotebookNode &node, int) { out.push_back(node.record()); });
        return out;
    }
    std::vector<NodeRecord> records(const QString &path) const { return records(f.notebook(), f.find(path)); }
    // Work/Tools and Compilers below it with dates, tags, a keyword and an icon.
    void giveToolsRecords()
    {
        // The three dates differ from one another, so a record that came back with two of them
        // swapped would not compare equal.
        NodeRecord tools;
        tools.added = 1'600'000'000'000;
        tools.modified = 1'600'000'500'000;
        tools.opened = 1'700'000'000'000;
        tools.tags = QStringList{QStringLiteral("dev"), QStringLiteral("build")};
        tools.keyword = QStringLiteral("tl");
        // The length is given explicitly for the first 8 bytes; with the 24 filler bytes the icon
        // is 32 bytes long, and it is compared byte for byte like the rest of the record.
        tools.icon = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(24, 'x');
        f.notebook()->setNodeRecord(f.find(QStringLiteral("Work/Tools")),
                                    std::make_shared<const NodeRecord>(tools));
        // Only two fields are set here, so the round trip also covers fields left at their
        // defaults, and a child whose record differs from its parent's.
        NodeRecord compilers;
        compilers.added = 42;
        compilers.tags = QStringList{QStringLiteral("cc")};
        f.notebook()->setNodeRecord(f.find(QStringLiteral("Work/Tools/Compilers")),
                                    std::make_shared<const NodeRecord>(compilers));
    }
    static bool disjoint(const std::vector<quint64> &a, const std::vector<quint64> &b)
    {
        // True when no identity of a occurs in b, so one node shared by the two subtrees is enough
        // to fail. An empty list is disjoint from anything.
        return std::none_of(a.begin(), a.end(),
                            [&b](quint64 id) { return std::find(b.begin(), b.end(), id) != b.end(); });
    }

    // A double-click as the platform delivers it: press, release, double-click, release.
    void doubleClick(const QPoint &point)
    {
        QWidget *viewport = f.tree()->viewport();
        // This delivers the first press and release; the two events built below complete the
        // sequence.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
        const QPointF global = viewport->mapToGlobal(QPointF(point));
        // The event needs the point in both viewport and screen coordinates. The left button
        // appears twice: as the one that caused the event and as one still held down.
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(point), global, Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(viewport, &dbl);
        // On release no button is held any more, so the set of held buttons is empty while the
        // causing button is still the left one.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(point), global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        // sendEvent() delivers at once and does not take the event over, so events on the stack
        // are fine and the caller can check the outcome right after.
        QApplication::sendEvent(viewport, &release);
    }
    // The drag enter, move and drop another program makes on point; whether the drop was taken.
    bool dropOutside(const QPoint &point, QMimeData *data,
                     Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
    {
        // Takes ownership on every path, refused drops included. The events below only point to
        // the data, so it must live until the last of them is delivered, and callers must not
        // touch it after the call.
        std::unique_ptr<QMimeData> owned(data);
        QWidget *viewport = f.tree()->viewport();
        QDragEnterEvent enter(point, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        // The answer to the move, not to the enter, decides whether a drop follows, since
        // acceptance depends on the zone under the point.
        QDragMoveEvent move(point, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        if (!move.isAccepted()) {
            // A refused drag ends with a leave instead of a drop, so the view is told that the
            // drag is over.
            QDragLeaveEvent leave;
            QApplication::sendEvent(viewport, &leave);
            return false;
        }
        // Never a move: the other program would remove what it handed over.
        if (move.dropAction() == Qt::MoveAction)
            return false;
        // The drop is a new event that does not carry the answer given to the move, so acceptance
        // and action are both checked again below.
        QDropEvent drop(QPointF(point), actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        return drop.isAccepted() && drop.dropAction() != Qt::MoveAction;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each row of a data-driven one,
    // so rows do not see each other's changes.
    void init()
    {
        f.setUp();
        f.buildTree();
        // Several tests aim at points on Soup and Recipes, which have a place in the view only
        // while Home is expanded. The view has its own indexes, hence toView().
        f.tree()->expand(f.form->selection()->toView(f.find(QStringLiteral("Home"))));
        // Makes the freshly built tree the unmodified state, so isModified() reports only what the
        // test does, and undoing all of it leads back to false.
        f.form->document()->setModified(false);
        // The clipboard belongs to the whole system and outlives a test. The "empty clipboard" row
        // of pasteOfUnusableData() depends on this call.
        clipboard()->clear();
    }
    // Runs even when a check failed and the test function returned early.
    void cleanup() { f.tearDown(); }

    void editMenuEntries()
    {
        auto *menu = f.form->findChild<QMenu *>(QStringLiteral("List1"));
        QStringList names, mnemonics;
        // The names are collected in menu order, so the comparison below pins the sequence of the
        // entries as well as their presence.
        for (QAction *entry : menu->actions()) {
            names << entry->objectName();
            // The letter after the first "&" is the mnemonic: in "Cu&t" the mark is at 2, and the
            // one character from 3 on gives "T". Entries without a mark are skipped. A letter used
            // twice makes the set smaller than the list, which the size check below catches.
            const qsizetype amp = entry->text().indexOf(u'&');
            if (amp >= 0)
                mnemonics << entry->text().mid(amp + 1, 1).toUpper();
        }
        QCOMPARE(names, QStringList({"Add1", "Edit1", "Delete1", "N4", "Undo1", "Redo1", "N5", "Cut1",
                                     "Copy1", "CopyAsMarkdown1", "Paste1", "N6", "Find1"}));
        QCOMPARE(action("Cut1")->text(), QStringLiteral("Cu&t"));
        QCOMPARE(action("Copy1")->text(), QStringLiteral("&Copy"));
        QCOMPARE(action("Paste1")->text(), QStringLiteral("&Paste"));
        QCOMPARE(action("Cut1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
        QCOMPARE(action("Copy1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
        QCOMPARE(action("Paste1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
        // Every entry of the Edit menu answers to a letter of its own.
        QCOMPARE(QSet<QString>(mnemonics.begin(), mnemonics.end()).size(), mnemonics.size());
        // Delete has a second key; Ctrl+D stays the first.
        QCOMPARE(action("Delete1")->shortcuts(),
                 QList<QKeySequence>({QKeySequence(Qt::CTRL | Qt::Key_D), QKeySequence(Qt::Key_Delete)}));
        // The whole list is compared, not just the first shortcut, so a second key added to Add
        // would fail as well.
        QCOMPARE(action("Add1")->shortcuts(), QList<QKeySequence>({QKeySequence(Qt::CTRL | Qt::Key_A)}));
    }

    void copyAndPasteASubtree()
    {
        // Taken as text before anything changes, so it can be compared with the pasted copy later.
        const QStringList tools = subtree(QStringLiteral("Work/Tools"));
        QCOMPARE(tools.size(), 2); // Tools with Compilers below it
        select(QStringLiteral("Work/Tools"));
        f.trigger("Copy1");
        const QMimeData *data = clipboard()->mimeData();
        QVERIFY(data->hasFormat(NotebookMime::SubtreeFormat));
        QCOMPARE(data->text(), QStringLiteral("http://addr"));
        // The same address is offered as text, as a link and as HTML, so programs that know
        // nothing of the subtree format still get something usable.
        QCOMPARE(data->urls(), QList<QUrl>{QUrl(QStringLiteral("http://addr"))});
        QCOMPARE(data->html(), QStringLiteral("<a href=\"http://addr\">Tools</a>"));
        // Copy only reads: it must leave no undo step and not mark the notebook as modified.
        QCOMPARE(stack()->count(), 0);
        QVERIFY(!f.form->isModified());

        select(QStringLiteral("Home/Soup"));
        f.trigger("Paste1");
        // In this notation the children of a node follow it in parentheses, in their order: Tools,
        // with Compilers inside, now stands under Soup and still under Work.
        QCOMPARE(f.shape(),
                 QStringLiteral("Work(Tools(Compilers),Zeta,Library),Home(Soup(Tools(Compilers)),Recipes)"));
        // The copy is the subtree as it was: texts, lists, pictures, children.
        QCOMPARE(subtree(QStringLiteral("Home/Soup/Tools")), tools);
        // The paste of two nodes is one step, so the single Undo below takes both away again.
        QCOMPARE(stack()->count(), 1);
        QCOMPARE(stack()->undoText(), QStringLiteral("Paste 'Tools'"));
        QVERIFY(f.form->isModified());
        // The pasted node is selected and shown.
        QCOMPARE(f.form->selection()->current(), f.find(QStringLiteral("Home/Soup/Tools")));
        QVERIFY(f.tree()->isExpanded(f.form->selection()->toView(f.find(QStringLiteral("Home/Soup")))));

        action("Undo1")->trigger();
        QCOMPARE(f.shape(), QStringLiteral("Work(Tools(Compilers),Zeta,Library),Home(Soup,Recipes)"));
        // Undo returns the stack to the state that init() declared unmodified, which also clears
        // the flag.
        QVERIFY(!f.form->isModified());
    }

    void pasteIntoAnotherWindow()
    {
        select(QStringLiteral("Work"));
        f.trigger("Copy1");
        // A second window, as another Linquary would read the clipboard.
        TMainForm other;
        other.show();
        // Focus can be set reliably only in the active window, and Paste needs the tree of the
        // second window to have it.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        windowactions::trigger(other, "NewItem");
        other.treeView()->setFocus();
        other.findChild<QAction *>(QStringLiteral("Paste1"))->trigger();
        // The inner index is the top node of the new notebook, the outer one its first child,
        // which is where the paste lands.
        const QModelIndex pasted = other.notebook()->index(0, 0, other.notebook()->index(0, 0));
        QCOMPARE(pasted.data().toString(), QStringLiteral("Work"));
        QCOMPARE(other.notebook()->rowCount(pasted), 3);
        // The new notebook's own top node plus the five pasted: Work, Tools, Compilers, Zeta and
        // Library.
        QCOMPARE(other.notebook()->nodeCount(), 1 + 5);
        // Work has no detail list at all, and the trip through the clipboard must not turn that
        // into an empty one.
        QVERIFY(!other.notebook()->nodeFromIndex(pasted)->hasDetailList());
    }

    void cutAndUndo()
    {
        // Stronger than shape(): the dump is what the tree must match exactly after the undo
        // steps.
        const QStringList before = f.dump();
        select(QStringLiteral("Work/Tools"));
        f.trigger("Cut1");
        QCOMPARE(f.shape(), QStringLiteral("Work(Zeta,Library),Home(Soup,Recipes)"));
        QCOMPARE(stack()->count(), 1);
        QCOMPARE(stack()->undoText(), QStringLiteral("Cut 'Tools'"));
        QVERIFY(f.form->isModified());
        QVERIFY(clipboard()->mimeData()->hasFormat(NotebookMime::SubtreeFormat));

        // The cut node goes elsewhere with Paste; undoing both gives the tree back exactly.
        select(QStringLiteral("Home"));
        f.trigger("Paste1");
        QCOMPARE(f.shape(), QStringLiteral("Work(Zeta,Library),Home(Soup,Recipes,Tools(Compilers))"));
        // The steps come back in reverse order: this one removes the pasted Tools from Home, the
        // next puts the cut Tools back under Work.
        action("Undo1")->trigger();
        action("Undo1")->trigger();
        QCOMPARE(f.dump(), before);
        QVERIFY(!f.form->isModified());

        // Cut keeps Delete's guard: a model stays.
        select(QStringLiteral("Work"));
        // The earlier Cut left a subtree on the clipboard; without clearing it, the check below
        // could not tell whether the refused Cut had written one.
        clipboard()->clear();
        f.trigger("Cut1");
        QCOMPARE(f.dump(), before);
        // An empty clipboard may give no data object at all, so null is allowed for before the
        // format is asked about.
        QVERIFY(!clipboard()->mimeData() || !clipboard()->mimeData()->hasFormat(NotebookMime::SubtreeFormat));
    }

    // Copy and Paste makes new nodes with the records of the old; Cut and Paste in one window moves
    // them, identities and all, unless they are back in the tree (an undone Cut, a second Paste).
    void recordsAndIdentitiesThroughTheClipboard()
    {
        // Must come before the two snapshots below, which later comparisons are made against.
        giveToolsRecords();
        const std::vector<NodeRecord> kept = records(QStringLiteral("Work/Tools"));
        const std::vector<quint64> original = ids(QStringLiteral("Work/Tools"));

        select(QStringLiteral("Work/Tools"));
        f.trigger("Copy1");
        select(QStringLiteral("Home/Soup"));
        f.trigger("Paste1");
        QCOMPARE(records(QStringLiteral("Home/Soup/Tools")), kept);
        QVERIFY(disjoint(ids(QStringLiteral("Home/Soup/Tools")), original));
        // Removes the copy, so the path Home/Soup/Tools is free again and Work/Tools is the only
        // Tools for the steps that follow.
        action("Undo1")->trigger();

        select(QStringLiteral("Work/Tools"));
        f.trigger("Cut1");
        select(QStringLiteral("Home/Recipes"));
        f.trigger("Paste1");
        // Equal lists mean the very nodes that were cut, in the same order, and not lookalikes.
        QCOMPARE(ids(QStringLiteral("Home/Recipes/Tools")), original);
        QCOMPARE(records(QStringLiteral("Home/Recipes/Tools")), kept);
        // The same clipboard again: the nodes are in the tree, so this is a copy.
        select(QStringLiteral("Home/Soup"));
        f.trigger("Paste1");
        QVERIFY(disjoint(ids(QStringLiteral("Home/Soup/Tools")), original));
        QCOMPARE(records(QStringLiteral("Home/Soup/Tools")), kept);
        // Three steps are taken back: the second Paste, the first Paste and the Cut. Only after
        // the third is Tools under Work again, with its first identities.
        action("Undo1")->trigger();
        action("Undo1")->trigger();
        action("Undo1")->trigger();
        QCOMPARE(ids(QStringLiteral("Work/Tools")), original);

        // A Cut undone before the Paste: the nodes are back, the Paste copies them.
        select(QStringLiteral("Work/Tools"));
        f.trigger("Cut1");
        action("Undo1")->trigger();
        select(QStringLiteral("Home/Soup"));
        f.trigger("Paste1");
        QVERIFY(disjoint(ids(QStringLiteral("Home/Soup/Tools")), original));
        // The originals under Work must keep their identities; the copy is the one that gets new
        // ones.
        QCOMPARE(ids(QStringLiteral("Work/Tools")), original);
        action("Undo1")->trigger();

        // Another window's Paste of this window's Cut: the records come along, the identities do not.
        select(QStringLiteral("Work/Tools"));
        f.trigger("Cut1");
        TMainForm other;
        other.show();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        windowactions::trigger(other, "NewItem");
        other.treeView()->setFocus();
        other.findChild<QAction *>(QStringLiteral("Paste1"))->trigger();
        const QModelIndex pasted = other.notebook()->index(0, 0, other.notebook()->index(0, 0));
        QCOMPARE(pasted.data().toString(), QStringLiteral("Tools"));
        // The other window has a notebook of its own, so the records are read through the overload
        // that takes a model.
        QCOMPARE(records(other.notebook(), pasted), kept);
        QVERIFY(other.notebook()->nodeFromIndex(pasted)->id() != original.front());

        // The same Cut pasted into the next notebook the window opens is a copy too.
        f.form->document()->newNotebook();
        // The new notebook has another tree, so the old selection is of no use: the focus is set
        // and the new top node is selected before Paste.
        f.focusTree();
        f.form->selection()->select(f.notebook()->index(0, 0));
        f.trigger("Paste1");
        const QModelIndex inNew = f.notebook()->index(0, 0, f.notebook()->index(0, 0));
        QCOMPARE(inNew.data().toString(), QStringLiteral("Tools"));
        QVERIFY(f.notebook()->nodeFromIndex(inNew)->id() != original.front());
        QCOMPARE(records(f.notebook(), inNew), kept);
    }

    void dropFromAnotherWindowKeepsRecordsWithNewIdentities()
    {
        giveToolsRecords();
        TMainForm other;
        // This window is never shown: only its notebook and its drag data are needed, and building
        // those takes no focus.
        windowactions::trigger(other, "NewItem");
        NodeRecord record;
        record.tags = QStringList{QStringLiteral("elsewhere")};
        record.added = 7;
        // The list holds the label, the address without its scheme, the kind of address and a
        // comment of one space.
        const QModelIndex there = other.AddItemNode(QStringLiteral("There"), other.notebook()->index(0, 0),
                                                    QStringList{"There", "there.example", "Http", " "});
        other.notebook()->setNodeRecord(there, std::make_shared<const NodeRecord>(record));
        auto *commands = other.findChild<ClipboardCommands *>(QStringLiteral("ClipboardCommands"));
        QVERIFY(commands);
        // dragData() expects an index of the view, so the notebook's index is mapped first.
        QMimeData *data = commands->dragData(other.selection()->toView(there));
        QVERIFY(data);
        select(QStringLiteral("Work/Zeta"));
        // From here on dropOutside() owns the data. Zeta is selected but Recipes is under the
        // pointer, so the result also shows that the drop follows the pointer.
        QVERIFY(dropOutside(f.pointIn(f.find(QStringLiteral("Home/Recipes")), Zone::OnLabel), data));
        const NotebookNode *dropped =
            f.notebook()->nodeFromIndex(f.find(QStringLiteral("Home/Recipes/There")));
        QCOMPARE(dropped->record(), record);
        QVERIFY(dropped->id() != other.notebook()->nodeFromIndex(there)->id());
    }

    void pastedLinksAreAddedNow()
    {
        clipboard()->setMimeData(chromiumLinks({QStringLiteral("https://new.example/")}));
        select(QStringLiteral("Home"));
        // Read before the Paste, so the new node's date can only be equal or later, even if the
        // clock does not advance in between.
        const qint64 before = recordNow();
        f.trigger("Paste1");
        const NotebookNode *node = f.notebook()->nodeFromIndex(f.form->selection()->current());
        QCOMPARE(node->line(LineAddress), QStringLiteral("new.example/"));
        QVERIFY(node->record().added >= before);
        QVERIFY(node->record().tags.isEmpty());
    }

    void pasteOfLinks_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("item");
        // The expected text is the label, a bar and then the detail list joined by slashes. Here
        // the list is "Page A", "a.example/x", "Https" and one space, with the title taken from
        // the second line of the payload.
        QTest::newRow("Firefox") << "text/x-moz-url" << utf16le(QStringLiteral("https://a.example/x\nPage A"))
                                 << "Page A | Page A/a.example/x/Https/ ";
        // Without a title the label comes from the address, less its trailing slash, while the
        // address keeps it. That is why "files.example/pub//Ftp" has two slashes: one ends the
        // address, the other is the separator.
        QTest::newRow("uri-list") << "text/uri-list" << QByteArray("ftp://files.example/pub/\r\n")
                                  << "files.example/pub | files.example/pub/files.example/pub//Ftp/ ";
        QTest::newRow("plain text") << "text/plain" << QByteArray("mailto:me@example.org")
                                    << "me@example.org | me@example.org/me@example.org/Email/ ";
    }
    void pasteOfLinks()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, payload);
        QFETCH(QString, item);
        auto *data = new QMimeData;
        data->setData(format, payload);
        // The clipboard takes ownership of the data, so it is not deleted here.
        clipboard()->setMimeData(data);
        select(QStringLiteral("Home/Recipes"));
        f.trigger("Paste1");
        // Recipes has no children at first, so the pasted link must be its first one.
        const QModelIndex pasted = f.notebook()->index(0, 0, f.find(QStringLiteral("Home/Recipes")));
        QVERIFY(pasted.isValid());
        const NotebookNode *node = f.notebook()->nodeFromIndex(pasted);
        QCOMPARE(node->text() + QStringLiteral(" | ") + node->detailList()->join(u'/'), item);
        QCOMPARE(stack()->count(), 1);
    }

    void pasteOfUnusableData_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("message");
        // An empty format tells the test to put nothing on the clipboard and leave it as init()
        // cleared it.
        QTest::newRow("empty clipboard")
            << QString() << QByteArray()
            << "Nothing to paste: the clipboard holds no link and no Linquary item";
        // The colon after "Bob" must not be enough to make a link out of ordinary text.
        QTest::newRow("prose") << "text/plain" << QByteArray("call Bob: tomorrow")
                               << "Nothing to paste: the clipboard holds no link and no Linquary item";
        // A refused kind of address gets a message that names it, unlike text that holds no link
        // at all.
        QTest::newRow("code") << "text/plain" << QByteArray("javascript:alert(document.cookie)")
                              << "Nothing to paste: \"javascript:\" addresses are not kept";
        // The length is explicit because the payload contains zero bytes: read as a C string it
        // would end after 9 bytes, but 8 letters, the 5 and three zeros make 12. Nothing follows
        // them, so the subtree cannot be read.
        QTest::newRow("damaged") << NotebookMime::SubtreeFormat << QByteArray("LQYSUBT1\x05\0\0\0", 12)
                                 << "Nothing to paste: the Linquary items on the clipboard are damaged";
    }
    void pasteOfUnusableData()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, payload);
        QFETCH(QString, message);
        if (!format.isEmpty()) {
            auto *data = new QMimeData;
            data->setData(format, payload);
            clipboard()->setMimeData(data);
        }
        const QStringList before = f.dump();
        select(QStringLiteral("Home/Soup"));
        f.trigger("Paste1");
        QCOMPARE(statusBar()->currentMessage(), message);
        QCOMPARE(f.dump(), before);
        QCOMPARE(stack()->count(), 0);
        QVERIFY(!f.form->isModified());
    }

    void guardsNeedTheTree()
    {
        clipboard()->setText(QStringLiteral("https://x.example"));
        // Selects without the select() helper, because that would give the tree the focus this
        // test has to withhold.
        f.form->selection()->select(f.find(QStringLiteral("Home/Soup")));
        f.form->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->setFocus();
        const QStringList before = f.dump();
        // The clipboard holds a link that Paste could use, so an unchanged tree is due to the
        // missing focus; the text check after the loop shows that none of the copying commands
        // replaced it.
        for (const char *name : {"Paste1", "Cut1", "Copy1", "CopyAddress1", "CopyAsMarkdown1"})
            f.trigger(name);
        QCOMPARE(f.dump(), before);
        QCOMPARE(clipboard()->text(), QStringLiteral("https://x.example"));
    }

    void copyAddress()
    {
        // The address is stored bare; the kind "Email" is what makes the copied text start with
        // "mailto:".
        f.form->AddItemNode(QStringLiteral("Mail"), f.find(QStringLiteral("Home")),
                            QStringList{"Mail", "me@example.org", "Email", " "});
        select(QStringLiteral("Home/Mail"));
        f.trigger("CopyAddress1");
        QCOMPARE(clipboard()->text(), QStringLiteral("mailto:me@example.org"));
        QVERIFY(!clipboard()->mimeData()->hasFormat(NotebookMime::SubtreeFormat));
    }

    // The selected node and its subtree as a Markdown list, for both a Markdown reader and any other;
    // nothing of Copy's own formats, and no change to the notebook.
    void copyAsMarkdown()
    {
        // The texts are chosen for what Markdown treats specially: parentheses in a label, a space
        // in an address, and quotes and asterisks in a two-line comment.
        f.form->AddItemNode(
            QStringLiteral("Spaced (out)"), f.find(QStringLiteral("Work/Tools/Compilers")),
            QStringList{"Spaced (out)", "example.org/a b", "Http", "one, \"two\"", "*three*"});
        select(QStringLiteral("Work/Tools"));
        const QStringList before = f.dump();
        f.trigger("CopyAsMarkdown1");
        const QMimeData *data = clipboard()->mimeData();
        QVERIFY(data->hasFormat(QStringLiteral("text/markdown")));
        const QString markdown = QString::fromUtf8(data->data(QStringLiteral("text/markdown")));
        QCOMPARE(data->text(), markdown);
        // Each level indents by two spaces. The backslash at the end of a line is a Markdown line
        // break that keeps the comment within its item. The space in the address becomes %20, the
        // asterisks are escaped, and the final empty string stands for the closing line end.
        QCOMPARE(markdown.split(u'\n'),
                 QStringList({"- [Tools](http://addr)\\", "  note of Tools", "  - [Compilers](http://addr)\\",
                              "    note of Compilers", "    - [Spaced (out)](http://example.org/a%20b)\\",
                              "      one, \"two\"\\", "      \\*three\\*", ""}));
        QVERIFY(!data->hasFormat(NotebookMime::SubtreeFormat));
        QCOMPARE(action("CopyAsMarkdown1")->text(), QStringLiteral("Copy As &Markdown"));
        QCOMPARE(f.dump(), before);
        QCOMPARE(stack()->count(), 0);
    }

    void dropsFromBrowsers_data()
    {
        // The zone travels as a plain int, which needs no metatype of its own, and is cast back
        // when the point is computed.
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("zone");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("shape");
        QTest::newRow("label") << "Work/Zeta" << int(Zone::OnLabel) << true
                               << "Work(Tools(Compilers),Zeta(Page),Library),Home(Soup,Recipes)";
        QTest::newRow("picture") << "Home" << int(Zone::OnPicture) << true
                                 << "Work(Tools(Compilers),Zeta,Library),Home(Soup,Recipes,Page)";
        // A drop on the indent puts the link beside the target instead of inside it: Page lands
        // just before Library.
        QTest::newRow("indent") << "Work/Library" << int(Zone::Indent) << true
                                << "Work(Tools(Compilers),Zeta,Page,Library),Home(Soup,Recipes)";
        // The button and the space right of the label take no links, so the expected shape is the
        // untouched tree.
        QTest::newRow("button") << "Work/Tools" << int(Zone::OnButton) << false
                                << "Work(Tools(Compilers),Zeta,Library),Home(Soup,Recipes)";
        QTest::newRow("right of label") << "Work/Tools" << int(Zone::RightOfLabel) << false
                                        << "Work(Tools(Compilers),Zeta,Library),Home(Soup,Recipes)";
    }
    void dropsFromBrowsers()
    {
        QFETCH(QString, target);
        QFETCH(int, zone);
        QFETCH(bool, taken);
        QFETCH(QString, shape);
        // Selects a node that no accepting row uses as its target, so the link's new place can
        // come only from the pointer.
        select(QStringLiteral("Work/Tools"));
        const QPoint point = f.pointIn(f.find(target), Zone(zone));
        QCOMPARE(
            dropOutside(point, firefoxLink(QStringLiteral("https://page.example/"), QStringLiteral("Page"))),
            taken);
        QCOMPARE(f.shape(), shape);
        QCOMPARE(stack()->count(), taken ? 1 : 0);
        QCOMPARE(f.form->isModified(), taken);
        // Refused rows leave no step behind, so there is nothing to select or undo for them.
        if (taken) {
            const QModelIndex page = f.form->selection()->current();
            QCOMPARE(page.data().toString(), QStringLiteral("Page"));
            // The list is optional, so the comparison also demands that there is one. It holds the
            // title, the address without its scheme, the kind and a space as comment.
            QCOMPARE(f.notebook()->nodeFromIndex(page)->detailList(),
                     std::optional<QStringList>(QStringList{"Page", "page.example/", "Https", " "}));
            action("Undo1")->trigger();
            QCOMPARE(f.shape(), QStringLiteral("Work(Tools(Compilers),Zeta,Library),Home(Soup,Recipes)"));
        }
    }

    void dropOfSeveralLinks()
    {
        const QStringList urls = {"https://one.example/a", "https://two.example/b/", "javascript:void(0)"};
        QVERIFY(dropOutside(f.pointIn(f.find(QStringLiteral("Home")), Zone::OnLabel), chromiumLinks(urls)));
        QCOMPARE(f.shape(),
                 QStringLiteral(
                     "Work(Tools(Compilers),Zeta,Library),Home(Soup,Recipes,one.example/a,two.example/b)"));
        // Both added links share one step. The refused third neither stops the other two nor
        // passes in silence: the message counts it.
        QCOMPARE(stack()->count(), 1);
        QCOMPARE(statusBar()->currentMessage(),
                 QStringLiteral("2 links added, 1 left out: \"javascript:\" addresses are not kept"));
    }

    void dropsThatAreRefused()
    {
        const QStringList before = f.dump();
        const QPoint home = f.pointIn(f.find(QStringLiteral("Home")), Zone::OnLabel);
        // Text that holds no link, code only, and a move the other program would complete by removing.
        auto *prose = new QMimeData;
        prose->setText(QStringLiteral("some words"));
        QVERIFY(!dropOutside(home, prose));
        QVERIFY(!dropOutside(home, chromiumLinks({QStringLiteral("javascript:alert(1)")})));
        // Only a move is on offer here, so the tree must refuse; dropOutside() would also count an
        // accepted move as not taken.
        QVERIFY(!dropOutside(home, firefoxLink(QStringLiteral("https://x.example"), QStringLiteral("X")),
                             Qt::MoveAction));
        // Below the last row.
        const QRect last = f.tree()->visualRect(f.form->selection()->toView(f.find(QStringLiteral("Home"))));
        QVERIFY(!dropOutside(QPoint(30, last.bottom() + 20),
                             chromiumLinks({QStringLiteral("https://x.example")})));
        QCOMPARE(f.dump(), before);
        QCOMPARE(stack()->count(), 0);
    }

    void dragOutOffersTheCopyFormatsAndStaysAMove()
    {
        auto *commands = f.form->findChild<ClipboardCommands *>();
        QVERIFY(commands);
        const QModelIndex zeta = f.find(QStringLiteral("Work/Zeta"));
        // Owned here, because this test uses the fixture's dropAt() with a borrowed pointer and
        // not dropOutside().
        std::unique_ptr<QMimeData> data(commands->dragData(f.form->selection()->toView(zeta)));
        QCOMPARE(data->text(), QStringLiteral("http://addr"));
        QVERIFY(data->hasFormat(QStringLiteral("text/x-moz-url")));
        QVERIFY(data->hasFormat(NotebookMime::SubtreeFormat));
        // As the drag carries it, with the marker of this program: a drop in the tree moves the node.
        const std::unique_ptr<QMimeData> marker(NotebookTreeView::createDragData());
        // The marker's value is taken from the view itself, so the drop recognises the drag as one
        // of this program.
        data->setData(QStringLiteral("application/x-linquary-tree-node"),
                      marker->data(QStringLiteral("application/x-linquary-tree-node")));
        f.form->selection()->select(zeta);
        const int nodes = f.notebook()->nodeCount();
        QVERIFY(f.dropAt(f.pointIn(f.find(QStringLiteral("Home")), Zone::OnLabel), data.get()));
        // A move leaves Home's children in the order Recipes, Soup, Zeta, while pasted nodes and
        // dropped links are added after the existing ones.
        QCOMPARE(f.shape(), QStringLiteral("Work(Tools(Compilers),Library),Home(Recipes,Soup,Zeta)"));
        // The same number of nodes before and after means Zeta was moved and not duplicated.
        QCOMPARE(f.notebook()->nodeCount(), nodes);
    }

    void dropFromAnotherLinquaryCopies()
    {
        // Another Linquary's drag names its own process: the subtree it carries is added, not moved.
        auto *data = new QMimeData;
        NotebookMime::fillCopyData(data, *f.notebook()->nodeFromIndex(f.find(QStringLiteral("Work/Tools"))));
        data->setData(QStringLiteral("application/x-linquary-tree-node"), QByteArray("999999999"));
        // Zeta is selected while the data carries Tools, so the shape tells adding the carried
        // subtree apart from moving the selected node.
        select(QStringLiteral("Work/Zeta"));
        QVERIFY(dropOutside(f.pointIn(f.find(QStringLiteral("Home/Recipes")), Zone::OnLabel), data));
        QCOMPARE(f.shape(),
                 QStringLiteral("Work(Tools(Compilers),Zeta,Library),Home(Soup,Recipes(Tools(Compilers)))"));
        QCOMPARE(subtree(QStringLiteral("Home/Recipes/Tools")), subtree(QStringLiteral("Work/Tools")));
        QCOMPARE(stack()->undoText(), QStringLiteral("Drop 'Tools'"));
    }

    void dropsOffWhileFiltering()
    {
        auto *field = f.form->findChild<QLineEdit *>(QStringLiteral("FindEdit"));
        QVERIFY(field);
        QTest::keyClicks(field, QStringLiteral("Soup"));
        // The filter takes effect some time after the keys are typed, so the check is repeated
        // until it holds or times out.
        QTRY_VERIFY(!f.tree()->viewport()->acceptDrops());
        // Paste still works, as Add does, on what the filter shows.
        clipboard()->setText(QStringLiteral("https://soup.example/recipe"));
        select(QStringLiteral("Home/Soup"));
        f.trigger("Paste1");
        QCOMPARE(f.notebook()->index(0, 0, f.find(QStringLiteral("Home/Soup"))).data().toString(),
                 QStringLiteral("soup.example/recipe"));
        QCOMPARE(stack()->count(), 1);
    }

    // A clipboard owner that does not answer: said at once, nothing pasted, no step.
    void silentOwnerIsNamed()
    {
        ClipboardProbe::setQuestionForTests([] { return false; });
        // The replaced question is not part of the fixture, so cleanup() would not reset it. The
        // guard restores it even when a check fails and returns early.
        const auto restore = qScopeGuard([] { ClipboardProbe::setQuestionForTests({}); });
        select(QStringLiteral("Home/Soup"));
        const QStringList before = f.dump();
        action("Paste1")->trigger();
        QCOMPARE(f.dump(), before);
        QCOMPARE(stack()->count(), 0);
        QCOMPARE(statusBar()->currentMessage(),
                 QStringLiteral("Nothing to paste: the program that holds the clipboard does not answer"));
    }

    void contextMenuIsMadeOfTheMenusActions()
    {
        QMenu *nodeMenu = f.form->findChild<QMenu *>(QStringLiteral("TreeMenu"));
        QMenu *spaceMenu = f.form->findChild<QMenu *>(QStringLiteral("TreeSpaceMenu"));
        QVERIFY(nodeMenu && spaceMenu);
        QStringList names;
        // Separators are written as "-", so the grouping of the entries is compared along with
        // their order.
        for (QAction *entry : nodeMenu->actions())
            names << (entry->isSeparator() ? QStringLiteral("-") : entry->objectName());
        QCOMPARE(names, QStringList({"Connect1", "-", "Add1", "Edit1", "Rename1", "Delete1", "-",
                                     "CopyAddress1", "Copy1", "Cut1", "Paste1"}));
        // Each is the one action the menu bar's menus show, not a copy.
        const QList<QAction *> menuBarEntries =
            f.form->findChild<QMenu *>(QStringLiteral("mFile"))->actions() +
            f.form->findChild<QMenu *>(QStringLiteral("List1"))->actions();
        for (QAction *entry : nodeMenu->actions()) {
            if (entry->isSeparator())
                continue;
            // A second action of the same name would mean that the menu holds a copy, whose
            // enabled state and shortcut could drift from the first.
            QCOMPARE(f.form->findChildren<QAction *>(entry->objectName()).size(), 1);
            // These two appear only in the context menu, so for them the test demands that neither
            // of the two menu bar menus contains them. contains() compares pointers, not texts.
            const bool treeOnly = entry->objectName() == QLatin1String("Rename1") ||
                                  entry->objectName() == QLatin1String("CopyAddress1");
            QCOMPARE(menuBarEntries.contains(entry), !treeOnly);
        }
        QCOMPARE(spaceMenu->actions(), QList<QAction *>{action("Paste1")});
        QCOMPARE(action("CopyAddress1")->text(), QStringLiteral("Copy Addre&ss"));

        // Open, every entry answers to a letter of its own and shows the key the tree takes for it.
        nodeMenu->popup(f.tree()->mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(nodeMenu->isVisible());
        QStringList letters;
        // The result is empty for a text without a mnemonic. The two checks after the loop
        // therefore cover both a missing letter and one used twice.
        for (QAction *entry : nodeMenu->actions())
            if (!entry->isSeparator())
                letters << QKeySequence::mnemonic(entry->text()).toString();
        QVERIFY2(!letters.contains(QString()), qPrintable(letters.join(u',')));
        QCOMPARE(QSet<QString>(letters.begin(), letters.end()).size(), letters.size());
        QVERIFY(action("Rename1")->text().endsWith(QStringLiteral("\tF2")));
        QVERIFY(action("Delete1")->text().endsWith(QStringLiteral("\tDel")));
        // "&Connect" and "&Copy" live in different menus of the menu bar but meet in this one, so
        // Connect answers to N while the menu is open. The part after the tab is the key shown
        // beside the entry.
        QVERIFY(action("Connect1")->text().startsWith(QStringLiteral("Co&nnect\t")));
        nodeMenu->hide();
        // Closed, the menu bar's entries read as they always do.
        QCOMPARE(action("Connect1")->text(), QStringLiteral("&Connect"));
        QCOMPARE(action("Delete1")->text(), QStringLiteral("&Delete"));
        QCOMPARE(action("Rename1")->text(), QStringLiteral("&Rename"));
    }

    void rightClickSelectsAndShowsTheMenu()
    {
        select(QStringLiteral("Work/Tools"));
        const QStringList before = f.dump();
        const QModelIndex soup = f.find(QStringLiteral("Home/Soup"));
        const QPoint point = f.pointIn(soup, Zone::OnLabel);
        QTest::mouseClick(f.tree()->viewport(), Qt::RightButton, {}, point);
        // QTest::mouseClick() sends only press and release, so the context menu event that a
        // platform would add is sent separately.
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, f.tree()->viewport()->mapToGlobal(point));
        QApplication::sendEvent(f.tree()->viewport(), &event);
        // The node under the pointer is the selected one; nothing ran until an entry is chosen.
        QCOMPARE(f.form->selection()->current(), soup);
        QMenu *menu = f.form->findChild<QMenu *>(QStringLiteral("TreeMenu"));
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(f.dump(), before);
        QCOMPARE(stack()->count(), 0);
        // Choosing Copy copies the node the menu was opened on.
        action("Copy1")->trigger();
        menu->hide();
        QCOMPARE(clipboard()->text(), QStringLiteral("http://addr"));
        QCOMPARE(NotebookMime::nodesFrom(clipboard()->mimeData()).nodes.at(0)->text(),
                 QStringLiteral("Soup"));

        // On empty space: the menu with Paste alone. The Menu key opens the node's menu.
        const QRect last =
            f.tree()->visualRect(f.form->selection()->toView(f.find(QStringLiteral("Home/Recipes"))));
        // Recipes is the last visible row, so a point 20 pixels below its bottom edge lies on no
        // node.
        const QPoint empty(30, last.bottom() + 20);
        QContextMenuEvent onSpace(QContextMenuEvent::Mouse, empty, f.tree()->viewport()->mapToGlobal(empty));
        QApplication::sendEvent(f.tree()->viewport(), &onSpace);
        QMenu *spaceMenu = f.form->findChild<QMenu *>(QStringLiteral("TreeSpaceMenu"));
        QTRY_VERIFY(spaceMenu->isVisible());
        spaceMenu->hide();
        // A keyboard event goes to the tree and not to its viewport, as the tree has the focus,
        // and its position names no node: the current one decides which menu opens.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), f.tree()->mapToGlobal(QPoint()));
        QApplication::sendEvent(f.tree(), &key);
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
    }

    void keysOfTheTree()
    {
        QStringList opened;
        // Stands in for the shell, so no browser is started, and reports success. The list is
        // captured by reference and is declared before the guard below, so the opener is reset
        // before the list goes out of scope.
        setShellOpener([&opened](const QString &file, const QString &, const QString &, int) {
            opened << file;
            return ShellOpenAccepted;
        });
        auto restore = qScopeGuard([] { setShellOpener({}); });
        // Return on an item connects; so does a double-click on an item without children.
        select(QStringLiteral("Work/Zeta"));
        QTest::keyClick(f.tree(), Qt::Key_Return);
        QCOMPARE(opened, QStringList{"http://addr"});
        const QModelIndex soup = f.find(QStringLiteral("Home/Soup"));
        doubleClick(f.pointIn(soup, Zone::OnLabel));
        // One entry more, not two: the single click that begins a double-click must not open the
        // address as well.
        QCOMPARE(opened.size(), 2);
        // A node with children expands and collapses instead.
        const QModelIndex tools = f.find(QStringLiteral("Work/Tools"));
        // Checked first, because the double-click toggles: only from an expanded node does it
        // prove a collapse.
        QVERIFY(f.tree()->isExpanded(f.form->selection()->toView(tools)));
        doubleClick(f.pointIn(tools, Zone::OnLabel));
        QVERIFY(!f.tree()->isExpanded(f.form->selection()->toView(tools)));
        QCOMPARE(opened.size(), 2);

        // Delete removes the selected item, as Ctrl+D does.
        select(QStringLiteral("Work/Zeta"));
        QTest::keyClick(f.tree(), Qt::Key_Delete);
        QCOMPARE(f.shape(), QStringLiteral("Work(Tools(Compilers),Library),Home(Soup,Recipes)"));
        // Ctrl+C and Ctrl+V in the tree.
        select(QStringLiteral("Work/Library"));
        // Sent as real key presses instead of triggered actions, so the shortcuts themselves are
        // covered.
        QTest::keyClick(f.tree(), Qt::Key_C, Qt::ControlModifier);
        select(QStringLiteral("Home"));
        QTest::keyClick(f.tree(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.shape(), QStringLiteral("Work(Tools(Compilers),Library),Home(Soup,Recipes,Library)"));
    }

    void commentPaneKeepsItsCopy()
    {
        select(QStringLiteral("Work/Zeta"));
        auto *pane = f.form->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
        pane->setFocus();
        pane->selectAll();
        QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard()->text(), QStringLiteral("note of Zeta"));
    }
};

// Creates the application object that the widgets and the clipboard need, then runs the private
// slots. The include after it brings in the generated code that Q_OBJECT requires for a class
// defined in a source file.
QTEST_MAIN(TstClipboard)
#include "tst_clipboard.moc"
