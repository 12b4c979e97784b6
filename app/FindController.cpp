// FindController: typing filters the tree after a short pause; clearing gives the tree back as it was.
#include "FindController.h"

#include "Messages.h"
#include "NotebookFilterModel.h"
#include "NotebookModel.h"
#include "NotebookQuery.h"
#include "NotebookWalk.h"
#include "TreeSelection.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QStringListModel>
#include <QTextCharFormat>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QSet>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Typing faster than this is taken as one change; short enough to feel instant.
constexpr int FindDelayMs = 30;
// Expanding rows beyond a few screens is work nobody sees; past this the user narrows the words.
constexpr int ExpandRowBudget = 2000;

QString idleToolTip()
{
    return FindController::tr(
        "Show only the items whose title, address, kind or comments hold every word typed (Ctrl+F); "
        "title:, host:, #tag, status:dead, added:<30d, OR, -word and more ask narrower questions");
}

QString filteringToolTip()
{
    return FindController::tr(
        "Only matching items are shown; drag and drop is off until the field is cleared (Esc)");
}

// Escape clears the field and goes back to the tree; Return and Down go to the tree.
class FindKeys : public QObject
{
public:
    FindKeys(QObject *parent, std::function<void(bool clear)> leave)
        : QObject(parent)
        , m_leave(std::move(leave))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool escape = key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
        const bool toTree =
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Down) &&
            !(key->modifiers() & ~Qt::KeypadModifier);
        if (!escape && !toTree)
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::ShortcutOverride) {
            // Keep these keys for the field, whatever shortcut elsewhere wants them.
            event->accept();
            return true;
        }
        m_leave(escape);
        return true;
    }

private:
    std::function<void(bool)> m_leave;
};

// The word the cursor stands at the end of: from the white space (or parenthesis) before it.
std::pair<qsizetype, qsizetype> wordBeforeCursor(const QString &text, qsizetype cursor)
{
    qsizetype start = cursor;
    while (start > 0 && !text.at(start - 1).isSpace() && text.at(start - 1) != u'(')
        --start;
    if (start < cursor && text.at(start) == u'-')
        ++start;
    return {start, cursor - start};
}

// Underlines part of the field's text, or nothing with length 0. A line edit takes formats only as
// an input method's attributes, placed from the cursor.
void underline(QLineEdit *edit, qsizetype position, qsizetype length)
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(Qt::red);
    const int start = int(position) - edit->cursorPosition();
    QList<QInputMethodEvent::Attribute> attributes{
        QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, start, int(length), format)};
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(edit, &event);
}

} // namespace

