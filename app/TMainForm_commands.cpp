// TMainForm: the commands: guards and dialogs here, every change through the document.
#include "TMainForm.h"

#include "BookmarkSchemes.h"
#include "ConnectAddress.h"
#include "Dialogs.h"
#include "FileCommands.h"
#include "MRUManager.h"
#include "Messages.h"
#include "NotebookTreeView.h"
#include "NotebookWalk.h"
#include "RecoveryCommands.h"
#include "StringRoutines.h"
#include "TListForm.h"
#include "TURL.h"
#include "ToolsCommands.h"
#include "TreeSelection.h"
#include "WindowPlacement.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSet>
#include <QSettings>
#include <QStatusBar>
#include <QTreeView>

#include <algorithm>
#include <exception>

namespace {
// Lengths of the detail list's first lines, in characters.
constexpr int TitleLength = 50;
constexpr int AddressLength = 250;
constexpr int TypeLength = 10;

// Every tag the notebook's nodes carry, once, for the editor's completion.
QStringList notebookTags(const NotebookNode &root)
{
    QSet<QString> seen;
    QStringList tags;
    walkNotebook(root, [&](const NotebookNode &node, int) {
        if (!node.recordRef())
            return;
        for (const QString &tag : node.record().tags) {
            if (!seen.contains(tag)) {
                seen.insert(tag);
                tags.append(tag);
            }
        }
    });
    return tags;
}
} // namespace

// New, Open, Re-Open, Save, Save As (FileCommands), the close prompt -------------------------------

void TMainForm::NewItemClick()
{
    if (!m_files->checkSaveChanges())
        return;
    m_selection->select({});
    m_selection->select(m_document->newNotebook());
    m_document->setModified(false);
}

void TMainForm::OpenItemClick()
{
    m_files->open();
}

void TMainForm::RUManagerClick(const QString &RecentName, const QString &, int)
{
    m_files->reopen(RecentName);
}

void TMainForm::openNotebookFromCommandLine(const QString &path)
{
    if (!path.isEmpty() && m_files->checkSaveChanges())
        m_files->openChosen(path);
}

void TMainForm::openLastNotebookAtStart()
{
    if (!WindowPlacement::opensLastNotebook() || RUManager->count() == 0)
        return;
    const QString last = RUManager->names().constFirst();
    if (QFileInfo(last).isFile())
        openNotebookFromCommandLine(last);
}

void TMainForm::offerRecovery()
{
    m_recovery->offerAllOrphans();
}

void TMainForm::showOpened()
{
    const QModelIndex first = notebook()->index(0, 0);
    if (first.isValid()) {
        m_selection->select(first);
        m_selection->expand(first);
    }
}

void TMainForm::SaveResource1()
{
    m_files->save();
}

void TMainForm::SaveResource()
{
    m_files->saveAs();
}

bool TMainForm::FormCloseQuery()
{
    bool canClose = false;
    try {
        canClose = m_files->checkSaveChanges();
    } catch (const std::exception &) {
        // Whatever went wrong while saving, the window stays open with the edits.
        canClose = false;
    }
    if (canClose) {
        QSettings settings;
        RUManager->save(settings);
    }
    return canClose;
}

// Add, Edit, Delete, the selection's views, drag and drop ----------------------------------------

QStringList TMainForm::detailListFromEditor(const NotebookNode *original) const
{
    const auto limit = [original](int length, int line) {
        if (!original)
            return length;
        const QString before = line == LineTitle ? original->text() : original->line(line);
        return std::max(length, CharCount(before));
    };
    QStringList list{LeftStr(ListForm->titleText(), limit(TitleLength, LineTitle)),
                     LeftStr(ListForm->addressText(), limit(AddressLength, LineAddress)),
                     LeftStr(ListForm->typeText(), limit(TypeLength, LineType))};
    list += ListForm->commentLines();
    return list;
}

