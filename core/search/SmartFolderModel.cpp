// SmartFolderModel: the folder rows after the source's, their matches kept in order as the notebook's
// nodes change, one node at a time for an edit and all at once for a large insert or removal.
#include "SmartFolderModel.h"

#include "NotebookModel.h"
#include "NotebookWalk.h"

#include <QAbstractProxyModel>
#include <QMimeData>
#include <QSet>

#include <algorithm>

namespace {
// Beyond this many rows changed at once, a folder's rows are given again as a whole: inserting or
// taking out each of them would move the rest of the folder each time.
constexpr size_t OneByOne = 64;
// How long listing one folder may take before a query (a regular expression) is given up.
constexpr int ListingBudgetMs = 2000;
// The same for one node that changed.
constexpr int RecheckBudgetMs = 200;
} // namespace

// Both lambdas follow this model's own signals, so m_inReset is right whether the reset was begun
// here or passed on from the source. While it is set, rows are changed without insert or remove
// signals, which a view must not get in the middle of a reset.
SmartFolderModel::SmartFolderModel(QObject *parent)
    : QIdentityProxyModel(parent)
{
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_inReset = true; });
    connect(this, &QAbstractItemModel::modelReset, this, [this] { m_inReset = false; });
}

SmartFolderModel::~SmartFolderModel() = default;

// The folders' lists hold bare node pointers of the old notebook, so none of them is kept:
// rebuildFolders(false) lists every folder anew. With a null notebook the folders stay, without
// matches.
void SmartFolderModel::setNotebook(NotebookModel *notebook)
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_notebook = notebook;
    if (notebook) {
        m_connections << connect(notebook, &QAbstractItemModel::dataChanged, this,
                                 &SmartFolderModel::notebookDataChanged)
                      << connect(notebook, &QAbstractItemModel::rowsInserted, this,
                                 &SmartFolderModel::notebookRowsInserted)
                      << connect(notebook, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                 &SmartFolderModel::notebookRowsAboutToBeRemoved)
                      << connect(notebook, &QAbstractItemModel::modelAboutToBeReset, this,
                                 &SmartFolderModel::notebookAboutToBeReset)
                      << connect(notebook, &QAbstractItemModel::modelReset, this,
                                 &SmartFolderModel::notebookReset)
                      << connect(notebook, &QObject::destroyed, this, [this] {
                             // Cleared before the rebuild, because the rows removed there may make
                             // a view ask for data, and data() and notebookIndex() would go to the
                             // dying notebook. listFolder() then leaves the lists empty.
                             m_notebook = nullptr;
                             rebuildFolders(false);
                         });
    }
    rebuildFolders(false);
}

void SmartFolderModel::setSavedFolders(const SmartFolders &folders)
{
    // An equal list stops here, so the folder rows are not taken out and put back for nothing,
    // which would cost a view its selection and expanded folders.
    if (folders == m_saved)
        return;
    m_saved = folders;
    rebuildFolders();
}

void SmartFolderModel::setBuiltInNames(const QStringList &names)
{
    if (names == m_builtInNames)
        return;
    m_builtInNames = names;
    rebuildFolders();
}

int SmartFolderModel::sourceRows() const
{
    return sourceModel() ? sourceModel()->rowCount() : 0;
}