FindController::FindController(QMainWindow *window, TreeSelection *selection, NotebookFilterModel *filter,
                               NotebookModel *notebook, QStatusBar *statusBar)
    : QObject(window)
    , m_selection(selection)
    , m_tree(selection->tree())
    , m_filter(filter)
    , m_notebook(notebook)
{
    setObjectName(QStringLiteral("FindController"));
    m_edit = new QLineEdit(window);
    m_edit->setObjectName(QStringLiteral("FindEdit"));
    m_edit->setPlaceholderText(tr("Find"));
    m_edit->setClearButtonEnabled(true);
    m_edit->setToolTip(idleToolTip());
    m_edit->setMaximumWidth(220);
    m_edit->installEventFilter(new FindKeys(m_edit, [this](bool clear) { leave(clear); }));

    // A bar of its own, right of the toolbar's sections in the same row, the field at its right end.
    auto *bar = new QToolBar(tr("Find"), window);
    bar->setObjectName(QStringLiteral("FindBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    auto *spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    bar->addWidget(m_edit);
    window->addToolBar(Qt::TopToolBarArea, bar);

    m_count = new QLabel(statusBar);
    m_count->setObjectName(QStringLiteral("FindCount"));
    statusBar->addPermanentWidget(m_count);
    // The count is written in the status bar's own colours, which a dark palette gives a light ground.
    m_count->setPalette(statusBar->palette());

    m_findTimer = new QTimer(this);
    m_findTimer->setObjectName(QStringLiteral("FindTimer"));
    m_findTimer->setSingleShot(true);
    m_findTimer->setInterval(FindDelayMs);
    connect(m_findTimer, &QTimer::timeout, this, &FindController::applyFind);
    connect(m_edit, &QLineEdit::textChanged, this, &FindController::scheduleFind);

    // The completer offers term names, the notebook's tags and hosts for the word being typed.
    m_termNames = NotebookQuery::termNames();
    m_completions = new QStringListModel(this);
    m_completer = new QCompleter(m_completions, this);
    m_completer->setObjectName(QStringLiteral("FindCompleter"));
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setModelSorting(QCompleter::UnsortedModel);
    m_completer->setWidget(m_edit);
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this,
            &FindController::insertCompletion);
    connect(m_edit, &QLineEdit::textEdited, this, &FindController::offerCompletions);
    auto stale = [this] {
        m_vocabularyStale = true;
    };
    connect(m_notebook, &QAbstractItemModel::rowsInserted, this, stale);
    connect(m_notebook, &QAbstractItemModel::dataChanged, this, stale);
    connect(m_notebook, &QAbstractItemModel::modelReset, this, stale);

    // The count follows edits made while filtering; changes come in bursts, so count once after them.
    m_countTimer = new QTimer(this);
    m_countTimer->setSingleShot(true);
    m_countTimer->setInterval(0);
    connect(m_countTimer, &QTimer::timeout, this, &FindController::updateCount);
    auto countLater = [this] {
        if (m_filter->isFiltering())
            m_countTimer->start();
    };
    connect(m_notebook, &QAbstractItemModel::rowsInserted, this, countLater);
    connect(m_notebook, &QAbstractItemModel::rowsRemoved, this, countLater);
    connect(m_notebook, &QAbstractItemModel::dataChanged, this, countLater);
    // A new or opened notebook is shown whole.
    connect(m_notebook, &QAbstractItemModel::modelReset, this, &FindController::dropFilter);
}

void FindController::focusField()
{
    m_edit->setFocus(Qt::ShortcutFocusReason);
    m_edit->selectAll();
}

void FindController::dropFilter()
{
    if (!m_filter->isFiltering())
        return;
    m_findTimer->stop();
    const QSignalBlocker blocker(m_edit);
    m_edit->clear();
    clearFault();
    endFilter(false);
}

void FindController::scheduleFind()
{
    // Clearing the field is answered at once; words wait for the typing to pause.
    if (m_edit->text().trimmed().isEmpty()) {
        m_findTimer->stop();
        applyFind();
    } else {
        m_findTimer->start();
    }
}

void FindController::applyFind()
{
    const QString text = m_edit->text();
    NotebookQuery query = NotebookQuery::parse(text);
    if (!query.isValid()) {
        // What the last query found stays in view until the text makes sense again.
        showFault(query.error());
        return;
    }
    clearFault();
    if (query.isEmpty()) {
        if (m_filter->isFiltering())
            endFilter(true);
        m_filter->setFindText(QString());
        return;
    }
    if (!m_filter->isFiltering())
        beginFilter();
    m_filter->setQuery(std::move(query));
    expandMatches();
    updateCount();
    m_tree->viewport()->update();
}

void FindController::showFault(const QueryError &error)
{
    m_fault = Messages::queryFault(error);
    underline(m_edit, error.position, std::max<qsizetype>(error.length, 1));
    m_edit->setToolTip(m_fault);
    m_count->setText(tr("Not a query: %1").arg(m_fault));
}

void FindController::clearFault()
{
    if (m_fault.isEmpty())
        return;
    m_fault.clear();
    underline(m_edit, 0, 0);
    m_edit->setToolTip(m_filter->isFiltering() ? filteringToolTip() : idleToolTip());
    updateCount();
}

void FindController::offerCompletions()
{
    const QString text = m_edit->text();
    const auto [start, length] = wordBeforeCursor(text, m_edit->cursorPosition());
    const QString word = text.mid(start, length);
    // A term name from its second letter on; tags and hosts once their term is typed.
    const bool termLike = word.startsWith(u'#') || word.contains(u':') ||
                          (word.size() >= 2 &&
                           std::any_of(m_termNames.begin(), m_termNames.end(), [&word](const QString &name) {
                               return name.startsWith(word, Qt::CaseInsensitive);
                           }));
    if (!termLike || (word.contains(u':') && word.endsWith(u':') && word.count(u':') == 1 &&
                      !word.startsWith(QLatin1String("host:"), Qt::CaseInsensitive) &&
                      !word.startsWith(QLatin1String("status:"), Qt::CaseInsensitive) &&
                      !word.startsWith(QLatin1String("is:"), Qt::CaseInsensitive))) {
        m_completer->popup()->hide();
        return;
    }
    if (m_vocabularyStale)
        refreshCompletions();
    m_completer->setCompletionPrefix(word);
    if (m_completer->completionCount() == 0 ||
        (m_completer->completionCount() == 1 &&
         m_completer->currentCompletion().compare(word, Qt::CaseInsensitive) == 0)) {
        m_completer->popup()->hide();
        return;
    }
    m_completer->popup()->setCurrentIndex(QModelIndex());
    m_completer->complete();
}

void FindController::refreshCompletions()
{
    m_vocabularyStale = false;
    m_termNames = NotebookQuery::termNames();
    QStringList all = m_termNames;
    for (const QString &status : NotebookQuery::statusNames())
        all << QStringLiteral("status:") + status;
    const QueryVocabulary vocabulary = queryVocabulary(m_notebook->root());
    for (const auto &[tag, count] : vocabulary.tags)
        all << u'#' + (tag.contains(u' ') ? u'"' + tag + u'"' : tag);
    for (const auto &[host, count] : vocabulary.hosts)
        all << QStringLiteral("host:") + host;
    m_completions->setStringList(all);
}

void FindController::insertCompletion(const QString &completion)
{
    const QString text = m_edit->text();
    const auto [start, length] = wordBeforeCursor(text, m_edit->cursorPosition());
    // A term name ends in its colon: the value follows at once; anything else ends the word.
    const QString inserted = completion.endsWith(u':') ? completion : completion + u' ';
    m_edit->setText(text.left(start) + inserted + text.mid(start + length));
    m_edit->setCursorPosition(int(start + inserted.size()));
}

void FindController::beginFilter()
{
    // Remember every expanded node, also below collapsed ones, to give the tree back as it was. The
    // view holds each expanded row, so asking about the rows held is enough; mapping every inner node
    // would make the filter map every group of a deep notebook.
    m_expanded.clear();
    QSet<QModelIndex> seen;
    for (const QModelIndex &held : m_filter->heldIndexes()) {
        if (held.column() != 0 || !m_tree->isExpanded(held))
            continue;
        const QModelIndex index = m_selection->fromView(held);
        if (index.isValid() && !seen.contains(index)) {
            seen.insert(index);
            m_expanded.append(index);
        }
    }
    m_selected = m_selection->keep();

    m_dragDropMode = m_tree->dragDropMode();
    m_dragEnabled = m_tree->dragEnabled();
    m_acceptDrops = m_tree->acceptDrops();
    m_viewportAcceptDrops = m_tree->viewport()->acceptDrops();
    m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_tree->viewport()->setAcceptDrops(false);
    m_edit->setToolTip(filteringToolTip());
}

void FindController::endFilter(bool restoreView)
{
    if (restoreView) {
        // Collapsed while still filtered, so the full tree is laid out once, after the restore.
        m_tree->collapseAll();
        m_filter->setFindText(QString());
        for (const QPersistentModelIndex &index : std::as_const(m_expanded))
            if (index.isValid())
                m_selection->expand(index);
        // A node chosen while filtering stays in view; words that hid the selected node give the
        // selection back.
        const QModelIndex selected = m_selection->restore(m_selected);
        if (selected.isValid() && selected != m_selected.node()) {
            for (QModelIndex p = selected.parent(); p.isValid(); p = p.parent())
                m_selection->expand(p);
            m_tree->scrollTo(m_selection->toView(selected));
        }
    } else {
        m_filter->setFindText(QString());
    }
    m_expanded.clear();
    m_selected = {};

    m_tree->setDragDropMode(QAbstractItemView::DragDropMode(m_dragDropMode));
    m_tree->setDragEnabled(m_dragEnabled);
    m_tree->setAcceptDrops(m_acceptDrops);
    m_tree->viewport()->setAcceptDrops(m_viewportAcceptDrops);
    m_edit->setToolTip(idleToolTip());
    updateCount();
    m_tree->viewport()->update();
}

void FindController::expandMatches()
{
    // Every node still shown is a match or leads to one: expand them in tree order until a few
    // screens of rows are open.
    int rows = m_filter->rowCount();
    std::vector<QModelIndex> pending;
    for (int row = m_filter->rowCount() - 1; row >= 0; --row)
        pending.push_back(m_filter->index(row, 0));
    while (!pending.empty() && rows < ExpandRowBudget) {
        const QModelIndex index = pending.back();
        pending.pop_back();
        const int children = m_filter->rowCount(index);
        if (children == 0)
            continue;
        m_tree->expand(index);
        rows += children;
        for (int row = children - 1; row >= 0; --row)
            pending.push_back(m_filter->index(row, 0, index));
    }
}

void FindController::updateCount()
{
    if (!m_fault.isEmpty())
        return;
    if (!m_filter->isFiltering()) {
        m_count->clear();
        return;
    }
    const QLocale locale;
    const QString count =
        tr("%1 of %2").arg(locale.toString(m_filter->matchCount()), locale.toString(m_notebook->nodeCount()));
    m_count->setText(m_filter->searchTooLong()
                         ? tr("%1 (the search took too long and stopped; the rest is not shown)").arg(count)
                         : count);
}

void FindController::leave(bool clear)
{
    if (clear) {
        m_edit->clear();
        m_findTimer->stop();
        applyFind();
    } else if (m_findTimer->isActive()) {
        m_findTimer->stop();
        applyFind();
    }
    m_tree->setFocus(Qt::OtherFocusReason);
    if (clear || m_tree->currentIndex().isValid())
        return;
    // Going down into the results without a current node starts on the first match.
    bool found = false;
    walkNotebook(*m_notebook->root(), [this, &found](const NotebookNode &node, int) {
        if (found)
            return false;
        const QModelIndex index = m_notebook->indexFromNode(&node);
        if (!m_selection->toView(index).isValid())
            return false;
        if (m_filter->nodeMatches(index)) {
            m_selection->select(index);
            found = true;
        }
        return !found;
    });
}
