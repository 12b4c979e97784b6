// SpeedBarCustomizeDialog: the modeless window that lists a speed bar's sections and items for dragging.
#include "SpeedBarCustomizeDialog.h"

#include "SpeedBar.h"
#include "WindowPlacement.h"

#include <QDialogButtonBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

// Lists the bar's sections on the left and the chosen section's items on the right, and exchanges
// items with the bar by drag and drop. An entry carries its item's object name in ItemNameRole,
// and a drag sends that name in the bar's MIME type. Neither direction changes the list's entries:
// the bar shows or hides its button and signals the change, and refreshItem then updates the
// entry's font. The bar must outlive both classes, which keep plain pointers to it.
SpeedBarItemList::SpeedBarItemList(SpeedBar *bar, QWidget *parent)
    : QListWidget(parent)
    , m_bar(bar)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QStringList SpeedBarItemList::mimeTypes() const
{
    return {SpeedBar::itemMimeType()};
}

QMimeData *SpeedBarItemList::mimeData(const QList<QListWidgetItem *> &items) const
{
    // With no entries there is nothing to name, and null tells the caller that no data exists.
    if (items.isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    mime->setData(SpeedBar::itemMimeType(),
                  items.constFirst()->data(SpeedBarCustomizeDialog::ItemNameRole).toString().toUtf8());
    return mime;
}

Qt::DropActions SpeedBarItemList::supportedDropActions() const
{
    // The bar accepts drops as MoveAction, so the list has to offer that action.
    return Qt::MoveAction;
}

// Replaces the base version, which removes the dragged rows after a completed move. The result of
// exec is left unused here, so the entry remains.
void SpeedBarItemList::startDrag(Qt::DropActions supportedActions)
{
    QListWidgetItem *entry = currentItem();
    if (!entry)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(mimeData({entry}));
    drag->setPixmap(entry->icon().pixmap(iconSize()));
    drag->exec(supportedActions, Qt::MoveAction);
}

// The source is the bar itself because SpeedBar creates its QDrag with the bar as source. A drag
// from another bar therefore fails this test even with the same format.
void SpeedBarItemList::dragEnterEvent(QDragEnterEvent *event)
{
    // Only buttons coming from the bar are taken; the list's own items stay where they are.
    if (event->source() == m_bar && event->mimeData()->hasFormat(SpeedBar::itemMimeType()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SpeedBarItemList::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == m_bar && event->mimeData()->hasFormat(SpeedBar::itemMimeType()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The base class is not called, so no entry is inserted for the dropped name; the item's entry is
// listed already.
void SpeedBarItemList::dropEvent(QDropEvent *event)
{
    // The bar hides the item once the drag ends away from it.
    if (event->source() == m_bar)
        event->acceptProposedAction();
    else
        event->ignore();
}

SpeedBarCustomizeDialog::SpeedBarCustomizeDialog(SpeedBar *bar, QWidget *parent)
    : QDialog(parent)
    , m_bar(bar)
{
    setObjectName(QStringLiteral("SpeedBarCustomizeDialog"));
    setWindowTitle(tr("Customize Toolbar"));
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *hint = new QLabel(tr("To show an item on the toolbar, drag it from the list onto the bar. "
                               "To hide an item, drag its button off the bar."),
                            this);
    hint->setWordWrap(true);

    m_sections = new QListWidget(this);
    m_sections->setObjectName(QStringLiteral("Sections"));
    // Sections are read once, here, so they must be on the bar before this window is created.
    // Items are read anew at each change of section.
    for (int s = 0; s < bar->sectionCount(); ++s)
        m_sections->addItem(bar->sectionCaption(s));
    auto *sectionsLabel = new QLabel(tr("&Categories:"), this);
    sectionsLabel->setBuddy(m_sections);

    m_items = new SpeedBarItemList(bar, this);
    m_items->setObjectName(QStringLiteral("Items"));
    m_items->setIconSize(QSize(32, 32));
    auto *itemsLabel = new QLabel(tr("C&ommands:"), this);
    itemsLabel->setBuddy(m_items);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so it arrives as rejected. Closing hides the window,
    // and the bar can show it again.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto *grid = new QGridLayout;
    grid->addWidget(sectionsLabel, 0, 0);
    grid->addWidget(itemsLabel, 0, 1);
    grid->addWidget(m_sections, 1, 0);
    grid->addWidget(m_items, 1, 1);
    grid->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    connect(m_sections, &QListWidget::currentRowChanged, this, &SpeedBarCustomizeDialog::showSection);
    connect(bar, &SpeedBar::itemVisibilityChanged, this, &SpeedBarCustomizeDialog::refreshItem);
    // Must follow the connection above and the creation of m_items, since this change of row fills
    // the item list for the first time. With no sections the list stays empty.
    m_sections->setCurrentRow(0);
    resize(420, 300);
    // Within the screen's available area at any scale, as the main window is.
    WindowPlacement::keepWithinAtShow(this);
}

// A row of -1, sent when no section is current, just empties the list, because sectionItems
// returns nothing for an index out of range.
void SpeedBarCustomizeDialog::showSection(int section)
{
    m_items->clear();
    for (const QString &name : m_bar->sectionItems(section)) {
        // The Active mode gives the picture in colour; Normal would give the grey one. Passing
        // m_items as parent appends the entry.
        auto *entry = new QListWidgetItem(m_bar->itemPicture(name).pixmap(QSize(32, 32), QIcon::Active),
                                          m_bar->itemCaption(name), m_items);
        // Set before refreshItem, which finds the entry by this role.
        entry->setData(ItemNameRole, name);
        entry->setToolTip(SpeedBar::hintTooltip(m_bar->itemHint(name)));
        refreshItem(name, m_bar->isItemVisible(name));
    }
}

// Runs for changes to items of other sections too; they match no row, and showSection sets their
// font when they are listed.
void SpeedBarCustomizeDialog::refreshItem(const QString &objectName, bool visible)
{
    // Items that are off the bar are listed in italics.
    for (int row = 0; row < m_items->count(); ++row) {
        QListWidgetItem *entry = m_items->item(row);
        if (entry->data(ItemNameRole).toString() == objectName) {
            QFont font = m_items->font();
            font.setItalic(!visible);
            entry->setFont(font);
        }
    }
}
