// NotebookCommands: each change applied through the notebook model and taken back exactly.
#include "NotebookCommands.h"

#include <algorithm>
#include <unordered_set>

namespace {
// The step of one node.
StepName stepOf(StepKind kind, const NotebookNode *node)
{
    // The text is read while the command is being built, before its first redo, so an edit or a
    // rename is named after the old text.
    return {kind, node->text(), 1};
}

// The step of several nodes: the one node's name when there is only one.
template<typename Nodes, typename NodeOf> StepName stepOf(StepKind kind, const Nodes &nodes, NodeOf nodeOf)
{
    if (nodes.size() == 1)
        return stepOf(kind, nodeOf(nodes.front()));
    // Three nodes give an empty name with the count 3; an empty list comes here too and gives the
    // count 0.
    return {kind, QString(), qint64(nodes.size())};
}

// Sort records are undone last group first, so a group recorded twice ends in its oldest order.
NotebookModel::ChildOrders reversed(const NotebookModel::ChildOrders &orders)
{
    return NotebookModel::ChildOrders(orders.rbegin(), orders.rend());
}
} // namespace

NotebookCommand::NotebookCommand(NotebookModel *model, StepName step)
    : m_model(model)
    , m_step(std::move(step))
{}

// The order of initialisation matters: the base and m_node read the pointer while node still owns
// it, and only then does m_held take it over. m_node stays usable afterwards, whether the tree or
// m_held owns the node.
AddCommand::AddCommand(NotebookModel *model, NotebookNode *parent, std::unique_ptr<NotebookNode> node)
    : NotebookCommand(model, stepOf(StepKind::Add, node.get()))
    , m_parent(parent)
    , m_node(node.get())
    , m_held(std::move(node))
{}

void AddCommand::redo()
{
    // On the first redo m_row is -1, which appends. The row the node got is kept below, so a redo
    // after an undo puts it back at that same row.
    m_model->insertNode(indexOf(m_parent), m_row, std::move(m_held));
    m_row = m_node->row();
}

void AddCommand::undo()
{
    m_held = m_model->takeNode(indexOf(m_node));
}

void RecordChange::apply(NotebookModel *model, NotebookNode *node, const std::optional<QStringList> &tags,
                         bool clearCheck)
{
    // Only the first call looks at tags and clearCheck. Later ones hand out the record already
    // made, so the changed time does not move with each redo, and m_old stays the record from
    // before the change.
    if (!m_made) {
        m_old = node->recordRef();
        NodeRecord changed = node->record();
        changed.modified = recordNow();
        // No tags given leaves the node's tags alone, while an empty list given clears them.
        if (tags)
            changed.tags = *tags;
        if (clearCheck)
            changed.check = {};
        m_new = std::make_shared<const NodeRecord>(std::move(changed));
        m_made = true;
    }
    model->setNodeRecord(model->indexFromNode(node), m_new);
}

void RecordChange::revert(NotebookModel *model, NotebookNode *node)
{
    model->setNodeRecord(model->indexFromNode(node), m_old);
}

EditCommand::EditCommand(NotebookModel *model, NotebookNode *node, QString text,
                         std::optional<QStringList> list, std::optional<QStringList> tags)
    : NotebookCommand(model, stepOf(StepKind::Edit, node))
    , m_node(node)
    , m_text(std::move(text))
    , m_list(std::move(list))
    , m_tags(std::move(tags))
{}

void EditCommand::redo()
{
    m_oldText = m_node->text();
    m_oldList = m_node->detailList();
    // Each redo records its orders afresh; without this a second redo would add to those of the
    // first.
    m_orders.clear();
    const QModelIndex index = indexOf(m_node);
    m_model->setNodeText(index, m_text, &m_orders);
    // The index is looked up again because setting the text sorts the group and may have moved the
    // node to another row.
    m_model->setDetailList(indexOf(m_node), m_list);
    // An edit accepted as it was changes no date.
    m_changesRecord = m_tags || m_text != m_oldText || m_list != m_oldList;
    const auto address = [](const std::optional<QStringList> &list) {
        // A missing list and a list too short to have an address both compare equal to an empty
        // address, so giving a node a list without an address does not clear its link check.
        return list ? list->value(LineAddress) : QString();
    };
    if (m_changesRecord)
        m_record.apply(m_model, m_node, m_tags, address(m_list) != address(m_oldList));
}

