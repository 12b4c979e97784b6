// The three-way merge of notebooks: random edit scripts made with the document's commands on a seeded
// tree (what one side changed alone comes through, merging with an unchanged side gives the other,
// nothing is lost unlisted, identities stay unique), a table of the named cases, and the edits a
// conflict's choices make.
#include "NotebookDocument.h"
#include "NotebookMerge.h"
#include "NotebookModel.h"
#include "NotebookSnapshot.h"
#include "NotebookWalk.h"

#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <functional>
#include <unordered_map>

namespace {

// Everything the merge looks at, one line per node in tree order.
QString fullDump(const NotebookNode &root)
{
    // Two dumps are equal only if node order, nesting, identities and the printed fields agree:
    // the indent carries the level, and "L" or "-" tells an empty detail list from a missing one,
    // which would otherwise both print as "[]".
    QString out;
    walkNotebook(root, [&](const NotebookNode &node, int level) {
        const NodeRecord &r = node.record();
        out += QStringLiteral("%1%2 %3 %4 [%5] tags(%6) kw(%7) b(%8) d(%9,%10,%11) c(%12) p(%13,%14)\n")
                   .arg(QString(level * 2, QLatin1Char(' ')))
                   .arg(node.id(), 16, 16, QLatin1Char('0'))
                   .arg(node.text())
                   .arg(node.hasDetailList() ? QStringLiteral("L") : QStringLiteral("-"))
                   .arg(node.detailList().value_or(QStringList()).join(QLatin1Char('|')))
                   .arg(r.tags.join(QLatin1Char(',')), r.keyword, r.browserId)
                   .arg(r.added)
                   .arg(r.modified)
                   .arg(r.opened)
                   .arg(r.check.lastChecked)
                   .arg(node.imageIndex())
                   .arg(node.selectedImageIndex());
    });
    return out;
}

// The map borrows its pointers, so the tree has to outlive it. Where an identity occurs twice,
// emplace keeps the node met first and ignores the later one.
std::unordered_map<quint64, const NotebookNode *> byId(const NotebookNode &root)
{
    std::unordered_map<quint64, const NotebookNode *> map;
    walkNotebook(root, [&](const NotebookNode &node, int) { map.emplace(node.id(), &node); });
    return map;
}

// Unlike byId, this keeps repeated identities and the tree's order. checkUniqueIds depends on the
// repeats, and disjointEdits on the order for a repeatable split.
QList<quint64> allIds(const NotebookNode &root)
{
    QList<quint64> ids;
    walkNotebook(root, [&](const NotebookNode &node, int) { ids << node.id(); });
    return ids;
}

// A seeded notebook: 3 models, items nested up to 3 levels, addresses, comments, tags and dates.
std::unique_ptr<NotebookNode> randomTree(quint32 seed, int items)
{
    // One generator feeds every draw below, so a seed fixes the whole shape and content. Adding,
    // removing or reordering a single draw changes everything drawn after it.
    QRandomGenerator random(seed);
    auto word = [&random] {
        QString text;
        // The length is drawn once, in the initialiser, giving 2 to 5 letters. Drawing it in the
        // loop condition would draw again on each pass and skew the sequence.
        for (int i = 0, n = 2 + int(random.bounded(4)); i < n; ++i)
            text += QChar(u'a' + int(random.bounded(8)));
        return text;
    };
    auto root = std::make_unique<NotebookNode>();
    // The groups an item can be put in: the three models at first, then some of the items as they
    // are made. The tree owns the nodes, so growing this vector leaves the pointers good.
    std::vector<NotebookNode *> parents;
    for (int m = 0; m < 3; ++m)
        parents.push_back(root->appendChild(std::make_unique<NotebookNode>(
            QStringLiteral("model%1").arg(m), std::nullopt, ImageGlobe, ImageGlobe)));
    for (int i = 0; i < items; ++i) {
        NotebookNode *parent = parents[size_t(random.bounded(quint32(parents.size())))];
        const QString title = word();
        // The running number keeps addresses apart even where two words come out the same, as in
        // "abc.example/17" and "abc.example/18". A merge that pairs nodes by title and address is
        // then not given accidental twins.
        QStringList lines{title, QStringLiteral("%1.example/%2").arg(word()).arg(i), QStringLiteral("Http")};
        // Adds 0 to 3 comment lines of two words each, so some items have no comments at all.
        for (int c = 0, n = int(random.bounded(4)); c < n; ++c)
            lines << word() + QLatin1Char(' ') + word();
        NotebookNode *node = parent->appendChild(
            std::make_unique<NotebookNode>(title, lines, ImageClosedFolder, ImageClosedFolder));
        NodeRecord record;
        // The dates differ from item to item by one, so a record that ended up on the wrong node
        // shows in fullDump.
        record.added = record.modified = 1'600'000'000'000 + i;
        if (random.bounded(3) == 0)
            record.tags = {word(), word()};
        node->setRecord(record);
        // The depth test limits the nesting. It comes first on purpose to know about: the
        // one-in-four draw is made only when it passes, so the random sequence depends on the
        // depth reached.
        if (node->depth() < 3 && random.bounded(4) == 0)
            parents.push_back(node);
    }
    return root;
}

// Only the delete and move commands of edited look at this; the other commands act alike for both
// kinds. Any lets scripts collide, Disjoint keeps them from doing so.
enum class Edits { Any, Disjoint };

// A copy of base changed by `count` random commands of the document, touching only nodes `allowed`
// lets it (and those it added itself). Disjoint scripts delete leaves only and move only to models,
// so one side's edits cannot reach a node of the other's.
std::unique_ptr<NotebookNode> edited(const NotebookNode &base, quint32 seed, int count, Edits kind,
                                     const std::function<bool(quint64)> &allowed, const QString &side)
{
    // The script works on a clone inside a document of its own, so base stays as it was and
    // several scripts can start from the same tree.
    QRandomGenerator random(seed);
    NotebookDocument doc;
    doc.adoptTree(cloneTree(base), QString(), QString());
    NotebookModel *model = doc.model();
    // Identities of the nodes this script made. A filter such as the one for y in disjointEdits
    // accepts base nodes only, so without this set a script could not go on editing its own
    // additions.
    QSet<quint64> added;
    // Numbers the addresses the script writes. Together with the side's name, as in
    // "x.abc.example/0", it keeps two scripts from adding the same address, which the merge would
    // be free to take as one addition.
    int serial = 0;
    auto word = [&random] {
        QString text;
        for (int i = 0, n = 2 + int(random.bounded(4)); i < n; ++i)
            text += QChar(u'a' + int(random.bounded(8)));
        return text;
    };
    for (int step = 0; step < count; ++step) {
        // Gathered anew on each step, because the command of the step before may have deleted or
        // moved nodes and left older pointers useless.
        std::vector<NotebookNode *> items, models;
        // Nodes at level 1 are set aside in models, so items, from which the step picks its node,
        // leaves them out.
        walkNotebook(*model->root(), [&](NotebookNode &node, int level) {
            if (allowed(node.id()) || added.contains(node.id()))
                (level == 1 ? models : items).push_back(&node);
        });
        // Every model counts as a target here, whether allowed accepts it or not: putting a child
        // into a model changes none of the model's own fields, so a Disjoint script may do it.
        std::vector<NotebookNode *> allModels;
        for (int i = 0; i < model->root()->childCount(); ++i)
            allModels.push_back(model->root()->child(i));
        // Deletes can use up the items. The draw below needs at least one, so the script then ends
        // early with fewer than count steps.
        if (items.empty())
            break;
        NotebookNode *node = items[size_t(random.bounded(quint32(items.size())))];
        const QModelIndex index = model->indexFromNode(node);
        // A node without a detail list gets three lines to start from, which keeps the title and
        // address positions written below within range.
        QStringList lines =
            node->detailList().value_or(QStringList{node->text(), QString(), QStringLiteral("Http")});
        // Draws 0 to 8: the numbered cases take 0 to 7, and 8 falls to the default, a rename. Each
        // command therefore has a chance of one in nine.
        switch (random.bounded(9)) {
        case 0:
            lines[LineTitle] = word();
            doc.editItem(index, lines);
            break;
        case 1:
            lines[LineAddress] = QStringLiteral("%1.%2.example/%3").arg(side, word()).arg(serial++);
            doc.editItem(index, lines);
            break;
        case 2:
            // Removes a comment line if there is one and the coin says so, otherwise inserts one.
            // An insert may also go after the last line, hence the + 1: with five lines, two of
            // them comments, the places are 3, 4 and 5.
            if (lines.size() > LineFirstComment && random.bounded(2) == 0)
                lines.removeAt(LineFirstComment +
                               int(random.bounded(quint32(lines.size() - LineFirstComment))));
            else
                lines.insert(LineFirstComment +
                                 int(random.bounded(quint32(lines.size() - LineFirstComment + 1))),
                             side + QLatin1Char(' ') + word());
            doc.editItem(index, lines);
            break;
        case 3: {
            // Works on a copy of the tags and hands them over with the lines unchanged, so this
            // command is an edit of tags alone. A new tag starts with the side's name, so the
            // other side cannot have added the same one.
            QStringList tags = node->record().tags;
            if (!tags.isEmpty() && random.bounded(2) == 0)
                tags.removeAt(int(random.bounded(quint32(tags.size()))));
            else
                tags << side + word();
            doc.editItem(index, lines, tags);
            break;
        }
        case 4: {
            const QString title = word();
            const QModelIndex at =
                doc.addItem(index, {title, QStringLiteral("%1.new.example/%2").arg(side).arg(serial++),
                                    QStringLiteral("Http")});
            // Looked up through the index addItem returns, and remembered so that later steps may
            // pick the new node whatever allowed says about it.
            added.insert(model->nodeFromIndex(at)->id());
            break;
        }
        case 5:
            // An Any script may take a whole branch away. A Disjoint one leaves a node with
            // children alone, since those children may belong to the other side.
            if (kind == Edits::Any || node->childCount() == 0)
                doc.deleteNode(index);
            break;
        case 6: {
            // A Disjoint script moves only into models because no script deletes them. Another
            // item could be a leaf that the other side deletes, and the moved node would then turn
            // into a conflict. An Any script may even draw the node itself or one below it, which
            // is passed to moveNode unfiltered.
            NotebookNode *target = kind == Edits::Disjoint
                                       ? allModels[size_t(random.bounded(quint32(allModels.size())))]
                                       : items[size_t(random.bounded(quint32(items.size())))];
            doc.moveNode(index, model->indexFromNode(target), NotebookModel::AttachMode::AddChild);
            break;
        }
        case 7: {
            // Starts from the node's present record, so that only the keyword differs when the
            // command puts the new record in place of the old.
            auto record = std::make_shared<NodeRecord>(node->record());
            record->keyword = side + word();
            doc.setRecords({{index, record}}, StepKind::Edit);
            break;
        }
        default:
            doc.renameNode(index, word());
            break;
        }
    }
    // Another clone, because the document owns the tree just edited and takes it along when it
    // goes out of scope.
    return cloneTree(*model->root());
}

// Conflicts are found by the identity of the node kept in the result. Without a field, a conflict
// of the right kind is enough; with one, the field has to be among those listed.
bool listsConflict(const MergeResult &result, quint64 id, MergeConflict::Kind kind,
                   std::optional<MergeField> field = std::nullopt)
{
    return std::any_of(result.conflicts.begin(), result.conflicts.end(), [&](const MergeConflict &c) {
        return c.keptId == id && c.kind == kind && (!field || c.fields.contains(*field));
    });
}

// Checks that what `side` changed against base is in the result, or listed as a conflict.
void checkNothingLost(const NotebookNode &base, const NotebookNode &side, bool mine,
                      const MergeResult &result)
{
    // All three trees are matched by identity. A failed QVERIFY returns from this function only
    // and marks the test failed, so the caller carries on with its next statement.
    const auto b = byId(base), s = byId(side), r = byId(*result.root);
    for (const auto &[id, node] : s) {
        const auto inResult = r.find(id);
        const auto inBase = b.find(id);
        // The side added this node, and the result has to hold it under the same identity; no
        // conflict excuses its absence.
        if (inBase == b.end()) {
            QVERIFY2(inResult != r.end(), qPrintable(QStringLiteral("added %1 lost").arg(node->text())));
            continue;
        }
        // From here on the node exists in both base and this side, so a difference between them is
        // a change this side made.
        const NotebookNode &was = *inBase->second;
        if (inResult == r.end()) {
            // Deleted by the other side: right only when this side left it as it was.
            QVERIFY2((node->text() == was.text() && node->detailList() == was.detailList() &&
                      node->record() == was.record() && node->parentNode()->id() == was.parentNode()->id()),
                     qPrintable(QStringLiteral("changed %1 lost").arg(node->text())));
            continue;
        }
        const NotebookNode &got = *inResult->second;
        // Compares the field in base, on this side and in the result. It returns a bool instead of
        // using QVERIFY itself, since that would leave only the lambda and not the check.
        auto fieldKept = [&](MergeField field, const QString &before, const QString &after,
                             const QString &now) {
            // Nothing is lost if the side left the field alone or the result has the side's value.
            // With "ab" before, "cd" after and "ab" now, neither holds and the conflicts decide.
            if (before == after || now == after)
                return true;
            // Mine's value is the one kept in a conflict, so for mine a missing change is a
            // failure even when listed. For theirs the field must be listed, which also guarantees
            // that the search below finds an entry to dereference.
            if (mine || !listsConflict(result, id, MergeConflict::Kind::Fields, field))
                return false;
            // Theirs' version stands right after it.
            const MergeConflict &c = *std::find_if(result.conflicts.begin(), result.conflicts.end(),
                                                   [&](const MergeConflict &x) { return x.keptId == id; });
            // A listed conflict is not enough by itself: theirs' version must be a node of the
            // result, in the same group and exactly one row below the kept one.
            const auto sibling = r.find(c.theirVersionId);
            return sibling != r.end() && sibling->second->parentNode() == got.parentNode() &&
                   sibling->second->row() == got.row() + 1;
        };
        QVERIFY2(fieldKept(MergeField::Title, was.text(), node->text(), got.text()),
                 qPrintable(node->text()));
        // The line with the kind is not compared, as no command in edited changes it; namedCases
        // covers it instead.
        QVERIFY(fieldKept(MergeField::Address, was.line(LineAddress), node->line(LineAddress),
                          got.line(LineAddress)));
        QVERIFY(fieldKept(MergeField::Keyword, was.record().keyword, node->record().keyword,
                          got.record().keyword));
        // Comment lines the side added are there, unless their stretch was a conflict.
        if (!listsConflict(result, id, MergeConflict::Kind::Fields, MergeField::Comments)) {
            // Only the comment lines, without title, address and kind. A node with no detail list
            // counts as one with no comments.
            const QStringList before = was.detailList().value_or(QStringList()).mid(LineFirstComment);
            const QStringList now = got.detailList().value_or(QStringList()).mid(LineFirstComment);
            for (const QString &line : node->detailList().value_or(QStringList()).mid(LineFirstComment))
                if (!before.contains(line))
                    QVERIFY2(now.contains(line), qPrintable(line));
            // A line the side removed must be gone, but this is asked only of lines that base held
            // once. With two equal lines in base, one may rightly remain and a plain contains
            // could not tell which.
            for (const QString &line : before)
                if (!node->detailList().value_or(QStringList()).mid(LineFirstComment).contains(line) &&
                    before.count(line) == 1)
                    QVERIFY2(!now.contains(line), qPrintable(line));
        }
        // Tags are looked at as a set, each by itself: one the side added must be there and one it
        // removed must not, with no conflict accepted as an excuse.
        for (const QString &tag : node->record().tags)
            if (!was.record().tags.contains(tag))
                QVERIFY(got.record().tags.contains(tag));
        for (const QString &tag : was.record().tags)
            if (!node->record().tags.contains(tag))
                QVERIFY(!got.record().tags.contains(tag));
        // A move counts as kept when the result has the node under the side's parent. Otherwise
        // both sides must have moved it and the conflict must say so; this holds for mine as well
        // as theirs.
        const quint64 sideParent = node->parentNode()->id(), baseParent = was.parentNode()->id();
        if (sideParent != baseParent)
            QVERIFY(got.parentNode()->id() == sideParent ||
                    listsConflict(result, id, MergeConflict::Kind::MovedBoth));
    }
    // The opposite direction: nodes this side deleted. One that is still in the result must be
    // there because the other side had changed it, and be listed as such.
    for (const auto &[id, node] : b)
        if (!s.count(id) && r.count(id))
            QVERIFY2(listsConflict(result, id, MergeConflict::Kind::DeletedChanged),
                     qPrintable(QStringLiteral("deleted %1 came back unlisted").arg(node->text())));
}

void checkUniqueIds(const NotebookNode &root)
{
    // The set drops repeats, so it is smaller than the list as soon as two nodes share an
    // identity.
    const QList<quint64> ids = allIds(root);
    QCOMPARE(QSet<quint64>(ids.begin(), ids.end()).size(), ids.size());
}

// A small notebook with fixed identities: model M(1) holding A(2), B(3), folder F(4) with C(5), and
// an empty folder G(6).
std::unique_ptr<NotebookNode> namedBase()
{
    // The fixed numbers let a case name its nodes directly, both when editing and when checking.
    // Changing the order or the numbers here breaks the expected groups of nearly all the tests
    // below.
    auto root = std::make_unique<NotebookNode>();
    auto add = [](NotebookNode *parent, quint64 id, const QString &text, std::optional<QStringList> lines) {
        NotebookNode *node = parent->appendChild(std::make_unique<NotebookNode>(text, std::move(lines)));
        node->setId(id);
        NodeRecord record;
        // Common starting values the cases measure against: a date above 1000 is a change, and a
        // list of tags without "t1" has removed one.
        record.added = record.modified = 1000;
        record.tags = {QStringLiteral("t1")};
        node->setRecord(record);
        return node;
    };
    // The model has no detail list at all, unlike the two folders, whose list holds just a title.
    NotebookNode *m = add(root.get(), 1, QStringLiteral("M"), std::nullopt);
    add(m, 2, QStringLiteral("A"),
        QStringList{QStringLiteral("A"), QStringLiteral("a.example"), QStringLiteral("Http"),
                    QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")});
    add(m, 3, QStringLiteral("B"),
        QStringList{QStringLiteral("B"), QStringLiteral("b.example"), QStringLiteral("Http")});
    NotebookNode *f = add(m, 4, QStringLiteral("F"), QStringList{QStringLiteral("F")});
    add(f, 5, QStringLiteral("C"),
        QStringList{QStringLiteral("C"), QStringLiteral("c.example"), QStringLiteral("Http")});
    add(m, 6, QStringLiteral("G"), QStringList{QStringLiteral("G")});
    return root;
}

NotebookNode *nodeOf(NotebookNode &root, quint64 id)
{
    // The cast only takes back the const that findNodeById adds, as root came in as a changeable
    // tree. An identity not in the tree has to be ruled out by the caller; applyEdits tests for
    // it, the other helpers count on a hit.
    return const_cast<NotebookNode *>(findNodeById(root, id));
}

void setLine(NotebookNode &root, quint64 id, int line, const QString &text)
{
    NotebookNode *node = nodeOf(root, id);
    QStringList lines = node->detailList().value_or(QStringList());
    // Fills up with empty lines until the wanted one exists. Folder F has only its title, so
    // setting its address first grows the list from one line to two.
    while (lines.size() <= line)
        lines << QString();
    lines[line] = text;
    // The title is held twice, as the node's text and as the first line, and both must change
    // together.
    if (line == LineTitle)
        node->setText(text);
    node->setDetailList(lines);
}

void setComments(NotebookNode &root, quint64 id, const QStringList &comments)
{
    NotebookNode *node = nodeOf(root, id);
    // Keeps title, address and kind and replaces everything after them. The node must have a
    // detail list, since it is dereferenced without a test.
    node->setDetailList(node->detailList()->mid(0, LineFirstComment) + comments);
}

void changeRecord(NotebookNode &root, quint64 id, const std::function<void(NodeRecord &)> &change)
{
    NotebookNode *node = nodeOf(root, id);
    // Changes a copy and puts it back, so the fields that change does not touch keep their values.
    NodeRecord record = node->record();
    change(record);
    node->setRecord(record);
}

void moveTo(NotebookNode &root, quint64 id, quint64 parentId)
{
    NotebookNode *node = nodeOf(root, id);
    // Ownership passes through taken, so the node and everything below it survive the move. The
    // new parent is looked up only afterwards, so it must not be the node itself or lie below it:
    // it would no longer be found in root.
    std::unique_ptr<NotebookNode> taken = node->parentNode()->takeChild(node->row());
    nodeOf(root, parentId)->appendChild(std::move(taken));
}

void removeNode(NotebookNode &root, quint64 id)
{
    NotebookNode *node = nodeOf(root, id);
    // The pointer takeChild returns is dropped, which destroys the node with its whole branch.
    // Pointers into that branch must not be used afterwards.
    node->parentNode()->takeChild(node->row());
}

NotebookNode *addItem(NotebookNode &root, quint64 parentId, const QString &title, const QString &address)
{
    // The node is appended last in its group. It is returned so that a caller can go on with it,
    // as repeatedIdentities does to give it a chosen identity.
    return nodeOf(root, parentId)
        ->appendChild(
            std::make_unique<NotebookNode>(title, QStringList{title, address, QStringLiteral("Http")}));
}

// The titles of a group in order, with a "*" after a node holding theirs' version.
QString group(const NotebookNode &root, quint64 parentId)
{
    // Parent 0 stands for the root itself. An identity that is not in the tree gives an empty
    // text, the same as an empty group, because the loop then does not run.
    const NotebookNode *parent = parentId ? findNodeById(root, parentId) : &root;
    QStringList texts;
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        // The star comes from the note in the first comment line, not from the list of conflicts,
        // so it disappears once a choice has removed the note.
        const NotebookNode *child = parent->child(i);
        texts << child->text() +
                     (child->line(LineFirstComment).startsWith(QLatin1String("Conflict: ")) ? "*" : "");
    }
    return texts.join(QLatin1Char(' '));
}

// Applies a choice's edits the way the window's commands would.
void applyEdits(NotebookNode &root, const std::vector<MergeEdit> &edits)
{
    // The edits are applied in order and each node is looked up at its turn, because an earlier
    // edit may have removed it. Such an edit is skipped.
    for (const MergeEdit &edit : edits) {
        NotebookNode *node = nodeOf(root, edit.id);
        if (!node)
            continue;
        switch (edit.kind) {
        case MergeEdit::Kind::SetNode:
            // Text, lines and record are replaced as a whole, so the edit has to carry the values
            // that should stay as well.
            node->setText(edit.text);
            node->setDetailList(edit.lines);
            node->setRecord(edit.record);
            break;
        case MergeEdit::Kind::Remove:
            node->parentNode()->takeChild(node->row());
            break;
        case MergeEdit::Kind::Move: {
            // The node is out of the tree before it is put back, so within one group edit.row
            // counts the rows without it. Parent 0 again means the root.
            std::unique_ptr<NotebookNode> taken = node->parentNode()->takeChild(node->row());
            NotebookNode *parent = edit.parentId ? nodeOf(root, edit.parentId) : &root;
            parent->insertChild(edit.row, std::move(taken));
            break;
        }
        }
    }
}

} // namespace

// Each private slot is a test on trees of its own. A slot with a partner ending in _data runs once
// for each row that partner adds, and the rows' names show the seed to repeat.
class TestMerge : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void identities_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("items");
        // Each row pairs a seed with a tree size. These four use 150 items, which keeps them quick
        // against the large row below.
        for (quint32 seed : {1u, 5u, 77u, 2027u})
            QTest::addRow("seed %u", seed) << seed << 150;
        // Large enough for the comparisons with the base to run on several threads.
        QTest::addRow("seed 3, 30000 items") << 3u << 30000;
    }
    // Merging with an unchanged side gives the other side exactly; merging a version with itself
    // gives it back.
    void identities()
    {
        QFETCH(quint32, seed);
        QFETCH(int, items);
        const auto base = randomTree(seed, items);
        const auto any = [](quint64) {
            return true;
        };
        // The factor 3 and the two offsets give the scripts different seeds, as 4 and 5 for seed
        // 1, so x and y are different histories of one base.
        const auto x = edited(*base, seed * 3 + 1, 60, Edits::Any, any, QStringLiteral("x"));
        const auto y = edited(*base, seed * 3 + 2, 60, Edits::Any, any, QStringLiteral("y"));
        // Makes sure the script changed something; with x equal to base the comparisons below
        // would pass without testing anything.
        QVERIFY(fullDump(*x) != fullDump(*base));

        // The arguments are base, mine and theirs. Here theirs is the base itself, so each
        // difference comes from mine and there is nothing to conflict with.
        const MergeResult mineOnly = mergeNotebooks(base.get(), *x, *base);
        QCOMPARE(fullDump(*mineOnly.root), fullDump(*x));
        QVERIFY(mineOnly.conflicts.empty());
        const MergeResult theirsOnly = mergeNotebooks(base.get(), *base, *y);
        QCOMPARE(fullDump(*theirsOnly.root), fullDump(*y));
        QVERIFY(theirsOnly.conflicts.empty());
        // Here x is also the base, so nothing has changed on either side and every node must be
        // found by its identity.
        const MergeResult same = mergeNotebooks(x.get(), *x, *x);
        QCOMPARE(fullDump(*same.root), fullDump(*x));
        QVERIFY(same.changes.empty());
        QVERIFY(same.conflicts.empty());
        QCOMPARE(same.counts.matchedById, qint64(allIds(*x).size()));
        // The same change on both sides is taken once.
        const MergeResult both = mergeNotebooks(base.get(), *x, *x);
        // Unlike the call before, both sides now differ from the base, but in the same way.
        // Treating that as two rival changes would list conflicts here.
        QCOMPARE(fullDump(*both.root), fullDump(*x));
        QVERIFY(both.conflicts.empty());
    }

    void disjointEdits_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 5u, 77u, 2027u})
            QTest::addRow("seed %u", seed) << seed;
    }
    // Edits of different nodes on the two sides all come through, without a conflict.
    void disjointEdits()
    {
        QFETCH(quint32, seed);
        const auto base = randomTree(seed, 200);
        QSet<quint64> mineNodes;
        // A coin for each node of the base shares them out: about half may be edited by x, the
        // rest by y.
        QRandomGenerator split(seed);
        for (quint64 id : allIds(*base))
            if (split.bounded(2))
                mineNodes.insert(id);
        const auto baseIds = byId(*base);
        const auto x = edited(
            *base, seed + 10, 80, Edits::Disjoint, [&](quint64 id) { return mineNodes.contains(id); },
            QStringLiteral("x"));
        // The test for being in the base matters here: an identity outside mineNodes might also be
        // that of a new node. For x it is not needed, as mineNodes was filled from the base alone.
        const auto y = edited(
            *base, seed + 20, 80, Edits::Disjoint,
            [&](quint64 id) { return baseIds.count(id) && !mineNodes.contains(id); }, QStringLiteral("y"));
        const MergeResult result = mergeNotebooks(base.get(), *x, *y);
        QVERIFY2(result.conflicts.empty(), qPrintable(QString::number(result.conflicts.size())));
        checkUniqueIds(*result.root);
        // Each node as the side that could touch it left it (the other side never did).
        const auto r = byId(*result.root), mx = byId(*x), ty = byId(*y);
        // The values compared for a node, with its parent but not its row: additions and moves by
        // the other side shift the rows in a group without touching the node.
        auto fields = [](const NotebookNode &n) {
            return QStringList{n.text(), n.detailList().value_or(QStringList()).join(QLatin1Char('|')),
                               n.record().tags.join(QLatin1Char(',')), n.record().keyword,
                               QString::number(n.parentNode()->id())};
        };
        // Picks the nodes x could have edited and those it added. The rest of x's tree is as it
        // was in the base and may have been changed by y, so comparing it would fail wrongly.
        for (const auto &[id, node] : mx)
            if (id && (mineNodes.contains(id) || !baseIds.count(id)) && node->parentNode()) {
                QVERIFY2(r.count(id), qPrintable(node->text()));
                QCOMPARE(fields(*r.at(id)), fields(*node));
            }
        // Outside mineNodes are y's share of the base and y's own additions, so one test covers
        // both.
        for (const auto &[id, node] : ty)
            if (!mineNodes.contains(id) && node->parentNode()) {
                QVERIFY2(r.count(id), qPrintable(node->text()));
                QCOMPARE(fields(*r.at(id)), fields(*node));
            }
        // A base node is in the result exactly when both sides still have it. A deletion on one
        // side is enough to remove it, since the other side cannot have changed it.
        for (const auto &[id, node] : baseIds)
            if (node->parentNode())
                QCOMPARE(r.count(id), size_t(mx.count(id) && ty.count(id)));
        // The general check for lost changes has to agree as well; in this test there is no
        // conflict it could accept as an excuse.
        checkNothingLost(*base, *x, true, result);
        checkNothingLost(*base, *y, false, result);
    }

    void overlappingEdits_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {2u, 3u, 11u, 42u, 99u, 1234u})
            QTest::addRow("seed %u", seed) << seed;
    }
    // Both sides edit, move and delete anywhere: every change is in the result or listed, and the
    // result's identities are unique.
    void overlappingEdits()
    {
        QFETCH(quint32, seed);
        // A small tree for 50 edits from each side, so that the scripts often meet on the same
        // nodes. With many more items this test would come close to disjointEdits.
        const auto base = randomTree(seed, 60);
        const auto any = [](quint64) {
            return true;
        };
        const auto x = edited(*base, seed + 100, 50, Edits::Any, any, QStringLiteral("x"));
        const auto y = edited(*base, seed + 200, 50, Edits::Any, any, QStringLiteral("y"));
        const MergeResult result = mergeNotebooks(base.get(), *x, *y);
        checkUniqueIds(*result.root);
        checkNothingLost(*base, *x, true, result);
        checkNothingLost(*base, *y, false, result);
        // The count shown to a user and the list must not drift apart.
        QCOMPARE(result.counts.conflicts, qint64(result.conflicts.size()));
        // Every conflict names a node of the result, and its choices leave a tree with unique ids.
        auto tree = cloneTree(*result.root);
        // The choices are applied one after another to a single tree, so each is worked out
        // against what the earlier ones left, and its node may already be gone. Odd seeds such as
        // 3 take Theirs, even ones such as 2 take Mine.
        for (const MergeConflict &c : result.conflicts) {
            QVERIFY(conflictNode(*result.root, c));
            applyEdits(*tree, choiceEdits(*tree, c, seed % 2 ? MergeChoice::Theirs : MergeChoice::Mine));
        }
        checkUniqueIds(*tree);
        // Without a base, nothing of either side goes.
        const MergeResult twoWay = mergeNotebooks(nullptr, *x, *y);
        QVERIFY(!twoWay.threeWay);
        checkUniqueIds(*twoWay.root);
        const auto r = byId(*twoWay.root);
        for (quint64 id : allIds(*x))
            QVERIFY(r.count(id));
    }

    // The named cases, each on the small notebook.
    void namedCases()
    {
        using Edit = std::function<void(NotebookNode &)>;
        // One row of the table: mine and theirs each edit a clone of namedBase, conflicts gives
        // the exact kinds in their order, and check looks at the merged tree.
        struct Case
        {
            const char *name;
            Edit mine, theirs;
            QList<MergeConflict::Kind> conflicts;
            std::function<void(const MergeResult &)> check;
        };
        const Edit none = [](NotebookNode &) {
        };
        // This helper and the next two expect the identity to be in the result, as they
        // dereference the node without a test. They return copies, since their deduced return type
        // drops a reference.
        const auto text = [](const MergeResult &r, quint64 id) {
            return findNodeById(*r.root, id)->text();
        };
        const auto lines = [](const MergeResult &r, quint64 id) {
            return findNodeById(*r.root, id)->detailList().value_or(QStringList());
        };
        const auto record = [](const MergeResult &r, quint64 id) {
            return findNodeById(*r.root, id)->record();
        };
        const std::vector<Case> cases{
            {"title changed differently",
             [](NotebookNode &t) { setLine(t, 2, LineTitle, QStringLiteral("Am")); },
             [](NotebookNode &t) { setLine(t, 2, LineTitle, QStringLiteral("At")); },
             {MergeConflict::Kind::Fields},
             [&](const MergeResult &r) {
                 // Mine's title stays on node 2, and theirs becomes a new node right below it. The
                 // star shows that the new node carries the note.
                 QCOMPARE(group(*r.root, 1), QStringLiteral("Am At* B F G"));
                 QCOMPARE(r.conflicts[0].fields, QList<MergeField>{MergeField::Title});
                 const NotebookNode *sibling = findNodeById(*r.root, r.conflicts[0].theirVersionId);
                 QCOMPARE(sibling->line(LineFirstComment), QStringLiteral("Conflict: their version of At"));
                 // The note takes the first comment place and pushes theirs' own comments down by
                 // one, so c1, c2 and c3 are found one line later than in node 2.
                 QCOMPARE(sibling->detailList()->mid(LineFirstComment + 1),
                          lines(r, 2).mid(LineFirstComment));
                 QVERIFY(sibling->id() != 2);
             }},
            {"title changed alike",
             [](NotebookNode &t) { setLine(t, 2, LineTitle, QStringLiteral("Ax")); },
             [](NotebookNode &t) { setLine(t, 2, LineTitle, QStringLiteral("Ax")); },
             {},
             [&](const MergeResult &r) {
                 QCOMPARE(group(*r.root, 1), QStringLiteral("Ax B F G"));
             }},
            {"address against kind",
             [](NotebookNode &t) { setLine(t, 3, LineAddress, QStringLiteral("m.example")); },
             [](NotebookNode &t) { setLine(t, 3, LineType, QStringLiteral("Ftp")); },
             {},
             [&](const MergeResult &r) {
                 // The lines are merged one by one, so two sides changing different lines of one
                 // list do not conflict.
                 QCOMPARE(lines(r, 3), (QStringList{"B", "m.example", "Ftp"}));
             }},
            {"address conflict",
             [](NotebookNode &t) { setLine(t, 3, LineAddress, QStringLiteral("m.example")); },
             [](NotebookNode &t) { setLine(t, 3, LineAddress, QStringLiteral("t.example")); },
             {MergeConflict::Kind::Fields},
             [&](const MergeResult &r) {
                 QCOMPARE(lines(r, 3).value(LineAddress), QStringLiteral("m.example"));
                 QCOMPARE(findNodeById(*r.root, r.conflicts[0].theirVersionId)->line(LineAddress),
                          QStringLiteral("t.example"));
             }},
            {"kind conflict",
             [](NotebookNode &t) { setLine(t, 3, LineType, QStringLiteral("Ftp")); },
             [](NotebookNode &t) { setLine(t, 3, LineType, QStringLiteral("Gopher")); },
             {MergeConflict::Kind::Fields},
             [&](const MergeResult &r) {
                 QCOMPARE(r.conflicts[0].fields, QList<MergeField>{MergeField::Kind});
             }},
            {"comment lines merged as diff3 does",
             [](NotebookNode &t) {
                 // The base has c1, c2, c3. Mine puts c0 in front and changes c1, theirs changes
                 // c3 and adds c4. The untouched c2 lies between the two changes, so both can be
                 // applied.
                 setComments(t, 2, {"c0", "c1 mine", "c2", "c3"});
             },
             [](NotebookNode &t) {
                 setComments(t, 2, {"c1", "c2", "c3 theirs", "c4"});
             },
             {},
             [&](const MergeResult &r) {
                 QCOMPARE(lines(r, 2).mid(LineFirstComment),
                          (QStringList{"c0", "c1 mine", "c2", "c3 theirs", "c4"}));
             }},
            {"comment lines changed next to each other",
             [](NotebookNode &t) {
                 // Here c2 and c3 are changed by different sides with no common line between them.
                 // They form one stretch that cannot be divided, and mine's lines stay.
                 setComments(t, 2, {"c1", "c2 mine", "c3"});
             },
             [](NotebookNode &t) {
                 setComments(t, 2, {"c1", "c2", "c3 theirs"});
             },
             {MergeConflict::Kind::Fields},
             [&](const MergeResult &r) {
                 QCOMPARE(lines(r, 2).mid(LineFirstComment), (QStringList{"c1", "c2 mine", "c3"}));
             }},
            {"comment line changed differently",
             [](NotebookNode &t) {
                 setComments(t, 2, {"c1", "mine", "c3"});
             },
             [](NotebookNode &t) {
                 setComments(t, 2, {"c1", "theirs", "c3", "c4"});
             },
             {MergeConflict::Kind::Fields},
             [&](const MergeResult &r) {
                 QCOMPARE(r.conflicts[0].fields, QList<MergeField>{MergeField::Comments});
                 // Only the changed c2 is in dispute. The line c4 that theirs added is separated
                 // from it by the common c3, so it reaches the kept node even though the comments
                 // conflict.
                 QCOMPARE(lines(r, 2).mid(LineFirstComment), (QStringList{"c1", "mine", "c3", "c4"}));
                 QCOMPARE(findNodeById(*r.root, r.conflicts[0].theirVersionId)
                              ->detailList()
                              ->mid(LineFirstComment + 1),
                          (QStringList{"c1", "theirs", "c3", "c4"}));
             }},
            {"tags merged as sets",
             [](NotebookNode &t) { changeRecord(t, 2, [](NodeRecord &r) { r.tags = {"mine"}; }); },
             [](NotebookNode &t) { changeRecord(t, 2, [](NodeRecord &r) {
                                       r.tags = {"t1", "theirs"};
                                   }); },
             {},
             [&](const MergeResult &r) {
                 // Mine's list replaced t1, which counts as removing t1 and adding "mine"; theirs
                 // added "theirs". All three changes hold at once, so t1 goes although theirs
                 // still had it.
                 QCOMPARE(record(r, 2).tags, (QStringList{"mine", "theirs"}));
             }},
            {"the later date wins",
             [](NotebookNode &t) { changeRecord(t, 2, [](NodeRecord &r) { r.modified = 3000; }); },
             [](NotebookNode &t) {
                 changeRecord(t, 2, [](NodeRecord &r) {
                     r.modified = 2000;
                     r.opened = 5000;
                 });
             },
             {},
             [&](const MergeResult &r) {
                 // Each date is decided by itself: modified is the later of 3000 and 2000, opened
                 // was set only by theirs, and added stays at the common 1000.
                 QCOMPARE(record(r, 2).modified, qint64(3000));
                 QCOMPARE(record(r, 2).opened, qint64(5000));
                 QCOMPARE(record(r, 2).added, qint64(1000));
             }},
            {"the later link check wins",
             [](NotebookNode &t) {
                 changeRecord(t, 3, [](NodeRecord &r) {
                     r.check.lastChecked = 2000;
                     r.check.outcome = CheckHistory::Outcome::Failed;
                 });
             },
             [](NotebookNode &t) {
                 changeRecord(t, 3, [](NodeRecord &r) {
                     r.check.lastChecked = 4000;
                     r.check.outcome = CheckHistory::Outcome::Ok;
                 });
             },
             {},
             [&](const MergeResult &r) {
                 // The outcome must come with the time it belongs to. Theirs' check at 4000 is
                 // later than mine's at 2000, so Ok wins over Failed.
                 QCOMPARE(record(r, 3).check.lastChecked, qint64(4000));
                 QVERIFY(record(r, 3).check.outcome == CheckHistory::Outcome::Ok);
             }},
            {"keyword from the side that changed it",
             [](NotebookNode &t) { changeRecord(t, 3, [](NodeRecord &r) { r.browserId = "firefox:x"; }); },
             [](NotebookNode &t) { changeRecord(t, 3, [](NodeRecord &r) { r.keyword = "bee"; }); },
             {},
             [&](const MergeResult &r) {
                 // Keyword and browserId are separate fields, so a change of one by each side
                 // gives a record with both.
                 QCOMPARE(record(r, 3).keyword, QStringLiteral("bee"));
                 QCOMPARE(record(r, 3).browserId, QStringLiteral("firefox:x"));
             }},
            {"keyword changed differently",
             [](NotebookNode &t) { changeRecord(t, 3, [](NodeRecord &r) { r.keyword = "m"; }); },
             [](NotebookNode &t) { changeRecord(t, 3, [](NodeRecord &r) { r.keyword = "t"; }); },
             {MergeConflict::Kind::Fields},
             [&](const MergeResult &r) {
                 QCOMPARE(record(r, 3).keyword, QStringLiteral("m"));
                 QCOMPARE(findNodeById(*r.root, r.conflicts[0].theirVersionId)->record().keyword,
                          QStringLiteral("t"));
             }},
            {"deleted in mine, changed in theirs",
             [](NotebookNode &t) { removeNode(t, 3); },
             [](NotebookNode &t) { setLine(t, 3, LineAddress, QStringLiteral("t.example")); },
             {MergeConflict::Kind::DeletedChanged},
             [&](const MergeResult &r) {
                 // The node comes back with theirs' change, since a deletion must not swallow an
                 // edit. deletedBy records which side wanted it gone.
                 QCOMPARE(lines(r, 3).value(LineAddress), QStringLiteral("t.example"));
                 QVERIFY(r.conflicts[0].deletedBy == MergeSide::Mine);
             }},
            {"deleted in theirs, unchanged in mine",
             none,
             [](NotebookNode &t) { removeNode(t, 3); },
             {},
             [&](const MergeResult &r) {
                 QVERIFY(!findNodeById(*r.root, 3));
                 QCOMPARE(r.counts.removedTheirs, qint64(1));
             }},
            {"folder deleted in theirs, its item changed in mine",
             [](NotebookNode &t) { setLine(t, 5, LineAddress, QStringLiteral("m.example")); },
             [](NotebookNode &t) { removeNode(t, 4); },
             {MergeConflict::Kind::DeletedChanged, MergeConflict::Kind::DeletedChanged},
             [&](const MergeResult &r) {
                 // Theirs removed F together with C. C returns because mine changed it, and F
                 // because C needs its group, so there is one conflict for each.
                 QCOMPARE(group(*r.root, 4), QStringLiteral("C"));
                 QCOMPARE(lines(r, 5).value(LineAddress), QStringLiteral("m.example"));
             }},
            {"item added to a folder theirs deleted",
             [](NotebookNode &t) { addItem(t, 4, QStringLiteral("D"), QStringLiteral("d.example")); },
             [](NotebookNode &t) { removeNode(t, 4); },
             {MergeConflict::Kind::DeletedChanged},
             [&](const MergeResult &r) {
                 // F returns to hold the new D. C was in F too, but mine had not changed it, so
                 // its deletion stands and the group holds only D.
                 QCOMPARE(group(*r.root, 4), QStringLiteral("D"));
                 QCOMPARE(group(*r.root, 1), QStringLiteral("A B F G"));
             }},
            {"moved on both sides",
             [](NotebookNode &t) { moveTo(t, 5, 6); },
             [](NotebookNode &t) { moveTo(t, 5, 1); },
             {MergeConflict::Kind::MovedBoth},
             [&](const MergeResult &r) {
                 QCOMPARE(group(*r.root, 6), QStringLiteral("C"));
                 // Mine's place is the one used; theirs' is kept in the conflict, where a later
                 // choice of Theirs finds the group to move to.
                 QCOMPARE(r.conflicts[0].theirs.parentId, quint64(1));
             }},
            {"moved on one side, edited on the other",
             [](NotebookNode &t) { moveTo(t, 5, 6); },
             [](NotebookNode &t) { setLine(t, 5, LineAddress, QStringLiteral("t.example")); },
             {},
             [&](const MergeResult &r) {
                 QCOMPARE(group(*r.root, 6), QStringLiteral("C"));
                 QCOMPARE(lines(r, 5).value(LineAddress), QStringLiteral("t.example"));
             }},
            {"moves that together make a cycle",
             [](NotebookNode &t) { moveTo(t, 4, 6); },
             [](NotebookNode &t) { moveTo(t, 6, 4); },
             {MergeConflict::Kind::MovedBoth},
             [&](const MergeResult &r) {
                 // F under G and G under F would cut both off from the model. Mine's move is
                 // carried out, theirs' is not, so G stays where it was and holds F, which still
                 // holds C.
                 QCOMPARE(group(*r.root, 1), QStringLiteral("A B G"));
                 QCOMPARE(group(*r.root, 6), QStringLiteral("F"));
                 QCOMPARE(group(*r.root, 4), QStringLiteral("C"));
             }},
            {"the same address added on both sides",
             [](NotebookNode &t) { addItem(t, 6, QStringLiteral("New"), QStringLiteral("new.example")); },
             [](NotebookNode &t) {
                 addItem(t, 6, QStringLiteral("New"), QStringLiteral("new.example"));
                 addItem(t, 6, QStringLiteral("Other"), QStringLiteral("other.example"));
             },
             {},
             [&](const MergeResult &r) {
                 QCOMPARE(group(*r.root, 6), QStringLiteral("New Other"));
                 // The two new nodes have different identities but the same group, title and
                 // address, so they are paired as one. "Other" has no partner and is simply added.
                 QCOMPARE(r.counts.matchedByPath, qint64(1));
             }},
            {"different additions in one group",
             [](NotebookNode &t) { addItem(t, 1, QStringLiteral("X"), QStringLiteral("x.example")); },
             [](NotebookNode &t) {
                 nodeOf(t, 1)->insertChild(
                     1, std::make_unique<NotebookNode>(QStringLiteral("Y"), QStringList{"Y"}));
             },
             {},
             [&](const MergeResult &r) {
                 // Each addition keeps its place among its neighbours: Y was put in after A, and X
                 // at the end after G.
                 QCOMPARE(group(*r.root, 1), QStringLiteral("A Y B F G X"));
             }},
            {"detail list dropped on one side, changed on the other",
             [](NotebookNode &t) { nodeOf(t, 4)->setDetailList(std::nullopt); },
             [](NotebookNode &t) { setLine(t, 4, LineAddress, QStringLiteral("f.example")); },
             {},
             [&](const MergeResult &r) {
                 // Mine dropped the list and theirs added a line to it. The list with content wins
                 // without being listed, so the address is not lost.
                 QCOMPARE(lines(r, 4).value(LineAddress), QStringLiteral("f.example"));
                 QCOMPARE(text(r, 4), QStringLiteral("F"));
             }},
            {"identities missing on one side",
             [](NotebookNode &t) { setLine(t, 2, LineAddress, QStringLiteral("m.example")); },
             [](NotebookNode &t) {
                 walkNotebook(t, [](NotebookNode &n, int) { n.setId(newNodeId()); });
                 // B has just been given a new identity, so it is reached by its place, the second
                 // child of the first model, and not by number 3.
                 setComments(t, t.child(0)->child(1)->id(), {"theirs"});
             },
             {},
             [&](const MergeResult &r) {
                 // None of theirs' identities is known to the base, so all six nodes, M, A, B, F,
                 // C and G, have to be paired by where they stand. The result still uses the
                 // base's numbers.
                 QCOMPARE(r.counts.matchedByPath, qint64(6));
                 QCOMPARE(group(*r.root, 1), QStringLiteral("A B F G"));
                 QCOMPARE(lines(r, 2).value(LineAddress), QStringLiteral("m.example"));
                 QCOMPARE(lines(r, 3).value(LineFirstComment), QStringLiteral("theirs"));
             }},
        };
        for (const Case &c : cases) {
            // A new base for each case, so that no edit reaches the next one.
            const auto base = namedBase();
            auto mine = cloneTree(*base), theirs = cloneTree(*base);
            c.mine(*mine);
            c.theirs(*theirs);
            const MergeResult result = mergeNotebooks(base.get(), *mine, *theirs);
            QList<MergeConflict::Kind> kinds;
            for (const MergeConflict &conflict : result.conflicts)
                kinds << conflict.kind;
            // The kinds are compared in order and number as well, so an additional conflict fails
            // the case even if its check would pass.
            QVERIFY2(kinds == c.conflicts, c.name);
            checkUniqueIds(*result.root);
            c.check(result);
            // A QCOMPARE that fails inside check leaves only that lambda. Asking here is what
            // names the case and stops the table.
            if (QTest::currentTestFailed())
                qWarning("in case: %s", c.name);
            QVERIFY(!QTest::currentTestFailed());
        }
    }

    // Without a base, theirs' nodes are added, nothing is removed and differences are listed.
    void twoWay()
    {
        const auto base = namedBase();
        auto mine = cloneTree(*base), theirs = cloneTree(*base);
        // Mine lacks B, and without a base that cannot be read as a deletion, so B is expected
        // back in the group.
        removeNode(*mine, 3);
        setLine(*mine, 2, LineTitle, QStringLiteral("Am"));
        setLine(*theirs, 2, LineTitle, QStringLiteral("At"));
        addItem(*theirs, 6, QStringLiteral("D"), QStringLiteral("d.example"));
        const MergeResult result = mergeNotebooks(nullptr, *mine, *theirs);
        QVERIFY(!result.threeWay);
        QCOMPARE(group(*result.root, 1), QStringLiteral("Am At* B F G"));
        QCOMPARE(group(*result.root, 6), QStringLiteral("D"));
        QCOMPARE(result.conflicts.size(), size_t(1));
        QCOMPARE(result.counts.removedMine + result.counts.removedTheirs, qint64(0));
        // The two are D, which is really new, and B, which counts as new because mine does not
        // have it.
        QCOMPARE(result.counts.addedTheirs, qint64(2));
    }

    // Identities a file should never hold: the same id twice in one tree, and an unrelated node of the
    // other side carrying a base node's id. Nothing is lost and the result's ids are unique.
    void repeatedIdentities()
    {
        const auto base = namedBase();
        auto mine = cloneTree(*base), theirs = cloneTree(*base);
        // Gives mine a second node numbered 2, besides A.
        addItem(*mine, 6, QStringLiteral("Twin"), QStringLiteral("twin.example"))->setId(2);
        addItem(*theirs, 1, QStringLiteral("Stranger"), QStringLiteral("s.example"))->setId(5);
        // Both C and the stranger are numbered 5 at this point. C stands earlier in the tree,
        // inside F, and the groups expected below rely on C being the one removed.
        removeNode(*theirs, 5);
        const MergeResult result = mergeNotebooks(base.get(), *mine, *theirs);
        checkUniqueIds(*result.root);
        QCOMPARE(group(*result.root, 1), QStringLiteral("A B F G Stranger"));
        QCOMPARE(group(*result.root, 6), QStringLiteral("Twin"));
        // The original keeps the number, so the twin is the one that must have been given another.
        QCOMPARE(findNodeById(*result.root, 2)->text(), QStringLiteral("A"));
        // C was deleted in theirs while its id went to the stranger: the stranger is C moved and
        // renamed, and C's group lost it.
        QCOMPARE(group(*result.root, 4), QString());
        // The same with every node's id 0, as a file from before identities reads: matched by place.
        walkNotebook(*mine, [](NotebookNode &n, int) { n.setId(0); });
        const MergeResult noIds = mergeNotebooks(base.get(), *mine, *theirs);
        checkUniqueIds(*noIds.root);
        // The six are M, A, B, F, C and G, which stand in mine where they stand in the base. Twin
        // has no counterpart there and comes through as an addition.
        QCOMPARE(noIds.counts.matchedByPath, qint64(6));
        QCOMPARE(group(*noIds.root, 6), QStringLiteral("Twin"));
    }

    // The saved searches ride on the root as name, query pairs: merged by name.
    void savedSearches()
    {
        auto base = namedBase();
        base->setDetailList(QStringList{"Old", "old", "Gone", "gone", "Kept", "k"});
        auto mine = cloneTree(*base), theirs = cloneTree(*base);
        // Mine removes "Gone" and adds "Mine"; theirs changes the query of "Old" and adds
        // "Theirs". No name is changed by both, so all of it can be applied.
        mine->setDetailList(QStringList{"Old", "old", "Kept", "k", "Mine", "m"});
        theirs->setDetailList(QStringList{"Old", "changed", "Gone", "gone", "Kept", "k", "Theirs", "t"});
        const MergeResult result = mergeNotebooks(base.get(), *mine, *theirs);
        QCOMPARE(*result.root->detailList(),
                 (QStringList{"Old", "changed", "Kept", "k", "Mine", "m", "Theirs", "t"}));

        // One search changed differently on both sides, and a name both added with different
        // queries (also without a base): mine keeps the name, theirs comes beside it.
        mine->setDetailList(QStringList{"Old", "mine", "New", "n1", "Old (their version)", "x"});
        theirs->setDetailList(QStringList{"Old", "theirs", "New", "n2"});
        // Mine already uses "Old (their version)" as a name, so theirs' query for "Old" goes on to
        // the same name with 2. For "New" the plain form is still free.
        const QStringList both{"Old",
                               "mine",
                               "New",
                               "n1",
                               "Old (their version)",
                               "x",
                               "Old (their version) 2",
                               "theirs",
                               "New (their version)",
                               "n2"};
        // The result is the same with and without a base: "Old" and "New" differ between the sides
        // either way, and "Gone" and "Kept" are on neither side.
        QCOMPARE(*mergeNotebooks(base.get(), *mine, *theirs).root->detailList(), both);
        QCOMPARE(*mergeNotebooks(nullptr, *mine, *theirs).root->detailList(), both);
    }

    // What Mine, Theirs and Both do to the tree after the default rule.
    void choices()
    {
        const auto base = namedBase();
        auto mine = cloneTree(*base), theirs = cloneTree(*base);
        setLine(*mine, 2, LineTitle, QStringLiteral("Am"));
        setLine(*theirs, 2, LineTitle, QStringLiteral("At"));
        setLine(*theirs, 2, LineAddress, QStringLiteral("t.example"));
        moveTo(*mine, 5, 6);
        moveTo(*theirs, 5, 1);
        removeNode(*mine, 3);
        setLine(*theirs, 3, LineType, QStringLiteral("Ftp"));
        const MergeResult result = mergeNotebooks(base.get(), *mine, *theirs);
        // The edits are laid on three different nodes, 2, 5 and 3, to give one conflict of each
        // kind. The lookup below relies on this, since it dereferences what it finds without a
        // test.
        QCOMPARE(result.conflicts.size(), size_t(3));
        auto conflictOf = [&](MergeConflict::Kind kind) {
            return *std::find_if(result.conflicts.begin(), result.conflicts.end(),
                                 [&](const MergeConflict &c) { return c.kind == kind; });
        };
        const MergeConflict fields = conflictOf(MergeConflict::Kind::Fields);
        const MergeConflict moved = conflictOf(MergeConflict::Kind::MovedBoth);
        const MergeConflict deleted = conflictOf(MergeConflict::Kind::DeletedChanged);
        // The state before any choice: theirs' version beside A, B back because theirs changed it,
        // and C absent because mine's move to G is the one in force.
        QCOMPARE(group(*result.root, 1), QStringLiteral("Am At* B F G"));

        // Each choice is tried on a new clone of the result, so that none sees what another did.
        auto tree = cloneTree(*result.root);
        applyEdits(*tree, choiceEdits(*tree, fields, MergeChoice::Mine));
        QCOMPARE(group(*tree, 1), QStringLiteral("Am B F G"));
        // Theirs' address came through without a conflict; only the title was one.
        QCOMPARE(findNodeById(*tree, 2)->line(LineAddress), QStringLiteral("t.example"));

        tree = cloneTree(*result.root);
        applyEdits(*tree, choiceEdits(*tree, fields, MergeChoice::Theirs));
        // Node 2 keeps its identity and takes over theirs' title, while the separate node with
        // theirs' version goes.
        QCOMPARE(group(*tree, 1), QStringLiteral("At B F G"));
        QCOMPARE(findNodeById(*tree, 2)->line(LineTitle), QStringLiteral("At"));

        tree = cloneTree(*result.root);
        applyEdits(*tree, choiceEdits(*tree, fields, MergeChoice::Both));
        // Both versions stay, but the star is gone: theirs' version has become an ordinary item.
        QCOMPARE(group(*tree, 1), QStringLiteral("Am At B F G"));
        // With the note removed, theirs' own comments move back up to the first comment place.
        QCOMPARE(findNodeById(*tree, fields.theirVersionId)->detailList()->mid(LineFirstComment),
                 (QStringList{"c1", "c2", "c3"}));

        tree = cloneTree(*result.root);
        // Mine's place is already in the tree, so this choice has no edits. Theirs then moves C to
        // the end of the model's group and leaves G empty.
        QVERIFY(choiceEdits(*tree, moved, MergeChoice::Mine).empty());
        applyEdits(*tree, choiceEdits(*tree, moved, MergeChoice::Theirs));
        QCOMPARE(group(*tree, 1), QStringLiteral("Am At* B F G C"));
        QCOMPARE(group(*tree, 6), QString());

        tree = cloneTree(*result.root);
        // The default has already brought B back with theirs' change, so choosing Theirs needs no
        // edits, and only Mine has to remove it.
        QVERIFY(choiceEdits(*tree, deleted, MergeChoice::Theirs).empty());
        applyEdits(*tree, choiceEdits(*tree, deleted, MergeChoice::Mine));
        QCOMPARE(group(*tree, 1), QStringLiteral("Am At* F G"));
        // A node gone since leaves nothing to do.
        QVERIFY(choiceEdits(*tree, deleted, MergeChoice::Mine).empty());
    }
};

// Makes a main without a graphical application, so the test runs with no display. The include
// after it is needed because a class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestMerge)
#include "tst_merge.moc"
