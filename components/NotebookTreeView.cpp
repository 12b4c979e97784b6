// NotebookTreeView: zones computed from the row geometry (visual rectangle, indentation, picture size).
#include "NotebookTreeView.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace {
const QString DragFormat = QStringLiteral("application/x-linquary-tree-node");
// The expand button is drawn as a square of this size, centred in its indentation cell.
constexpr int ButtonSize = 9;
} // namespace

NotebookTreeView::NotebookTreeView(QWidget *parent)
    : QTreeView(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // The drop target is highlighted as a whole row instead of Qt's between-rows indicator.
    setDropIndicatorShown(false);
}

QRect NotebookTreeView::pictureRect(const QModelIndex &index) const
{
    const QRect item = visualRect(index);
    if (!item.isValid())
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = item;
    option.features |= QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
    option.decorationSize = iconSize().isValid() ? iconSize() : QSize(16, 16);
    option.text = index.data(Qt::DisplayRole).toString();
    const QRect decoration = style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
    // The margin before the picture belongs to it.
    return QRect(QPoint(item.left(), item.top()), QPoint(decoration.right(), item.bottom()));
}

QRect NotebookTreeView::labelRect(const QModelIndex &index) const
{
    const QRect item = visualRect(index);
    if (!item.isValid())
        return {};
    const QRect picture = pictureRect(index);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = item;
    int width = item.width();
    if (QAbstractItemDelegate *delegate = itemDelegateForIndex(index))
        width = delegate->sizeHint(option, index).width();
    const int right = qMax(item.left() + width - 1, picture.right() + 1);
    return QRect(QPoint(picture.right() + 1, item.top()), QPoint(right, item.bottom()));
}

QRect NotebookTreeView::buttonRect(const QModelIndex &index) const
{
    const QRect item = visualRect(index);
    if (!item.isValid())
        return {};
    const int step = indentation();
    const int size = qMin(ButtonSize, step);
    const int cellLeft = item.left() - step;
    return QRect(cellLeft + (step - size) / 2, item.top(), item.left() - (cellLeft + (step - size) / 2),
                 item.height());
}

NotebookTreeView::HitTests NotebookTreeView::hitTest(const QPoint &point, QModelIndex *indexOut) const
{
    if (indexOut)
        *indexOut = QModelIndex();
    HitTests zones;
    const QRect client = viewport()->rect();
    if (point.y() < client.top())
        zones |= Above;
    else if (point.y() > client.bottom())
        zones |= Below;
    if (point.x() < client.left())
        zones |= ToLeft;
    else if (point.x() > client.right())
        zones |= ToRight;
    if (zones)
        return zones;

    // The row under the point, wherever the point lies across it: probed at the first column's start.
    const QModelIndex row = indexAt(QPoint(columnViewportPosition(0), point.y()));
    if (!row.isValid())
        return Nowhere;
    if (indexOut)
        *indexOut = row;

    const QRect button = buttonRect(row);
    const QRect picture = pictureRect(row);
    const QRect label = labelRect(row);
    if (point.x() < button.left())
        zones |= Indent;
    else if (point.x() <= button.right())
        zones |= OnButton;
    else if (point.x() <= picture.right())
        zones |= OnItem | OnPicture;
    else if (point.x() <= label.right())
        zones |= OnItem | OnLabel;
    else
        zones |= RightOfLabel;
    return zones;
}

QMimeData *NotebookTreeView::createDragData()
{
    auto *data = new QMimeData;
    data->setData(DragFormat, QByteArray::number(QCoreApplication::applicationPid()));
    return data;
}

bool NotebookTreeView::isTreeDrag(const QMimeData *data, const QObject *source)
{
    if (qobject_cast<const QTreeView *>(source))
        return true;
    // A drag carried through the platform names no source object: it must come from this process.
    return data && data->hasFormat(DragFormat) &&
           data->data(DragFormat) == QByteArray::number(QCoreApplication::applicationPid());
}

void NotebookTreeView::startDrag(Qt::DropActions)
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(createDragData());
    const QRect item = visualRect(index);
    if (item.isValid()) {
        const QRect label = labelRect(index).united(pictureRect(index)).intersected(viewport()->rect());
        QPixmap image(label.size() * devicePixelRatio());
        image.setDevicePixelRatio(devicePixelRatio());
        image.fill(Qt::transparent);
        viewport()->render(&image, QPoint(), QRegion(label));
        drag->setPixmap(image);
    }
    // The drop moves the node itself; whatever the drag reports afterwards, nothing is removed here.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

bool NotebookTreeView::acceptsDrop(const QDropEvent *event, QModelIndex *target) const
{
    if (!isTreeDrag(event->mimeData(), event->source()))
        return false;
    QModelIndex index;
    hitTest(event->position().toPoint(), &index);
    if (target)
        *target = index;
    if (!index.isValid())
        return false;
    const QModelIndexList selected =
        selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    return selected.isEmpty() || selected.constFirst() != index;
}

void NotebookTreeView::setDropTarget(const QModelIndex &index)
{
    if (QModelIndex(m_dropTarget) == index)
        return;
    m_dropTarget = index;
    viewport()->update();
}

void NotebookTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!isTreeDrag(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    setState(DraggingState);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void NotebookTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    // The base class scrolls when the pointer nears an edge; the decision is ours.
    QTreeView::dragMoveEvent(event);
    QModelIndex target;
    if (acceptsDrop(event, &target)) {
        setDropTarget(target);
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        setDropTarget({});
        event->ignore();
    }
}

void NotebookTreeView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTarget({});
    QTreeView::dragLeaveEvent(event);
}

void NotebookTreeView::dropEvent(QDropEvent *event)
{
    stopAutoScroll();
    setState(NoState);
    setDropTarget({});
    QModelIndex target;
    if (!acceptsDrop(event, &target)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    Q_EMIT nodeDropped(target, hitTest(event->position().toPoint()));
}

void NotebookTreeView::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    const QModelIndex target = m_dropTarget;
    if (!target.isValid())
        return;
    QPainter painter(viewport());
    QStyleOption option;
    option.initFrom(this);
    option.rect = labelRect(target).united(pictureRect(target));
    style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &option, &painter, this);
}
