// TMainForm: Add, Edit, Delete, the selection's views, drag and drop, rename in place and undo.
#include "TMainForm.h"

#include "Dialogs.h"
#include "NotebookCommands.h"
#include "NotebookTreeView.h"
#include "StringRoutines.h"
#include "TListForm.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTreeView>
#include <QUndoStack>

namespace {
// Lengths of the detail list's first lines, in characters.
constexpr int TitleLength = 50;
// A limit for what the editor returns, applied in detailListFromEditor(): an address of 300
// characters keeps its first 250.
constexpr int AddressLength = 250;
constexpr int TypeLength = 10;
} // namespace

// Expects the notebook model, TreeView and the List1 menu to exist. The history must be connected
// to the model here, before the user can change anything.
void TMainForm::createEditing()
{
    ListForm = new TListForm(this);

    m_undoStack = new QUndoStack(this);
    // The stack has two owners, this pointer and its QObject parent. Members are destroyed before
    // the QObject base deletes its children, and a deleted child leaves its parent's list, so the
    // stack is deleted only once.
    m_history.reset(m_undoStack);
    m_undoStack->setObjectName(QStringLiteral("UndoStack"));
    Undo1 = m_undoStack->createUndoAction(this, QStringLiteral("&Undo"));
    Undo1->setObjectName(QStringLiteral("Undo1"));
    Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo1 = m_undoStack->createRedoAction(this, QStringLiteral("&Redo"));
    Redo1->setObjectName(QStringLiteral("Redo1"));
    Redo1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    List1->addSeparator()->setObjectName(QStringLiteral("N4"));
    List1->addAction(Undo1);
    List1->addAction(Redo1);

    // The mark follows the history: away from the saved state it is set, back there it is clear.
    connect(m_undoStack, &QUndoStack::indexChanged, this, [this] {
        // QUndoStack::clear() also emits indexChanged, and a cleared stack counts as clean.
        // Without the flag, dropping the history would wipe the mark of unsaved edits.
        if (!m_clearingHistory)
            FModified = !m_undoStack->isClean();
    });

    // Changes that bypass the history (loading, clearing, anything else) make it meaningless.
    connect(m_notebook, &QAbstractItemModel::modelAboutToBeReset, this, &TMainForm::forgetHistory);
    // These signals also fire for changes made by the commands themselves; forgetHistory() tells
    // the two apart with NotebookCommand::isApplying().
    connect(m_notebook, &QAbstractItemModel::rowsInserted, this, &TMainForm::forgetHistory);
    connect(m_notebook, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TMainForm::forgetHistory);
    connect(m_notebook, &QAbstractItemModel::rowsMoved, this, &TMainForm::forgetHistory);
    connect(m_notebook, &QAbstractItemModel::layoutChanged, this, &TMainForm::forgetHistory);

    // An in-place rename is routed to renameInPlace(), which pushes a command, so it can be undone
    // like an edit made in the dialog.
    m_notebook->setRenameHandler(
        [this](const QModelIndex &index, const QString &text) { renameInPlace(index, text); });

    // With a plain QTreeView the cast gives null and no drop is connected; the rest of editing
    // works the same.
    if (auto *tree = qobject_cast<NotebookTreeView *>(TreeView)) {
        connect(tree, &NotebookTreeView::nodeDropped, this,
                [this](const QModelIndex &target, NotebookTreeView::HitTests zones) {
                    TreeViewDragDrop(target, int(zones));
                });
    }
}

// Defined here because delete needs the complete QUndoStack type, which this file includes.
void TMainForm::HistoryDeleter::operator()(QUndoStack *stack) const
{
    delete stack;
}

bool TMainForm::treeHasFocus() const
{
    // hasFocus() is false while another window is active; focusWidget() still names the child that
    // will get the focus back, so the tree counts as focused then too.
    return TreeView->hasFocus() || focusWidget() == TreeView;
}

NotebookNode *TMainForm::selectedItemForCommand() const
{
    if (!treeHasFocus())
        return nullptr;
    const QModelIndex index = selectedIndex();
    if (!index.isValid())
        return nullptr;
    NotebookNode *node = m_notebook->nodeFromIndex(index);
    // A top-level node yields null, which is how Edit and Delete leave models alone. Add does not
    // use this method, since a model is a valid parent for a new item.
    return node->hasParent() ? node : nullptr;
}

