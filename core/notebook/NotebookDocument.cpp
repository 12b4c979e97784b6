// NotebookDocument: the commands as undo steps, the changed mark following the history, open and save.
#include "NotebookDocument.h"

#include "NotebookCommands.h"
#include "NotebookTags.h"
#include "NotebookWalk.h"

#include <QUndoStack>

#include <algorithm>
#include <exception>
#include <new>
#include <unordered_set>

namespace {
// Serves both as the bare caption and as the title of the one model a new notebook starts with, so
// changing it renames new notebooks too.
const QString BaseCaption = QStringLiteral("Linquary");
} // namespace

void NotebookDocument::HistoryDeleter::operator()(QUndoStack *stack) const
{
    // The header only forward declares QUndoStack, so the delete has to be compiled here, where
    // the full type is known.
    delete stack;
}

NotebookDocument::NotebookDocument(QObject *parent)
    : QObject(parent)
    , m_model(new NotebookModel(this))
    , m_history(new QUndoStack)
{
    m_model->setObjectName(QStringLiteral("Notebook"));
    m_history->setObjectName(QStringLiteral("UndoStack"));
    // The mark follows the history: away from the saved state it is set, back there it is clear.
    connect(m_history.get(), &QUndoStack::indexChanged, this, [this] {
        // Clearing the stack emits indexChanged as well, and an emptied stack counts as clean.
        // Without the flag, dropping the history would clear the mark of a notebook that has
        // unsaved changes.
        if (!m_resettingHistory)
            applyModified(!m_history->isClean());
    });
    // A label edited in place becomes a rename step.
    m_model->setRenameHandler(
        [this](const QModelIndex &index, const QString &text) { renameNode(index, text); });
    // Another tree brings its own saved searches (or none).
    connect(m_model, &QAbstractItemModel::modelReset, this, &NotebookDocument::smartFoldersChanged);
}

NotebookDocument::~NotebookDocument()
{
    // The history's last signals must not reach a half-destroyed document.
    m_history->disconnect(this);
    // The commands go while the model they were built on still exists: the model is a child of
    // this object and is deleted later, in QObject's own destructor.
    m_history.reset();
}

QString NotebookDocument::baseCaption()
{
    return BaseCaption;
}

QString NotebookDocument::caption() const
{
    return m_shownFile.isEmpty() ? BaseCaption : BaseCaption + QStringLiteral(" - [%1]").arg(m_shownFile);
}

// Sets the flag alone and signals only a real change. The history's clean state is not touched,
// which is what sets this apart from setModified.
void NotebookDocument::applyModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    Q_EMIT modifiedChanged(modified);
}

void NotebookDocument::setModified(bool modified)
{
    applyModified(modified);
    // With true the history is left as it is, so the stack can be clean while the mark is set; the
    // next step, undo or redo works the mark out from the history again. With false the current
    // index becomes the clean one, and the undo steps stay.
    if (!modified) {
        m_resettingHistory = true;
        m_history->setClean();
        m_resettingHistory = false;
    }
}

void NotebookDocument::showFileInCaption(const QString &path)
{
    m_shownFile = path;
    Q_EMIT captionChanged(caption());
}

void NotebookDocument::setCurrentFile(const QString &path)
{
    if (m_currentFile == path)
        return;
    m_currentFile = path;
    Q_EMIT currentFileChanged(path);
}

void NotebookDocument::forgetHistory()
{
    m_resettingHistory = true;
    m_history->clear();
    // An emptied stack is clean at index 0, and resetClean takes that away. Otherwise one new step
    // and its undo would lead back to index 0 and clear the mark, although that tree was not known
    // to be saved. The mark itself does not change here.
    m_history->resetClean();
    m_resettingHistory = false;
}

void NotebookDocument::restartHistory()
{
    m_resettingHistory = true;
    m_history->clear();
    // The mark decides whether index 0 is a saved state, so callers must bring it to its final
    // value first. With the mark set, a step and its undo leave it set; with the mark clear, the
    // same undo clears it again.
    if (m_modified)
        m_history->resetClean();
    else
        m_history->setClean();
    m_resettingHistory = false;
}

// Hands the command to the stack, which owns it from here on, runs its redo at once and deletes it
// if it declares itself obsolete. The text is set first because the stack announces the Undo
// wording during the push.
void NotebookDocument::push(NotebookCommand *command)
{
    if (m_stepNamer)
        command->setText(m_stepNamer(command->step()));
    m_history->push(command);
}

