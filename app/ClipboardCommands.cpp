// ClipboardCommands: the clipboard's and the drops' data read through NotebookMime; every change a
// document command of its own.
#include "ClipboardCommands.h"

#include "ClipboardProbe.h"
#include "NotebookDocument.h"
#include "NotebookExport.h"
#include "NotebookMime.h"
#include "NotebookWalk.h"
#include "TreeSelection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStatusBar>

#include <unordered_set>

// Moves notebook nodes and links through the clipboard and through drag and drop. Outgoing data
// carries a token for the notebook now in the window and a flag that tells a Cut from a Copy.
// Incoming data is parsed into detached nodes, given its identities by prepare(), and only then
// handed to the document, after which the first new node is selected. The token and flag let a
// Paste recognise its own Cut and treat it as a move. Input that yields nothing is explained in
// the status bar, not in a dialog.
ClipboardCommands::ClipboardCommands(NotebookDocument *document, TreeSelection *selection,
                                     QPlainTextEdit *commentPane, QStatusBar *statusBar, QObject *parent)
    : QObject(parent)
    , m_document(document)
    , m_selection(selection)
    , m_commentPane(commentPane)
    , m_statusBar(statusBar)
    , m_token(newNodeId())
{
    setObjectName(QStringLiteral("ClipboardCommands"));
    // Another notebook in the window: a Cut from the one before is no move into this one.
    connect(document->model(), &QAbstractItemModel::modelReset, this, [this] { m_token = newNodeId(); });
    // Dragging and dropping is set up only for a NotebookTreeView; with another view the clipboard
    // commands still work. The first function of the drop handler merely judges whether the data
    // may hold nodes, while drop() parses it.
    if (auto *tree = qobject_cast<NotebookTreeView *>(selection->tree())) {
        tree->setDragDataProvider([this](const QModelIndex &index) { return dragData(index); });
        tree->setOutsideDropHandler([](const QMimeData *data) { return NotebookMime::mayHoldNodes(data); },
                                    [this](const QModelIndex &target, NotebookTreeView::HitTests zones,
                                           const QMimeData *data) { return drop(target, zones, data); });
    }
}

void ClipboardCommands::cutSelected()
{
    cut(m_selection->focusedItem());
}

void ClipboardCommands::copySelected()
{
    // The comment pane is read only and leaves Ctrl+C to the window: its selection is what is meant.
    if (m_commentPane->window()->focusWidget() == m_commentPane && m_commentPane->hasFocus())
        return m_commentPane->copy();
    copy(m_selection->focusedNode());
}

void ClipboardCommands::pasteSelected()
{
    paste(m_selection->focusedNode());
}

void ClipboardCommands::copySelectedAddress()
{
    copyAddress(m_selection->focusedNode());
}

void ClipboardCommands::copy(const QModelIndex &index)
{
    offer(index, false);
}

// The node is written into the clipboard data at once, so the data does not depend on the node
// staying in the tree. setMimeData() takes ownership of the object.
void ClipboardCommands::offer(const QModelIndex &index, bool cut)
{
    if (!index.isValid())
        return;
    auto *data = new QMimeData;
    NotebookMime::fillCopyData(data, *m_document->model()->nodeFromIndex(index), {m_token, cut});
    QGuiApplication::clipboard()->setMimeData(data);
}

void ClipboardCommands::cut(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Has to come before cutNode(): once the node is removed, the index no longer leads to it.
    offer(index, true);
    m_document->cutNode(index);
}

// True when the data was cut from the notebook now open and none of its nodes is in the tree. One
// id found there is enough to make the whole paste a copy, as two nodes must not share an
// identity.
bool ClipboardCommands::isOwnCut(const MimeNodes &from) const
{
    if (!from.origin.cut || from.origin.token != m_token || from.cutIds.empty())
        return false;
    // An undone Cut, or a second Paste, has the nodes in the tree already: those are copies.
    const std::unordered_set<quint64> ids(from.cutIds.begin(), from.cutIds.end());
    bool inTree = false;
    // The "inTree ||" keeps an earlier hit, whatever nodes are visited after it.
    walkNotebook(*m_document->model()->root(), [&](const NotebookNode &node, int) {
        inTree = inTree || ids.count(node.id()) > 0;
        return !inTree;
    });
    return !inTree;
}

// Three cases: links from elsewhere get a fresh record, nodes from this notebook's own Cut keep
// their identities, and other notebook nodes are left as they were parsed. It must run before the
// nodes are moved into the document.
void ClipboardCommands::prepare(MimeNodes &from) const
{
    if (!from.fromSubtree) {
        // Links of another program are items made now.
        for (const auto &node : from.nodes)
            node->setRecord(addedNow());
    } else if (isOwnCut(from)) {
        // Cut and Paste is a move: the nodes keep who they are.
        NotebookMime::keepCutIdentities(from);
    }
}

// The new nodes go in under parent. An unanswered, unreadable or refused clipboard leaves the
// notebook unchanged.
void ClipboardCommands::paste(const QModelIndex &parent)
{
    if (!parent.isValid())
        return;
    // Qt waits seconds for each format a frozen owner never sends: ask once, briefly, first.
    if (!ClipboardProbe::ownerAnswers()) {
        m_statusBar->showMessage(
            tr("Nothing to paste: the program that holds the clipboard does not answer"));
        return;
    }
    MimeNodes from = NotebookMime::nodesFrom(QGuiApplication::clipboard()->mimeData());
    if (!from.ok()) {
        refuse(false, from);
        return;
    }
    prepare(from);
    // Just the nodes are moved out of from; showAdded() still reads its count of links left out.
    showAdded(m_document->pasteNodes(parent, std::move(from.nodes)), from);
}

