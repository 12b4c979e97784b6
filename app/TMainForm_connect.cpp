// TMainForm: Connect (open the selected item's address), the about box, bookmark import and export.
#include "TMainForm.h"

#include "BookmarkFile.h"
#include "ConnectAddress.h"
#include "Dialogs.h"
#include "NotebookCommands.h"
#include "TAboutBox.h"
#include "TURL.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTreeView>
#include <QUndoStack>

namespace {
// An import: the new model with everything read from the file, added and taken away as one step.
class ImportBookmarksCommand : public NotebookCommand
{
public:
    ImportBookmarksCommand(NotebookModel *notebook, std::unique_ptr<NotebookNode> model)
        : NotebookCommand(notebook, QStringLiteral("Import Bookmarks"))
        , m_held(std::move(model))
    {}
    // The first run inserts with m_row at -1 and then records the row where the node landed, so a
    // redo after an undo puts it back in that same row. The Applying guard marks the model's
    // change signals as the command's own; without it TMainForm::forgetHistory() would clear the
    // stack that is running this command.
    void redo() override
    {
        Applying applying;
        m_node = m_model->nodeFromIndex(m_model->insertNode({}, m_row, std::move(m_held)));
        m_row = m_node->row();
    }
    // Ownership goes back and forth: the model holds the node while the import is applied, m_held
    // holds it while the import is undone. The node is moved, not copied, so its whole subtree
    // returns on redo.
    void undo() override
    {
        Applying applying;
        m_held = m_model->takeNode(indexOf(m_node));
    }
    // Null until redo() has run once, so the caller asks for it only after the push.
    NotebookNode *node() const { return m_node; }

private:
    std::unique_ptr<NotebookNode> m_held;
    NotebookNode *m_node = nullptr;
    int m_row = -1;
};

const QString BookmarkFilter = QStringLiteral("Bookmark files (*.html *.htm);;All files (*)");

void showNoBrowser(QWidget *parent)
{
    Dialogs::MessageRequest request;
    request.icon = QMessageBox::Critical;
    request.caption = QStringLiteral("Error");
    request.text = QStringLiteral("No Browser  ... !!");
    request.buttons = QMessageBox::Ok;
    Dialogs::message(parent, request);
}
} // namespace

// Needs mFile and TreeView's form to be set up already, and must run before Connect is used,
// because BrowseBtnClick() uses URL1 unchecked.
void TMainForm::createConnect()
{
    URL1 = new TURL(this);
    URL1->setObjectName(QStringLiteral("URL1"));
    // The scheme in force until an item of a known kind is opened: an unknown kind on the very
    // first connection therefore goes out as Telnet.
    URL1->setURLType(utTelnet);
    // The opener answers in the background: a refusal known only later is shown then.
    connect(URL1, &TURL::launchFinished, this, [this](const QString &, bool accepted) {
        if (!accepted)
            showNoBrowser(this);
    });
    AboutBox = new TAboutBox(this);

    ImportBookmarks1 = new QAction(QStringLiteral("&Import Bookmarks..."), this);
    ImportBookmarks1->setObjectName(QStringLiteral("ImportBookmarks1"));
    connect(ImportBookmarks1, &QAction::triggered, this, &TMainForm::ImportBookmarks1Click);
    ExportBookmarks1 = new QAction(QStringLiteral("&Export Bookmarks..."), this);
    ExportBookmarks1->setObjectName(QStringLiteral("ExportBookmarks1"));
    connect(ExportBookmarks1, &QAction::triggered, this, &TMainForm::ExportBookmarks1Click);
    // After "Customize Toolbar...", before the separator above "Exit".
    QAction *before = nullptr;
    for (QAction *action : mFile->actions())
        if (action->objectName() == QLatin1String("N1"))
            before = action;
    // If no action is named "N1", before is still null and insertActions() appends both entries at
    // the end of the menu.
    mFile->insertActions(before, {ImportBookmarks1, ExportBookmarks1});
}