StepName NotebookDocument::undoStep() const
{
    // index() counts the steps applied, so the one to take back is at index() - 1: after three
    // steps with one undone, index is 2 and command 1 is read. With nothing to undo the position
    // is -1, the stack returns null, the cast keeps it null and an empty StepName results.
    const auto *command = dynamic_cast<const NotebookCommand *>(m_history->command(m_history->index() - 1));
    return command ? command->step() : StepName();
}

// Building ----------------------------------------------------------------------------------------

void NotebookDocument::clear()
{
    forgetHistory();
    m_model->clear();
}

QModelIndex NotebookDocument::newNotebook()
{
    m_model->clear();
    const QModelIndex model = m_model->addModel(BaseCaption);
    setCurrentFile(QString());
    showFileInCaption(QString());
    // Comes last and reads the mark, which New leaves alone: if it was set before, undoing back to
    // the fresh notebook does not clear it.
    restartHistory();
    return model;
}

void NotebookDocument::adoptTree(std::unique_ptr<NotebookNode> root, const QString &currentFile,
                                 const QString &shownFile)
{
    forgetHistory();
    m_model->resetRoot(std::move(root));
    setCurrentFile(currentFile);
    showFileInCaption(shownFile);
    // Must come before restartHistory. With the mark set, the empty history gets no clean state,
    // so undoing every later step still leaves the notebook marked as changed.
    applyModified(true);
    restartHistory();
}

QModelIndex NotebookDocument::addModel(const QString &title)
{
    forgetHistory();
    return m_model->addModel(title);
}

QModelIndex NotebookDocument::addItemNode(const QString &title, const QModelIndex &parent,
                                          std::optional<QStringList> list)
{
    forgetHistory();
    return m_model->addItemNode(title, parent, std::move(list));
}

// Commands ----------------------------------------------------------------------------------------

QModelIndex NotebookDocument::addItem(const QModelIndex &parent, const QStringList &list,
                                      const QStringList &tags)
{
    // value() gives an empty title for an empty list, where at() would be out of range.
    auto item =
        std::make_unique<NotebookNode>(list.value(LineTitle), list, ImageClosedFolder, ImageClosedFolder);
    NodeRecord record = addedNow();
    record.tags = tags;
    item->setRecord(record);
    auto *command = new AddCommand(m_model, node(parent), std::move(item));
    push(command);
    // Read after the push, since the node has an index only once the command's first redo has put
    // it into the tree.
    return m_model->indexFromNode(command->node());
}

void NotebookDocument::editItem(const QModelIndex &index, const QStringList &list,
                                std::optional<QStringList> tags)
{
    if (!index.isValid())
        return;
    push(new EditCommand(m_model, node(index), list.value(LineTitle), list, std::move(tags)));
}

void NotebookDocument::noteOpened(const QModelIndex &index)
{
    if (!index.isValid() || index.model() != m_model)
        return;
    // The new record starts as a copy, so the tags and all other fields carry over and only the
    // opened time differs. It goes straight to the model: without a push the history index stays
    // put, and so does the mark.
    auto record = std::make_shared<NodeRecord>(node(index)->record());
    record->opened = recordNow();
    m_model->setNodeRecord(index, std::move(record));
}

void NotebookDocument::setRecords(const std::vector<RecordChange> &changes, StepKind kind)
{
    // Invalid indexes and those of another model are left out and the rest still form one step. If
    // none remains nothing is pushed, so the mark is not set for a change that did nothing.
    std::vector<SetRecordsCommand::Change> applied;
    for (const RecordChange &change : changes)
        if (change.index.isValid() && change.index.model() == m_model)
            applied.push_back({node(change.index), change.record});
    if (applied.empty())
        return;
    push(new SetRecordsCommand(m_model, std::move(applied), kind));
}

void NotebookDocument::deleteNode(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    push(new DeleteCommand(m_model, node(index)));
}

void NotebookDocument::deleteNodes(const QModelIndexList &indexes)
{
    std::vector<NotebookNode *> nodes;
    for (const QModelIndex &index : indexes)
        if (index.isValid() && index.model() == m_model)
            nodes.push_back(node(index));
    if (nodes.empty())
        return;
    auto command = std::make_unique<DeleteNodesCommand>(m_model, std::move(nodes));
    // The command is released because the undo stack takes ownership of it.
    push(command.release());
}

