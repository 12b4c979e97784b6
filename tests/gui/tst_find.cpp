// Tests of the find field in the window: filtering as one types, expansion saved and given back,
// drag and drop off, the count, Escape, highlighting, and the commands on a filtered selection.
#include "FindHighlightDelegate.h"
#include "NotebookFilterModel.h"
#include "TListForm.h"
#include "TMainForm.h"
#include "TURL.h"
#include "TestDialogs.h"
#include "TreeSelection.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

// Drives the main window through real key presses and actions, and checks how finding changes the
// tree, the count and the commands. init() builds a new form with the same nine nodes before each
// test, and cleanup() takes it down, so no test sees another's edits. Two sets of indexes are in
// play: node() returns notebook indexes, while the tree shows a filter model over them, and
// selection()->toView() leads from the first to the second. Most tests go through type(), which
// waits until the filter model has taken the text; what they compare next must already be up to
// date by then.
class TstFind : public QObject
{
    Q_OBJECT

private:
    // Declared before the form, so it is destroyed after it even when cleanup() has not run.
    std::unique_ptr<TestDialogs> m_dialogs;
    std::unique_ptr<TMainForm> m_form;
    QStringList m_opened;

    // Indexes of this model belong to the notebook and hold for hidden nodes too. They must not be
    // handed to the tree, whose model is the filter; convert them with toView() first.
    NotebookModel *notebook() const { return m_form->notebook(); }
    QTreeView *tree() const { return m_form->treeView(); }
    // Looked up by object name on each call, so nothing dangles when the form is replaced between
    // tests. A renamed widget gives null here.
    QLineEdit *field() const { return m_form->findChild<QLineEdit *>(QStringLiteral("FindEdit")); }
    QLabel *count() const { return m_form->findChild<QLabel *>(QStringLiteral("FindCount")); }
    QAction *action(const char *name) const { return m_form->findChild<QAction *>(QLatin1String(name)); }

    // Lines in the order a node keeps them: title, address, kind, then any number of comment
    // lines. The edit test reads them back with LineTitle and LineAddress.
    static QStringList item(const QString &title, const QString &address, const QString &kind,
                            const QStringList &comments)
    {
        return QStringList{title, address, kind} + comments;
    }

    // Web
    //   Café Central    cafecentral.at   Http   "Vienna coffee house"
    //   Mail            jo@example.org   Email  "Ask about the ZEBRA project"
    //   Python docs     docs.python.org  Http   "Reference manual"
    //     Library       docs.python.org/3/library  Http  "Standard modules"
    //     Tutorial      docs.python.org/3/tutorial Http  "First steps"
    // Tools
    //   Compilers       gcc.gnu.org      Http   "GNU"
    //     Clang         clang.llvm.org   Http   "LLVM"       tags "Toolchain", "Native"
    // (Library has the keyword "pyref")
    void fill()
    {
        // The title serves both as the node's text and as its first line. Title and comment are
        // read as UTF-8, since "Café Central" would be garbled as Latin-1; address and kind are
        // plain ASCII. The returned index is the parent for the next level.
        auto add = [this](const QModelIndex &parent, const char *title, const char *address, const char *kind,
                          const char *comment) {
            const QString t = QString::fromUtf8(title);
            return m_form->AddItemNode(
                t, parent,
                item(t, QLatin1String(address), QLatin1String(kind), {QString::fromUtf8(comment)}));
        };
        const QModelIndex web = m_form->AddModel(QStringLiteral("Web"));
        add(web, "Café Central", "cafecentral.at", "Http", "Vienna coffee house");
        add(web, "Mail", "jo@example.org", "Email", "Ask about the ZEBRA project");
        const QModelIndex python = add(web, "Python docs", "docs.python.org", "Http", "Reference manual");
        const QModelIndex library =
            add(python, "Library", "docs.python.org/3/library", "Http", "Standard modules");
        // "pyref" stands in no title, address or comment, so a hit for it can come from the record
        // alone.
        NodeRecord keyword;
        keyword.keyword = QStringLiteral("pyref");
        notebook()->setNodeRecord(library, std::make_shared<const NodeRecord>(keyword));
        add(python, "Tutorial", "docs.python.org/3/tutorial", "Http", "First steps");
        const QModelIndex tools = m_form->AddModel(QStringLiteral("Tools"));
        const QModelIndex compilers = add(tools, "Compilers", "gcc.gnu.org", "Http", "GNU");
        const QModelIndex clang = add(compilers, "Clang", "clang.llvm.org", "Http", "LLVM");
        // As with the keyword, neither tag is found in the text lines of a node. The order
        // Toolchain, Native is the reverse of the one searched for in the "tags" row.
        NodeRecord tags;
        tags.tags = QStringList{QStringLiteral("Toolchain"), QStringLiteral("Native")};
        notebook()->setNodeRecord(clang, std::make_shared<const NodeRecord>(tags));
    }

