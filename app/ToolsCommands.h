// ToolsCommands: the Tools menu: the link check and duplicates windows, their actions carried out as
// document commands, the fetch of missing site icons, and the note when an accepted item's address is
// filed elsewhere too.
#pragma once

#include "DuplicatesWindow.h"

#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPointer>

class DuplicateIndex;
class LinkCheckWindow;
class NotebookDocument;
class NotebookNode;
class QProgressDialog;
class QWidget;
class SiteIconFetcher;
class TreeSelection;
struct LinkAddressChange;
struct LinkHistoryChange;

class ToolsCommands : public QObject
{
    Q_OBJECT
public:
    // The windows open over window, whose tree shows the nodes they name through selection; their
    // actions go through document. duplicates follows the document's tree and outlives this object.
    ToolsCommands(NotebookDocument *document, DuplicateIndex *duplicates, TreeSelection *selection,
                  QWidget *window);
    Q_DISABLE_COPY_MOVE(ToolsCommands)

    // Check Links: the whole notebook, whatever is selected (Open selects the first model).
    void checkAllLinks();
    // Check Links Below the Selection: the selected node's subtree, or the whole notebook when nothing
    // is selected.
    void checkLinksBelowSelection();
    // Shows the duplicates window.
    void findDuplicates();
    // Fetch Site Icons: the web items without an icon below the selected item, or in the whole
    // notebook when nothing or a model is selected, fetched in the background behind a progress
    // dialog with Cancel; the icons found go into the notebook as one undo step, and a summary follows.
    void fetchSiteIcons();
    // The fetch under way, or nullptr.
    SiteIconFetcher *siteIconFetcher() const;
    // "Also filed under ..." for node; empty when its address is filed nowhere else.
    QString alsoFiledMessage(const NotebookNode *node) const;

    LinkCheckWindow *linkCheckWindow() const;

private:
    // Shows the notebook's link check window and checks the items below root (every item when root
    // is invalid); a check under way goes on, and the window only comes to the front.
    void checkLinks(const QModelIndex &root);
    void useNewAddresses(const QList<LinkAddressChange> &changes);
    // The checks' history kept in the items' records, as one step that changes no item's date.
    void recordHistory(const QList<LinkHistoryChange> &changes);
    // The archived copies' addresses, each old one kept as the comment line given, as one step.
    void useArchivedCopies(const QList<LinkAddressChange> &changes, const QStringList &comments);
    void openArchivedCopy(const QString &address);
    void deleteItems(const QList<NotebookNode *> &nodes);
    // Selects node in the window's tree; showNode also brings the window to the front.
    void selectNode(const NotebookNode *node);
    void showNode(const NotebookNode *node);
    void siteIconsFetched();

    NotebookDocument *m_document;
    DuplicateIndex *m_duplicates;
    TreeSelection *m_selection;
    QWidget *m_window;
    QPointer<DuplicatesWindow> m_duplicatesWindow;
    QPointer<SiteIconFetcher> m_iconFetcher;
    QPointer<QProgressDialog> m_iconProgress;
};
