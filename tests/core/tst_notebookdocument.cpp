// Tests of NotebookDocument without a window: every command as one undo step, the changed mark, the
// caption, open and save with typed results, and a seeded random run against an independent tree.
#include "AtomicFile.h"
#include "CfbBuilder.h"
#include "NotebookDocument.h"
#include "NotebookWalk.h"
#include "OtherUser.h"
#include "TreeDisposal.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The reference: a plain tree with its own copy of the rules (append never sorts; setting a text
// sorts the parent's group, or every group for a top-level node; a move applies the text again).
struct Ref
{
    // The texts are drawn and compared as plain strings. Copying a Ref copies its whole subtree,
    // and the random run relies on this to keep one full tree per undo state.
    QString text;
    std::optional<QStringList> lines;
    int image = 0;
    int selectedImage = 0;
    std::vector<Ref> children;
};

// Writes the children depth first and not the node itself, so the nameless root leaves no line.
// The line format has to stay the same as in dumpTree, because the two results are compared as
// they are.
void dumpRef(const Ref &node, int level, QStringList &out)
{
    for (const Ref &child : node.children) {
        out << QStringLiteral("%1%2 | %3 | %4,%5")
                   .arg(QString(level, u' '), child.text,
                        child.lines ? child.lines->join(u'/') : QStringLiteral("<none>"))
                   .arg(child.image)
                   .arg(child.selectedImage);
        dumpRef(child, level + 1, out);
    }
}

QStringList dumpRef(const Ref &root)
{
    QStringList out;
    // Level 1 is the indent of a top-level node. walkNotebook has to report the same level for the
    // models, or no line of the two dumps would match.
    dumpRef(root, 1, out);
    return out;
}

QStringList dumpTree(const NotebookNode &root)
{
    // Text, detail list and both images are covered, but records and identities are not. Tests
    // that care about those compare them separately.
    QStringList out;
    walkNotebook(root, [&out](const NotebookNode &n, int level) {
        out << QStringLiteral("%1%2 | %3 | %4,%5")
                   .arg(QString(level, u' '), n.text(),
                        n.detailList() ? n.detailList()->join(u'/') : QStringLiteral("<none>"))
                   .arg(n.imageIndex())
                   .arg(n.selectedImageIndex());
    });
    return out;
}

// Texts of lower-case letters only, so plain comparison and the collation agree.
void sortGroup(Ref &parent)
{
    // The sort must be stable. Short random words repeat often, and two nodes with the same text
    // can differ in address or children, so swapping them would show up in the dump.
    std::stable_sort(parent.children.begin(), parent.children.end(),
                     [](const Ref &a, const Ref &b) { return a.text < b.text; });
}

// Sorts the group directly below the node and then every group under it. Called with the root, it
// puts the models in order too.
void sortAll(Ref &node)
{
    sortGroup(node);
    for (Ref &child : node.children)
        sortAll(child);
}

// A node of the reference by its path of rows.
Ref &at(Ref &root, const std::vector<int> &path)
{
    // An empty path gives the root, which makes a top-level node's parent path work without a
    // special case. Rows are not checked, so the path must fit the tree as it is now. The
    // reference returned goes stale once a group above it grows, shrinks or is sorted.
    Ref *node = &root;
    for (int row : path)
        node = &node->children[size_t(row)];
    return *node;
}

QModelIndex indexAt(const NotebookModel &model, const std::vector<int> &path)
{
    // Starts from the invalid index, which stands for the top of the tree, so an empty path gives
    // that back. The same path then names the same node here and in at(), as long as both trees
    // agree.
    QModelIndex index;
    for (int row : path)
        index = model.index(row, 0, index);
    return index;
}

// Applies a text as the model does: the parent's group, or every group for a top-level node.
void setText(Ref &root, const std::vector<int> &path, const QString &text)
{
    // The path must not be empty. The text goes in before the sort, and after the sort the path
    // may name another node, so anything else to be changed on this node has to be changed before
    // this call.
    at(root, path).text = text;
    // A path of one row is a top-level node, and there the sort runs through the whole tree. With
    // path {0,2} only the children of {0} are sorted.
    if (path.size() == 1)
        sortAll(root);
    else
        sortGroup(at(root, std::vector<int>(path.begin(), path.end() - 1)));
}

// Every node's path, in tree order.
void allPaths(const Ref &node, std::vector<int> &prefix, std::vector<std::vector<int>> &out)
{
    // A parent's path comes before those of its children: m(a,b),k gives {0}, {0,0}, {0,1}, {1}.
    // The prefix is one shared vector, pushed and popped around the recursion, so it is back to
    // its starting value at the end.
    for (int row = 0; row < int(node.children.size()); ++row) {
        prefix.push_back(row);
        out.push_back(prefix);
        allPaths(node.children[size_t(row)], prefix, out);
        prefix.pop_back();
    }
}

bool isPrefix(const std::vector<int> &a, const std::vector<int> &b)
{
    // Equal paths count as a prefix, so a node is taken to lie in its own subtree; the refused
    // moves and the choice of outermost nodes depend on that. The length test comes first because
    // std::equal would otherwise read past the end of a shorter b.
    return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// The order of the lines matters: title, address, type, note. editItem takes the node's text from
// the first one, and line(LineType) reads the third.
QStringList item(const QString &title, const QString &address = QStringLiteral("addr"))
{
    return {title, address, QStringLiteral("Http"), QStringLiteral("note")};
}

std::unique_ptr<NotebookNode> subtree(const QString &text, int children)
{
    // The children are named by adding a letter to the text: "P" with one child gives P(Pa), and
    // "ab" with two gives ab(aba,abb). Lower-case input stays lower-case, as the reference's plain
    // sort needs.
    auto node = std::make_unique<NotebookNode>(text, item(text), ImageClosedFolder, ImageOpenFolder);
    for (int i = 0; i < children; ++i) {
        const QString childText = text + QChar(u'a' + i);
        node->appendChild(
            std::make_unique<NotebookNode>(childText, item(childText), ImageClosedFolder, ImageOpenFolder));
    }
    return node;
}

// Every node's identity, in tree order.
QList<quint64> identities(const NotebookNode &root)
{
    QList<quint64> out;
    // Walks with its own stack instead of recursion. The root is only the starting point, and its
    // identity is left out.
    std::vector<const NotebookNode *> pending{&root};
    while (!pending.empty()) {
        const NotebookNode *n = pending.back();
        pending.pop_back();
        if (n != &root)
            out.append(n->id());
        // Children are pushed last first, so the first child is popped next and the order is the
        // same as in the dumps: parent, then its children from the top.
        for (int i = n->childCount() - 1; i >= 0; --i)
            pending.push_back(n->child(i));
    }
    return out;
}

Ref refSubtree(const QString &text, int children)
{
    // Has to build the same names, lines and images as subtree(), in the same order, or the
    // inserted nodes would differ from the reference at once.
    Ref node{text, item(text), ImageClosedFolder, ImageOpenFolder, {}};
    for (int i = 0; i < children; ++i) {
        const QString childText = text + QChar(u'a' + i);
        node.children.push_back({childText, item(childText), ImageClosedFolder, ImageOpenFolder, {}});
    }
    return node;
}

} // namespace