bool NotebookDocument::moveNode(const QModelIndex &index, const QModelIndex &target,
                                NotebookModel::AttachMode mode, std::function<void(bool undone)> afterChange)
{
    if (!index.isValid() || !target.isValid())
        return false;
    NotebookNode *moving = node(index);
    NotebookNode *targetNode = node(target);
    // Onto itself or its own subtree: the move does nothing, and nothing has changed.
    if (moving == targetNode || moving->isAncestorOf(targetNode))
        return false;
    auto *command = new MoveCommand(m_model, moving, targetNode, mode);
    // Set before the push, because pushing carries out the move at once and the callback has to be
    // in place for that first run.
    command->afterChange = std::move(afterChange);
    push(command);
    return true;
}

void NotebookDocument::renameNode(const QModelIndex &index, const QString &text)
{
    // Ending an edit with the text it started with still sorts the group; it is a step only when the
    // order changed (the command then stays, else it drops itself).
    if (!index.isValid())
        return;
    push(new RenameCommand(m_model, node(index), text));
}

void NotebookDocument::setAddresses(const std::vector<AddressChange> &changes, StepKind kind)
{
    // The indexes are persistent, so one whose row was removed since it was collected has become
    // invalid and drops out here.
    std::vector<SetAddressesCommand::Change> applied;
    for (const AddressChange &change : changes)
        if (change.index.isValid() && change.index.model() == m_model)
            applied.push_back({node(change.index), change.address, change.kind, change.comment});
    if (applied.empty())
        return;
    push(new SetAddressesCommand(m_model, std::move(applied), kind));
}

QModelIndexList NotebookDocument::insertNodes(const QModelIndex &target, NotebookModel::AttachMode mode,
                                              std::vector<std::unique_ptr<NotebookNode>> nodes, StepKind kind)
{
    if (nodes.empty())
        return {};
    // An invalid target stands for the root. That is how importModel reaches the top level, and
    // why pasteNodes and dropNodes turn an invalid index away before they call this.
    NotebookNode *targetNode = node(target);
    // The root has no parent and so no place before it; Insert on the root therefore appends like
    // AddChild.
    const bool below = mode == NotebookModel::AttachMode::AddChild || targetNode->isRoot();
    NotebookNode *parent = below ? targetNode : targetNode->parentNode();
    // Row -1 asks for the end of the child list. For Insert the target's own row is used: two
    // nodes inserted at a target in row 2 take rows 2 and 3, and the target moves to row 4.
    const int row = below ? -1 : targetNode->row();
    auto *command = new InsertNodesCommand(m_model, parent, row, std::move(nodes), kind);
    push(command);
    // The indexes are made after the push, when the nodes have their rows in the tree.
    QModelIndexList inserted;
    for (const NotebookNode *n : command->nodes())
        inserted.append(m_model->indexFromNode(n));
    return inserted;
}

void NotebookDocument::cutNode(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    auto *command = new DeleteCommand(m_model, node(index));
    // The step must be replaced before the push, which hands it to the step namer; afterwards the
    // Undo entry would already have its words from the plain delete. The title is also read while
    // the node is still in the tree.
    command->setStep({StepKind::Cut, node(index)->text(), 1});
    push(command);
}

QModelIndexList NotebookDocument::pasteNodes(const QModelIndex &parent,
                                             std::vector<std::unique_ptr<NotebookNode>> nodes)
{
    // An invalid parent is refused rather than passed on, since insertNodes would take it for the
    // top level.
    if (nodes.empty() || !parent.isValid())
        return {};
    return insertNodes(parent, NotebookModel::AttachMode::AddChild, std::move(nodes), StepKind::Paste);
}

QModelIndexList NotebookDocument::dropNodes(const QModelIndex &target, NotebookModel::AttachMode mode,
                                            std::vector<std::unique_ptr<NotebookNode>> nodes)
{
    if (nodes.empty() || !target.isValid())
        return {};
    return insertNodes(target, mode, std::move(nodes), StepKind::Drop);
}

void NotebookDocument::replaceModels(std::unique_ptr<NotebookNode> root, StepName step)
{
    push(new ReplaceModelsCommand(m_model, std::move(root), std::move(step)));
}