// Takes the folder rows out, builds new Folder objects, fills their lists and puts the rows in
// again. With keepLists false nothing is carried over, which is needed when the old node pointers
// may no longer hold.
void SmartFolderModel::rebuildFolders(bool keepLists)
{
    // The folder rows go and come back; the source's rows stay as they are.
    const int first = sourceRows();
    // A folder that asks what it asked before keeps its list (a rename, or another folder changed).
    std::vector<std::unique_ptr<Folder>> old;
    // The folders are moved out between the begin and end calls, so that rowCount() agrees with
    // the signals on both sides.
    if (!m_folders.empty() && !m_inReset) {
        beginRemoveRows({}, first, first + folderCount() - 1);
        old = std::move(m_folders);
        m_folders.clear();
        endRemoveRows();
    }
    // During a reset the folders are still in m_folders here and are moved without signals.
    // Outside one the range is empty.
    old.insert(old.end(), std::make_move_iterator(m_folders.begin()),
               std::make_move_iterator(m_folders.end()));
    m_folders.clear();
    const auto reuse = [&](Folder &folder) {
        for (auto &before : old) {
            // The built-in folders are told apart by their kind, the saved ones by their query
            // text. The name is not compared, so a renamed folder keeps its matches.
            if (keepLists && before && before->kind == folder.kind && before->queryText == folder.queryText) {
                folder.matches = std::move(before->matches);
                // A list is handed out once. Of two saved folders with the same query, the second
                // takes another old list with that query or, when there is none, is listed from
                // the notebook.
                before.reset();
                return;
            }
        }
        listFolder(folder);
    };
    std::vector<std::unique_ptr<Folder>> folders;
    // The place of a name decides the kind, and an empty name leaves its folder out without moving
    // the others: the names "New", "", "Dead" give RecentlyAdded and DeadLinks. Names past the
    // third are ignored.
    const Kind builtIn[] = {Kind::RecentlyAdded, Kind::RecentlyOpened, Kind::DeadLinks};
    for (qsizetype i = 0; i < m_builtInNames.size() && i < qsizetype(std::size(builtIn)); ++i) {
        if (m_builtInNames.at(i).isEmpty())
            continue;
        auto folder = std::make_unique<Folder>();
        folder->kind = builtIn[i];
        folder->name = m_builtInNames.at(i);
        folders.push_back(std::move(folder));
    }
    for (size_t i = 0; i < m_saved.size(); ++i) {
        auto folder = std::make_unique<Folder>();
        // The position in m_saved, which data() gives out under SmartFolderRole, so a row can be
        // traced back to its saved folder even when built-in folders stand before it.
        folder->saved = int(i);
        folder->name = m_saved[i].name;
        folder->queryText = m_saved[i].query;
        folder->query = NotebookQuery::parse(m_saved[i].query);
        folders.push_back(std::move(folder));
    }
    // The lists are filled before the rows are announced, so the folders arrive with their matches
    // and need no second round of insert signals.
    for (auto &folder : folders)
        reuse(*folder);
    if (folders.empty())
        return;
    if (!m_inReset)
        beginInsertRows({}, first, first + int(folders.size()) - 1);
    m_folders = std::move(folders);
    if (!m_inReset)
        endInsertRows();
}

// The one test of membership, used by a full listing, an insert and a recheck alike. The recent
// kinds compare with the clock at the time of the call, so the answer can change while the node
// does not.
bool SmartFolderModel::nodeMatches(const Folder &folder, const NotebookNode &node,
                                   const QueryContext &context) const
{
    if (!node.hasParent())
        return false; // items only: a model is no link
    const NodeRecord &record = node.record();
    switch (folder.kind) {
    case Kind::RecentlyAdded:
        // A time of 0 counts as no time at all, so such an item is not recent whatever the clock
        // says.
        return record.added != 0 && record.added >= recordNow() - RecentMs;
    case Kind::RecentlyOpened:
        return record.opened != 0 && record.opened >= recordNow() - RecentMs;
    case Kind::DeadLinks:
        return linkHealth(record.check, context.health) == LinkHealth::Dead;
    case Kind::Saved:
        break;
    }
    // A blank query would list the whole notebook: a folder asks something.
    return folder.query.isValid() && !folder.query.isEmpty() && folder.query.matches(node, context);
}

// A strict order in which two different nodes never tie, so a node has exactly one place in a
// list. Sorting, merging and placeOf() depend on it; a change here must keep it strict.
bool SmartFolderModel::before(const Folder &folder, const NotebookNode *a, const NotebookNode *b) const
{
    // Recent ones newest first; otherwise, and between equal times, by title.
    if (folder.kind == Kind::RecentlyAdded && a->record().added != b->record().added)
        return a->record().added > b->record().added;
    if (folder.kind == Kind::RecentlyOpened && a->record().opened != b->record().opened)
        return a->record().opened > b->record().opened;
    if (const int c = a->text().compare(b->text(), Qt::CaseInsensitive); c != 0)
        return c < 0;
    // Titles that differ in case alone are settled by code units: "Apple" comes before "apple".
    if (const int c = a->text().compare(b->text()); c != 0)
        return c < 0;
    // Same titles fall back to the id, and equal ids to the address.
    return a->id() != b->id() ? a->id() < b->id() : a < b;
}

