// TMainForm: the find field and the filter it drives.
#include "TMainForm.h"

#include "FindHighlightDelegate.h"
#include "NotebookFilterModel.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <functional>
#include <vector>

namespace {

// Typing faster than this is taken as one change; short enough to feel instant.
constexpr int FindDelayMs = 30;
// Expanding rows beyond a few screens is work nobody sees; past this the user narrows the words.
constexpr int ExpandRowBudget = 2000;

const QString IdleToolTip = QStringLiteral(
    "Show only the items whose title, address, kind or comments hold every word typed (Ctrl+F)");
const QString FilteringToolTip =
    QStringLiteral("Only matching items are shown; drag and drop is off until the field is cleared (Esc)");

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

} // namespace

void TMainForm::createFind()
{
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    FindEdit->setPlaceholderText(QStringLiteral("Find"));
    FindEdit->setClearButtonEnabled(true);
    FindEdit->setToolTip(IdleToolTip);
    FindEdit->setMaximumWidth(220);
    FindEdit->installEventFilter(new FindKeys(FindEdit, [this](bool clear) { leaveFind(clear); }));

    // A bar of its own, right of the toolbar's sections in the same row, the field at its right end.
    FindBar = new QToolBar(QStringLiteral("Find"), this);
    FindBar->setObjectName(QStringLiteral("FindBar"));
    FindBar->setMovable(false);
    FindBar->setFloatable(false);
    auto *spacer = new QWidget(FindBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    FindBar->addWidget(spacer);
    FindBar->addWidget(FindEdit);
    addToolBar(Qt::TopToolBarArea, FindBar);

    Find1 = new QAction(QStringLiteral("&Find..."), this);
    Find1->setObjectName(QStringLiteral("Find1"));
    Find1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(Find1, &QAction::triggered, this, [this] {
        FindEdit->setFocus(Qt::ShortcutFocusReason);
        FindEdit->selectAll();
    });
    List1->addSeparator();
    List1->addAction(Find1);

    FindCount = new QLabel(StatusBar);
    FindCount->setObjectName(QStringLiteral("FindCount"));
    StatusBar->addPermanentWidget(FindCount);

    m_findTimer = new QTimer(this);
    m_findTimer->setObjectName(QStringLiteral("FindTimer"));
    m_findTimer->setSingleShot(true);
    m_findTimer->setInterval(FindDelayMs);
    connect(m_findTimer, &QTimer::timeout, this, &TMainForm::applyFind);
    connect(FindEdit, &QLineEdit::textChanged, this, &TMainForm::scheduleFind);

    // The count follows edits made while filtering; changes come in bursts, so count once after them.
    m_findCountTimer = new QTimer(this);
    m_findCountTimer->setSingleShot(true);
    m_findCountTimer->setInterval(0);
    connect(m_findCountTimer, &QTimer::timeout, this, &TMainForm::updateFindCount);
    auto countLater = [this] {
        if (m_filter->isFiltering())
            m_findCountTimer->start();
    };
    connect(m_notebook, &QAbstractItemModel::rowsInserted, this, countLater);
    connect(m_notebook, &QAbstractItemModel::rowsRemoved, this, countLater);
    connect(m_notebook, &QAbstractItemModel::dataChanged, this, countLater);
    // A new or opened notebook is shown whole.
    connect(m_notebook, &QAbstractItemModel::modelReset, this, [this] {
        if (!m_filter->isFiltering())
            return;
        m_findTimer->stop();
        const QSignalBlocker blocker(FindEdit);
        FindEdit->clear();
        endFilter(false);
    });

    // The window's own delegate can take the highlight through FindHighlightDelegate::drawItem;
    // the view's plain default is replaced.
    QAbstractItemDelegate *current = TreeView->itemDelegate();
    if (!current || current->metaObject() == &QStyledItemDelegate::staticMetaObject)
        TreeView->setItemDelegate(new FindHighlightDelegate(TreeView));
}

void TMainForm::scheduleFind()
{
    // Clearing the field is answered at once; words wait for the typing to pause.
    if (FindEdit->text().trimmed().isEmpty()) {
        m_findTimer->stop();
        applyFind();
    } else {
        m_findTimer->start();
    }
}

void TMainForm::applyFind()
{
    const QString text = FindEdit->text();
    const bool filtering = !NotebookFilterModel::foldWords(text).isEmpty();
    if (!filtering) {
        if (m_filter->isFiltering())
            endFilter(true);
        m_filter->setFindText(QString());
        return;
    }
    if (!m_filter->isFiltering())
        beginFilter();
    m_filter->setFindText(text);
    expandMatches();
    updateFindCount();
    TreeView->viewport()->update();
}

void TMainForm::beginFilter()
{
    // Remember every expanded node, also below collapsed ones, to give the tree back as it was.
    m_findExpanded.clear();
    std::vector<QModelIndex> pending{QModelIndex()};
    while (!pending.empty()) {
        const QModelIndex parent = pending.back();
        pending.pop_back();
        const int rows = m_notebook->rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex child = m_notebook->index(row, 0, parent);
            if (m_notebook->rowCount(child) == 0)
                continue;
            if (TreeView->isExpanded(toView(child)))
                m_findExpanded.append(child);
            pending.push_back(child);
        }
    }
    m_findSelected = selectedIndex();

    m_findDragDropMode = TreeView->dragDropMode();
    m_findDragEnabled = TreeView->dragEnabled();
    m_findAcceptDrops = TreeView->acceptDrops();
    m_findViewportAcceptDrops = TreeView->viewport()->acceptDrops();
    TreeView->setDragDropMode(QAbstractItemView::NoDragDrop);
    TreeView->viewport()->setAcceptDrops(false);
    FindEdit->setToolTip(FilteringToolTip);
}

