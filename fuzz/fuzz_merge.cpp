// fuzz_merge: the three-way merge over trees the bytes describe: a base, and mine and theirs made
// from it by edits, moves, deletions, additions and identities taken from the bytes (repeats,
// zeros and other nodes' ids included, as files from elsewhere may hold). The result must keep its
// identities unique, name every conflict's node, and stay so after any choice's edits.
#include "NotebookMerge.h"
#include "NotebookSnapshot.h"
#include "NotebookWalk.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Hands the input out one byte at a time from a buffer it does not own. The trees and choices all
// draw on one reader, so a byte used early shifts what every later step sees.
class Bytes
{
public:
    Bytes(const uint8_t *data, size_t size)
        : m_data(data)
        , m_size(size)
    {}
    bool more() const { return m_at < m_size; }
    // Past the end this gives 0 without moving on, so a step begun on the last byte still
    // finishes, with zeros as its arguments.
    unsigned next() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The pointers hold only while the tree keeps these nodes, which is why edit() collects them anew
// for each step.
std::vector<NotebookNode *> nodesOf(NotebookNode &root)
{
    std::vector<NotebookNode *> nodes;
    walkNotebook(root, [&](NotebookNode &node, int) { nodes.push_back(&node); });
    return nodes;
}

QString text(Bytes &in)
{
    static const char *const words[] = {"a", "b", "c", "a.example", "", "Conflict: their version of a"};
    return QLatin1String(words[in.next() % 6]);
}

// Each step takes a byte for the node and one for the operation, then the operation's own
// arguments. It ends early once the input is used up.
void edit(NotebookNode &root, Bytes &in, int steps)
{
    for (int s = 0; s < steps && in.more(); ++s) {
        std::vector<NotebookNode *> nodes = nodesOf(root);
        NotebookNode *node = nodes.empty() ? nullptr : nodes[in.next() % nodes.size()];
        const unsigned op = in.next() % 7;
        // Deletions may have emptied the tree; then any operation becomes an addition under the
        // root.
        if (!node || op == 0) {
            NotebookNode *parent = node ? node : &root;
            const QString t = text(in);
            // A byte divisible by 4 gives an id from 0 to 7 instead of a fresh one: bytes 4 and 9
            // give id 1, which the base's first node starts with.
            parent->appendChild(std::make_unique<NotebookNode>(t, QStringList{t, text(in), text(in)}))
                ->setId(in.next() % 4 ? newNodeId() : in.next() % 8);
            continue;
        }
        switch (op) {
        case 1: {
            QStringList lines = node->detailList().value_or(QStringList());
            const int at = int(in.next() % 6);
            while (lines.size() <= at)
                lines << QString();
            lines[at] = text(in);
            if (at == 0)
                node->setText(lines[0]);
            // A byte divisible by 8 drops the list altogether, though a text set just above stays.
            node->setDetailList(in.next() % 8 ? std::optional<QStringList>(lines) : std::nullopt);
            break;
        }
        case 2: {
            NodeRecord record = node->record();
            record.tags = {text(in), text(in)};
            record.keyword = text(in);
            record.modified = in.next();
            record.check.lastChecked = in.next();
            node->setRecord(record);
            break;
        }
        case 3: {
            NotebookNode *target = nodes[in.next() % nodes.size()];
            // A node put under itself or its own descendant would form a cycle cut off from the
            // root.
            if (target != node && !node->isAncestorOf(target))
                target->appendChild(node->parentNode()->takeChild(node->row()));
            break;
        }
        case 4:
            NotebookNode::release(node->parentNode()->takeChild(node->row()));
            break;
        case 5:
            node->setId(in.next() % 8);
            break;
        default:
            node->setId(nodes[in.next() % nodes.size()]->id());
            break;
        }
    }
}

void requireUniqueIds(const NotebookNode &root)
{
    QSet<quint64> seen;
    walkNotebook(root, [&](const NotebookNode &node, int) {
        if (seen.contains(node.id()))
            std::abort();
        seen.insert(node.id());
    });
}

// Edits apply in order, each id looked up in the tree as the earlier ones left it; an id no longer
// found is skipped.
void applyEdits(NotebookNode &root, const std::vector<MergeEdit> &edits)
{
    for (const MergeEdit &e : edits) {
        NotebookNode *node = const_cast<NotebookNode *>(findNodeById(root, e.id));
        if (!node)
            continue;
        if (e.kind == MergeEdit::Kind::Remove) {
            node->parentNode()->takeChild(node->row());
        } else if (e.kind == MergeEdit::Kind::SetNode) {
            node->setText(e.text);
            node->setDetailList(e.lines);
            node->setRecord(e.record);
        } else {
            // A parent id of 0 stands for the root.
            NotebookNode *parent =
                e.parentId ? const_cast<NotebookNode *>(findNodeById(root, e.parentId)) : &root;
            if (!parent || parent == node || node->isAncestorOf(parent))
                std::abort(); // choiceEdits checks this against the tree it was given
            auto taken = node->parentNode()->takeChild(node->row());
            // The row counts after the node is taken out: moving one of three siblings within its
            // parent leaves two, so rows 0 to 2 are valid.
            if (e.row < 0 || e.row > parent->childCount())
                std::abort();
            parent->insertChild(e.row, std::move(taken));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes in(data, size);
    auto base = std::make_unique<NotebookNode>();
    for (int m = 0; m < 2; ++m)
        base->appendChild(std::make_unique<NotebookNode>(QStringLiteral("m%1").arg(m)))
            ->setId(quint64(m + 1));
    edit(*base, in, int(in.next() % 12));
    auto mine = cloneTree(*base), theirs = cloneTree(*base);
    edit(*mine, in, int(in.next() % 12));
    edit(*theirs, in, int(in.next() % 12));
    // A byte divisible by 4 merges without a base.
    const bool threeWay = in.next() % 4 != 0;
    const MergeResult result = mergeNotebooks(threeWay ? base.get() : nullptr, *mine, *theirs);
    requireUniqueIds(*result.root);
    // Choices change this copy, so conflictNode() is still asked about the merge's untouched
    // result.
    auto tree = cloneTree(*result.root);
    for (const MergeConflict &c : result.conflicts) {
        if (!conflictNode(*result.root, c))
            std::abort();
        // The edits are worked out against the tree as earlier choices left it, not against the
        // first result.
        applyEdits(*tree, choiceEdits(*tree, c, MergeChoice(in.next() % 3)));
        requireUniqueIds(*tree);
    }
    return 0;
}