// Each test makes its own NotebookDocument, and only the temporary folder is shared. Qt Test runs
// the private slots, feeds a test from the slot of the same name ending in _data, and calls
// initTestCase before the rest wherever it is declared.
class TestNotebookDocument : public QObject
{
    Q_OBJECT
private:
    // Removed with its contents when the test object goes. The tests that write here use different
    // file names, so none finds another one's file.
    QTemporaryDir m_dir;

    // Work(Tools(Compilers),Zeta,Library),Home(Soup): groups left unsorted, as built.
    static void build(NotebookDocument &doc)
    {
        // Goes through addModel and addItemNode, which append and leave no undo step. Tools, Zeta,
        // Library is not in alphabetical order, so a command that sorts the group can be told from
        // one that doesn't: sorted, it reads Library, Tools, Zeta.
        const QModelIndex work = doc.addModel(QStringLiteral("Work"));
        const QModelIndex tools =
            doc.addItemNode(QStringLiteral("Tools"), work, item(QStringLiteral("Tools")));
        doc.addItemNode(QStringLiteral("Compilers"), tools, item(QStringLiteral("Compilers")));
        doc.addItemNode(QStringLiteral("Zeta"), work, item(QStringLiteral("Zeta")));
        doc.addItemNode(QStringLiteral("Library"), work, item(QStringLiteral("Library")));
        const QModelIndex home = doc.addModel(QStringLiteral("Home"));
        doc.addItemNode(QStringLiteral("Soup"), home, item(QStringLiteral("Soup")));
    }
    static QModelIndex find(const NotebookDocument &doc, const QString &path)
    {
        // Takes one text per level, split at slashes: "Work/Tools" looks for Work among the
        // models, then for Tools below it. The first match wins, so a text must be unique in its
        // group for the result to be certain.
        QModelIndex index;
        for (const QString &text : path.split(u'/')) {
            const QModelIndexList hits = doc.model()->match(doc.model()->index(0, 0, index), Qt::DisplayRole,
                                                            text, 1, Qt::MatchExactly);
            if (hits.isEmpty())
                return {};
            index = hits.first();
        }
        return index;
    }
    static QString shape(const NotebookModel &m, const QModelIndex &parent = {})
    {
        // Gives texts and nesting only, with brackets just where a node has children: a Home that
        // lost its one link reads "Home", not "Home()". Changes to lines, images or records do not
        // show here.
        QStringList parts;
        for (int row = 0; row < m.rowCount(parent); ++row) {
            const QModelIndex child = m.index(row, 0, parent);
            QString part = child.data().toString();
            if (m.rowCount(child) > 0)
                part += u'(' + shape(m, child) + u')';
            parts << part;
        }
        return parts.join(u',');
    }

private Q_SLOTS:
    // Add dates a node; an edit that changes something sets its changed time and its tags, undo puts
    // the record back; an edit accepted as it was, a move and Connect's note leave the texts' date.
    void recordsThroughCommands()
    {
        NotebookDocument doc;
        const QModelIndex model = doc.addModel(QStringLiteral("m"));
        // Taken before the add, so the node's time can't be smaller. The checks use >= because
        // both can fall on the same tick of the clock.
        const qint64 before = recordNow();
        const QModelIndex added = doc.addItem(model, item(QStringLiteral("a")), {QStringLiteral("t")});
        // The node pointer is held through the edits, the undo and the move, so the document must
        // keep the same object alive. Its index is asked for again before each use, since a sort
        // or a move can change the row.
        NotebookNode *node = doc.model()->nodeFromIndex(added);
        const quint64 id = node->id();
        const NodeRecord first = node->record();
        QVERIFY(first.added >= before && first.modified == first.added);
        QCOMPARE(first.tags, QStringList{QStringLiteral("t")});

        // The same list again and no tags given: the record has to stay equal as a whole, so
        // leaving the tags out must not clear them.
        doc.editItem(doc.model()->indexFromNode(node), item(QStringLiteral("a")));
        QVERIFY(node->record() == first);
        doc.editItem(doc.model()->indexFromNode(node), item(QStringLiteral("a"), QStringLiteral("other")),
                     QStringList{QStringLiteral("u")});
        QVERIFY(node->record().modified >= first.modified);
        QCOMPARE(node->record().added, first.added);
        QCOMPARE(node->record().tags, QStringList{QStringLiteral("u")});
        // The whole record is kept, not just its times. Undo and redo must bring back the exact
        // values, and a redo that took the current time again could fail here.
        const NodeRecord edited = node->record();
        doc.history()->undo();
        QVERIFY(node->record() == first);
        doc.history()->redo();
        QVERIFY(node->record() == edited);

        const QModelIndex other = doc.addModel(QStringLiteral("k"));
        QVERIFY(doc.moveNode(doc.model()->indexFromNode(node), other, NotebookModel::AttachMode::AddChild));
        QVERIFY(node->record() == edited);
        // Clears the mark after the steps so far, so the check below shows that noteOpened itself
        // doesn't set it.
        doc.setModified(false);
        doc.noteOpened(doc.model()->indexFromNode(node));
        QVERIFY(node->record().opened >= edited.modified);
        QCOMPARE(node->record().modified, edited.modified);
        QVERIFY(!doc.isModified());
        QCOMPARE(node->id(), id);
    }