void EditCommand::undo()
{
    // Takes back the steps of redo in reverse. The recorded orders are put back instead of sorting
    // again with the old text, because adding never sorts and the group may have been out of order
    // before the edit.
    if (m_changesRecord)
        m_record.revert(m_model, m_node);
    m_model->setDetailList(indexOf(m_node), m_oldList);
    m_model->restoreNodeText(indexOf(m_node), m_oldText);
    m_model->restoreChildOrder(reversed(m_orders));
}

DeleteCommand::DeleteCommand(NotebookModel *model, NotebookNode *node)
    : NotebookCommand(model, stepOf(StepKind::Delete, node))
    , m_node(node)
    , m_parent(node->parentNode())
    , m_row(node->row())
{}

void DeleteCommand::redo()
{
    // Parent and row are read again at each redo, just before the node leaves, as undo needs the
    // place it was last taken from.
    m_parent = m_node->parentNode();
    m_row = m_node->row();
    m_held = m_model->takeNode(indexOf(m_node));
}

void DeleteCommand::undo()
{
    m_model->insertNode(indexOf(m_parent), m_row, std::move(m_held));
}

MoveCommand::MoveCommand(NotebookModel *model, NotebookNode *node, NotebookNode *target,
                         NotebookModel::AttachMode mode)
    : NotebookCommand(model, stepOf(StepKind::Move, node))
    , m_node(node)
    , m_target(target)
    , m_mode(mode)
{}

void MoveCommand::redo()
{
    // The old place has to be read before the move, since afterwards the node only knows its new
    // parent and row.
    m_oldParent = m_node->parentNode();
    m_oldRow = m_node->row();
    m_orders.clear();
    m_model->moveNode(indexOf(m_node), indexOf(m_target), m_mode, &m_orders);
    // The callback is optional, and calling an empty std::function would throw.
    if (afterChange)
        afterChange(false);
}

void MoveCommand::undo()
{
    // The orders go back while the node still stands in its new group, as it did when the sort
    // recorded them. Only then does it leave for its old row.
    m_model->restoreChildOrder(reversed(m_orders));
    m_model->moveNodeTo(indexOf(m_node), indexOf(m_oldParent), m_oldRow);
    if (afterChange)
        afterChange(true);
}

RenameCommand::RenameCommand(NotebookModel *model, NotebookNode *node, QString text)
    : NotebookCommand(model, stepOf(StepKind::Rename, node))
    , m_node(node)
    , m_text(std::move(text))
{}

void RenameCommand::redo()
{
    m_oldText = m_node->text();
    m_orders.clear();
    m_model->setNodeText(indexOf(m_node), m_text, &m_orders);
    if (m_text != m_oldText)
        m_record.apply(m_model, m_node);
    // The same text, and the group was in order already: nothing to take back.
    setObsolete(m_text == m_oldText && m_orders.empty());
}

void RenameCommand::undo()
{
    // The same test as in redo, on the same two texts, so a record is reverted only if one was
    // applied.
    if (m_text != m_oldText)
        m_record.revert(m_model, m_node);
    m_model->restoreNodeText(indexOf(m_node), m_oldText);
    m_model->restoreChildOrder(reversed(m_orders));
}