// Fills the list without any model signals. The caller has to run it inside a reset, before the
// folder's row is announced, or set the result aside and announce it afterwards.
void SmartFolderModel::listFolder(Folder &folder) const
{
    folder.matches.clear();
    if (!m_notebook)
        return;
    QueryContext context = m_context;
    // One deadline for the whole walk, set anew for each folder, so a slow expression in one
    // folder does not use up the time of the next.
    context.deadline = QDeadlineTimer(ListingBudgetMs);
    walkNotebook(*static_cast<const NotebookNode *>(m_notebook->root()), [&](const NotebookNode &node, int) {
        if (nodeMatches(folder, node, context))
            folder.matches.push_back(&node);
    });
    std::sort(folder.matches.begin(), folder.matches.end(),
              [&](const NotebookNode *a, const NotebookNode *b) { return before(folder, a, b); });
}

// The row where node belongs: the first match that does not come before it, or the size of the
// list when it goes last. With the titles a, c, e, a node titled d gets row 2. The search halves
// the list, so the list must be in order.
int SmartFolderModel::placeOf(const Folder &folder, const NotebookNode *node) const
{
    return int(
        std::lower_bound(folder.matches.begin(), folder.matches.end(), node,
                         [&](const NotebookNode *a, const NotebookNode *b) { return before(folder, a, b); }) -
        folder.matches.begin());
}

// The row is found before beginInsertRows(), which needs it. The node must not be in the list yet,
// since nothing here looks for duplicates.
void SmartFolderModel::insertMatch(int f, const NotebookNode *node)
{
    Folder &folder = *m_folders[size_t(f)];
    const int row = placeOf(folder, node);
    beginInsertRows(folderIndex(f), row, row);
    folder.matches.insert(folder.matches.begin() + row, node);
    endInsertRows();
}

void SmartFolderModel::removeMatch(int f, int row)
{
    Folder &folder = *m_folders[size_t(f)];
    beginRemoveRows(folderIndex(f), row, row);
    folder.matches.erase(folder.matches.begin() + row);
    endRemoveRows();
}

// Brings one changed node up to date in each folder: it is put in, taken out, redrawn where it is
// or moved. The time budget is shared by the folders, not given to each.
void SmartFolderModel::recheck(const NotebookNode *node)
{
    QueryContext context = m_context;
    context.deadline = QDeadlineTimer(RecheckBudgetMs);
    for (int f = 0; f < folderCount(); ++f) {
        Folder &folder = *m_folders[size_t(f)];
        // Looked for by address from the start of the list. A binary search could miss it, because
        // the title or time that decided its row may be what has just changed.
        const auto found = std::find(folder.matches.begin(), folder.matches.end(), node);
        const bool matches = nodeMatches(folder, *node, context);
        if (found == folder.matches.end()) {
            if (matches)
                insertMatch(f, node);
            continue;
        }
        const int row = int(found - folder.matches.begin());
        if (!matches) {
            removeMatch(f, row);
            continue;
        }
        // Still a match: its title or time may have moved it.
        const bool inPlace =
            (row == 0 || before(folder, folder.matches[size_t(row - 1)], node)) &&
            (row + 1 == int(folder.matches.size()) || before(folder, node, folder.matches[size_t(row + 1)]));
        if (inPlace) {
            const QModelIndex shown = index(row, 0, folderIndex(f));
            Q_EMIT dataChanged(shown, shown);
            continue;
        }
        // Taken out first, so that placeOf() searches a list without the moved node. In a, c, e,
        // when a is renamed d, row 0 goes, c and e stay, and d is put in at row 1.
        removeMatch(f, row);
        insertMatch(f, node);
    }
}

void SmartFolderModel::notebookDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                           const QList<int> &)
{
    if (m_folders.empty() || !topLeft.isValid())
        return;
    // Goes by rows alone, so a change over several columns of an item leads to one recheck.
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        recheck(m_notebook->nodeFromIndex(topLeft.siblingAtRow(row)));
}