void TMainForm::endFilter(bool restoreView)
{
    if (restoreView) {
        // Collapsed while still filtered, so the full tree is laid out once, after the restore.
        TreeView->collapseAll();
        m_filter->setFindText(QString());
        for (const QPersistentModelIndex &index : std::as_const(m_findExpanded))
            if (index.isValid())
                TreeView->expand(toView(index));
        // A node chosen while filtering stays in view.
        const QModelIndex selected = selectedIndex();
        if (selected.isValid() && selected != QModelIndex(m_findSelected)) {
            for (QModelIndex p = selected.parent(); p.isValid(); p = p.parent())
                TreeView->expand(toView(p));
            TreeView->scrollTo(toView(selected));
        }
    } else {
        m_filter->setFindText(QString());
    }
    m_findExpanded.clear();
    m_findSelected = QPersistentModelIndex();

    TreeView->setDragDropMode(QAbstractItemView::DragDropMode(m_findDragDropMode));
    TreeView->setDragEnabled(m_findDragEnabled);
    TreeView->setAcceptDrops(m_findAcceptDrops);
    TreeView->viewport()->setAcceptDrops(m_findViewportAcceptDrops);
    FindEdit->setToolTip(IdleToolTip);
    updateFindCount();
    TreeView->viewport()->update();
}

void TMainForm::expandMatches()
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
        TreeView->expand(index);
        rows += children;
        for (int row = children - 1; row >= 0; --row)
            pending.push_back(m_filter->index(row, 0, index));
    }
}

void TMainForm::updateFindCount()
{
    if (!m_filter->isFiltering()) {
        FindCount->clear();
        return;
    }
    const QLocale locale;
    FindCount->setText(
        QStringLiteral("%1 of %2")
            .arg(locale.toString(m_filter->matchCount()), locale.toString(m_notebook->nodeCount())));
}

void TMainForm::leaveFind(bool clear)
{
    if (clear) {
        FindEdit->clear();
        m_findTimer->stop();
        applyFind();
    } else if (m_findTimer->isActive()) {
        m_findTimer->stop();
        applyFind();
    }
    TreeView->setFocus(Qt::OtherFocusReason);
    if (clear || TreeView->currentIndex().isValid())
        return;
    // Going down into the results without a current node starts on the first match.
    std::vector<QModelIndex> pending;
    for (int row = m_filter->rowCount() - 1; row >= 0; --row)
        pending.push_back(m_filter->index(row, 0));
    while (!pending.empty()) {
        const QModelIndex index = pending.back();
        pending.pop_back();
        if (m_filter->nodeMatches(fromView(index))) {
            selectIndex(fromView(index));
            return;
        }
        for (int row = m_filter->rowCount(index) - 1; row >= 0; --row)
            pending.push_back(m_filter->index(row, 0, index));
    }
}