QStringList TMainForm::detailListFromEditor() const
{
    // The order must match the Line constants used to read the list back: title, address, type,
    // then comments. Comment lines are added without a length limit.
    QStringList list{LeftStr(ListForm->titleText(), TitleLength),
                     LeftStr(ListForm->addressText(), AddressLength),
                     LeftStr(ListForm->typeText(), TypeLength)};
    list += ListForm->commentLines();
    return list;
}

void TMainForm::Add1Click()
{
    if (!treeHasFocus())
        return;
    const QModelIndex parent = selectedIndex();
    if (!parent.isValid())
        return;
    setModified(true);
    ListForm->setTitleText(QString());
    ListForm->setAddressText(QString());
    // The type field is not reset: the form is shared by Add and Edit, so a new item starts with
    // the type left there last.
    ListForm->setCommentLines({});
    if (Dialogs::exec(ListForm) != QDialog::Accepted)
        return;
    const QStringList list = detailListFromEditor();
    // The node's text and the list's title line hold the same string, cut to the same length;
    // EditCommand is given both for the same reason.
    auto node =
        std::make_unique<NotebookNode>(list.at(LineTitle), list, ImageClosedFolder, ImageClosedFolder);
    // push() takes ownership of the command and runs its redo() at once, so the item is in the
    // tree when this returns. The indexChanged handler then updates the modified mark.
    m_undoStack->push(new AddCommand(m_notebook, m_notebook->nodeFromIndex(parent), std::move(node)));
}

void TMainForm::Edit1Click()
{
    NotebookNode *node = selectedItemForCommand();
    if (!node)
        return;
    setModified(true);
    ListForm->setTitleText(node->text());
    if (node->hasDetailList()) {
        ListForm->setAddressText(node->line(LineAddress));
        ListForm->setTypeText(node->line(LineType));
        ListForm->setCommentLines(node->detailList()->mid(LineFirstComment));
    } else {
        // A node without a list (a model moved below another node): the type field stays as it was.
        ListForm->setAddressText(QString());
        ListForm->setCommentLines({});
    }
    if (Dialogs::exec(ListForm) != QDialog::Accepted)
        return;
    const QStringList list = detailListFromEditor();
    // Both come from the cut list rather than from the form, so the tree never shows a longer
    // title than the list stores.
    m_undoStack->push(new EditCommand(m_notebook, node, list.at(LineTitle), list));
}

void TMainForm::Delete1Click()
{
    NotebookNode *node = selectedItemForCommand();
    if (!node)
        return;
    setModified(true);
    // No confirmation is asked; undoing this command is the way back.
    m_undoStack->push(new DeleteCommand(m_notebook, node));
}

void TMainForm::TreeViewChange()
{
    // A drop's move keeps the selection on the moved node; the views keep showing it.
    if (m_moving)
        return;
    ShowItemAddress();
    const QModelIndex index = selectedIndex();
    if (!index.isValid())
        return;
    const NotebookNode *node = m_notebook->nodeFromIndex(index);
    // For a top-level node the comment pane keeps its previous text, although ShowItemAddress()
    // above has already run for it.
    if (!node->hasParent())
        return;
    // Everything after title, address and type is comment: a list ending in "a" and "b" after
    // those three shows two lines. A shorter list gives an empty result from mid() and clears the
    // pane.
    const QStringList comments =
        node->hasDetailList() ? node->detailList()->mid(LineFirstComment) : QStringList();
    Memo1->setPlainText(comments.join(QLatin1Char('\n')));
}

void TMainForm::ShowItemAddress()
{
    const QModelIndex index = selectedIndex();
    if (!index.isValid())
        return;
    const NotebookNode *node = m_notebook->nodeFromIndex(index);
    if (node->hasDetailList())
        StatusBar->showMessage(node->line(LineAddress));
}