namespace {
// The nodes in tree order, without those that lie in the subtree of another one of them.
std::vector<NotebookNode *> outermostInTreeOrder(std::vector<NotebookNode *> nodes)
{
    // The set makes each ancestor test a single lookup. With A, A's child B and C chosen, B finds
    // A above it and is dropped, which leaves A and C.
    std::unordered_set<const NotebookNode *> chosen(nodes.begin(), nodes.end());
    std::vector<NotebookNode *> kept;
    for (NotebookNode *node : nodes) {
        bool inside = false;
        for (const NotebookNode *p = node->parentNode(); p && !inside; p = p->parentNode())
            inside = chosen.count(p) > 0;
        // The search in kept drops a node that was given twice; taking it out a second time would
        // fail to find it in the tree.
        if (!inside && std::find(kept.begin(), kept.end(), node) == kept.end())
            kept.push_back(node);
    }
    // Tree order: compare the paths of rows from the top.
    auto path = [](const NotebookNode *node) {
        // Vectors compare element by element as numbers, so {0, 2} comes before {1}, and {2}
        // before {10}. The root adds no row of its own.
        std::vector<int> rows;
        for (; node && !node->isRoot(); node = node->parentNode())
            rows.push_back(node->row());
        std::reverse(rows.begin(), rows.end());
        return rows;
    };
    std::sort(kept.begin(), kept.end(),
              [&path](const NotebookNode *a, const NotebookNode *b) { return path(a) < path(b); });
    return kept;
}
} // namespace

DeleteNodesCommand::DeleteNodesCommand(NotebookModel *model, std::vector<NotebookNode *> nodes)
    : NotebookCommand(model, {})
{
    // The nested nodes must go before the step is named, so that its count is of the nodes taken
    // out directly. This is why the base starts with an empty step.
    const std::vector<NotebookNode *> kept = outermostInTreeOrder(std::move(nodes));
    for (NotebookNode *node : kept)
        m_taken.push_back({node, node->parentNode(), node->row(), nullptr});
    setStep(stepOf(StepKind::Delete, kept, [](const NotebookNode *node) { return node; }));
}

void DeleteNodesCommand::redo()
{
    // Last first: taking a node out never moves one that comes before it in tree order.
    for (auto it = m_taken.rbegin(); it != m_taken.rend(); ++it) {
        it->parent = it->node->parentNode();
        it->row = it->node->row();
        it->held = m_model->takeNode(indexOf(it->node));
    }
}

void DeleteNodesCommand::undo()
{
    // First to last, the reverse of redo: for rows 1 and 3 of one parent, redo takes 3 and then 1,
    // and undo fills 1 first, so that row 3 is right again when its turn comes.
    for (Taken &taken : m_taken)
        m_model->insertNode(indexOf(taken.parent), taken.row, std::move(taken.held));
}

SetAddressesCommand::SetAddressesCommand(NotebookModel *model, std::vector<Change> changes, StepKind kind)
    : NotebookCommand(model, {})
    , m_changes(std::move(changes))
{
    setStep(stepOf(kind, m_changes, [](const Change &change) { return change.node; }));
}

void SetAddressesCommand::redo()
{
    m_oldLists.clear();
    // Resized but not cleared, unlike the old lists: on a second redo each RecordChange still
    // holds the record it made the first time and gives it back.
    m_records.resize(m_changes.size());
    for (size_t i = 0; i < m_changes.size(); ++i) {
        const Change &change = m_changes[i];
        // This comes before the list is replaced, as the comparison needs the old address. The
        // link check is cleared only if the address really differs.
        m_records[i].apply(m_model, change.node, std::nullopt,
                           change.node->line(LineAddress) != change.address);
        m_oldLists.push_back(change.node->detailList());
        QStringList list = change.node->detailList().value_or(QStringList{change.node->text()});
        // Pads the list up to the kind's line: a node with only a title goes from one line to
        // three, so both assignments below have a place to write to.
        while (list.size() <= LineType)
            list.append(QString());
        list[LineAddress] = change.address;
        list[LineType] = change.kind;
        // Undo restores the whole old list, so a redo starts without this line and does not add it
        // twice.
        if (!change.comment.isEmpty())
            list.append(change.comment);
        m_model->setDetailList(indexOf(change.node), std::move(list));
    }
}