void TMainForm::BrowseBtnClick()
{
    if (!TreeView->isVisible())
        return;
    const QModelIndex index = selectedIndex();
    if (!index.isValid())
        return;
    const NotebookNode *node = m_notebook->nodeFromIndex(index);
    if (!node->hasDetailList())
        return;
    // A reference into the node, valid because hasDetailList() was checked just above.
    const QStringList &list = *node->detailList();
    // Only a damaged file gives an item without its address and type lines.
    if (list.size() <= LineType) {
        // The size tells which line is missing. A list with only a title has size 1, so the
        // address is reported; one with title and address has size 2 and lacks the address type.
        showErrorBox(this,
                     QStringLiteral("The item \"%1\" has no %2: its entry in the notebook is incomplete")
                         .arg(node->text(), list.size() <= LineAddress ? QStringLiteral("address")
                                                                       : QStringLiteral("address type")));
        return;
    }
    FConnectURL = list.at(LineAddress);
    // An unknown kind keeps the scheme of the last connection.
    if (const auto scheme = connectSchemeForKind(list.at(LineType)))
        URL1->setURLType(*scheme);
    URL1->setURL(FConnectURL);
    // An address typed with its scheme already in front is opened as it stands.
    const bool accepted =
        knownSchemePrefix(FConnectURL).isEmpty() ? URL1->Execute() : URL1->openTarget(FConnectURL);
    // This covers a refusal known at once; one that arrives later comes through the launchFinished
    // handler set up in createConnect().
    if (!accepted)
        showNoBrowser(this);
}

void TMainForm::About1Click()
{
    Dialogs::exec(AboutBox);
}

void TMainForm::ImportBookmarks1Click()
{
    Dialogs::FileRequest request;
    request.title = QStringLiteral("Import Bookmarks");
    request.filter = BookmarkFilter;
    const std::optional<QString> path = Dialogs::askFileName(this, request);
    if (!path)
        return;
    // The file is read into a separate model first, so a failed import returns below with the
    // notebook and its history untouched.
    BookmarkImport result = BookmarkFile::importFile(*path);
    if (!result.ok) {
        showErrorBox(this, result.error);
        return;
    }
    // Taken before result.model is moved into the command, while the result is still whole.
    const QString summary = result.summary(*path);
    auto command = std::make_unique<ImportBookmarksCommand>(m_notebook, std::move(result.model));
    // The stack takes over the command on push, so this plain pointer is kept to reach the new
    // node afterwards. Without a stack the unique_ptr keeps the command until the method ends; by
    // then the model owns the node.
    ImportBookmarksCommand *step = command.get();
    if (m_undoStack) {
        m_undoStack->push(command.release());
    } else {
        step->redo();
    }
    // Needed for the path without a stack, where no indexChanged signal sets the mark.
    setModified(true);
    const QModelIndex model = m_notebook->indexFromNode(step->node());
    selectIndex(model);
    TreeView->expand(toView(model));

    Dialogs::MessageRequest message;
    message.icon = QMessageBox::Information;
    message.caption = QStringLiteral("Linquary");
    message.text = summary;
    Dialogs::message(this, message);
}

void TMainForm::ExportBookmarks1Click()
{
    if (m_notebook->rowCount() == 0) {
        Dialogs::MessageRequest message;
        message.icon = QMessageBox::Information;
        message.caption = QStringLiteral("Linquary");
        message.text = QStringLiteral("The notebook is empty: there are no bookmarks to export.");
        Dialogs::message(this, message);
        return;
    }
    // completeBaseName() drops only the last suffix: "work.old.lqy" gives "work.old" and proposes
    // "work.old.html". The name is also handed to exportFile(). A notebook without a current path,
    // new or only partly read, uses the fixed name.
    const QString name =
        FCurrentFile.isEmpty() ? QStringLiteral("Linquary") : QFileInfo(FCurrentFile).completeBaseName();
    Dialogs::FileRequest request;
    request.save = true;
    request.title = QStringLiteral("Export Bookmarks");
    request.filter = BookmarkFilter;
    request.defaultSuffix = QStringLiteral("html");
    request.fileName = name + QStringLiteral(".html");
    request.confirmOverwrite = true;
    const std::optional<QString> path = Dialogs::askFileName(this, request);
    if (!path)
        return;
    const BookmarkExport result = BookmarkFile::exportFile(*m_notebook->root(), *path, name);
    if (!result.ok) {
        showErrorBox(this, result.error);
        return;
    }
    // An export in which every item had a listed kind ends without a message; the box appears only
    // when some items were written differently from the rest.
    if (result.otherKinds > 0) {
        Dialogs::MessageRequest message;
        message.icon = QMessageBox::Information;
        message.caption = QStringLiteral("Linquary");
        // The four values go into one arg() call, which fills all markers in a single pass, so a
        // "%1" inside the chosen path is not taken for a marker.
        message.text =
            QStringLiteral(
                "Exported %1 links and %2 folders to \"%3\".\n%4 of a kind other than Http, Https, "
                "Ftp, Email, Gopher and Telnet: written with their own scheme, or as http.")
                .arg(QString::number(result.links), QString::number(result.folders),
                     QDir::toNativeSeparators(*path),
                     result.otherKinds == 1 ? QStringLiteral("1 item is")
                                            : QStringLiteral("%1 items are").arg(result.otherKinds));
        Dialogs::message(this, message);
    }
}