void TMainForm::Add1Click()
{
    const QModelIndex parent = m_selection->focusedNode();
    if (!parent.isValid())
        return;
    m_document->setModified(true);
    ListForm->setTitleText(QString());
    ListForm->setAddressText(QString());
    ListForm->setCommentLines({});
    ListForm->setTags({});
    ListForm->setTagChoices(notebookTags(*notebook()->root()));
    ListForm->setTimes(0, 0, 0);
    ListForm->setCheck({});
    if (Dialogs::exec(ListForm) != QDialog::Accepted)
        return;
    const QModelIndex added = m_document->addItem(parent, detailListFromEditor(), ListForm->tags());
    showAlsoFiled(notebook()->nodeFromIndex(added));
}

void TMainForm::Edit1Click()
{
    const QModelIndex index = m_selection->focusedItem();
    if (!index.isValid())
        return;
    m_document->setModified(true);
    const NotebookNode *node = notebook()->nodeFromIndex(index);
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
    const NodeRecord &record = node->record();
    ListForm->setTags(record.tags);
    ListForm->setTagChoices(notebookTags(*notebook()->root()));
    ListForm->setTimes(record.added, record.modified, record.opened);
    ListForm->setCheck(record.check);
    if (Dialogs::exec(ListForm) == QDialog::Accepted) {
        // Tags as they were are no change of them.
        m_document->editItem(index, detailListFromEditor(node),
                             ListForm->tagsChanged() ? std::optional<QStringList>(ListForm->tags())
                                                     : std::nullopt);
        showAlsoFiled(node);
    }
}

void TMainForm::Delete1Click()
{
    const QModelIndex index = m_selection->focusedItem();
    if (!index.isValid())
        return;
    m_document->setModified(true);
    m_document->deleteNode(index);
}

void TMainForm::TreeViewChange()
{
    // A drop's move keeps the selection on the moved node; the views keep showing it.
    if (m_moving)
        return;
    ShowItemAddress();
    const QModelIndex index = m_selection->current();
    if (!index.isValid() || !index.parent().isValid())
        return;
    const NotebookNode *node = notebook()->nodeFromIndex(index);
    const QStringList comments =
        node->hasDetailList() ? node->detailList()->mid(LineFirstComment) : QStringList();
    Memo1->setPlainText(comments.join(QLatin1Char('\n')));
}

void TMainForm::ShowItemAddress()
{
    // The bar never shows what another node, or another notebook, held.
    const QModelIndex index = m_selection->current();
    const NotebookNode *node = index.isValid() ? notebook()->nodeFromIndex(index) : nullptr;
    if (node && node->hasDetailList())
        StatusBar->showMessage(node->line(LineAddress));
    else
        StatusBar->clearMessage();
}

void TMainForm::TreeViewDragDrop(const QModelIndex &viewTarget, int zones)
{
    using Zone = NotebookTreeView::HitTest;
    const QModelIndex selected = m_selection->current();
    if (!selected.isValid())
        return;
    const NotebookTreeView::HitTests flags = NotebookTreeView::HitTests::fromInt(zones);
    if (!(flags & (Zone::OnItem | Zone::OnPicture | Zone::Nowhere | Zone::Indent)))
        return;
    const QModelIndex target = m_selection->fromView(viewTarget);
    if (!target.isValid() || target == selected)
        return;
    const bool asChild = flags & (Zone::OnItem | Zone::OnPicture);
    const QPersistentModelIndex oldParent = selected.parent();
    const QPersistentModelIndex newParent = asChild ? target : target.parent();
    const bool newParentWasExpanded = TreeView->isExpanded(m_selection->toView(newParent));
    // A parent left without children loses its button; the new parent shows the moved node. Undo
    // gives both back their state.
    auto afterChange = [this, oldParent, newParent, newParentWasExpanded](bool undone) {
        const QModelIndex oldView = m_selection->toView(oldParent);
        const QModelIndex newView = m_selection->toView(newParent);
        if (!undone) {
            if (oldView.isValid() && notebook()->rowCount(oldParent) == 0)
                TreeView->collapse(oldView);
            if (newView.isValid())
                TreeView->expand(newView);
        } else {
            if (newView.isValid() && !newParentWasExpanded)
                TreeView->collapse(newView);
            if (oldView.isValid())
                TreeView->expand(oldView);
        }
    };
    m_moving = true;
    m_document->moveNode(selected, target,
                         asChild ? NotebookModel::AttachMode::AddChild : NotebookModel::AttachMode::Insert,
                         afterChange);
    m_moving = false;
}