void SetAddressesCommand::undo()
{
    // Last first, so that a node changed twice ends with its oldest list: the second entry's old
    // list is what the first change wrote. Testing before the decrement keeps the unsigned index
    // from wrapping at 0.
    for (size_t i = m_changes.size(); i-- > 0;) {
        m_model->setDetailList(indexOf(m_changes[i].node), m_oldLists[i]);
        m_records[i].revert(m_model, m_changes[i].node);
    }
}

InsertNodesCommand::InsertNodesCommand(NotebookModel *model, NotebookNode *parent, int row,
                                       std::vector<std::unique_ptr<NotebookNode>> nodes, StepKind kind)
    : NotebookCommand(model, stepOf(kind, nodes, [](const auto &node) { return node.get(); }))
    , m_parent(parent)
    , m_row(row < 0 || row > parent->childCount() ? parent->childCount() : row)
    , m_held(std::move(nodes))
{
    // These pointers tell undo which nodes to take back, since the entries of m_held are null
    // while the nodes are in the tree.
    for (const auto &node : m_held)
        m_nodes.push_back(node.get());
}

void InsertNodesCommand::redo()
{
    // The nodes take consecutive rows: three of them appended to a parent with four children land
    // on rows 4, 5 and 6. m_held keeps its size, and undo refills its slots.
    for (size_t i = 0; i < m_held.size(); ++i)
        m_model->insertNode(indexOf(m_parent), m_row + int(i), std::move(m_held[i]));
}

void InsertNodesCommand::undo()
{
    for (size_t i = m_nodes.size(); i-- > 0;)
        m_held[i] = m_model->takeNode(indexOf(m_nodes[i]));
}

SetRecordsCommand::SetRecordsCommand(NotebookModel *model, std::vector<Change> changes, StepKind kind)
    : NotebookCommand(model, stepOf(kind, changes, [](const Change &change) { return change.node; }))
    , m_changes(std::move(changes))
{}

void SetRecordsCommand::redo()
{
    m_old.clear();
    m_old.reserve(m_changes.size());
    for (const Change &change : m_changes) {
        // The old record is read just before it is replaced, so a node listed twice has the first
        // change's record as its second old one; undo therefore runs backwards.
        m_old.push_back(change.node->recordRef());
        m_model->setNodeRecord(indexOf(change.node), change.record);
    }
}

void SetRecordsCommand::undo()
{
    for (size_t i = m_changes.size(); i-- > 0;)
        m_model->setNodeRecord(indexOf(m_changes[i].node), m_old[i]);
}

SetListsAndRecordsCommand::SetListsAndRecordsCommand(NotebookModel *model, std::vector<Change> changes,
                                                     StepName step)
    : NotebookCommand(model, std::move(step))
    , m_changes(std::move(changes))
{}

void SetListsAndRecordsCommand::redo()
{
    m_old.clear();
    m_old.reserve(m_changes.size());
    for (const Change &change : m_changes) {
        m_old.push_back({change.node, change.node->detailList(), change.node->recordRef()});
        // One index serves both calls, because neither the list nor the record changes the node's
        // row.
        const QModelIndex index = indexOf(change.node);
        m_model->setDetailList(index, change.list);
        m_model->setNodeRecord(index, change.record);
    }
}

void SetListsAndRecordsCommand::undo()
{
    for (size_t i = m_old.size(); i-- > 0;) {
        const QModelIndex index = indexOf(m_old[i].node);
        m_model->setDetailList(index, m_old[i].list);
        m_model->setNodeRecord(index, m_old[i].record);
    }
}

SetSmartFoldersCommand::SetSmartFoldersCommand(NotebookModel *model, std::vector<SmartFolder> folders,
                                               StepName step, std::function<void()> changed)
    : NotebookCommand(model, std::move(step))
    , m_old(model->root()->detailList())
    , m_changed(std::move(changed))
{
    // A scratch node lets setSmartFolders write its lines without touching the root, which changes
    // only in redo.
    NotebookNode carrier;
    setSmartFolders(carrier, folders);
    m_new = carrier.detailList();
}

