// TMainForm: the commands: guards and dialogs here, every change through the document.
#include "TMainForm.h"

#include "BookmarkCommands.h"
#include "ConnectAddress.h"
#include "Dialogs.h"
#include "MRUManager.h"
#include "Messages.h"
#include "NotebookTreeView.h"
#include "StringRoutines.h"
#include "TListForm.h"
#include "TURL.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStatusBar>
#include <QTreeView>

#include <exception>

namespace {
// Lengths of the detail list's first lines, in characters.
constexpr int TitleLength = 50;
constexpr int AddressLength = 250;
constexpr int TypeLength = 10;

Dialogs::FileRequest notebookFileRequest(bool save, const QString &fileName)
{
    Dialogs::FileRequest request;
    request.save = save;
    request.title = save ? TMainForm::tr("Linquary") : TMainForm::tr("Open Linquary");
    request.filter = TMainForm::tr("Linquary (*.lqy)");
    request.defaultSuffix = QStringLiteral("lqy");
    request.directory = QStringLiteral(".");
    request.fileName = fileName;
    request.confirmOverwrite = save;
    return request;
}

// Dialogs hand back full paths; a path from elsewhere (the command line) is made one.
QString fullPath(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}
} // namespace

// New, Open, Re-Open, Save, Save As, the close prompt ---------------------------------------------

void TMainForm::NewItemClick()
{
    if (!CheckSaveChanges())
        return;
    selectIndex({});
    selectIndex(m_document->newNotebook());
    m_document->setModified(false);
}

void TMainForm::OpenItemClick()
{
    if (!CheckSaveChanges())
        return;
    const std::optional<QString> chosen =
        Dialogs::askFileName(this, notebookFileRequest(false, m_openDialogFileName));
    if (chosen)
        openChosenFile(fullPath(*chosen));
}

void TMainForm::openChosenFile(const QString &path)
{
    if (!LoadNotebook(path))
        return;
    m_openDialogFileName = path;
    RUManager->add(path, 0);
}

void TMainForm::RUManagerClick(const QString &RecentName, const QString &, int)
{
    if (!CheckSaveChanges())
        return;
    // An entry whose file has gone stays in the list; the user may bring the file back.
    if (LoadNotebook(RecentName) && m_document->currentFile().isEmpty())
        m_openDialogFileName = RecentName;
}

void TMainForm::openNotebookFromCommandLine(const QString &path)
{
    if (path.isEmpty() || !CheckSaveChanges())
        return;
    openChosenFile(fullPath(path));
}

bool TMainForm::LoadNotebook(const QString &path)
{
    // Nothing of the document changes unless the file could be read.
    const NotebookOpenResult result = m_document->open(path);
    if (!result.ok()) {
        showErrorBox(this, Messages::openFailed(result.error));
        return false;
    }
    const QModelIndex first = notebook()->index(0, 0);
    if (first.isValid()) {
        selectIndex(first);
        TreeView->expand(toView(first));
    }
    if (result.status == NotebookLoadResult::Status::Damaged) {
        Dialogs::MessageRequest request;
        request.icon = QMessageBox::Warning;
        request.caption = NotebookDocument::baseCaption();
        request.text = Messages::damaged(result.error);
        Dialogs::message(this, request);
    }
    return true;
}

void TMainForm::SaveResource1()
{
    saveNotebook();
}

void TMainForm::SaveResource()
{
    saveNotebookAs();
}

bool TMainForm::writeNotebook(const QString &path)
{
    const NotebookSaveResult result = m_document->save(path);
    if (!result.ok()) {
        // The edits are still unsaved: the mark stays, and the file on disk is the old one.
        showErrorBox(this, Messages::saveFailed(result.error));
        return false;
    }
    if (notebook()->rowCount() > 0)
        m_openDialogFileName = path;
    return true;
}

bool TMainForm::saveNotebook()
{
    if (notebook()->rowCount() > 0 && FCurrentFile.isEmpty())
        return saveNotebookAs();
    return writeNotebook(FCurrentFile);
}

bool TMainForm::saveNotebookAs()
{
    if (notebook()->rowCount() == 0) {
        m_document->setModified(false);
        return true;
    }
    const std::optional<QString> chosen =
        Dialogs::askFileName(this, notebookFileRequest(true, m_openDialogFileName));
    if (!chosen)
        return false;
    const QString path = fullPath(*chosen);
    ShowFileInCaption(path);
    return writeNotebook(path);
}