// Connect ------------------------------------------------------------------------------------------

void TMainForm::BrowseBtnClick()
{
    if (!TreeView->isVisible())
        return;
    const QModelIndex index = m_selection->current();
    if (!index.isValid())
        return;
    const NotebookNode *node = notebook()->nodeFromIndex(index);
    if (!node->hasDetailList())
        return;
    const QStringList &list = *node->detailList();
    // Only a damaged file gives an item without its address and type lines.
    if (list.size() <= LineType) {
        showErrorBox(this,
                     tr("The item \"%1\" has no %2: its entry in the notebook is incomplete")
                         .arg(node->text(), list.size() <= LineAddress ? tr("address") : tr("address type")));
        return;
    }
    FConnectURL = list.at(LineAddress);
    // An unknown kind keeps the scheme of the last connection.
    if (const auto scheme = connectSchemeForKind(list.at(LineType)))
        URL1->setURLType(*scheme);
    URL1->setURL(FConnectURL);
    // An address typed with its scheme already in front is opened as it stands; so is one of a kind
    // Connect has no scheme for that names its own ("file:///...", "irc://..."), as imports and drops
    // keep them, rather than under the last connection's scheme. "intranet:8080/wiki" names none.
    const bool whole =
        !knownSchemePrefix(FConnectURL).isEmpty() ||
        (!connectSchemeForKind(list.at(LineType)) && BookmarkSchemes::namesOwnScheme(FConnectURL));
    // Noted in the item's record once the opener says it opened the address (only a note: opening
    // links never asks to save). Its answer may come during the call.
    const QString target = whole ? FConnectURL : urlTypePrefix(URL1->URLType()) + FConnectURL;
    m_connecting.append({target, QPersistentModelIndex(index)});
    const bool accepted = whole ? URL1->openTarget(FConnectURL) : URL1->Execute();
    if (!accepted) {
        // This request's entry, the last one for the address: an earlier one may still be answered.
        for (qsizetype i = m_connecting.size() - 1; i >= 0; --i) {
            if (m_connecting.at(i).first == target) {
                m_connecting.removeAt(i);
                break;
            }
        }
        showNoBrowser();
    }
}

void TMainForm::showNoBrowser()
{
    Dialogs::MessageRequest request;
    request.icon = QMessageBox::Critical;
    request.caption = tr("Error");
    request.text = tr("No Browser  ... !!");
    request.buttons = QMessageBox::Ok;
    // The box keeps its words; what was asked and what the desktop answered are behind them.
    const QString target = URL1->lastTarget();
    const int result = URL1->lastResult();
    const QString why = target.isEmpty()              ? tr("The item has no address.")
                        : result == ShellOpenNotFound ? tr("The desktop's opener could not be started.")
                        : result == ShellOpenNoAssociation
                            ? tr("The desktop has no program for this address.")
                            : tr("The desktop's opener refused it (%1).").arg(result);
    request.details = target.isEmpty() ? why : tr("Address: %1\n%2").arg(target, why);
    Dialogs::message(this, request);
}

void TMainForm::showAlsoFiled(const NotebookNode *node)
{
    // Only a note: the item is filed as the user asked.
    const QString message = m_tools->alsoFiledMessage(node);
    if (!message.isEmpty())
        StatusBar->showMessage(message);
}
