// TagCommands: the Tags dock and the tag and smart folder commands, each a document step.
#include "TagCommands.h"

#include "Dialogs.h"
#include "NotebookDocument.h"
#include "NotebookTags.h"
#include "NotebookTreeView.h"
#include "SmartFolderModel.h"
#include "TMainForm.h"
#include "TagsPanel.h"
#include "TreeSelection.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <climits>

namespace {
// How long a note stays in the status bar.
constexpr int NoteTime = 5000;
} // namespace

// The order of the steps matters: the dock holds the panel, the panel takes the folder model, and
// the connections at the end use all three. The window becomes the QObject parent, which is how
// of() finds this object again among the window's direct children. Document and selection are read
// from the window in the initializer list, so the window must have both before it creates this
// object.
TagCommands::TagCommands(TMainForm *window)
    : QObject(window)
    , m_window(window)
    , m_document(window->document())
    , m_selection(window->selection())
{
    setObjectName(QStringLiteral("TagCommands"));
    m_dock = new QDockWidget(tr("Tags"), window);
    m_dock->setObjectName(QStringLiteral("TagsDock"));
    m_dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    m_panel = new TagsPanel(m_dock);
    m_dock->setWidget(m_panel);
    window->addDockWidget(Qt::LeftDockWidgetArea, m_dock);
    m_dock->hide();

    m_folders = new SmartFolderModel(this);
    m_folders->setObjectName(QStringLiteral("SmartFolders"));
    m_folders->setFolderIcon(window->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_folders->setBuiltInNames({tr("Recently Added"), tr("Recently Opened"), tr("Dead Links")});
    m_folders->setSavedFolders(m_document->smartFolders());
    m_panel->setFolderModel(m_folders);
    // The model is given the whole list again after a change, so the add, rename, edit and delete
    // commands below do not refresh the panel themselves.
    connect(m_document, &NotebookDocument::smartFoldersChanged, this,
            [this] { m_folders->setSavedFolders(m_document->smartFolders()); });
    connect(
        m_document, &NotebookDocument::smartFoldersDamaged, this,
        [this](const QString &path, qint64 dropped) {
            // After the open has selected the first model, which writes the bar too.
            QTimer::singleShot(0, this, [this, path, dropped] {
                const QString file = QDir::toNativeSeparators(path);
                // Path and number are captured by value, since the signal's arguments may be gone
                // when the timer fires. A positive number means some folders were left out;
                // otherwise the whole list was unreadable. The %n of tr takes an int, so a larger
                // number is capped at INT_MAX instead of being narrowed to a wrong value.
                showStatus(
                    dropped > 0
                        ? tr("%n smart folder(s) of %1 could not be read and were left out.", nullptr,
                             int(std::min<qint64>(dropped, INT_MAX)))
                              .arg(file)
                        : tr("The smart folders of %1 could not be read; the notebook opened without them.")
                              .arg(file));
            });
        });

    // The counts follow the records, once per turn of the event loop however many changed.
    m_tagsTimer = new QTimer(this);
    // Starting a running timer only restarts it, so a hundred record changes in one burst end in a
    // single updateTags.
    m_tagsTimer->setSingleShot(true);
    m_tagsTimer->setInterval(0);
    connect(m_tagsTimer, &QTimer::timeout, this, &TagCommands::updateTags);
    NotebookModel *notebook = m_document->model();
    connect(notebook, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                // An empty role list is Qt's way of saying that any role may have changed, so it
                // has to count as a change of the record too.
                if (roles.isEmpty() || roles.contains(NotebookModel::RecordRole))
                    scheduleTags();
            });
    connect(notebook, &QAbstractItemModel::rowsInserted, this, &TagCommands::scheduleTags);
    connect(notebook, &QAbstractItemModel::rowsRemoved, this, &TagCommands::scheduleTags);
    connect(notebook, &QAbstractItemModel::modelReset, this, &TagCommands::scheduleTags);
    // The folders look at every node after an open; a hidden panel does not make the open wait.
    connect(m_dock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        // scheduleTags drops its requests while the dock is hidden, so the counts may be stale
        // when it is shown again and are taken anew.
        m_folders->setNotebook(visible ? m_document->model() : nullptr);
        if (visible)
            scheduleTags();
    });
    // Closed by its own button: the View entry is cleared too.
    connect(m_dock->toggleViewAction(), &QAction::toggled, this, [this](bool shown) {
        // Setting a check mark to the state it already has emits nothing, so the entry and the
        // dock cannot keep triggering each other.
        if (QAction *entry = showTagsAction())
            entry->setChecked(shown);
    });

    // Drags from elsewhere are refused because tagSelection tags the tree's current node and never
    // looks at the dropped data.
    m_panel->setDropAccepts([](const QMimeData *data, const QObject *source) {
        return NotebookTreeView::isTreeDrag(data, source);
    });
    connect(m_panel, &TagsPanel::tagClicked, this, &TagCommands::findTag);
    connect(m_panel, &TagsPanel::renameTagRequested, this, &TagCommands::renameTag);
    connect(m_panel, &TagsPanel::mergeTagsRequested, this, &TagCommands::mergeTags);
    connect(m_panel, &TagsPanel::droppedOnTag, this, &TagCommands::tagSelection);
    connect(m_panel, &TagsPanel::folderActivated, this, &TagCommands::showMatch);
    connect(m_panel, &TagsPanel::matchMenuRequested, this, &TagCommands::showMatchMenu);
    connect(m_panel, &TagsPanel::renameFolderRequested, this, &TagCommands::renameSmartFolder);
    connect(m_panel, &TagsPanel::editFolderRequested, this, &TagCommands::editSmartFolder);
    connect(m_panel, &TagsPanel::deleteFolderRequested, this, &TagCommands::deleteSmartFolder);
}