// Runs after the insert, when the new nodes can already be reached through their parent. During a
// reset it does nothing, because notebookReset() lists the folders anew.
void SmartFolderModel::notebookRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (m_folders.empty() || m_inReset)
        return;
    const NotebookNode *under = m_notebook->nodeFromIndex(parent);
    std::vector<const NotebookNode *> added;
    for (int row = first; row <= last; ++row) {
        const NotebookNode *top = under->child(row);
        added.push_back(top);
        // The signal names the top rows alone, though a folder brought in whole may hold many
        // matching items, so what lies below them is gathered too.
        walkNotebook(*top, [&](const NotebookNode &node, int) { added.push_back(&node); });
    }
    for (int f = 0; f < folderCount(); ++f) {
        Folder &folder = *m_folders[size_t(f)];
        QueryContext context = m_context;
        context.deadline = QDeadlineTimer(ListingBudgetMs);
        std::vector<const NotebookNode *> found;
        for (const NotebookNode *node : added)
            if (nodeMatches(folder, *node, context))
                found.push_back(node);
        // Up to 64 matches go in one by one, which leaves the folder's other rows untouched. From
        // 65 on the list is replaced: 100 new matches in a folder of 900 make one removal of 900
        // rows and one insert of 1000.
        if (found.size() <= OneByOne) {
            for (const NotebookNode *node : found)
                insertMatch(f, node);
            continue;
        }
        const auto order = [&](const NotebookNode *a, const NotebookNode *b) {
            return before(folder, a, b);
        };
        std::sort(found.begin(), found.end(), order);
        std::vector<const NotebookNode *> merged;
        merged.reserve(folder.matches.size() + found.size());
        // Both lists are in the same order, so one pass joins them. It must come before the clear
        // below, as it reads the old matches.
        std::merge(folder.matches.begin(), folder.matches.end(), found.begin(), found.end(),
                   std::back_inserter(merged), order);
        const QModelIndex shown = folderIndex(f);
        // An empty folder skips the removal, since its last row would be -1. The insert needs no
        // such test: more than 64 matches were found.
        if (!folder.matches.empty()) {
            beginRemoveRows(shown, 0, int(folder.matches.size()) - 1);
            folder.matches.clear();
            endRemoveRows();
        }
        beginInsertRows(shown, 0, int(merged.size()) - 1);
        folder.matches = std::move(merged);
        endInsertRows();
    }
}

// Tied to the signal before the removal because the nodes still exist then. Afterwards the walk
// below them would be impossible and the lists would hold pointers to nodes that are gone.
void SmartFolderModel::notebookRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    if (m_folders.empty() || m_inReset)
        return;
    const NotebookNode *under = m_notebook->nodeFromIndex(parent);
    QSet<const NotebookNode *> going;
    for (int row = first; row <= last; ++row) {
        const NotebookNode *top = under->child(row);
        going.insert(top);
        walkNotebook(*top, [&](const NotebookNode &node, int) { going.insert(&node); });
    }
    for (int f = 0; f < folderCount(); ++f) {
        Folder &folder = *m_folders[size_t(f)];
        std::vector<int> rows;
        for (size_t i = 0; i < folder.matches.size(); ++i)
            if (going.contains(folder.matches[i]))
                rows.push_back(int(i));
        if (rows.size() <= OneByOne) {
            // From the last row to the first, so the row numbers still to come stay right. For
            // rows 2, 5 and 7, taking out 2 first would move the match at 5 to 4.
            for (size_t i = rows.size(); i-- > 0;)
                removeMatch(f, rows[i]);
            continue;
        }
        std::vector<const NotebookNode *> kept;
        // What stays keeps its order, so there is no need to sort again.
        for (const NotebookNode *node : folder.matches)
            if (!going.contains(node))
                kept.push_back(node);
        const QModelIndex shown = folderIndex(f);
        beginRemoveRows(shown, 0, int(folder.matches.size()) - 1);
        folder.matches.clear();
        endRemoveRows();
        if (kept.empty())
            continue;
        beginInsertRows(shown, 0, int(kept.size()) - 1);
        folder.matches = std::move(kept);
        endInsertRows();
    }
}

// Empties the lists before the notebook drops its nodes, inside a reset so that the vanishing rows
// need no signals. m_ownReset remembers who began that reset, as notebookReset() may end no other.
void SmartFolderModel::notebookAboutToBeReset()
{
    // The source (a filter of the notebook) may have begun its own reset already.
    if (!m_inReset) {
        beginResetModel();
        m_ownReset = true;
    }
    for (auto &folder : m_folders)
        folder->matches.clear();
}