void TMainForm::TreeViewDragDrop(const QModelIndex &viewTarget, int zones)
{
    using Zone = NotebookTreeView::HitTest;
    const QModelIndex selected = selectedIndex();
    if (!selected.isValid())
        return;
    const NotebookTreeView::HitTests flags = NotebookTreeView::HitTests::fromInt(zones);
    if (!(flags & (Zone::OnItem | Zone::OnPicture | Zone::Nowhere | Zone::Indent)))
        return;
    // The drop reports an index of the view's model, which has to be mapped to the notebook before
    // it can be compared with the selection.
    const QModelIndex target = fromView(viewTarget);
    if (!target.isValid() || target == selected)
        return;
    // On the text or picture the node becomes a child of the target; in the indent or the empty
    // area it is inserted beside the target, under the target's parent. The item zones win if
    // several flags are set.
    const NotebookModel::AttachMode mode = flags & (Zone::OnItem | Zone::OnPicture)
                                               ? NotebookModel::AttachMode::AddChild
                                               : NotebookModel::AttachMode::Insert;
    NotebookNode *node = m_notebook->nodeFromIndex(selected);
    NotebookNode *targetNode = m_notebook->nodeFromIndex(target);
    // Onto its own subtree: the move does nothing, and nothing has changed.
    if (node->isAncestorOf(targetNode))
        return;

    // Both parents and the expanded state are read before the push, because the move changes the
    // first and afterRedo the last.
    NotebookNode *oldParent = node->parentNode();
    NotebookNode *newParent =
        mode == NotebookModel::AttachMode::AddChild ? targetNode : targetNode->parentNode();
    const bool newParentWasExpanded = TreeView->isExpanded(toView(m_notebook->indexFromNode(newParent)));
    auto *command = new MoveCommand(m_notebook, node, targetNode, mode);
    // The callbacks keep node pointers and look up the indexes on each run, since a model index
    // taken before the move would be stale after it.
    command->afterRedo = [this, oldParent, newParent] {
        // A parent left without children loses its button; the new parent shows the moved node.
        const QModelIndex oldView = toView(m_notebook->indexFromNode(oldParent));
        if (oldView.isValid() && oldParent->childCount() == 0)
            TreeView->collapse(oldView);
        const QModelIndex newView = toView(m_notebook->indexFromNode(newParent));
        if (newView.isValid())
            TreeView->expand(newView);
    };
    // Dropping onto a collapsed folder expands it, and undo collapses it again; a folder that was
    // already open stays open.
    command->afterUndo = [this, oldParent, newParent, newParentWasExpanded] {
        const QModelIndex newView = toView(m_notebook->indexFromNode(newParent));
        if (newView.isValid() && !newParentWasExpanded)
            TreeView->collapse(newView);
        const QModelIndex oldView = toView(m_notebook->indexFromNode(oldParent));
        if (oldView.isValid())
            TreeView->expand(oldView);
    };
    m_moving = true;
    // Runs the move and afterRedo immediately, so both callbacks must be set by now. m_moving
    // keeps TreeViewChange() quiet meanwhile.
    m_undoStack->push(command);
    m_moving = false;
}

void TMainForm::renameInPlace(const QModelIndex &index, const QString &text)
{
    if (!index.isValid())
        return;
    m_undoStack->push(new RenameCommand(m_notebook, m_notebook->nodeFromIndex(index), text));
}

void TMainForm::forgetHistory()
{
    // A command's own changes must pass: clearing here would delete the command in the middle of
    // its redo() or undo().
    if (NotebookCommand::isApplying())
        return;
    clearHistory();
    // The state the history started from is not known to be saved.
    m_clearingHistory = true;
    // clear() leaves the stack clean at index 0. Without this, pushing one command and undoing it
    // would return to index 0 and clear the mark, although the bypassing change was never saved.
    m_undoStack->resetClean();
    m_clearingHistory = false;
}

void TMainForm::clearHistory()
{
    m_clearingHistory = true;
    m_undoStack->clear();
    m_clearingHistory = false;
}

// May be called before createEditing(), hence the null check on the stack.
void TMainForm::setModified(bool modified)
{
    FModified = modified;
    // A clear mark makes this state the one that undoing back to clears it again.
    if (!modified && m_undoStack && !m_clearingHistory) {
        m_clearingHistory = true;
        // Makes the current index the saved one. Saved at index 3, undoing to 2 sets the mark and
        // redoing to 3 clears it.
        m_undoStack->setClean();
        m_clearingHistory = false;
    }
}

void TMainForm::markSaved()
{
    setModified(false);
}

// Called once a new or loaded notebook is in place, so that no command refers to nodes of the
// previous one. Both callers follow it with setModified(false).
void TMainForm::resetUndoHistory()
{
    clearHistory();
    m_clearingHistory = true;
    // The new document is the saved state unless it carries changes already (New keeps the mark).
    if (FModified)
        m_undoStack->resetClean();
    else
        m_undoStack->setClean();
    m_clearingHistory = false;
}