void ClipboardCommands::copyAddress(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QString link = NotebookMime::linkOf(*m_document->model()->nodeFromIndex(index));
    // A node without a link leaves the clipboard's present content in place.
    if (!link.isEmpty())
        QGuiApplication::clipboard()->setText(link);
}

void ClipboardCommands::copySelectedAsMarkdown()
{
    copyAsMarkdown(m_selection->focusedNode());
}

void ClipboardCommands::copyAsMarkdown(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QByteArray markdown = NotebookExport::markdownOf(*m_document->model()->nodeFromIndex(index));
    auto *data = new QMimeData;
    data->setData(QStringLiteral("text/markdown"), markdown);
    // The same text again as plain text, for programs that do not know the Markdown type.
    data->setText(QString::fromUtf8(markdown));
    QGuiApplication::clipboard()->setMimeData(data);
}

// The tree hands over an index of its own view, which is mapped to the notebook's model first. The
// cut flag is false, so a drag is never taken for a move by isOwnCut().
QMimeData *ClipboardCommands::dragData(const QModelIndex &viewIndex) const
{
    const QModelIndex index = m_selection->fromView(viewIndex);
    if (!index.isValid())
        return nullptr;
    auto *data = new QMimeData;
    NotebookMime::fillCopyData(data, *m_document->model()->nodeFromIndex(index), {m_token, false});
    return data;
}

bool ClipboardCommands::drop(const QModelIndex &viewTarget, NotebookTreeView::HitTests zones,
                             const QMimeData *data)
{
    using Zone = NotebookTreeView::HitTest;
    const QModelIndex target = m_selection->fromView(viewTarget);
    // A drop beside the nodes, or in a zone not named here, is turned down before the data is
    // parsed.
    if (!target.isValid() || !(zones & (Zone::OnItem | Zone::OnPicture | Zone::Indent)))
        return false;
    MimeNodes from = NotebookMime::nodesFrom(data);
    if (!from.ok()) {
        refuse(true, from);
        return false;
    }
    // A drag is a copy, never a cut: what another window drops gets new identities.
    from.cutIds.clear();
    // With cutIds emptied, isOwnCut() returns false, so even data that was marked as cut keeps no
    // old identities here.
    prepare(from);
    // On the text or picture of a node the new ones become its children; in the indent alone they
    // are inserted at the target.
    const auto mode = zones & (Zone::OnItem | Zone::OnPicture) ? NotebookModel::AttachMode::AddChild
                                                               : NotebookModel::AttachMode::Insert;
    const QModelIndexList added = m_document->dropNodes(target, mode, std::move(from.nodes));
    showAdded(added, from);
    return !added.isEmpty();
}

// Three nodes added with two left out for the scheme "data" give: 3 links added, 2 left out:
// "data:" addresses are not kept. If nothing was left out, the selection alone shows the result.
void ClipboardCommands::showAdded(const QModelIndexList &added, const MimeNodes &from)
{
    if (added.isEmpty())
        return;
    // Invalid for nodes added at the top level, which have no parent to expand.
    const QModelIndex parent = added.constFirst().parent();
    if (parent.isValid())
        m_selection->expand(parent);
    m_selection->select(added.constFirst());
    if (from.leftOut == 0)
        return;
    const qsizetype count = added.size();
    const QString what = count == 1 ? tr("1 link added") : tr("%1 links added").arg(count);
    const QString why = from.leftOutScheme.isEmpty()
                            ? tr("not addresses Linquary keeps")
                            : tr("\"%1:\" addresses are not kept").arg(from.leftOutScheme);
    m_statusBar->showMessage(tr("%1, %2 left out: %3").arg(what).arg(from.leftOut).arg(why));
}

// Turns the reason for a refusal into one status line; dropped picks the wording for a drop or a
// paste.
void ClipboardCommands::refuse(bool dropped, const MimeNodes &from)
{
    QString why;
    switch (from.refusal) {
    // Handled like NoLink, so that why is never left empty in the message.
    case MimeRefusal::None:
    case MimeRefusal::NoLink:
        why = dropped ? tr("what was dropped holds no link and no Linquary item")
                      : tr("the clipboard holds no link and no Linquary item");
        break;
    case MimeRefusal::LeftOut:
        why = from.leftOutScheme.isEmpty() ? tr("its links are not addresses Linquary keeps")
                                           : tr("\"%1:\" addresses are not kept").arg(from.leftOutScheme);
        break;
    case MimeRefusal::Damaged:
        why = dropped ? tr("the dropped Linquary items are damaged")
                      : tr("the Linquary items on the clipboard are damaged");
        break;
    case MimeRefusal::TooLarge:
        // Shifting by 20 bits turns bytes into megabytes of 1,048,576: 8,388,608 bytes would read
        // as 8 MB.
        why = tr("more than %1 links or %2 MB at once")
                  .arg(NotebookMime::MaxLinks)
                  .arg(NotebookMime::MaxBytes >> 20);
        break;
    }
    m_statusBar->showMessage(dropped ? tr("Nothing dropped: %1").arg(why)
                                     : tr("Nothing to paste: %1").arg(why));
}
