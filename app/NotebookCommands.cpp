// NotebookCommands: each change applied through the notebook model and taken back exactly.
#include "NotebookCommands.h"

#include "StringRoutines.h"

namespace {
// Adding, editing, deleting, moving and renaming nodes are done here through the model, each with
// what it takes to reverse it. Redo comes first and the two then alternate, because redo notes the
// state that undo puts back. Nodes are kept by pointer, while model indexes are looked up anew for
// each call, since rows shift. A node outside the tree is owned by its command, so its address
// stays good for other commands. The counter below is shared by all commands and tells isApplying
// that one is at work.
int g_applying = 0;

// Sort records are undone last group first, so a group recorded twice ends in its oldest order.
NotebookModel::ChildOrders reversed(const NotebookModel::ChildOrders &orders)
{
    // With records A1, B1, A2, undo applies A2, B1, A1, and group A ends in the order it had
    // before the first sort.
    return NotebookModel::ChildOrders(orders.rbegin(), orders.rend());
}
} // namespace

NotebookCommand::NotebookCommand(NotebookModel *model, const QString &text)
    : m_model(model)
{
    setText(text);
}

bool NotebookCommand::isApplying()
{
    return g_applying > 0;
}

QString NotebookCommand::quoted(const QString &name)
{
    // Menu captions stay readable: a long label is shortened.
    constexpr int Longest = 40;
    // A name of 41 characters keeps its first 39 and gains the ellipsis, 40 in all; one of 40
    // stays whole. Cutting comes before "&" is doubled, so a pair is never split.
    QString shown = CharCount(name) > Longest ? LeftStr(name, Longest - 1) + QChar(0x2026) : name;
    // A single "&" would become a mnemonic in the menu caption.
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    return QLatin1Char('\'') + shown + QLatin1Char('\'');
}

// A count and not a flag, so that the end of an inner scope does not report the outer one as
// finished. The destructor lowers it even when the model throws.
NotebookCommand::Applying::Applying()
{
    ++g_applying;
}

NotebookCommand::Applying::~Applying()
{
    --g_applying;
}

AddCommand::AddCommand(NotebookModel *model, NotebookNode *parent, std::unique_ptr<NotebookNode> node)
    : NotebookCommand(model, QStringLiteral("Add %1").arg(quoted(node->text())))
    , m_parent(parent)
    , m_node(node.get())
    , m_held(std::move(node))
{}

void AddCommand::redo()
{
    Applying applying;
    m_model->insertNode(indexOf(m_parent), m_row, std::move(m_held));
    // The row is read back after the insert, so a redo after an undo asks for the place the node
    // had the first time.
    m_row = m_node->row();
}

void AddCommand::undo()
{
    Applying applying;
    // Keeping the result keeps the node alive; dropped here, it would be destroyed and m_node
    // would dangle.
    m_held = m_model->takeNode(indexOf(m_node));
}

EditCommand::EditCommand(NotebookModel *model, NotebookNode *node, QString text,
                         std::optional<QStringList> list)
    : NotebookCommand(model, QStringLiteral("Edit %1").arg(quoted(node->text())))
    , m_node(node)
    , m_text(std::move(text))
    , m_list(std::move(list))
{}

void EditCommand::redo()
{
    Applying applying;
    m_oldText = m_node->text();
    m_oldList = m_node->detailList();
    // Orders left from an earlier redo would otherwise be replayed by undo along with the new
    // ones.
    m_orders.clear();
    const QModelIndex index = indexOf(m_node);
    m_model->setNodeText(index, m_text, &m_orders);
    // The index is looked up again because the new text can re-sort the siblings and change the
    // node's row.
    m_model->setDetailList(indexOf(m_node), m_list);
}

void EditCommand::undo()
{
    Applying applying;
    m_model->setDetailList(indexOf(m_node), m_oldList);
    m_model->restoreNodeText(indexOf(m_node), m_oldText);
    m_model->restoreChildOrder(reversed(m_orders));
}

DeleteCommand::DeleteCommand(NotebookModel *model, NotebookNode *node)
    : NotebookCommand(model, QStringLiteral("Delete %1").arg(quoted(node->text())))
    , m_node(node)
    , m_parent(node->parentNode())
    , m_row(node->row())
{}

void DeleteCommand::redo()
{
    Applying applying;
    // Parent and row are taken again at each redo, so undo uses the place the node had just before
    // it was removed.
    m_parent = m_node->parentNode();
    m_row = m_node->row();
    m_held = m_model->takeNode(indexOf(m_node));
}

void DeleteCommand::undo()
{
    Applying applying;
    m_model->insertNode(indexOf(m_parent), m_row, std::move(m_held));
}

MoveCommand::MoveCommand(NotebookModel *model, NotebookNode *node, NotebookNode *target,
                         NotebookModel::AttachMode mode)
    : NotebookCommand(model, QStringLiteral("Move %1").arg(quoted(node->text())))
    , m_node(node)
    , m_target(target)
    , m_mode(mode)
{}

void MoveCommand::redo()
{
    {
        Applying applying;
        m_oldParent = m_node->parentNode();
        m_oldRow = m_node->row();
        m_orders.clear();
        m_model->moveNode(indexOf(m_node), indexOf(m_target), m_mode, &m_orders);
    }
    // The inner block has ended, so this command no longer counts as applying when the callback
    // runs.
    if (afterRedo)
        afterRedo();
}

void MoveCommand::undo()
{
    {
        Applying applying;
        // Undo runs backwards: the orders are restored while the node is still where redo put it,
        // and then it returns to its old parent and row.
        m_model->restoreChildOrder(reversed(m_orders));
        m_model->moveNodeTo(indexOf(m_node), indexOf(m_oldParent), m_oldRow);
    }
    if (afterUndo)
        afterUndo();
}

RenameCommand::RenameCommand(NotebookModel *model, NotebookNode *node, QString text)
    : NotebookCommand(model, QStringLiteral("Rename %1").arg(quoted(node->text())))
    , m_node(node)
    , m_text(std::move(text))
{}

void RenameCommand::redo()
{
    Applying applying;
    m_oldText = m_node->text();
    m_orders.clear();
    m_model->setNodeText(indexOf(m_node), m_text, &m_orders);
}

void RenameCommand::undo()
{
    Applying applying;
    m_model->restoreNodeText(indexOf(m_node), m_oldText);
    m_model->restoreChildOrder(reversed(m_orders));
}