// Lists the folders again from the new nodes. If a reset is still running, the lists are filled
// silently; if the source has already ended its own, views have seen the folders empty and are
// told of the rows.
void SmartFolderModel::notebookReset()
{
    const bool quiet = m_inReset;
    for (int f = 0; f < folderCount(); ++f) {
        Folder &folder = *m_folders[size_t(f)];
        if (folder.kind == Kind::Saved)
            folder.query = NotebookQuery::parse(folder.queryText); // relative dates from now
        listFolder(folder);
        if (!quiet && !folder.matches.empty()) {
            // The source's reset ended first: the rows arrive now.
            std::vector<const NotebookNode *> listed = std::move(folder.matches);
            // The list has to be empty when beginInsertRows() is called, so that rowCount() still
            // gives the old count of 0. The matches wait in listed meanwhile.
            folder.matches.clear();
            beginInsertRows(folderIndex(f), 0, int(listed.size()) - 1);
            folder.matches = std::move(listed);
            endInsertRows();
        }
    }
    // Done after all folders are filled, so views that read the model again at the end of the
    // reset find the matches in place.
    if (m_ownReset) {
        m_ownReset = false;
        endResetModel();
    }
}

// Indexes ---------------------------------------------------------------------------------------

SmartFolderModel::Folder *SmartFolderModel::folderOfMatch(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    for (const auto &folder : m_folders)
        if (folder.get() == index.internalPointer())
            return folder.get();
    return nullptr;
}

bool SmartFolderModel::isOwn(const QModelIndex &index) const
{
    // Own rows are of two sorts: folder rows, marked with the address of m_folderMark, and
    // matches, marked with their Folder. The other rows belong to the source, and their indexes
    // must go to the base class.
    return index.isValid() && index.model() == this &&
           (index.internalPointer() == &m_folderMark || folderOfMatch(index));
}

bool SmartFolderModel::isMatch(const QModelIndex &index) const
{
    return folderOfMatch(index) != nullptr;
}

int SmartFolderModel::folderOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || index.internalPointer() != &m_folderMark)
        return -1;
    // Worked out from the row, because the folders stand after the source's rows: with 10 of
    // those, row 12 is folder 2. The range test turns down an index made when the source had
    // another number of rows.
    const int f = index.row() - sourceRows();
    return f >= 0 && f < folderCount() ? f : -1;
}

QModelIndex SmartFolderModel::folderIndex(int i) const
{
    if (i < 0 || i >= folderCount())
        return {};
    return createIndex(sourceRows() + i, 0, &m_folderMark);
}

// The place in the notebook itself of a match or of a source row; a folder row has none. Callers
// can treat a match and the item in the tree alike.
QModelIndex SmartFolderModel::notebookIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || !m_notebook)
        return {};
    if (const Folder *folder = folderOfMatch(index)) {
        if (index.row() < 0 || size_t(index.row()) >= folder->matches.size())
            return {};
        return m_notebook->indexFromNode(folder->matches[size_t(index.row())]);
    }
    if (isOwn(index))
        return {};
    QModelIndex source = mapToSource(index);
    // The source may be a filter, or several proxies one on another, so the index is taken down
    // through them until it reaches the notebook. A model that is neither ends the search with an
    // invalid index.
    while (source.isValid() && source.model() != m_notebook) {
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(source.model());
        if (!proxy)
            return {};
        source = proxy->mapToSource(source);
    }
    return source;
}

QModelIndex SmartFolderModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0)
        return {};
    if (!parent.isValid()) {
        const int sources = sourceRows();
        if (row < sources)
            return QIdentityProxyModel::index(row, column, parent);
        return column == 0 && row - sources < folderCount() ? createIndex(row, 0, &m_folderMark)
                                                            : QModelIndex();
    }
    if (const int f = folderOf(parent); f >= 0) {
        const Folder &folder = *m_folders[size_t(f)];
        // The Folder's address is what parent() and folderOfMatch() go by, so a Folder must stay
        // where it is while its rows are shown. Holding it by unique_ptr allows that even when the
        // vector moves its elements.
        return column == 0 && size_t(row) < folder.matches.size()
                   ? createIndex(row, 0, static_cast<void *>(m_folders[size_t(f)].get()))
                   : QModelIndex();
    }
    if (isOwn(parent))
        return {};
    return QIdentityProxyModel::index(row, column, parent);
}

// Own indexes are dealt with first, because the base class would take their internal pointer for
// one of the source's.
QModelIndex SmartFolderModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalPointer() == &m_folderMark)
        return {};
    if (const Folder *folder = folderOfMatch(child)) {
        for (int f = 0; f < folderCount(); ++f)
            if (m_folders[size_t(f)].get() == folder)
                return folderIndex(f);
        return {};
    }
    return QIdentityProxyModel::parent(child);
}

