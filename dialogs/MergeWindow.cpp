// MergeWindow: a row per conflict with its node's place, what clashed and what was chosen.
#include "MergeWindow.h"

#include "WindowPlacement.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Lists the conflicts of a merge, one top-level row per conflict in the order given, and passes
// the user's choice for a row on as a signal. setConflicts() fills the list and makes the first
// row current; a button then goes through choose(), which emits choiceRequested() with the row
// number and leaves the row's text as it was. The new text appears when setChosen() is called with
// that number. Row numbers are positions in the vector given to setConflicts().
enum Column { NodeColumn, ConflictColumn, ChoiceColumn };

QString fieldName(MergeField field)
{
    // There is no default label, so a MergeField without a case here drops out of the switch and
    // gives an empty name, which describe() would join in as a blank between two commas.
    switch (field) {
    case MergeField::Title:
        return MergeWindow::tr("title");
    case MergeField::Address:
        return MergeWindow::tr("address");
    case MergeField::Kind:
        return MergeWindow::tr("kind");
    case MergeField::Comments:
        return MergeWindow::tr("comments");
    case MergeField::Tags:
        return MergeWindow::tr("tags");
    case MergeField::Place:
        return MergeWindow::tr("place");
    case MergeField::Keyword:
        return MergeWindow::tr("keyword");
    case MergeField::BrowserId:
        return MergeWindow::tr("browser id");
    case MergeField::Icon:
        return MergeWindow::tr("site icon");
    case MergeField::Dates:
        return MergeWindow::tr("dates");
    case MergeField::Check:
        return MergeWindow::tr("link check");
    case MergeField::Picture:
        return MergeWindow::tr("picture");
    case MergeField::Node:
        return MergeWindow::tr("node");
    }
    return QString();
}
} // namespace