void NotebookDocument::editNodes(std::vector<NodeEdit> edits, StepName step)
{
    // All indexes are turned into node pointers before the first edit is made. A removal or move
    // early in the list shifts rows, and an index further on would then name another node.
    std::vector<NodeEditsCommand::Edit> applied;
    for (const NodeEdit &edit : edits) {
        if (!edit.index.isValid() || edit.index.model() != m_model)
            continue;
        // A Move to a parent in another model is left out, but an invalid parent is accepted,
        // since it means the top level.
        if (edit.kind == NodeEdit::Kind::Move && edit.parent.isValid() && edit.parent.model() != m_model)
            continue;
        NodeEditsCommand::Edit e;
        e.kind = edit.kind == NodeEdit::Kind::Set      ? NodeEditsCommand::Edit::Kind::Set
                 : edit.kind == NodeEdit::Kind::Remove ? NodeEditsCommand::Edit::Kind::Remove
                                                       : NodeEditsCommand::Edit::Kind::Move;
        e.node = node(edit.index);
        e.text = edit.text;
        e.list = edit.list;
        e.record = edit.record;
        e.parent = edit.parent.isValid() ? node(edit.parent) : m_model->root();
        e.row = edit.row;
        applied.push_back(std::move(e));
    }
    if (applied.empty())
        return;
    push(new NodeEditsCommand(m_model, std::move(applied), std::move(step)));
}

QModelIndex NotebookDocument::importModel(std::unique_ptr<NotebookNode> model)
{
    std::vector<std::unique_ptr<NotebookNode>> nodes;
    nodes.push_back(std::move(model));
    // The empty index is the root, so the model is appended after the existing ones.
    const QModelIndexList inserted =
        insertNodes({}, NotebookModel::AttachMode::AddChild, std::move(nodes), StepKind::ImportBookmarks);
    return inserted.value(0);
}

// Works in two passes: change is asked for each node's new tags, with no value meaning the node
// stays as it is, and the results then go in as one command. The tree is not altered while it is
// being walked. Returns the number of nodes changed, or 0 when no step was made.
int NotebookDocument::changeTags(StepName step,
                                 const std::function<std::optional<QStringList>(const QStringList &)> &change,
                                 const QModelIndexList &only)
{
    std::vector<SetRecordsCommand::Change> changes;
    const auto visit = [&](NotebookNode &n) {
        if (std::optional<QStringList> tags = change(n.record().tags)) {
            auto record = std::make_shared<NodeRecord>(n.record());
            record->tags = std::move(*tags);
            changes.push_back({&n, std::move(record)});
        }
    };
    // An empty list means the whole notebook, not nothing. A caller with a selection must
    // therefore stop on an empty one itself, as tagNodes does.
    if (only.isEmpty()) {
        walkNotebook(*m_model->root(), [&](NotebookNode &n, int) { visit(n); });
    } else {
        // A node listed twice, for example through two columns of one row, is visited once;
        // otherwise it would be recorded and counted twice.
        std::unordered_set<const NotebookNode *> seen;
        for (const QModelIndex &index : only)
            if (index.isValid() && index.model() == m_model && seen.insert(node(index)).second)
                visit(*node(index));
    }
    if (changes.empty())
        return 0;
    // Callers pass a count of 0 because the number is known only after the walk. Both counts are
    // taken before the changes are moved into the command.
    step.count = qint64(changes.size());
    const int count = int(changes.size());
    auto *command = new SetRecordsCommand(m_model, std::move(changes), step.kind);
    // Replaces the step the command made from the kind alone, so that the tag's name and the count
    // reach the step namer in push.
    command->setStep(step);
    push(command);
    return count;
}

int NotebookDocument::renameTag(const QString &from, const QString &to)
{
    return mergeTags({from}, to);
}

int NotebookDocument::mergeTags(const QStringList &from, const QString &into)
{
    const QString target = into.trimmed();
    // The target is checked after trimming, so a name of blanks changes nothing.
    if (target.isEmpty() || from.isEmpty())
        return 0;
    // A merge from a single tag is recorded as a rename and named after the old tag; with several
    // sources the step carries the name they become.
    const StepName step = from.size() == 1 ? StepName{StepKind::RenameTag, from.front(), 0}
                                           : StepName{StepKind::MergeTags, target, 0};
    return changeTags(step, [&](const QStringList &tags) { return renamedTags(tags, from, target); });
}