    // Searches depth first and returns the first node with this text: for "Clang" it goes through
    // all of Web, then Tools, Compilers and Clang. Titles therefore have to be unique in the
    // sample. The result is an invalid index when there is no such node, which the tests use to
    // prove a deletion. It is a plain index, so look a node up again after rows were added or
    // removed.
    QModelIndex node(const QString &text, const QModelIndex &parent = {}) const
    {
        for (int i = 0; i < notebook()->rowCount(parent); ++i) {
            const QModelIndex child = notebook()->index(i, 0, parent);
            if (child.data().toString() == text)
                return child;
            if (const QModelIndex deeper = node(text, child); deeper.isValid())
                return deeper;
        }
        return {};
    }

    // The rows the tree lays out (expanded parents only), as paths, top to bottom.
    QStringList visibleRows(const QModelIndex &parent = {}, const QString &prefix = {}) const
    {
        // Walks the tree's own model, so nodes the filter hides are left out. A closed parent is
        // listed itself but its children are not: with only Web open the last entries are
        // "Web/Python docs" and "Tools".
        QStringList out;
        const QAbstractItemModel *model = tree()->model();
        for (int i = 0; i < model->rowCount(parent); ++i) {
            const QModelIndex child = model->index(i, 0, parent);
            const QString path = prefix + child.data().toString();
            out << path;
            if (tree()->isExpanded(child))
                out << visibleRows(child, path + u'/');
        }
        return out;
    }

    // The expanded state of every notebook node that has children.
    QMap<QString, bool> expansion(const QModelIndex &parent = {}) const
    {
        // Walks the notebook rather than the view, so it also sees nodes below a closed parent,
        // such as Compilers under a closed Tools. The key is the bare title, without a path; two
        // parents of the same title would overwrite each other. It is called while nothing is
        // filtered, when each node has a place in the view.
        QMap<QString, bool> out;
        for (int i = 0; i < notebook()->rowCount(parent); ++i) {
            const QModelIndex child = notebook()->index(i, 0, parent);
            if (notebook()->rowCount(child) > 0) {
                out.insert(child.data().toString(), tree()->isExpanded(m_form->selection()->toView(child)));
                out.insert(expansion(child));
            }
        }
        return out;
    }

    void type(const QString &text)
    {
        // Selecting the old text first makes the new keys replace it. An empty text sends no keys,
        // so that case has to clear the field instead.
        field()->setFocus();
        field()->selectAll();
        if (text.isEmpty())
            field()->clear();
        else
            QTest::keyClicks(field(), text);
        // Compares the filter model's text, not the field's: the field changes with each key, but
        // the filter may follow later. Without this wait a test could read the rows of the
        // previous search.
        auto *filter = qobject_cast<NotebookFilterModel *>(tree()->model());
        QTRY_COMPARE(filter->findText(), text);
    }