    // A check's history is kept as one step that marks the notebook changed but not the item's texts'
    // date; a changed address (an edit, an archived copy's) clears it, a changed title keeps it.
    void checkHistoryThroughCommands()
    {
        NotebookDocument doc;
        const QModelIndex model = doc.addModel(QStringLiteral("m"));
        const QModelIndex added =
            doc.addItem(model, item(QStringLiteral("a"), QStringLiteral("http://a.example/")));
        NotebookNode *node = doc.model()->nodeFromIndex(added);
        // Builds the index anew at each use, because the edits below change the text and with it
        // possibly the row.
        const auto index = [&] {
            return doc.model()->indexFromNode(node);
        };
        doc.setModified(false);
        // Starts from a copy of the node's record and changes only the check, so comparing the
        // whole record afterwards also shows that the dates and tags were left alone.
        NodeRecord checked = node->record();
        checked.check = {1000, CheckHistory::Outcome::Failed, 4, 404, 1000, 1};
        doc.setRecords({{index(), std::make_shared<const NodeRecord>(checked)}}, StepKind::CheckLinks);
        QVERIFY(doc.isModified());
        // A step on a single node carries that node's text and the count 1, even when it went in
        // through a call that takes a list.
        QCOMPARE(doc.undoStep(), (StepName{StepKind::CheckLinks, QStringLiteral("a"), 1}));
        QVERIFY(node->record() == checked);

        doc.editItem(index(), item(QStringLiteral("b"), QStringLiteral("http://a.example/")));
        QCOMPARE(node->record().check, checked.check);
        // Title "b" is already in place from the edit before, so only the address differs and it
        // alone must clear the check. The undo then has to restore the check along with the old
        // address.
        doc.editItem(index(), item(QStringLiteral("b"), QStringLiteral("http://b.example/")));
        QCOMPARE(node->record().check, CheckHistory{});
        doc.history()->undo();
        QCOMPARE(node->record().check, checked.check);

        // The fourth value is an extra line for the detail list. Title and note stay, address and
        // type are replaced, and the extra line goes to the end, which makes five lines out of
        // four.
        doc.setAddresses({{index(), QStringLiteral("https://archive.example/web/1/http://a.example/"),
                           QStringLiteral("Https"), QStringLiteral("Original address: http://a.example/")}},
                         StepKind::UseArchivedCopy);
        QCOMPARE(doc.undoStep(), (StepName{StepKind::UseArchivedCopy, QStringLiteral("b"), 1}));
        QCOMPARE(*node->detailList(), (QStringList{"b", "https://archive.example/web/1/http://a.example/",
                                                   "Https", "note", "Original address: http://a.example/"}));
        QCOMPARE(node->record().check, CheckHistory{});
        doc.history()->undo();
        // Undo must also take the extra line away again, so the list is back to exactly four
        // lines.
        QCOMPARE(*node->detailList(), item(QStringLiteral("b"), QStringLiteral("http://a.example/")));
        QCOMPARE(node->record().check, checked.check);
    }