MergeWindow::MergeWindow(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("MergeWindow"));
    setWindowTitle(tr("Linquary - Merge"));
    setModal(false);
    resize(680, 400);
    WindowPlacement::keepWithinAtShow(this);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("SummaryLabel"));
    m_summary->setWordWrap(true);
    // Plain text keeps Qt from reading markup in the summary: a "<" in it is shown as typed.
    m_summary->setTextFormat(Qt::PlainText);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ConflictList"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({tr("Node"), tr("Conflict"), tr("Chosen")});
    // The sections must exist before their modes are set, so this follows setColumnCount(). The
    // node column takes the width the other two leave; with the last section stretching, the
    // choice column would grow instead.
    m_list->header()->setSectionResizeMode(NodeColumn, QHeaderView::Stretch);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(ConflictColumn, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(ChoiceColumn, QHeaderView::ResizeToContents);

    m_mine = new QPushButton(tr("&Mine"), this);
    m_mine->setObjectName(QStringLiteral("MineButton"));
    m_mine->setToolTip(tr("Keep this notebook's version and drop the other one"));
    m_theirs = new QPushButton(tr("&Theirs"), this);
    m_theirs->setObjectName(QStringLiteral("TheirsButton"));
    m_theirs->setToolTip(tr("Take the other version in place of this notebook's"));
    m_both = new QPushButton(tr("&Both"), this);
    m_both->setObjectName(QStringLiteral("BothButton"));
    m_both->setToolTip(tr("Keep both versions side by side"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // ActionRole buttons trigger neither accepted() nor rejected(), so a choice leaves the window
    // open for the next conflict.
    buttons->addButton(m_mine, QDialogButtonBox::ActionRole);
    buttons->addButton(m_theirs, QDialogButtonBox::ActionRole);
    buttons->addButton(m_both, QDialogButtonBox::ActionRole);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_list);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    connect(m_mine, &QPushButton::clicked, this, [this] { choose(MergeChoice::Mine); });
    connect(m_theirs, &QPushButton::clicked, this, [this] { choose(MergeChoice::Theirs); });
    connect(m_both, &QPushButton::clicked, this, [this] { choose(MergeChoice::Both); });
    // Moving to another row, or to none, re-evaluates the buttons, since they act on the current
    // row.
    connect(m_list, &QTreeWidget::currentItemChanged, this, &MergeWindow::updateButtons);
    connect(m_list, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { Q_EMIT showNodeRequested(m_list->indexOfTopLevelItem(item)); });
    updateButtons();
}

QString MergeWindow::describe(const MergeConflict &conflict)
{
    switch (conflict.kind) {
    case MergeConflict::Kind::Fields: {
        QStringList names;
        // The fields are named in the order the conflict holds them: Tags and Place give "Changed
        // on both sides: tags, place".
        for (MergeField field : conflict.fields)
            names << fieldName(field);
        return tr("Changed on both sides: %1").arg(names.join(QStringLiteral(", ")));
    }
    case MergeConflict::Kind::DeletedChanged:
        // deletedBy names the side that deleted the node, so the other side is the one that
        // changed it; Mine is this notebook.
        return conflict.deletedBy == MergeSide::Mine ? tr("Deleted here, changed in the other version")
                                                     : tr("Changed here, deleted in the other version");
    case MergeConflict::Kind::MovedBoth:
        return tr("Moved to different places on both sides");
    }
    return QString();
}

QString MergeWindow::choiceText(std::optional<MergeChoice> choice)
{
    // Must come before the switch, which dereferences the optional.
    if (!choice)
        return tr("As merged");
    switch (*choice) {
    case MergeChoice::Mine:
        return tr("Mine");
    case MergeChoice::Theirs:
        return tr("Theirs");
    case MergeChoice::Both:
        return tr("Both");
    }
    return QString();
}

void MergeWindow::setConflicts(const std::vector<MergeConflict> &conflicts, const QString &summary)
{
    m_summary->setText(summary);
    m_list->clear();
    QList<QTreeWidgetItem *> rows;
    for (const MergeConflict &conflict : conflicts) {
        // Made without a parent; addTopLevelItems() below hands the rows to the tree, which
        // deletes them at the next clear().
        auto *row = new QTreeWidgetItem;
        // A path of "Work" and "News" reads "Work › News". The tool tip repeats it in full for
        // when the column is too narrow.
        const QString place = conflict.path.join(QStringLiteral(" \u203a "));
        row->setText(NodeColumn, place);
        row->setToolTip(NodeColumn, place);
        row->setText(ConflictColumn, describe(conflict));
        row->setText(ChoiceColumn, choiceText(std::nullopt));
        rows << row;
    }
    m_list->addTopLevelItems(rows);
    if (!rows.isEmpty())
        m_list->setCurrentItem(rows.front());
    // Needed for an empty list, where no row is made current and the buttons must be off.
    updateButtons();
}

void MergeWindow::setChosen(int row, std::optional<MergeChoice> choice)
{
    // topLevelItem() gives null for a row out of range, so a stale row number is ignored.
    if (QTreeWidgetItem *item = m_list->topLevelItem(row))
        item->setText(ChoiceColumn, choiceText(choice));
}

int MergeWindow::rowCount() const
{
    return m_list->topLevelItemCount();
}

int MergeWindow::currentRow() const
{
    // Every item is top level, so the index is the conflict's number; -1 means no row is current,
    // which updateButtons() and choose() test for.
    return m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
}

void MergeWindow::setCurrentRow(int row)
{
    m_list->setCurrentItem(m_list->topLevelItem(row));
}

void MergeWindow::updateButtons()
{
    const bool any = currentRow() >= 0;
    m_mine->setEnabled(any);
    m_theirs->setEnabled(any);
    m_both->setEnabled(any);
}

// Reports the choice without recording it. The check on the row keeps -1 from reaching a receiver
// that would use it as an index.
void MergeWindow::choose(MergeChoice choice)
{
    const int row = currentRow();
    if (row >= 0)
        Q_EMIT choiceRequested(row, choice);
}