void SetSmartFoldersCommand::redo()
{
    // This writes to the root node itself and not through the model's setDetailList, so m_changed
    // is what tells those who show the searches.
    m_model->root()->setDetailList(m_new);
    if (m_changed)
        m_changed();
}

void SetSmartFoldersCommand::undo()
{
    m_model->root()->setDetailList(m_old);
    if (m_changed)
        m_changed();
}

ReplaceModelsCommand::ReplaceModelsCommand(NotebookModel *model, std::unique_ptr<NotebookNode> root,
                                           StepName step)
    : NotebookCommand(model, std::move(step))
{
    // The models are moved out in their order, and the emptied root is freed when the constructor
    // ends.
    while (root->childCount() > 0)
        m_held.push_back(root->takeChild(0));
}

// Redo and undo are the same swap: what is held is what the tree had before.
void ReplaceModelsCommand::swap()
{
    std::vector<std::unique_ptr<NotebookNode>> taken;
    // Taking the last row each time leaves the other rows unmoved; the list comes out backwards
    // and is reversed below. The tree is then empty, so the held models can go in from row 0.
    while (m_model->rowCount() > 0)
        taken.push_back(m_model->takeNode(m_model->index(m_model->rowCount() - 1, 0)));
    std::reverse(taken.begin(), taken.end());
    for (size_t i = 0; i < m_held.size(); ++i)
        m_model->insertNode({}, int(i), std::move(m_held[i]));
    m_held = std::move(taken);
}

void ReplaceModelsCommand::redo()
{
    swap();
}

void ReplaceModelsCommand::undo()
{
    swap();
}

NodeEditsCommand::NodeEditsCommand(NotebookModel *model, std::vector<Edit> edits, StepName step)
    : NotebookCommand(model, std::move(step))
    , m_edits(std::move(edits))
{}

void NodeEditsCommand::redo()
{
    m_done.clear();
    m_done.resize(m_edits.size());
    for (size_t i = 0; i < m_edits.size(); ++i) {
        const Edit &edit = m_edits[i];
        Done &done = m_done[i];
        // The place is read when this edit's turn comes, so it already reflects the edits before
        // it. It is right for undo only if the later edits have been taken back first.
        done.parent = edit.node->parentNode();
        done.row = edit.node->row();
        switch (edit.kind) {
        case Edit::Kind::Set:
            done.text = edit.node->text();
            done.list = edit.node->detailList();
            done.record = edit.node->recordRef();
            m_model->setNodeText(indexOf(edit.node), edit.text, &done.orders);
            m_model->setDetailList(indexOf(edit.node), edit.list);
            // An edit without a record leaves the node's own in place.
            if (edit.record)
                m_model->setNodeRecord(indexOf(edit.node), edit.record);
            break;
        case Edit::Kind::Remove:
            done.held = m_model->takeNode(indexOf(edit.node));
            break;
        case Edit::Kind::Move:
            m_model->moveNodeTo(indexOf(edit.node), indexOf(edit.parent), edit.row);
            break;
        }
    }
}

void NodeEditsCommand::undo()
{
    // Runs backwards, so each edit is undone in the tree it had left behind, where its saved row
    // and orders fit.
    for (size_t i = m_edits.size(); i-- > 0;) {
        const Edit &edit = m_edits[i];
        Done &done = m_done[i];
        switch (edit.kind) {
        case Edit::Kind::Set:
            m_model->setNodeRecord(indexOf(edit.node), done.record);
            m_model->setDetailList(indexOf(edit.node), done.list);
            m_model->restoreNodeText(indexOf(edit.node), done.text);
            m_model->restoreChildOrder(reversed(done.orders));
            break;
        case Edit::Kind::Remove:
            m_model->insertNode(indexOf(done.parent), done.row, std::move(done.held));
            break;
        case Edit::Kind::Move:
            m_model->moveNodeTo(indexOf(edit.node), indexOf(done.parent), done.row);
            break;
        }
    }
}