int NotebookDocument::tagNodes(const QModelIndexList &indexes, const QString &tag)
{
    const QString added = tag.trimmed();
    // The test for an empty selection is needed because changeTags would take it as every node and
    // tag the whole notebook.
    if (added.isEmpty() || indexes.isEmpty())
        return 0;
    return changeTags(
        {StepKind::TagItems, added, 0}, [&](const QStringList &tags) { return addedTags(tags, {added}); },
        indexes);
}

int NotebookDocument::convertTagLines()
{
    std::vector<SetListsAndRecordsCommand::Change> changes;
    walkNotebook(*m_model->root(), [&](NotebookNode &n, int level) {
        if (level < 2 || !n.hasDetailList())
            return;
        QStringList lines = *n.detailList();
        QStringList found;
        // Goes from the last line up, so removing a line does not shift those still to be read.
        // Stopping at LineFirstComment keeps the title, address and kind lines out of it, even if
        // one of them looks like a tag line.
        for (qsizetype i = lines.size() - 1; i >= LineFirstComment; --i) {
            if (std::optional<QStringList> tags = tagsOfLine(lines.at(i))) {
                // Found tags go in front because the lines are read backwards. With "Tags: a, b"
                // above "Tags: c", the lower line gives c first and the upper one then makes it a,
                // b, c, the order in the text.
                found = *tags + found;
                lines.removeAt(i);
            }
        }
        // Lines are only ever removed here, so an equal size means no tag line was found and the
        // node is left out of the step.
        if (lines.size() == n.detailList()->size())
            return;
        auto record = std::make_shared<NodeRecord>(n.record());
        // When addedTags returns no value the copied record keeps its tags, but the tag lines
        // still go.
        if (std::optional<QStringList> tags = addedTags(record->tags, found))
            record->tags = std::move(*tags);
        changes.push_back({&n, std::move(lines), std::move(record)});
    });
    if (changes.empty())
        return 0;
    const int count = int(changes.size());
    // A single item is named in the step, several are only counted. The title is read before the
    // changes are moved away.
    const StepName step{StepKind::ConvertTagLines, count == 1 ? changes.front().node->text() : QString(),
                        count};
    push(new SetListsAndRecordsCommand(m_model, std::move(changes), step));
    return count;
}

SmartFolders NotebookDocument::smartFolders() const
{
    return ::smartFoldersOf(*m_model->root());
}

bool NotebookDocument::changeSmartFolders(SmartFolders folders, StepName step)
{
    // Stores the whole list as one step. The signal is handed to the command instead of being sent
    // here, so that undo and redo announce the change too. The result is true throughout, so the
    // callers can return it directly.
    push(new SetSmartFoldersCommand(m_model, std::move(folders), std::move(step),
                                    [this] { Q_EMIT smartFoldersChanged(); }));
    return true;
}

bool NotebookDocument::addSmartFolder(const SmartFolder &folder)
{
    SmartFolders folders = smartFolders();
    const SmartFolder added{folder.name.trimmed(), folder.query};
    // The name is compared after trimming but exactly, so "Work" and "work" can stand side by
    // side. A list that already holds SmartFolderLimits::Folders entries takes no more.
    if (!isValidSmartFolder(added) || qsizetype(folders.size()) >= SmartFolderLimits::Folders ||
        std::any_of(folders.begin(), folders.end(),
                    [&](const SmartFolder &f) { return f.name == added.name; }))
        return false;
    folders.push_back(added);
    return changeSmartFolders(std::move(folders), {StepKind::AddSmartFolder, added.name, 1});
}

bool NotebookDocument::renameSmartFolder(int index, const QString &name)
{
    SmartFolders folders = smartFolders();
    const QString renamed = name.trimmed();
    // The search for a taken name includes the folder itself, so renaming it to its present name
    // is refused as well and makes no step.
    if (index < 0 || size_t(index) >= folders.size() || folders[size_t(index)].name == renamed ||
        std::any_of(folders.begin(), folders.end(), [&](const SmartFolder &f) { return f.name == renamed; }))
        return false;
    const QString old = folders[size_t(index)].name;
    // The edit is made on a copy of the list, so a name that fails the check below leaves the
    // notebook's own list as it was.
    folders[size_t(index)].name = renamed;
    if (!isValidSmartFolder(folders[size_t(index)]))
        return false;
    return changeSmartFolders(std::move(folders), {StepKind::RenameSmartFolder, old, 1});
}