    void initTestCase()
    {
        // Sends the standard settings and data locations to test folders, so a run doesn't touch
        // the user's own. It has to happen before a document is made.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    // Each command is one step that sets the mark and says what it did (the node it touched, or how
    // many); undoing all of them gives the tree back.
    void commandsAreSteps_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("after");
        QTest::addColumn<StepName>("step");
        // A step on one node is named by its text. The second helper is for steps on several
        // nodes, which have an empty name and only the count.
        const auto one = [](StepKind kind, const char *name) {
            return StepName{kind, QLatin1String(name), 1};
        };
        const auto several = [](StepKind kind, qint64 count) {
            return StepName{kind, QString(), count};
        };
        // An add goes to the end of the group and sorts nothing, so Zeta still stands before
        // Library.
        QTest::newRow("add") << "add"
                             << "Work(Tools(Compilers),Zeta,Library,New),Home(Soup)"
                             << one(StepKind::Add, "New");
        // The new title sorts Work's group, so Library comes to the front although only Zeta was
        // edited.
        QTest::newRow("edit") << "edit"
                              << "Work(Library,Tools(Compilers),Zed),Home(Soup)"
                              << one(StepKind::Edit, "Zeta");
        QTest::newRow("delete") << "delete"
                                << "Work(Zeta,Library),Home(Soup)" << one(StepKind::Delete, "Tools");
        // Four nodes are handed over, but Compilers lies inside Tools, so the step counts 3.
        QTest::newRow("delete several") << "deleteNodes"
                                        << "Work(Library),Home" << several(StepKind::Delete, 3);
        // Only the group the node arrives in is sorted. Work keeps Zeta before Library.
        QTest::newRow("move") << "move"
                              << "Work(Zeta,Library),Home(Soup,Tools(Compilers))"
                              << one(StepKind::Move, "Tools");
        QTest::newRow("rename") << "rename"
                                << "Work(Library,Tools(Compilers),Yak),Home(Soup)"
                                << one(StepKind::Rename, "Zeta");
        QTest::newRow("addresses") << "addresses"
                                   << "Work(Tools(Compilers),Zeta,Library),Home(Soup)"
                                   << several(StepKind::SetAddresses, 2);
        // The count is that of the nodes handed over, P and Q. Pa came along inside P and is not
        // counted.
        QTest::newRow("insert below")
            << "insertBelow"
            << "Work(Tools(Compilers(P(Pa),Q)),Zeta,Library),Home(Soup)" << several(StepKind::Paste, 2);
        // Insert puts the nodes in front of the target in the order given and doesn't sort them:
        // P, Q, then Zeta.
        QTest::newRow("insert beside")
            << "insertBeside"
            << "Work(Tools(Compilers),P(Pa),Q,Zeta,Library),Home(Soup)" << several(StepKind::Paste, 2);
        // This command makes two steps, the new model and then its links. The name expected is
        // that of the last one, with its two links.
        QTest::newRow("import") << "import"
                                << "Work(Tools(Compilers),Zeta,Library),Home(Soup),Bookmarks(Ba,Bb)"
                                << several(StepKind::Drop, 2);
        QTest::newRow("merge") << "replaceModels"
                               << "M(Ma),N" << one(StepKind::Merge, "theirs.lqy");
        // Setting Zed sorts Work, then Soup goes, then Tools lands in row 1 of the top level. The
        // models are not sorted after that, so Tools stays between Work and Home.
        QTest::newRow("merge conflict settled")
            << "editNodes"
            << "Work(Library,Zed),Tools(Compilers),Home" << one(StepKind::TakeTheirs, "Zeta");
        QTest::newRow("records") << "records"
                                 << "Work(Tools(Compilers),Zeta,Library),Home(Soup)"
                                 << one(StepKind::FetchIcons, "Soup");
    }
    void commandsAreSteps()
    {
        QFETCH(QString, command);
        QFETCH(QString, after);
        QFETCH(StepName, step);
        NotebookDocument doc;
        // Attached before the tree is built, so it follows the model's signals through building,
        // the command and every undo and redo, and fails the test on an inconsistent one.
        QAbstractItemModelTester tester(doc.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        build(doc);
        // Needed although building leaves the mark off: building starts a new history whose first
        // state doesn't count as saved, and the undos at the end must be able to clear the mark.
        doc.setModified(false);
        const QStringList before = dumpTree(*doc.model()->root());
        // Made after the mark is cleared, so the one signal expected below comes from the command
        // alone.
        QSignalSpy marks(&doc, &NotebookDocument::modifiedChanged);

        if (command == u"add") {
            const QModelIndex added =
                doc.addItem(find(doc, QStringLiteral("Work")), item(QStringLiteral("New")));
            QCOMPARE(added.data().toString(), QStringLiteral("New"));
            // addItem gives the closed folder for the selected image too, whereas addItemNode
            // gives the open one. The random run's reference makes the same difference.
            QCOMPARE(added.data(NotebookModel::SelectedImageIndexRole).toInt(), int(ImageClosedFolder));
        } else if (command == u"edit") {
            doc.editItem(find(doc, QStringLiteral("Work/Zeta")), item(QStringLiteral("Zed")));
        } else if (command == u"delete") {
            doc.deleteNode(find(doc, QStringLiteral("Work/Tools")));
        } else if (command == u"deleteNodes") {
            // A node inside another one's subtree goes with it, counted once.
            doc.deleteNodes({find(doc, QStringLiteral("Work/Tools/Compilers")),
                             find(doc, QStringLiteral("Work/Tools")), find(doc, QStringLiteral("Home/Soup")),
                             find(doc, QStringLiteral("Work/Zeta"))});
            QCOMPARE(doc.undoStep(), (StepName{StepKind::Delete, QString(), 3}));
        } else if (command == u"move") {
            QVERIFY(doc.moveNode(find(doc, QStringLiteral("Work/Tools")), find(doc, QStringLiteral("Home")),
                                 NotebookModel::AttachMode::AddChild));
        } else if (command == u"rename") {
            doc.renameNode(find(doc, QStringLiteral("Work/Zeta")), QStringLiteral("Yak"));
        } else if (command == u"addresses") {
            doc.setAddresses(
                {{find(doc, QStringLiteral("Work/Zeta")), QStringLiteral("z.example"), QStringLiteral("Ftp")},
                 {find(doc, QStringLiteral("Home/Soup")), QStringLiteral("soup@example"),
                  QStringLiteral("Email")}});
            const NotebookNode *zeta = doc.model()->nodeFromIndex(find(doc, QStringLiteral("Work/Zeta")));
            // Only address and type are replaced. Title and note stay as they were, and since the
            // text doesn't change the group isn't sorted.
            QCOMPARE(*zeta->detailList(), (QStringList{"Zeta", "z.example", "Ftp", "note"}));
            QCOMPARE(doc.model()->nodeFromIndex(find(doc, QStringLiteral("Home/Soup")))->line(LineType),
                     QStringLiteral("Email"));
        } else if (command.startsWith(u"insert")) {
            std::vector<std::unique_ptr<NotebookNode>> nodes;
            nodes.push_back(subtree(QStringLiteral("P"), 1));
            nodes.push_back(subtree(QStringLiteral("Q"), 0));
            const bool below = command == u"insertBelow";
            const QModelIndexList inserted = doc.insertNodes(
                find(doc, below ? QStringLiteral("Work/Tools/Compilers") : QStringLiteral("Work/Zeta")),
                below ? NotebookModel::AttachMode::AddChild : NotebookModel::AttachMode::Insert,
                std::move(nodes), StepKind::Paste);
            // The indexes returned are those of the nodes handed over, in their order, and not of
            // the children inside them.
            QCOMPARE(inserted.size(), 2);
            QCOMPARE(inserted.first().data().toString(), QStringLiteral("P"));
        } else if (command == u"import") {
            const QModelIndex model = doc.importModel(subtree(QStringLiteral("Bookmarks"), 0));
            doc.insertNodes(model, NotebookModel::AttachMode::AddChild, {}, StepKind::Paste);
            // The one step counted is importModel's own.
            QCOMPARE(doc.history()->count(), 1); // an empty insert is no step
            std::vector<std::unique_ptr<NotebookNode>> links;
            links.push_back(subtree(QStringLiteral("Ba"), 0));
            links.push_back(subtree(QStringLiteral("Bb"), 0));
            doc.insertNodes(model, NotebookModel::AttachMode::AddChild, std::move(links), StepKind::Drop);
        } else if (command == u"replaceModels") {
            // The root only carries the new models: its children M and N become the top level in
            // place of Work and Home. The document takes ownership of the whole tree.
            auto root = std::make_unique<NotebookNode>();
            root->appendChild(subtree(QStringLiteral("M"), 1));
            root->appendChild(subtree(QStringLiteral("N"), 0));
            doc.replaceModels(std::move(root), {StepKind::Merge, QStringLiteral("theirs.lqy"), 1});
        } else if (command == u"editNodes") {
            // In order: a text set (which sorts its group), a node removed, one moved to the top level;
            // an edit of a node of another notebook is left out.
            NotebookModel other;
            const QModelIndex foreign = other.addModel(QStringLiteral("Elsewhere"));
            using Edit = NotebookDocument::NodeEdit;
            Edit set;
            // The indexes for the three edits are looked up before the call, yet setting Zed sorts
            // the group and shifts Tools from row 0 to row 1 before its own turn comes. editNodes
            // must therefore still find the right node after the earlier edits.
            set.index = find(doc, QStringLiteral("Work/Zeta"));
            set.text = QStringLiteral("Zed");
            set.list = item(QStringLiteral("Zed"));
            Edit remove;
            remove.kind = Edit::Kind::Remove;
            remove.index = find(doc, QStringLiteral("Home/Soup"));
            Edit move;
            move.kind = Edit::Kind::Move;
            // No new parent is given, which means the top level; row 1 is the place right after
            // Work.
            move.index = find(doc, QStringLiteral("Work/Tools"));
            move.row = 1;
            Edit elsewhere;
            elsewhere.kind = Edit::Kind::Remove;
            elsewhere.index = foreign;
            // With nothing but a foreign node in the list there is nothing to do, and then no
            // empty step may be left in the history.
            doc.editNodes({elsewhere}, {StepKind::KeepMine, QStringLiteral("Elsewhere"), 1});
            QCOMPARE(doc.history()->count(), 0);
            doc.editNodes({set, remove, move, elsewhere}, {StepKind::TakeTheirs, QStringLiteral("Zeta"), 1});
            QCOMPARE(doc.history()->count(), 1);
        } else if (command == u"records") {
            doc.setRecords({{find(doc, QStringLiteral("Home/Soup")), std::make_shared<const NodeRecord>()}},
                           StepKind::FetchIcons);
        }
        QCOMPARE(shape(*doc.model()), after);
        QVERIFY(doc.isModified());
        // One signal even for the import with its two steps, since the mark is already set when
        // the second one is pushed.
        QCOMPARE(marks.count(), 1);
        QVERIFY(doc.history()->count() >= 1);
        QCOMPARE(doc.undoStep(), step);
        // The words are the window's: without a namer a step has none.
        QCOMPARE(doc.history()->undoText(), QString());
        // Undoes to the very start, not just once, because the import has two steps to take back.
        while (doc.history()->canUndo())
            doc.history()->undo();
        QCOMPARE(doc.undoStep(), StepName());
        // Compares lines and images as well as the shape, and the order of the groups too: undoing
        // an edit must also undo the sort it caused.
        QCOMPARE(dumpTree(*doc.model()->root()), before);
        QVERIFY(!doc.isModified());
        while (doc.history()->canRedo())
            doc.history()->redo();
        QCOMPARE(shape(*doc.model()), after);
        QVERIFY(doc.isModified());
    }

    // The namer words each step as it is pushed, from the step itself.
    void stepNamer()
    {
        NotebookDocument doc;
        build(doc);
        doc.setStepNamer([](const StepName &step) {
            return QStringLiteral("%1 %2 %3").arg(int(step.kind)).arg(step.name).arg(step.count);
        });
        doc.deleteNodes({find(doc, QStringLiteral("Work/Zeta")), find(doc, QStringLiteral("Home/Soup"))});
        // The two spaces belong there: a step on two nodes has an empty name between kind and
        // count.
        QCOMPARE(doc.history()->undoText(), QStringLiteral("%1  2").arg(int(StepKind::Delete)));
        doc.cutNode(find(doc, QStringLiteral("Work/Library")));
        QCOMPARE(doc.history()->undoText(), QStringLiteral("%1 Library 1").arg(int(StepKind::Cut)));
        doc.history()->undo();
        // The words stay with the step when it moves to the redo side.
        QCOMPARE(doc.history()->redoText(), QStringLiteral("%1 Library 1").arg(int(StepKind::Cut)));
    }

    // A move onto its own subtree is refused and leaves no step.
    void refusedMoveIsNoStep()
    {
        NotebookDocument doc;
        build(doc);
        // Both ways to land in the moved node's own subtree are tried: below one of its
        // descendants, and beside the node itself. Either would cut the subtree off from the root.
        QVERIFY(!doc.moveNode(find(doc, QStringLiteral("Work")),
                              find(doc, QStringLiteral("Work/Tools/Compilers")),
                              NotebookModel::AttachMode::AddChild));
        QVERIFY(!doc.moveNode(find(doc, QStringLiteral("Work")), find(doc, QStringLiteral("Work")),
                              NotebookModel::AttachMode::Insert));
        QCOMPARE(doc.history()->count(), 0);
        QCOMPARE(shape(*doc.model()), QStringLiteral("Work(Tools(Compilers),Zeta,Library),Home(Soup)"));
    }

    // A rename that ends with the text it started with still sorts the group, also through the model;
    // it is a step only when the order changed.
    void renameToTheSameTextSortsTheGroup()
    {
        NotebookDocument doc;
        build(doc);
        doc.setModified(false); // as saved
        const QStringList before = dumpTree(*doc.model()->root());
        // Editing through the model, as a view does, has to end up in the document's history just
        // as renameNode does. Zeta moves from the second row to the last.
        QVERIFY(doc.model()->setData(find(doc, QStringLiteral("Work/Zeta")), QStringLiteral("Zeta")));
        QCOMPARE(shape(*doc.model()), QStringLiteral("Work(Library,Tools(Compilers),Zeta),Home(Soup)"));
        QCOMPARE(doc.history()->count(), 1);
        QVERIFY(doc.isModified());
        doc.history()->undo();
        QCOMPARE(dumpTree(*doc.model()->root()), before);
        QVERIFY(!doc.isModified());
        doc.history()->redo();

        // Now in order: the same text again changes nothing and is no step.
        const QStringList sorted = dumpTree(*doc.model()->root());
        doc.renameNode(find(doc, QStringLiteral("Work/Zeta")), QStringLiteral("Zeta"));
        // setData still reports success though nothing changed, so an accepted edit isn't shown as
        // a refused one. The history count below tells the two cases apart.
        QVERIFY(doc.model()->setData(find(doc, QStringLiteral("Home/Soup")), QStringLiteral("Soup")));
        QCOMPARE(doc.history()->count(), 1);
        QCOMPARE(dumpTree(*doc.model()->root()), sorted);
        QVERIFY(doc.model()->setData(find(doc, QStringLiteral("Work/Zeta")), QStringLiteral("Alpha")));
        QCOMPARE(doc.history()->count(), 2);
    }

    // The mark follows the history back to the saved state; building starts a new history.
    void changedMark()
    {
        NotebookDocument doc;
        build(doc);
        QVERIFY(!doc.isModified());
        // Sets the mark without a step, so no undo could clear it; only setModified(false) does.
        doc.setModified(true); // as Add sets it before its dialog
        QVERIFY(doc.isModified());
        doc.setModified(false);
        doc.deleteNode(find(doc, QStringLiteral("Home/Soup")));
        QVERIFY(doc.isModified());
        doc.history()->undo();
        QVERIFY(!doc.isModified());
        doc.history()->redo();
        // Moves the saved point to the state after the delete. From here undo leads away from it
        // and sets the mark, and redo leads back and clears it.
        doc.setModified(false); // saved after the change
        doc.history()->undo();
        QVERIFY(doc.isModified());
        doc.history()->redo();
        QVERIFY(!doc.isModified());

        doc.addItemNode(QStringLiteral("Extra"), find(doc, QStringLiteral("Home")),
                        item(QStringLiteral("Extra")));
        QCOMPARE(doc.history()->count(), 0);
        QVERIFY(!doc.isModified()); // building keeps the mark as it is

        // The undo returns to the start of the history, yet the mark stays on, because nothing
        // declared that state saved after the building cleared the history.
        doc.renameNode(find(doc, QStringLiteral("Home")), QStringLiteral("House"));
        doc.history()->undo();
        QVERIFY(doc.isModified()); // the built state is not known to be saved
    }

    void newNotebookAndCaption()
    {
        NotebookDocument doc;
        // Three signals are expected in all: one for each file shown and one for the new notebook.
        // Building and deleting in between must send none.
        QSignalSpy captions(&doc, &NotebookDocument::captionChanged);
        QCOMPARE(doc.caption(), QStringLiteral("Linquary"));
        doc.showFileInCaption(QStringLiteral("/tmp/a.lqy"));
        QCOMPARE(doc.caption(), QStringLiteral("Linquary - [/tmp/a.lqy]"));
        doc.showFileInCaption(QStringLiteral("/tmp/b.lqy"));
        QCOMPARE(doc.caption(), QStringLiteral("Linquary - [/tmp/b.lqy]"));
        build(doc);
        doc.deleteNode(find(doc, QStringLiteral("Home/Soup")));
        const QModelIndex model = doc.newNotebook();
        QCOMPARE(model.data().toString(), QStringLiteral("Linquary"));
        QCOMPARE(shape(*doc.model()), QStringLiteral("Linquary"));
        QCOMPARE(doc.caption(), QStringLiteral("Linquary"));
        // showFileInCaption only changes what is shown and sets no current file; a new notebook
        // has none either.
        QVERIFY(doc.currentFile().isEmpty());
        QCOMPARE(doc.history()->count(), 0);
        QVERIFY(doc.isModified()); // New leaves the mark to its caller
        QCOMPARE(captions.count(), 3);
        QCOMPARE(captions.last().first().toString(), QStringLiteral("Linquary"));
    }

    void saveAndOpen()
    {
        NotebookDocument doc;
        build(doc);
        // Leaves a step in the history before the save, so the undo afterwards has a saved state
        // to move away from.
        doc.deleteNode(find(doc, QStringLiteral("Home/Soup")));
        const QString path = m_dir.filePath(QStringLiteral("doc.lqy"));
        QSignalSpy files(&doc, &NotebookDocument::currentFileChanged);
        const NotebookSaveResult saved = doc.save(path);
        QVERIFY2(saved.ok(), qPrintable(saved.error.reason));
        QCOMPARE(doc.currentFile(), path);
        QVERIFY(!doc.isModified());
        QCOMPARE(files.count(), 1);
        // Undo leaves the saved state; the history survives a save.
        doc.history()->undo();
        QVERIFY(doc.isModified());

        NotebookDocument other;
        // Set beforehand, so the check after the open shows that opening clears the mark rather
        // than finding it clear.
        other.setModified(true);
        const NotebookOpenResult opened = other.open(path);
        QVERIFY(opened.ok());
        QCOMPARE(opened.status, NotebookLoadResult::Status::Complete);
        // Home has no Soup, so the file holds the state at the save and not the undo made after
        // it. Zeta still stands before Library: loading keeps the order and doesn't sort.
        QCOMPARE(shape(*other.model()), QStringLiteral("Work(Tools(Compilers),Zeta,Library),Home"));
        QCOMPARE(other.currentFile(), path);
        QCOMPARE(other.caption(), QStringLiteral("Linquary - [%1]").arg(path));
        QVERIFY(!other.isModified());
        QCOMPARE(other.history()->count(), 0);
    }

    // A save that had to give the file to the saver says so; an ordinary one says nothing.
    void saveCarriesWarning()
    {
        NotebookDocument doc;
        build(doc);
        const QString path = m_dir.filePath(QStringLiteral("theirs.lqy"));
        // The file has to exist before it can be given to another user, and this plain save also
        // serves as the case without a warning.
        NotebookSaveResult saved = doc.save(path);
        QVERIFY2(saved.ok(), qPrintable(saved.error.reason));
        QVERIFY(saved.warning.isEmpty());
        if (const char *why = otheruser::unavailable())
            QSKIP(why);
        QVERIFY(otheruser::giveAway(path));
        // This switch is static and outlives the document, so it is turned off right after the
        // save. The checks come later because a failed one leaves the test function at once and
        // would leave the switch on for the tests that follow.
        AtomicFile::setOwnerChangeRefused(true, true);
        doc.setModified(true);
        saved = doc.save(path);
        AtomicFile::setOwnerChangeRefused(false);
        QVERIFY2(saved.ok(), qPrintable(saved.error.reason));
        // The save itself succeeds. The warning names the account that owned the file before.
        QVERIFY2(saved.warning.contains(QLatin1String("nobody")), qPrintable(saved.warning));
        QVERIFY(!doc.isModified());
        // A failed save has no warning to give.
        saved = doc.save(m_dir.filePath(QStringLiteral("no-such-folder/x.lqy")));
        QVERIFY(!saved.ok());
        QVERIFY(saved.warning.isEmpty());
    }

    // A failed open changes nothing; a failed save keeps the mark and the current file.
    void failuresAreTyped_data()
    {
        // The kind is passed as an int and is also put into the file name, which gives each row
        // its own path.
        QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
        QTest::addColumn<int>("kind");
        QTest::newRow("missing") << QByteArray() << int(NotebookErrorKind::FileMissing);
        QTest::newRow("not a compound file")
            << QByteArray("plain text") << int(NotebookErrorKind::NotCompound);
    }
    void failuresAreTyped()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        const QString path = m_dir.filePath(QStringLiteral("bad-%1.lqy").arg(kind));
        // For the missing file nothing is written at all. The block also closes the file at its
        // end, so the bytes are on disk before the document opens it.
        if (!bytes.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        NotebookDocument doc;
        build(doc);
        // Gives the document a step and the mark, so that an open which fails halfway and still
        // clears either one is noticed.
        doc.deleteNode(find(doc, QStringLiteral("Home/Soup")));
        const QStringList before = dumpTree(*doc.model()->root());
        const NotebookOpenResult opened = doc.open(path);
        QVERIFY(!opened.ok());
        QCOMPARE(int(opened.error.kind), kind);
        QCOMPARE(opened.error.fileName, path);
        QCOMPARE(dumpTree(*doc.model()->root()), before);
        QCOMPARE(doc.history()->count(), 1);
        QVERIFY(doc.isModified());

        const QString unwritable = m_dir.filePath(QStringLiteral("no/such/folder/x.lqy"));
        const NotebookSaveResult saved = doc.save(unwritable);
        QVERIFY(!saved.ok());
        QCOMPARE(saved.error.kind, NotebookErrorKind::WriteFailed);
        QCOMPARE(saved.error.fileName, unwritable);
        QVERIFY(!saved.error.reason.isEmpty());
        QVERIFY(doc.isModified());
        // Neither the failed open nor the failed save may leave its path behind as the current
        // file.
        QVERIFY(doc.currentFile().isEmpty());
    }

    // A damaged file: what was read, no current file, the caption names it.
    void damagedOpen()
    {
        const QString path = m_dir.filePath(QStringLiteral("damaged.lqy"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(cfbtest::damagedTwoModelNotebook());
        // Closed first, so that the buffered bytes are on disk when the document reads the file.
        file.close();
        NotebookDocument doc;
        const NotebookOpenResult opened = doc.open(path);
        // ok() is true for a damaged file as well, since there is something to show. A caller has
        // to look at the status to learn that parts are lost.
        QVERIFY(opened.ok());
        QCOMPARE(opened.status, NotebookLoadResult::Status::Damaged);
        QCOMPARE(opened.error.kind, NotebookErrorKind::Damaged);
        QVERIFY2(opened.error.damage.element.contains(QLatin1String("MODEL1")),
                 qPrintable(opened.error.damage.element));
        QCOMPARE(shape(*doc.model()), QStringLiteral("Kept"));
        QVERIFY(doc.currentFile().isEmpty());
        // The path is kept only as the file shown. A caller that wants to know where to save must
        // ask for currentFile, which is empty here.
        QCOMPARE(doc.shownFile(), path);
        QCOMPARE(doc.caption(), QStringLiteral("Linquary - [%1]").arg(path));
    }

    // The copy for a background save is whole and stays as it was while the document goes on.
    void snapshotIsIndependent()
    {
        NotebookDocument doc;
        build(doc);
        const QStringList before = dumpTree(*doc.model()->root());
        // The caller owns the copy, and it can outlive the changes below because it shares no node
        // with the document.
        const std::unique_ptr<NotebookNode> copy = doc.snapshot();
        QCOMPARE(dumpTree(*copy), before);
        doc.deleteNode(find(doc, QStringLiteral("Work/Tools")));
        doc.editItem(find(doc, QStringLiteral("Home/Soup")), item(QStringLiteral("Broth")));
        QCOMPARE(dumpTree(*copy), before);
        // Shows that the document really changed. Without this the comparison just above would
        // prove little.
        QVERIFY(dumpTree(*doc.model()->root()) != before);
    }

    // New frees the tree it replaces and what the history still holds (a deleted group, the models a
    // merge replaced) on another thread, all of it: a big notebook's end holds nothing up.
    void replacedAndHeldTreesAreFreedElsewhere()
    {
        // Atomic because the deleters run on another thread. They hold references to these locals,
        // which are declared before the document so that they outlive it and the trees it holds.
        std::atomic<int> freed = 0, elsewhere = 0;
        const std::thread::id caller = std::this_thread::get_id();
        const auto watched = [&] {
            auto *record = new NodeRecord;
            record->keyword = QStringLiteral("k"); // an empty record is not kept
            return NodeRecordRef(record, [&](const NodeRecord *gone) {
                // Adds 1 when the record's last owner goes on a thread other than the test's own.
                // The record must still be deleted here, since a custom deleter replaces the usual
                // one.
                elsewhere += std::this_thread::get_id() != caller;
                ++freed;
                delete gone;
            });
        };
        NotebookDocument doc;
        build(doc);
        // The three records end up in different places: Tools in the delete step, Soup among the
        // models the merge replaced, and Merged in the tree on show.
        doc.model()->nodeFromIndex(find(doc, QStringLiteral("Work/Tools")))->setRecord(watched());
        doc.model()->nodeFromIndex(find(doc, QStringLiteral("Home/Soup")))->setRecord(watched());
        doc.deleteNode(find(doc, QStringLiteral("Work/Tools")));
        auto merged = std::make_unique<NotebookNode>();
        merged->appendChild(std::make_unique<NotebookNode>(QStringLiteral("Merged")))->setRecord(watched());
        doc.replaceModels(std::move(merged), {StepKind::Merge, QStringLiteral("other.lqy"), 1});
        // As long as the history can bring them back, the deleted group and the replaced models
        // must stay alive.
        QCOMPARE(freed.load(), 0);
        doc.newNotebook();
        // Waits for the background work to finish; without it the counts could be read too early.
        TreeDisposal::waitIdle();
        QCOMPARE(freed.load(), 3);
        QCOMPARE(elsewhere.load(), 3);
    }

    // Random edits, moves, renames, deletes, undos and redos, each compared whole with the reference.
    void randomSequence_data()
    {
        QTest::addColumn<quint32>("seed");
        // The seed is in the row's name, so a failure can be run again with the same sequence of
        // steps.
        for (quint32 seed : {1u, 7u, 2024u, 99991u})
            QTest::addRow("seed %u", seed) << seed;
    }
    void randomSequence()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        // One to three letters from a to f. So few words make equal texts common, which tries the
        // stability of the sort.
        auto word = [&random] {
            QString text;
            for (int i = 0, n = 1 + int(random.bounded(3)); i < n; ++i)
                text += QChar(u'a' + int(random.bounded(6)));
            return text;
        };

        NotebookDocument doc;
        QAbstractItemModelTester tester(doc.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        Ref ref;
        for (const char *model : {"m", "k"}) {
            const QModelIndex index = doc.addModel(QLatin1String(model));
            ref.children.push_back({QLatin1String(model), std::nullopt, ImageGlobe, ImageGlobe, {}});
            for (int i = 0; i < 3; ++i) {
                const QString text = word();
                doc.addItemNode(text, index, item(text));
                // The reference repeats by hand what addItemNode is expected to do: append, don't
                // sort, and take the open folder as the selected image.
                ref.children.back().children.push_back(
                    {text, item(text), ImageClosedFolder, ImageOpenFolder, {}});
            }
        }
        QCOMPARE(dumpTree(*doc.model()->root()), dumpRef(ref));
        // states[i] is the reference after i steps, starting with the built tree, so undo and redo
        // need only a change of position.
        std::vector<Ref> states{ref};
        // Each state's identities in tree order, once seen: an undo or a redo gives the same ones back.
        std::vector<QList<quint64>> idStates{identities(*doc.model()->root())};
        QList<quint64> lastIds = idStates.front();
        size_t current = 0;
        // Records a new step as the undo stack does: states beyond the current one are dropped
        // first, then the new one is added. After five steps and two undos, current is 3; four
        // states are kept, the new one is the fifth, and current becomes 4. Its identities start
        // empty and are filled in at the check below.
        auto done = [&](const Ref &next) {
            states.resize(current + 1);
            states.push_back(next);
            idStates.resize(current + 1);
            idStates.emplace_back();
            ++current;
        };

        for (int step = 0; step < 300; ++step) {
            std::vector<std::vector<int>> paths;
            std::vector<int> prefix;
            allPaths(states[current], prefix, paths);
            // A copy that only done() makes into a state. Undo, redo and a refused move leave it
            // unused.
            Ref next = states[current];
            const int choice = int(random.bounded(9));
            // Needs at least one path. The branch for an empty tree comes before every branch that
            // picks.
            const auto pick = [&] {
                return paths[size_t(random.bounded(quint32(paths.size())))];
            };
            QString did;
            // With nothing to undo, choice 0 falls through to the last branch and becomes an
            // insert; so does choice 1 with nothing to redo.
            if (choice == 0 && current > 0) {
                doc.history()->undo();
                --current;
                did = QStringLiteral("undo");
            } else if (choice == 1 && current + 1 < states.size()) {
                doc.history()->redo();
                ++current;
                did = QStringLiteral("redo");
            } else if (paths.empty() || choice == 2) {
                // Add below any node, or a model at the top when the tree is empty.
                if (paths.empty()) {
                    // The invalid index with AddChild stands for the top level. The vector is
                    // filled in a lambda because unique_ptr can't be copied out of a braced list.
                    doc.insertNodes(
                        {}, NotebookModel::AttachMode::AddChild,
                        [] {
                            std::vector<std::unique_ptr<NotebookNode>> v;
                            v.push_back(
                                std::make_unique<NotebookNode>(QStringLiteral("z"), std::nullopt, 3, 3));
                            return v;
                        }(),
                        StepKind::Paste);
                    next.children.push_back({QStringLiteral("z"), std::nullopt, 3, 3, {}});
                    did = QStringLiteral("add a model");
                } else {
                    const std::vector<int> parent = pick();
                    const QString text = word();
                    doc.addItem(indexAt(*doc.model(), parent), item(text));
                    at(next, parent)
                        .children.push_back({text, item(text), ImageClosedFolder, ImageClosedFolder, {}});
                    did = QStringLiteral("add ") + text;
                }
                done(next);
            } else if (choice == 3) {
                const std::vector<int> path = pick();
                const QString text = word();
                const QString address = word();
                doc.editItem(indexAt(*doc.model(), path), item(text, address));
                // The lines go in before setText, because its sort may put another node at this
                // path.
                at(next, path).lines = item(text, address);
                setText(next, path, text);
                did = QStringLiteral("edit to ") + text;
                done(next);
            } else if (choice == 4) {
                const std::vector<int> path = pick();
                const QString old = at(next, path).text;
                QString text = word();
                // Draws until the text differs. A rename to the same text is a step only when it
                // changes the order, while the reference adds a state every time.
                while (text == old)
                    text = word();
                doc.renameNode(indexAt(*doc.model(), path), text);
                // Only the text changes. The detail list keeps its old title line, and the dump
                // would show it if the model rewrote that.
                setText(next, path, text);
                did = QStringLiteral("rename to ") + text;
                done(next);
            } else if (choice == 5) {
                const std::vector<int> path = pick();
                doc.deleteNode(indexAt(*doc.model(), path));
                // For a top-level node the parent path is empty and at() returns the root.
                Ref &parent = at(next, std::vector<int>(path.begin(), path.end() - 1));
                parent.children.erase(parent.children.begin() + path.back());
                did = QStringLiteral("delete");
                done(next);
            } else if (choice == 6) {
                // The three picks may be the same node or lie inside one another; deleteNodes has
                // to cope with both in one step.
                std::vector<std::vector<int>> chosen{pick(), pick(), pick()};
                QModelIndexList indexes;
                for (const auto &p : chosen)
                    indexes << indexAt(*doc.model(), p);
                doc.deleteNodes(indexes);
                // Outermost ones only, removed last first.
                std::sort(chosen.begin(), chosen.end());
                // Relies on the sorted order, which puts equal paths side by side. It also puts
                // {0,1} before {0,1,0}, so an outer node is in the list before anything inside it
                // is looked at.
                chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
                std::vector<std::vector<int>> outer;
                for (const auto &p : chosen)
                    if (std::none_of(outer.begin(), outer.end(),
                                     [&p](const auto &o) { return isPrefix(o, p); }))
                        outer.push_back(p);
                // Going backwards keeps the remaining paths valid. With {0,0} and {0,2}, removing
                // {0,0} first would shift the other node to {0,1}.
                for (auto it = outer.rbegin(); it != outer.rend(); ++it) {
                    Ref &parent = at(next, std::vector<int>(it->begin(), it->end() - 1));
                    parent.children.erase(parent.children.begin() + it->back());
                }
                did = QStringLiteral("delete several");
                done(next);
            } else if (choice == 7) {
                const std::vector<int> from = pick();
                const std::vector<int> to = pick();
                const bool asChild = random.bounded(2) == 0;
                const bool moved = doc.moveNode(indexAt(*doc.model(), from), indexAt(*doc.model(), to),
                                                asChild ? NotebookModel::AttachMode::AddChild
                                                        : NotebookModel::AttachMode::Insert);
                // Computed from the paths alone: a move is refused exactly when the target is the
                // node itself or lies below it.
                QCOMPARE(moved, !isPrefix(from, to));
                if (moved) {
                    Ref moving = at(next, from);
                    // Where the target sits once the node is out of the tree.
                    std::vector<int> target = to;
                    // Taking the node out shifts its later siblings up by one, and the target's
                    // path changes if it runs through one of them. From {0,1} to {0,3,2}: the
                    // parents agree and 3 is above 1, so the target becomes {0,2,2}. A target of
                    // {0,0,2} or {1,3} stays as it is.
                    if (from.size() <= target.size() &&
                        std::equal(from.begin(), from.end() - 1, target.begin()) &&
                        target[from.size() - 1] > from.back())
                        --target[from.size() - 1];
                    Ref &oldParent = at(next, std::vector<int>(from.begin(), from.end() - 1));
                    oldParent.children.erase(oldParent.children.begin() + from.back());
                    std::vector<int> landed;
                    if (asChild) {
                        Ref &parent = at(next, target);
                        parent.children.push_back(std::move(moving));
                        landed = target;
                        landed.push_back(int(parent.children.size()) - 1);
                    } else {
                        // The node takes the target's own row and pushes the target down by one,
                        // so it lands at the target's path.
                        Ref &parent = at(next, std::vector<int>(target.begin(), target.end() - 1));
                        parent.children.insert(parent.children.begin() + target.back(), std::move(moving));
                        landed = target;
                    }
                    // Applying the text again sorts the group it landed in, or the whole tree when
                    // it landed at the top level. A move that returns true counts as a step even
                    // if the order ends up as it was.
                    setText(next, landed, at(next, landed).text);
                    done(next);
                }
                did = QStringLiteral("move");
            } else {
                const std::vector<int> target = pick();
                const bool below = random.bounded(2) == 0;
                const QString text = word();
                std::vector<std::unique_ptr<NotebookNode>> nodes;
                nodes.push_back(subtree(text, 2));
                doc.insertNodes(indexAt(*doc.model(), target),
                                below ? NotebookModel::AttachMode::AddChild
                                      : NotebookModel::AttachMode::Insert,
                                std::move(nodes), StepKind::Paste);
                // Unlike a move, an insert sorts nothing, so the reference only puts the subtree
                // in place.
                if (below) {
                    at(next, target).children.push_back(refSubtree(text, 2));
                } else {
                    Ref &parent = at(next, std::vector<int>(target.begin(), target.end() - 1));
                    parent.children.insert(parent.children.begin() + target.back(), refSubtree(text, 2));
                }
                did = QStringLiteral("insert");
                done(next);
            }
            QVERIFY2(dumpTree(*doc.model()->root()) == dumpRef(states[current]),
                     qPrintable(QStringLiteral("step %1 (%2)").arg(step).arg(did)));
            // The position in the history must match the reference's, so a command that pushed two
            // steps, or none, is caught even when the tree looks right.
            QCOMPARE(doc.history()->index(), int(current));
            // Identities never repeat, and every edit, move, undo and redo keeps them.
            const QList<quint64> ids = identities(*doc.model()->root());
            QCOMPARE(QSet<quint64>(ids.cbegin(), ids.cend()).size(), ids.size());
            // A state reached for the first time has no identities yet and stores them. When undo
            // or redo comes back to it, the same nodes must stand in the same order.
            if (idStates[current].isEmpty())
                idStates[current] = ids;
            else
                QVERIFY2(ids == idStates[current],
                         qPrintable(QStringLiteral("step %1 (%2)").arg(step).arg(did)));
            // Replaced on every turn, undo and redo included, so the comparison is with the step
            // just before this one.
            const QList<quint64> before = std::exchange(lastIds, ids);
            if (did.startsWith(QLatin1String("edit")) || did.startsWith(QLatin1String("rename")) ||
                did == u"move") {
                // Sorted before comparing, because these commands may reorder nodes but must not
                // add, drop or renumber one. A refused move passes as well, having changed
                // nothing.
                QList<quint64> a = ids, b = before;
                std::sort(a.begin(), a.end());
                std::sort(b.begin(), b.end());
                QCOMPARE(a, b);
            }
        }
    }
};

// Runs with a core application and no GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestNotebookDocument)
#include "tst_notebookdocument.moc"