QModelIndex SmartFolderModel::sibling(int row, int column, const QModelIndex &idx) const
{
    // Goes through index() and parent() so that top-level rows form one list: with 10 source rows,
    // the sibling of row 9 at row 10 is the first folder.
    return idx.isValid() ? index(row, column, parent(idx)) : QModelIndex();
}

int SmartFolderModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return sourceRows() + folderCount();
    if (const int f = folderOf(parent); f >= 0)
        return int(m_folders[size_t(f)]->matches.size());
    if (parent.column() > 0 || isOwn(parent))
        return 0;
    return QIdentityProxyModel::rowCount(parent);
}

int SmartFolderModel::columnCount(const QModelIndex &parent) const
{
    // At least one column, so the folder rows can be shown without a source or with one that has
    // no columns.
    if (!parent.isValid())
        return std::max(1, sourceModel() ? sourceModel()->columnCount() : 0);
    if (isOwn(parent))
        return 1;
    return QIdentityProxyModel::columnCount(parent);
}

bool SmartFolderModel::hasChildren(const QModelIndex &parent) const
{
    // The top level is counted here, since folders may be there when the source is empty.
    if (!parent.isValid() || isOwn(parent))
        return rowCount(parent) > 0;
    return QIdentityProxyModel::hasChildren(parent);
}

QVariant SmartFolderModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (const int f = folderOf(index); f >= 0) {
        const Folder &folder = *m_folders[size_t(f)];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return folder.name;
        case Qt::DecorationRole:
            return m_icon.isNull() ? QVariant() : QVariant(m_icon);
        case Qt::ToolTipRole:
            return folder.queryText.isEmpty() ? QVariant() : QVariant(folder.queryText);
        case SmartFolderRole:
            return folder.saved;
        case SmartFolderQueryRole:
            return folder.queryText;
        default:
            return {};
        }
    }
    if (isMatch(index)) {
        if (role == SmartFolderMatchRole)
            return true;
        // Asked of the notebook, not of the source, so a match has its text and icon even while a
        // filter between the two hides the item.
        return m_notebook ? m_notebook->data(notebookIndex(index), role) : QVariant();
    }
    // These roles are answered here for source rows, so that a value the source may keep under the
    // same number is not taken for a folder's.
    if (role == SmartFolderRole || role == SmartFolderQueryRole || role == SmartFolderMatchRole)
        return {};
    return QIdentityProxyModel::data(index, role);
}

bool SmartFolderModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (isOwn(index))
        return false; // a folder is renamed through the document, a match in the tree
    return QIdentityProxyModel::setData(index, value, role);
}

Qt::ItemFlags SmartFolderModel::flags(const QModelIndex &index) const
{
    // Neither editable nor open to dragging and dropping, in line with setData() and the drop
    // methods, which refuse these rows.
    if (isOwn(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return QIdentityProxyModel::flags(index);
}

QModelIndex SmartFolderModel::mapToSource(const QModelIndex &proxyIndex) const
{
    // The base class would build a source index from the row and internal pointer of an own row,
    // which mean nothing to the source.
    if (!proxyIndex.isValid() || isOwn(proxyIndex))
        return {};
    return QIdentityProxyModel::mapToSource(proxyIndex);
}

bool SmartFolderModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                       const QModelIndex &parent) const
{
    // Row sourceRows() itself is allowed, being the place right after the last source row. With 10
    // source rows, a drop at 10 passes and one at 11 would fall among the folders. A row of -1, a
    // drop on no particular place, passes too.
    if (isOwn(parent) || (!parent.isValid() && row > sourceRows()))
        return false;
    return QIdentityProxyModel::canDropMimeData(data, action, row, column, parent);
}

bool SmartFolderModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                    const QModelIndex &parent)
{
    // The same test as in canDropMimeData(), since a drop can be made without asking there first.
    if (isOwn(parent) || (!parent.isValid() && row > sourceRows()))
        return false;
    return QIdentityProxyModel::dropMimeData(data, action, row, column, parent);
}

QMimeData *SmartFolderModel::mimeData(const QModelIndexList &indexes) const
{
    // In a mixed selection the source's rows are still dragged and the own ones left out, as they
    // have no source index for the base class. With nothing left, null means there is nothing to
    // drag.
    QModelIndexList passed;
    for (const QModelIndex &index : indexes)
        if (!isOwn(index))
            passed.append(index);
    return passed.isEmpty() ? nullptr : QIdentityProxyModel::mimeData(passed);
}