bool NotebookDocument::editSmartFolder(int index, const QString &query)
{
    SmartFolders folders = smartFolders();
    if (index < 0 || size_t(index) >= folders.size() || folders[size_t(index)].query == query)
        return false;
    folders[size_t(index)].query = query;
    if (!isValidSmartFolder(folders[size_t(index)]))
        return false;
    // Copied out first, because the list is moved away in the call below.
    const QString name = folders[size_t(index)].name;
    return changeSmartFolders(std::move(folders), {StepKind::EditSmartFolder, name, 1});
}

bool NotebookDocument::deleteSmartFolder(int index)
{
    SmartFolders folders = smartFolders();
    if (index < 0 || size_t(index) >= folders.size())
        return false;
    // Kept for the step's name, since the entry is gone after the erase.
    const QString name = folders[size_t(index)].name;
    folders.erase(folders.begin() + index);
    return changeSmartFolders(std::move(folders), {StepKind::DeleteSmartFolder, name, 1});
}

// Files -------------------------------------------------------------------------------------------

NotebookOpenResult NotebookDocument::open(const QString &path)
{
    NotebookOpenResult outcome;
    NotebookLoadResult loaded;
    try {
        NotebookIO io;
        // Reads into a local result, so whatever fails up to the check of outcome.ok() leaves the
        // tree, the history and the file names untouched.
        loaded = io.LoadNotebook(path);
    } catch (const std::bad_alloc &) {
        // bad_alloc is itself a std::exception, so it has to be caught first to be reported as a
        // kind of its own.
        outcome.error = {NotebookErrorKind::OutOfMemory, path, {}, {}, S_OK};
        return outcome;
    } catch (const std::exception &error) {
        outcome.error = {NotebookErrorKind::Unreadable, path, {}, QString::fromLocal8Bit(error.what()), S_OK};
        return outcome;
    }
    outcome.status = loaded.status;
    outcome.error = loaded.error;
    outcome.record = loaded.record;
    outcome.smartFolders = loaded.smartFolders;
    outcome.error.fileName = path;
    if (!outcome.ok())
        return outcome;

    // From here on the open counts as done. The steps belong to the old tree and go before it is
    // replaced.
    forgetHistory();
    m_model->resetRoot(std::move(loaded.root));
    setCurrentFile(loaded.status == NotebookLoadResult::Status::Complete ? path : QString());
    showFileInCaption(path);
    // The mark is cleared before restartHistory, which then makes the empty history the saved
    // state: undoing every later step clears the mark again.
    setModified(false);
    restartHistory();
    // Sent last, so a receiver finds the new tree, file names and mark in place. Rows can be
    // dropped without the status being Damaged, hence the second test.
    if (outcome.smartFolders.status == SmartFolderReadResult::Status::Damaged ||
        outcome.smartFolders.dropped > 0)
        Q_EMIT smartFoldersDamaged(path, outcome.smartFolders.dropped);
    return outcome;
}

NotebookSaveResult NotebookDocument::save(const QString &path)
{
    NotebookSaveResult outcome;
    // A tree without models counts as a successful save, but no file is written and the current
    // file stays what it was.
    if (m_model->rowCount() == 0) {
        setModified(false);
        return outcome;
    }
    try {
        NotebookIO io;
        if (!io.WriteNotebook(*m_model->root(), path)) {
            outcome.error = io.lastError();
            // The write failed, but without a kind the result would look like a success to ok(),
            // so a general one is filled in.
            if (outcome.error.kind == NotebookErrorKind::None)
                outcome.error.kind = NotebookErrorKind::WriteFailed;
        } else {
            outcome.warning = io.warningString();
        }
    } catch (const std::bad_alloc &) {
        outcome.error = {NotebookErrorKind::OutOfMemory, path, {}, {}, S_OK};
    } catch (const std::exception &error) {
        outcome.error = {
            NotebookErrorKind::WriteFailed, path, {}, QString::fromLocal8Bit(error.what()), S_OK};
    }
    outcome.error.fileName = path;
    if (!outcome.ok())
        return outcome;
    setCurrentFile(path);
    // The undo steps survive a save and only the clean index moves here: undoing past this point
    // sets the mark again, and redoing back to it clears it.
    setModified(false);
    return outcome;
}

std::unique_ptr<NotebookNode> NotebookDocument::snapshot() const
{
    // The caller owns the copy, so edits made to the live tree during a background save do not
    // reach it.
    return copyNotebookTree(*m_model->root());
}