    void selectInView(const QString &text)
    {
        // The view index is invalid while the filter hides the node, so a search that does not
        // show it fails here with its name.
        const QModelIndex viewIndex = m_form->selection()->toView(node(text));
        QVERIFY2(viewIndex.isValid(), qPrintable(text + QStringLiteral(" is not shown")));
        tree()->setFocus();
        tree()->selectionModel()->setCurrentIndex(viewIndex, QItemSelectionModel::ClearAndSelect);
        // The selection was made with a view index and is read back as a notebook index; equality
        // shows that the mapping works in both directions.
        QCOMPARE(m_form->selection()->current(), node(text));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Moves the writable standard locations to Qt's test folders, away from the user's own
        // settings. The locale is fixed because the count is compared as text: 1210 has to read
        // "1,210" on every machine.
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void init()
    {
        m_opened.clear();
        // Notes the file and reports success without starting a program. It is set before the form
        // exists, and as the lambda holds this object, cleanup() takes it out again.
        setShellOpener([this](const QString &file, const QString &, const QString &, int) {
            m_opened << file;
            return ShellOpenAccepted;
        });
        m_dialogs = std::make_unique<TestDialogs>();
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        // Key clicks and focus checks need an active window; hasFocus() is false for a widget in
        // an inactive one.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        fill();
    }
    void cleanup()
    {
        // The form goes first, while the dialog helper and the opener are still in place for
        // whatever it does on closing.
        m_form.reset();
        m_dialogs.reset();
        setShellOpener({});
    }

    void fieldSitsInTheToolbarRowAndMenu()
    {
        QVERIFY(field());
        QCOMPARE(field()->placeholderText(), QStringLiteral("Find"));
        QVERIFY(field()->isClearButtonEnabled());
        auto *bar = m_form->findChild<QToolBar *>(QStringLiteral("FindBar"));
        QVERIFY(bar);
        QVERIFY(bar->isAncestorOf(field()));
        QCOMPARE(m_form->toolBarArea(bar), Qt::TopToolBarArea);
        QVERIFY(!m_form->toolBarBreak(bar));
        auto *toolbar = m_form->findChild<QWidget *>(QStringLiteral("Toolbar"));
        QVERIFY(toolbar);
        // Same height and no toolbar break mean one row. The next check puts the find bar to the
        // right of the other toolbar, without overlap. Both positions exist because init() has
        // shown the window.
        QCOMPARE(bar->y(), toolbar->y());
        QVERIFY(bar->x() >= toolbar->x() + toolbar->width());

        auto *edit = m_form->findChild<QMenu *>(QStringLiteral("List1"));
        const QList<QAction *> actions = edit->actions();
        QCOMPARE(actions.constLast(), action("Find1"));
        QVERIFY(actions.at(actions.size() - 2)->isSeparator());
        QCOMPARE(action("Find1")->text(), QStringLiteral("&Find..."));
        QCOMPARE(action("Find1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        QVERIFY(m_form->statusBar()->isAncestorOf(count()));
    }

    void ctrlFFocusesTheFieldAndEscapeGoesBack()
    {
        tree()->setFocus();
        // The key goes to the tree, not the field, so the shortcut has to work from where the user
        // usually is.
        QTest::keyClick(tree(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(field()->hasFocus());
        QTest::keyClicks(field(), QStringLiteral("zebra"));
        QTRY_COMPARE(visibleRows(), (QStringList{"Web", "Web/Mail"}));
        // The checks after Escape do not wait: text, focus, count and rows have to be back when
        // the key has been handled. The two rows are Web and Tools.
        QTest::keyClick(field(), Qt::Key_Escape);
        QVERIFY(field()->text().isEmpty());
        QVERIFY(tree()->hasFocus());
        QCOMPARE(count()->text(), QString());
        QCOMPARE(tree()->model()->rowCount(), 2);
    }

    void filtersAsOneTypes_data()
    {
        // The count gives the matches out of all nine nodes. Ancestors shown only to lead to a
        // match are not counted: "llvm" shows three rows but reads "1 of 9".
        QTest::addColumn<QString>("words");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("countText");
        // Library and Tutorial match as well, because their addresses hold both words; hence
        // three.
        QTest::newRow("words in any order")
            << QStringLiteral("python docs")
            << QStringList{"Web", "Web/Python docs", "Web/Python docs/Library", "Web/Python docs/Tutorial"}
            << QStringLiteral("3 of 9");
        QTest::newRow("accents ignored")
            << QStringLiteral("cafe") << QStringList{"Web", "Web/Café Central"} << QStringLiteral("1 of 9");
        QTest::newRow("comment line")
            << QStringLiteral("first STEPS")
            << QStringList{"Web", "Web/Python docs", "Web/Python docs/Tutorial"} << QStringLiteral("1 of 9");
        QTest::newRow("deep match, ancestors kept and expanded")
            << QStringLiteral("llvm") << QStringList{"Tools", "Tools/Compilers", "Tools/Compilers/Clang"}
            << QStringLiteral("1 of 9");
        QTest::newRow("nothing") << QStringLiteral("nowhere") << QStringList{} << QStringLiteral("0 of 9");
        QTest::newRow("tags") << QStringLiteral("native toolchain")
                              << QStringList{"Tools", "Tools/Compilers", "Tools/Compilers/Clang"}
                              << QStringLiteral("1 of 9");
        QTest::newRow("keyword") << QStringLiteral("pyref")
                                 << QStringList{"Web", "Web/Python docs", "Web/Python docs/Library"}
                                 << QStringLiteral("1 of 9");
        // Compilers matches by its host, gcc.gnu.org, and Clang by its tag Native, so two of the
        // three rows count. The tag is found although the case differs.
        QTest::newRow("terms, or") << QStringLiteral("host:gnu.org OR #native")
                                   << QStringList{"Tools", "Tools/Compilers", "Tools/Compilers/Clang"}
                                   << QStringLiteral("2 of 9");
        // Python docs has "docs" in its title and is ruled out as a match, but stays in view as
        // the parent of the two that match by address.
        QTest::newRow("not") << QStringLiteral("docs -title:docs")
                             << QStringList{"Web", "Web/Python docs", "Web/Python docs/Library",
                                            "Web/Python docs/Tutorial"}
                             << QStringLiteral("2 of 9");
    }
    void filtersAsOneTypes()
    {
        QFETCH(QString, words);
        QFETCH(QStringList, rows);
        QFETCH(QString, countText);
        type(words);
        QCOMPARE(visibleRows(), rows);
        QCOMPARE(count()->text(), countText);
    }

    // A text that is not a query leaves the last result in view and says what is wrong with it.
    void faultKeepsTheLastResult()
    {
        type(QStringLiteral("llvm"));
        const QStringList rows{"Tools", "Tools/Compilers", "Tools/Compilers/Clang"};
        QCOMPARE(visibleRows(), rows);
        // The tooltip doubles as the place for the fault, so the usual text is kept to check that
        // it comes back.
        const QString idle = field()->toolTip();
        // Typed at the end of the field, making "llvm OR". type() would replace the text instead
        // of adding to it.
        QTest::keyClicks(field(), QStringLiteral(" OR"));
        QTRY_COMPARE(count()->text(),
                     QStringLiteral("Not a query: A term is missing here: OR needs one on each side, a minus "
                                    "one after it."));
        QCOMPARE(field()->toolTip(),
                 QStringLiteral("A term is missing here: OR needs one on each side, a minus one after it."));
        QCOMPARE(visibleRows(), rows);
        // The place is underlined in red.
        auto redPixels = [this] {
            const QImage image = field()->grab().toImage();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Takes a range of reds rather than one exact colour, as the line may be
                    // blended with the background.
                    n += c.red() > 200 && c.green() < 150 && c.blue() < 150 ? 1 : 0;
                }
            return n;
        };
        QVERIFY(redPixels() > 3);
        // Completes the text to "llvm OR zebra", a valid query: Clang matches by its comment, Mail
        // by its own. The count, tooltip and underline must all recover along with the rows.
        QTest::keyClicks(field(), QStringLiteral(" zebra"));
        QTRY_COMPARE(visibleRows(),
                     (QStringList{"Web", "Web/Mail", "Tools", "Tools/Compilers", "Tools/Compilers/Clang"}));
        QCOMPARE(count()->text(), QStringLiteral("2 of 9"));
        QCOMPARE(field()->toolTip(), idle);
        QCOMPARE(redPixels(), 0);
        // A fault before any search shows nothing filtered.
        type(QString());
        // The last result is now the unfiltered tree, so this fault has to leave both top rows in
        // view and the model not filtering. The test waits on the count because that is where the
        // fault appears.
        QTest::keyClicks(field(), QStringLiteral("(zebra"));
        QTRY_COMPARE(count()->text(), QStringLiteral("Not a query: The parenthesis is not closed."));
        QCOMPARE(tree()->model()->rowCount(), 2);
        QVERIFY(!qobject_cast<NotebookFilterModel *>(tree()->model())->isFiltering());
    }

    // The completer offers the notebook's tags and hosts and the term names for the word typed.
    void completerOffersTagsHostsAndTerms_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("completed");
        // Accepting an offer replaces the last word alone and adds a space, ready for the next
        // one: "python #Na" becomes "python #Native ".
        QTest::newRow("tag") << "python #Na" << QStringList{"#Native"} << "python #Native ";
        // Three nodes share the host docs.python.org, yet it is offered once.
        QTest::newRow("host") << "host:docs" << QStringList{"host:docs.python.org"}
                              << "host:docs.python.org ";
        // The minus stays in front, and no space follows, since the term still needs its value
        // after the colon.
        QTest::newRow("term name") << "-ti" << QStringList{"title:"} << "-title:";
        QTest::newRow("status") << "status:f" << QStringList{"status:failing"} << "status:failing ";
    }
    void completerOffersTagsHostsAndTerms()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        QFETCH(QString, completed);
        auto *completer = m_form->findChild<QCompleter *>(QStringLiteral("FindCompleter"));
        QVERIFY(completer);
        field()->setFocus();
        QTest::keyClicks(field(), typed);
        QTRY_VERIFY(completer->popup()->isVisible());
        QStringList shown;
        // completionModel() holds just the offers that fit the typed word, so an offer too many
        // fails as surely as a missing one.
        for (int i = 0; i < completer->completionModel()->rowCount(); ++i)
            shown << completer->completionModel()->index(i, 0).data().toString();
        QCOMPARE(shown, offered);
        // Down picks the first offer, Return accepts it. The keys go to the popup, which has the
        // keyboard while it is open.
        QTest::keyClick(completer->popup(), Qt::Key_Down);
        QTest::keyClick(completer->popup(), Qt::Key_Return);
        QTRY_COMPARE(field()->text(), completed);
        // Plain words are left alone.
        field()->clear();
        QTest::keyClicks(field(), QStringLiteral("zebra"));
        QVERIFY(!completer->popup()->isVisible());
    }

    void countUsesTheGroupSeparator()
    {
        const QModelIndex big = m_form->AddModel(QStringLiteral("Big"));
        // "needle" falls on the items 7, 107 and so on to 1107, which makes 12. The total is the 9
        // sample nodes, Big itself and its 1200 items: 1,210.
        for (int i = 0; i < 1200; ++i)
            m_form->AddItemNode(
                QStringLiteral("Item %1").arg(i), big,
                item(QStringLiteral("Item %1").arg(i), QStringLiteral("a.org"), QStringLiteral("Http"),
                     {i % 100 == 7 ? QStringLiteral("a needle here") : QStringLiteral("hay")}));
        type(QStringLiteral("needle"));
        QCOMPARE(count()->text(), QStringLiteral("12 of 1,210"));
        // Edits while filtering are counted again.
        m_form->AddItemNode(
            QStringLiteral("Needle"), big,
            item(QStringLiteral("Needle"), QStringLiteral("n.org"), QStringLiteral("Http"), {}));
        // The new item matches by its title, so both numbers go up by one. Nothing was typed, so
        // the test has to wait for the recount.
        QTRY_COMPARE(count()->text(), QStringLiteral("13 of 1,211"));
        type(QString());
        QCOMPARE(count()->text(), QString());
    }

    void clearingRestoresTheExpansion()
    {
        // Web open, Python docs open; Tools closed, but Compilers below it open.
        tree()->expand(m_form->selection()->toView(node("Web")));
        tree()->expand(m_form->selection()->toView(node("Python docs")));
        // A node can be expanded while its parent is closed. Nothing shows it on screen, yet this
        // state must survive the filter as well.
        tree()->expand(m_form->selection()->toView(node("Compilers")));
        const QMap<QString, bool> before = expansion();
        QCOMPARE(before.value("Tools"), false);
        QCOMPARE(before.value("Compilers"), true);

        // Matches Compilers, so the filter has to open Tools, which was closed.
        type(QStringLiteral("gnu"));
        QVERIFY(tree()->isExpanded(m_form->selection()->toView(node("Tools"))));
        tree()->collapse(m_form->selection()->toView(node("Compilers")));
        // Goes from one search straight to another after a node was closed by hand. The state
        // given back must be the one from before the first search, not one taken between the two.
        type(QStringLiteral("g"));
        type(QString());
        QCOMPARE(expansion(), before);
        QCOMPARE(visibleRows(),
                 (QStringList{"Web", "Web/Café Central", "Web/Mail", "Web/Python docs",
                              "Web/Python docs/Library", "Web/Python docs/Tutorial", "Tools"}));
    }

    void nodeChosenWhileFilteringStaysInView()
    {
        type(QStringLiteral("clang"));
        selectInView(QStringLiteral("Clang"));
        type(QString());
        QCOMPARE(m_form->selection()->current(), node("Clang"));
        // The test opened neither parent itself. Giving back the old expansion alone would hide
        // Clang again, so the way to the selected node has to be opened on top of it.
        QVERIFY(tree()->isExpanded(m_form->selection()->toView(node("Compilers"))));
        QVERIFY(tree()->isExpanded(m_form->selection()->toView(node("Tools"))));
    }

    // Words that hide the selected node take the selection; clearing them gives it back, or to the
    // nearest node still there when it went meanwhile.
    void clearingGivesTheSelectionBack_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("deleted"); // the selected node is deleted while hidden
        QTest::addColumn<QString>("expected");
        QTest::newRow("still there") << "Mail" << false << "Mail";
        // Library is row 0 of Python docs; once it is gone Tutorial moves up to row 0 and is
        // chosen. Deleting Tutorial, the last row, leaves nothing at its place, so the row before
        // it is taken. Clang has no siblings, which leaves the parent.
        QTest::newRow("deleted: its row's new node") << "Library" << true << "Tutorial";
        QTest::newRow("deleted: the one before") << "Tutorial" << true << "Library";
        QTest::newRow("deleted: its parent") << "Clang" << true << "Compilers";
    }
    void clearingGivesTheSelectionBack()
    {
        QFETCH(QString, selected);
        QFETCH(bool, deleted);
        QFETCH(QString, expected);
        tree()->expandAll();
        selectInView(selected);
        // The search must hide the selected node, so Clang needs other words than the rest.
        type(selected == u"Clang" ? QStringLiteral("vienna") : QStringLiteral("clang"));
        QVERIFY(!m_form->selection()->toView(node(selected)).isValid());
        QVERIFY(!m_form->selection()->current().isValid());
        // Deleted through the document with a notebook index, as the hidden node has no view index
        // and the commands act on the selection, which is empty now.
        if (deleted)
            m_form->document()->deleteNode(node(selected));
        QTest::keyClick(field(), Qt::Key_Escape);
        QCOMPARE(m_form->selection()->current(), node(expected));
        QVERIFY(tree()->hasFocus());
    }

    void dragAndDropIsOffWhileFiltering()
    {
        // Taken before filtering and compared afterwards, so the test does not depend on the
        // tree's particular settings.
        const auto mode = tree()->dragDropMode();
        const bool drag = tree()->dragEnabled();
        const bool drops = tree()->viewport()->acceptDrops();
        const QString idleTip = field()->toolTip();
        type(QStringLiteral("docs"));
        QCOMPARE(tree()->dragDropMode(), QAbstractItemView::NoDragDrop);
        QVERIFY(!tree()->dragEnabled());
        QVERIFY(!tree()->viewport()->acceptDrops());
        const QModelIndex shown = m_form->selection()->toView(node("Library"));
        // The model must refuse the drag too, not just the view. Library is shown because its
        // address holds "docs".
        QVERIFY(!tree()->model()->flags(shown).testFlag(Qt::ItemIsDragEnabled));
        QVERIFY(field()->toolTip().contains(QStringLiteral("drag and drop is off")));
        type(QString());
        QCOMPARE(tree()->dragDropMode(), mode);
        QCOMPARE(tree()->dragEnabled(), drag);
        QCOMPARE(tree()->viewport()->acceptDrops(), drops);
        QCOMPARE(field()->toolTip(), idleTip);
    }

    void newNotebookEndsTheFilter()
    {
        type(QStringLiteral("docs"));
        // The filter has to end with the command itself, without anyone clearing the field.
        action("NewItem")->trigger();
        QVERIFY(field()->text().isEmpty());
        QCOMPARE(count()->text(), QString());
        // value() gives an empty string when no row is shown, so the comparison fails instead of
        // reading past the end.
        QCOMPARE(visibleRows().value(0), QStringLiteral("Linquary"));
        QCOMPARE(tree()->dragDropMode(), tree()->dragDropMode());
    }

    void matchesAreHighlighted()
    {
        // With Web open, the title Café Central is on screen for the first count, which shows that
        // the colour comes from the search and not from the row.
        tree()->expand(m_form->selection()->toView(node("Web")));
        auto yellowPixels = [this] {
            const QImage image = tree()->viewport()->grab().toImage();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += image.pixelColor(x, y) == QColor(255, 221, 87) ? 1 : 0;
            // Counts pixels of exactly the highlight colour; blended edges of letters do not
            // count, so the filled background has to supply them.
            return n;
        };
        QCOMPARE(yellowPixels(), 0);
        type(QStringLiteral("central"));
        QVERIFY(yellowPixels() > 20);
        type(QString());
        QCOMPARE(yellowPixels(), 0);
    }

    // Tutorial is the second child of Python docs, but the first and only one shown for "steps".
    void addActsOnTheNodeSelectedThroughTheFilter()
    {
        // Checks the filter model's signals and indexes on each change while the test runs, and
        // reports a break as a test failure.
        QAbstractItemModelTester tester(tree()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        type(QStringLiteral("steps"));
        selectInView(QStringLiteral("Tutorial"));
        // The answer is queued before the action is triggered, because the dialog is handled
        // inside trigger(). The function fills in the editor and returns the dialog's result.
        m_dialogs->dialogs.enqueue([](QDialog *dialog) {
            auto *editor = qobject_cast<TListForm *>(dialog);
            editor->setTitleText(QStringLiteral("Chapter one"));
            editor->setAddressText(QStringLiteral("docs.python.org/3/tutorial/1"));
            editor->OKBtnClick();
            return int(QDialog::Accepted);
        });
        action("Add1")->trigger();
        const QModelIndex tutorial = node("Tutorial");
        QCOMPARE(notebook()->rowCount(tutorial), 1);
        QCOMPARE(notebook()->index(0, 0, tutorial).data().toString(), QStringLiteral("Chapter one"));
        // Library is row 0 in the notebook, where Tutorial is row 0 in the view. A view row used
        // without mapping would put the new item here.
        QCOMPARE(notebook()->rowCount(node("Library")), 0);
        // The new item does not hold "steps", yet it stays in view until the words change.
        QVERIFY(m_form->selection()->toView(node("Chapter one")).isValid());
    }

    void editActsOnTheNodeSelectedThroughTheFilter()
    {
        type(QStringLiteral("steps"));
        selectInView(QStringLiteral("Tutorial"));
        m_dialogs->dialogs.enqueue([](QDialog *dialog) {
            auto *editor = qobject_cast<TListForm *>(dialog);
            // Only the title is changed, so the address compared below must have come through the
            // edit untouched.
            editor->setTitleText(QStringLiteral("Beginners"));
            editor->OKBtnClick();
            return int(QDialog::Accepted);
        });
        action("Edit1")->trigger();
        QVERIFY(!node("Tutorial").isValid());
        const QModelIndex edited = node("Beginners");
        QVERIFY(edited.isValid());
        // The renamed node keeps its parent, and Library, which a mix-up of rows would have hit,
        // keeps its title.
        QCOMPARE(edited.parent(), node("Python docs"));
        QCOMPARE(notebook()->nodeFromIndex(edited)->line(LineAddress),
                 QStringLiteral("docs.python.org/3/tutorial"));
        QCOMPARE(notebook()->nodeFromIndex(node("Library"))->line(LineTitle), QStringLiteral("Library"));
        QVERIFY(m_form->selection()->toView(edited).isValid());
    }

    void deleteActsOnTheNodeSelectedThroughTheFilter()
    {
        QAbstractItemModelTester tester(tree()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        type(QStringLiteral("steps"));
        selectInView(QStringLiteral("Tutorial"));
        action("Delete1")->trigger();
        QVERIFY(!node("Tutorial").isValid());
        QVERIFY(node("Library").isValid());
        QCOMPARE(notebook()->rowCount(node("Python docs")), 1);
        // The deleted node was the one match, so both numbers fall: from 1 of 9 to 0 of 8.
        QTRY_COMPARE(count()->text(), QStringLiteral("0 of 8"));
        type(QString());
        QCOMPARE(notebook()->nodeCount(), 8);
    }

    void connectActsOnTheNodeSelectedThroughTheFilter()
    {
        // Tutorial is the second child of Python docs, but the first and only one shown.
        type(QStringLiteral("steps"));
        selectInView(QStringLiteral("Tutorial"));
        // Makes sure the case is a real one: view row 0 is notebook row 1, and taking the row
        // unmapped would open Library's address.
        QCOMPARE(tree()->currentIndex().row(), 0);
        action("Connect1")->trigger();
        QCOMPARE(m_opened, QStringList{QStringLiteral("http://docs.python.org/3/tutorial")});
    }
};

QTEST_MAIN(TstFind)
#include "tst_find.moc"
