// ClipboardCommands: Copy, Cut, Paste, Copy Address and Copy As Markdown on the system clipboard,
// the data a node dragged out of the tree offers, and links dropped from other programs.
#pragma once

#include "NotebookTreeView.h"

#include <QModelIndex>
#include <QObject>

struct MimeNodes;
class NotebookDocument;
class QMimeData;
class QPlainTextEdit;
class QStatusBar;
class TreeSelection;

class ClipboardCommands : public QObject
{
    Q_OBJECT
public:
    // Works on document and the selection's tree; reports in statusBar what could not be pasted or
    // dropped. Copy in the read-only commentPane copies the pane's own selection.
    ClipboardCommands(NotebookDocument *document, TreeSelection *selection, QPlainTextEdit *commentPane,
                      QStatusBar *statusBar, QObject *parent);
    Q_DISABLE_COPY_MOVE(ClipboardCommands)

    // The menu's commands, on the selected node while the tree has the focus: Cut as Delete only on
    // an item, Copy, Paste and Copy Address on any node.
    void cutSelected();
    void copySelected();
    void pasteSelected();
    void copySelectedAddress();
    void copySelectedAsMarkdown();

    // Each takes the notebook's index the command's guard let through; invalid does nothing.
    // The node with its subtree, its link and its title on the clipboard.
    void copy(const QModelIndex &index);
    // Copy, then the node deleted as one undo step.
    void cut(const QModelIndex &index);
    // What the clipboard holds, below parent as one undo step; the status bar says when nothing fits.
    void paste(const QModelIndex &parent);
    // The item's address as Connect opens it, as text.
    void copyAddress(const QModelIndex &index);
    // The node and its subtree as a Markdown list, as text/markdown and as text.
    void copyAsMarkdown(const QModelIndex &index);

    // What dragging the view's node out of the tree offers (the Copy formats).
    QMimeData *dragData(const QModelIndex &viewIndex) const;
    // Another program's data dropped on the view's target: below it or before it, as the zones say.
    bool drop(const QModelIndex &viewTarget, NotebookTreeView::HitTests zones, const QMimeData *data);

private:
    // Copy's or Cut's data on the clipboard.
    void offer(const QModelIndex &index, bool cut);
    // The data came from a Cut in this window whose nodes are not in the tree (again).
    bool isOwnCut(const MimeNodes &from) const;
    // What the nodes keep of where they came from: a Cut's identities, the time links were added.
    void prepare(MimeNodes &from) const;
    // Shows the new nodes: their parent expanded, the first selected; says what was left out.
    void showAdded(const QModelIndexList &added, const MimeNodes &from);
    void refuse(bool dropped, const MimeNodes &from);

    NotebookDocument *m_document;
    TreeSelection *m_selection;
    QPlainTextEdit *m_commentPane;
    QStatusBar *m_statusBar;
    // Tells a Cut of this window's notebook apart from any other on the clipboard; a new one with
    // every notebook the window opens.
    quint64 m_token;
};