bool TMainForm::CheckSaveChanges()
{
    if (!FModified)
        return true;
    Dialogs::MessageRequest request;
    request.icon = QMessageBox::Question;
    request.caption = tr("Confirm");
    request.text = tr("Save changes to %1?").arg(FCurrentFile);
    request.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Yes;
    request.buttonTexts = {
        {QMessageBox::Yes, tr("&Yes")}, {QMessageBox::No, tr("&No")}, {QMessageBox::Cancel, tr("Cancel")}};
    switch (Dialogs::message(this, request)) {
    case QMessageBox::Yes:
        // A cancelled or failed save keeps the edits, and so stops what asked.
        return saveNotebook();
    case QMessageBox::No:
        return true;
    default:
        // Cancel, Escape and the box's close button.
        return false;
    }
}

bool TMainForm::FormCloseQuery()
{
    bool canClose = false;
    try {
        canClose = CheckSaveChanges();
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

bool TMainForm::treeHasFocus() const
{
    return TreeView->hasFocus() || focusWidget() == TreeView;
}

QModelIndex TMainForm::selectedItemForCommand() const
{
    if (!treeHasFocus())
        return {};
    const QModelIndex index = selectedIndex();
    return index.isValid() && index.parent().isValid() ? index : QModelIndex();
}

QStringList TMainForm::detailListFromEditor() const
{
    QStringList list{LeftStr(ListForm->titleText(), TitleLength),
                     LeftStr(ListForm->addressText(), AddressLength),
                     LeftStr(ListForm->typeText(), TypeLength)};
    list += ListForm->commentLines();
    return list;
}

void TMainForm::Add1Click()
{
    const QModelIndex parent = treeHasFocus() ? selectedIndex() : QModelIndex();
    if (!parent.isValid())
        return;
    m_document->setModified(true);
    ListForm->setTitleText(QString());
    ListForm->setAddressText(QString());
    ListForm->setCommentLines({});
    if (Dialogs::exec(ListForm) == QDialog::Accepted)
        m_document->addItem(parent, detailListFromEditor());
}

void TMainForm::Edit1Click()
{
    const QModelIndex index = selectedItemForCommand();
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
    if (Dialogs::exec(ListForm) == QDialog::Accepted)
        m_document->editItem(index, detailListFromEditor());
}

void TMainForm::Delete1Click()
{
    const QModelIndex index = selectedItemForCommand();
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
    const QModelIndex index = selectedIndex();
    if (!index.isValid() || !index.parent().isValid())
        return;
    const NotebookNode *node = notebook()->nodeFromIndex(index);
    const QStringList comments =
        node->hasDetailList() ? node->detailList()->mid(LineFirstComment) : QStringList();
    Memo1->setPlainText(comments.join(QLatin1Char('\n')));
}

void TMainForm::ShowItemAddress()
{
    const QModelIndex index = selectedIndex();
    if (!index.isValid())
        return;
    const NotebookNode *node = notebook()->nodeFromIndex(index);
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
    const QModelIndex target = fromView(viewTarget);
    if (!target.isValid() || target == selected)
        return;
    const bool asChild = flags & (Zone::OnItem | Zone::OnPicture);
    const QPersistentModelIndex oldParent = selected.parent();
    const QPersistentModelIndex newParent = asChild ? target : target.parent();
    const bool newParentWasExpanded = TreeView->isExpanded(toView(newParent));
    // A parent left without children loses its button; the new parent shows the moved node. Undo
    // gives both back their state.
    auto afterChange = [this, oldParent, newParent, newParentWasExpanded](bool undone) {
        const QModelIndex oldView = toView(oldParent);
        const QModelIndex newView = toView(newParent);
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

// Connect, bookmarks --------------------------------------------------------------------------------

void TMainForm::BrowseBtnClick()
{
    if (!TreeView->isVisible())
        return;
    const QModelIndex index = selectedIndex();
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
    // An address typed with its scheme already in front is opened as it stands.
    const bool accepted = knownSchemePrefix(FConnectURL).isEmpty()
                              ? URL1->Execute()
                              : ShellOpen(FConnectURL, QString(), QString(), SW_SHOWNOACTIVATE) > 32;
    if (!accepted) {
        Dialogs::MessageRequest request;
        request.icon = QMessageBox::Critical;
        request.caption = tr("Error");
        request.text = tr("No Browser  ... !!");
        request.buttons = QMessageBox::Ok;
        Dialogs::message(this, request);
    }
}

void TMainForm::ImportBookmarks1Click()
{
    m_bookmarks->importBookmarks();
}

void TMainForm::ExportBookmarks1Click()
{
    m_bookmarks->exportBookmarks();
}