// The empty name matches a TagCommands of whatever object name, and the search stays among direct
// children because the constructor makes the window the parent. A null window gives null.
TagCommands *TagCommands::of(const QObject *window)
{
    return window ? window->findChild<TagCommands *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The action is looked up by object name at each call and may be null, so callers test it before
// use.
QAction *TagCommands::showTagsAction() const
{
    return m_window->findChild<QAction *>(QStringLiteral("ShowTags1"));
}

QLineEdit *TagCommands::findField() const
{
    // The find controller offers no way to set its text; its field is found by its name.
    return m_window->findChild<QLineEdit *>(QStringLiteral("FindEdit"));
}

// The check mark is the source of truth: the dock is shown when the entry exists and is checked,
// and hidden otherwise. Callers that change the mark must do so before calling this.
void TagCommands::showTagsChanged()
{
    const QAction *entry = showTagsAction();
    m_dock->setVisible(entry && entry->isChecked());
}

// Requests are dropped while the dock is hidden, which spares counting tags nobody sees; the
// visibilityChanged handler makes up for it.
void TagCommands::scheduleTags()
{
    if (!m_dock->isHidden())
        m_tagsTimer->start();
}

// The tags are counted over the whole tree from the root each time, so no running totals have to
// be kept right through edits, undo or a reset.
void TagCommands::updateTags()
{
    m_panel->setTags(countTags(*m_document->model()->root()));
}

void TagCommands::showStatus(const QString &text) const
{
    m_window->statusBar()->showMessage(text, NoteTime);
}

std::optional<QString> TagCommands::askText(const QString &title, const QString &label,
                                            const QString &text) const
{
    QInputDialog dialog(m_window);
    dialog.setObjectName(QStringLiteral("TagTextDialog"));
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    if (Dialogs::exec(&dialog) != QDialog::Accepted)
        return std::nullopt;
    // Trimming comes before the test, so an answer of blanks alone counts as no answer, and
    // callers never get an empty name or one with blanks around it.
    const QString answer = dialog.textValue().trimmed();
    if (answer.isEmpty())
        return std::nullopt;
    return answer;
}

void TagCommands::findTag(const QString &tag)
{
    QLineEdit *field = findField();
    if (!field)
        return;
    // A tag with blanks or parentheses is quoted, so the query reads it whole (a query has no way to
    // quote a quote: such a tag is given as it is).
    const bool plain = tag.contains(QLatin1Char('"')) || std::none_of(tag.cbegin(), tag.cend(), [](QChar c) {
                           return c.isSpace() || c == u'(' || c == u')';
                       });
    // The tag work gives #work, and the tag to read gives #"to read". Setting the text fires the
    // field's textChanged, so the filter follows as if the words had been typed.
    field->setText(plain ? QLatin1Char('#') + tag : QStringLiteral("#\"%1\"").arg(tag));
}

void TagCommands::renameTag(const QString &tag)
{
    const std::optional<QString> name =
        askText(tr("Rename Tag"), tr("New name of the tag %1:").arg(tag), tag);
    // The comparison is case sensitive, so changing work to Work still goes through to the
    // document.
    if (!name || *name == tag)
        return;
    const int changed = m_document->renameTag(tag, *name);
    // The two-argument arg replaces both places in one pass, so a tag that itself contains %2 is
    // shown as it is.
    showStatus(tr("Renamed the tag %1 to %2 on %n item(s).", nullptr, changed).arg(tag, *name));
}

void TagCommands::mergeTags(const QStringList &tags)
{
    if (tags.size() < 2)
        return;
    const std::optional<QString> name = askText(
        tr("Merge Tags"), tr("The tags %1 become:").arg(tags.join(QStringLiteral(", "))), tags.front());
    if (!name)
        return;
    const int changed = m_document->mergeTags(tags, *name);
    // A translated text can carry just one %n, so the two numbers need two sentences: three tags
    // merged on seven items report 3 in the first and 7 in the second.
    showStatus(tr("Merged %n tag(s) into %1.", nullptr, int(tags.size())).arg(*name) + QLatin1Char(' ') +
               tr("%n item(s) changed.", nullptr, changed));
}

void TagCommands::tagSelection(const QString &tag)
{
    const QModelIndex item = m_selection->current();
    if (!item.isValid())
        return;
    // Zero changed nodes is taken to mean that the item had the tag before. A successful drop
    // writes no note.
    if (m_document->tagNodes({item}, tag) == 0)
        showStatus(tr("%1 already has the tag %2.").arg(item.data().toString(), tag));
}

void TagCommands::convertTagLines()
{
    const int changed = m_document->convertTagLines();
    if (changed == 0)
        TMainForm::showInformation(m_window, tr("No item has a \"Tags:\" comment line to convert."));
    else
        showStatus(tr("The \"Tags:\" lines of %n item(s) became tags.", nullptr, changed));
}

void TagCommands::saveSearch()
{
    const QLineEdit *field = findField();
    // A missing field and a blank one are treated alike: both end in the hint below, so no folder
    // is saved with an empty search.
    const QString query = field ? field->text().trimmed() : QString();
    if (query.isEmpty()) {
        TMainForm::showInformation(m_window, tr("Type a search in the find field first; the smart folder "
                                                "keeps it and lists what it finds."));
        return;
    }
    const std::optional<QString> name =
        askText(tr("Save Search as Smart Folder"), tr("Name of the smart folder for %1:").arg(query), query);
    if (!name)
        return;
    // The document decides whether the name can be used and returns false without a reason, which
    // is why the message names both possible causes.
    if (!m_document->addSmartFolder({*name, query})) {
        TMainForm::showErrorBox(
            m_window, tr("There is already a smart folder named %1, or the name is too long").arg(*name));
        return;
    }
    // The new folder should be visible at once. The entry is checked first because showTagsChanged
    // reads its mark to decide whether the dock is shown.
    if (QAction *entry = showTagsAction(); entry && !entry->isChecked()) {
        entry->setChecked(true);
        showTagsChanged();
    }
}

void TagCommands::renameSmartFolder(int saved)
{
    // This is a copy of the list, so the name read from it stays usable while the dialog runs. The
    // position is tested for being negative before the cast, as a negative int would turn into a
    // huge size_t.
    const SmartFolders folders = m_document->smartFolders();
    if (saved < 0 || size_t(saved) >= folders.size())
        return;
    const QString old = folders[size_t(saved)].name;
    const std::optional<QString> name =
        askText(tr("Rename Smart Folder"), tr("New name of the smart folder %1:").arg(old), old);
    if (!name || *name == old)
        return;
    if (!m_document->renameSmartFolder(saved, *name))
        TMainForm::showErrorBox(
            m_window, tr("There is already a smart folder named %1, or the name is too long").arg(*name));
}

void TagCommands::editSmartFolder(int saved)
{
    const SmartFolders folders = m_document->smartFolders();
    if (saved < 0 || size_t(saved) >= folders.size())
        return;
    // The reference points into the local copy above, so it stays valid during the dialog and for
    // the error text afterwards.
    const SmartFolder &folder = folders[size_t(saved)];
    const std::optional<QString> query =
        askText(tr("Edit Smart Folder"), tr("Search of the smart folder %1:").arg(folder.name), folder.query);
    if (!query || *query == folder.query)
        return;
    if (!m_document->editSmartFolder(saved, *query))
        TMainForm::showErrorBox(m_window,
                                tr("The search of the smart folder %1 is too long").arg(folder.name));
}

void TagCommands::deleteSmartFolder(int saved)
{
    m_document->deleteSmartFolder(saved);
}

void TagCommands::showMatch(const QModelIndex &index)
{
    // The panel's index belongs to the folder model and has to be translated; a row with no
    // notebook item behind it gives an invalid index and is ignored.
    const QModelIndex item = m_folders->notebookIndex(index);
    if (!item.isValid())
        return;
    // An item without a place in the view is filtered out of the tree. The selection is then left
    // alone, which showMatchMenu relies on to notice the case.
    if (!m_selection->toView(item).isValid()) {
        showStatus(tr("The find field's search hides %1; clear the field to see it in the tree.")
                       .arg(item.data().toString()));
        return;
    }
    m_selection->select(item);
    m_selection->scrollTo(item);
    // The window's commands act on the tree's node while the tree has the focus.
    m_selection->tree()->setFocus();
}

QList<QAction *> TagCommands::matchActions() const
{
    QList<QAction *> actions;
    // The order here is the order in the menu, and a name the window has no action for is left
    // out.
    for (const char *name : {"Connect1", "Edit1", "Copy1", "CopyAddress1"})
        if (QAction *action = m_window->findChild<QAction *>(QLatin1String(name)))
            actions.append(action);
    return actions;
}

void TagCommands::showMatchMenu(const QModelIndex &index, const QPoint &pos)
{
    // The item must be selected before the menu opens, because the actions work on the tree's
    // current node. If the selection did not end up on this item, opening the menu would offer
    // commands for a different one.
    showMatch(index);
    const QModelIndex item = m_folders->notebookIndex(index);
    if (!item.isValid() || m_selection->current() != item)
        return; // hidden by the find field: the status bar says so
    // The menu does not own the window's actions, so they outlive it when it is destroyed at the
    // end of this method.
    QMenu menu(m_panel);
    menu.setObjectName(QStringLiteral("MatchMenu"));
    menu.addActions(matchActions());
    menu.exec(pos);
}
