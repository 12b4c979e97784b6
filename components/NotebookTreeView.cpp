// NotebookTreeView: zones computed from the row geometry (visual rectangle, indentation, picture size).
#include "NotebookTreeView.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace {
// MIME type that marks a node drag. Its data is this process's id as decimal text, written by
// createDragData and startDrag and compared in isTreeDrag, so a marker from another running copy
// does not match.
const QString DragFormat = QStringLiteral("application/x-linquary-tree-node");
// The expand button is drawn as a square of this size, centred in its indentation cell.
constexpr int ButtonSize = 9;
} // namespace

NotebookTreeView::NotebookTreeView(QWidget *parent)
    : QTreeView(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    // In a scroll area the drag events arrive at the viewport, so it has to accept drops as well
    // as the view.
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // The drop target is highlighted as a whole row instead of Qt's between-rows indicator.
    setDropIndicatorShown(false);
}

// Lets the style lay out the row and takes the right edge of the picture from it; the height is
// the whole row's. The result is a null rectangle when the row has no visual rectangle, for
// example under a collapsed parent.
QRect NotebookTreeView::pictureRect(const QModelIndex &index) const
{
    const QRect item = visualRect(index);
    if (!item.isValid())
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = item;
    // Both features are set whatever the index holds, so the style reserves room for a picture
    // beside a text even when the node's data has none.
    option.features |= QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
    // A view whose icon size was never set reports an invalid size; 16 by 16 then stands in for
    // it.
    option.decorationSize = iconSize().isValid() ? iconSize() : QSize(16, 16);
    option.text = index.data(Qt::DisplayRole).toString();
    const QRect decoration = style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
    // The margin before the picture belongs to it.
    return QRect(QPoint(item.left(), item.top()), QPoint(decoration.right(), item.bottom()));
}

// Starts one pixel right of pictureRect, so the two never overlap. The delegate's size hint covers
// picture and text together and is therefore measured from the item's left edge: with the item at
// 40, a hint of 100 and the picture ending at 59, the label runs from 60 to 139.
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
    // A hint too narrow to reach past the picture still leaves a label one pixel wide, not an
    // inverted rectangle.
    const int right = qMax(item.left() + width - 1, picture.right() + 1);
    return QRect(QPoint(picture.right() + 1, item.top()), QPoint(right, item.bottom()));
}

// Starts at the left edge of the centred button but runs up to the item, so no gap is left before
// the picture. With an indentation of 20 and the item at 40, the cell starts at 20, the button at
// 20 + (20 - 9) / 2 = 25, and the rectangle covers 25 to 39.
QRect NotebookTreeView::buttonRect(const QModelIndex &index) const
{
    const QRect item = visualRect(index);
    if (!item.isValid())
        return {};
    const int step = indentation();
    // An indentation narrower than the button shrinks the button to fit, which keeps the centring
    // offset from going negative.
    const int size = qMin(ButtonSize, step);
    const int cellLeft = item.left() - step;
    return QRect(cellLeft + (step - size) / 2, item.top(), item.left() - (cellLeft + (step - size) / 2),
                 item.height());
}

NotebookTreeView::HitTests NotebookTreeView::hitTest(const QPoint &point, QModelIndex *indexOut) const
{
    // Cleared before any early return, so a caller reusing its variable cannot keep a row from an
    // earlier call.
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
    // A point outside the client area can carry one vertical and one horizontal flag, such as
    // Above with ToLeft, and never gets a row.
    if (zones)
        return zones;

    // The row under the point, wherever the point lies across it: probed at the first column's start.
    const QModelIndex row = indexAt(QPoint(columnViewportPosition(0), point.y()));
    if (!row.isValid())
        return Nowhere;
    if (indexOut)
        *indexOut = row;

    // The bands are tested from left to right, each test relying on the ones before it having
    // failed. With the button at 25 to 39, the picture to 59 and the label to 139, x = 24 is
    // Indent, 30 OnButton, 50 OnPicture, 100 OnLabel and 140 RightOfLabel.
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

// The caller owns the returned object until it hands it to a drag.
QMimeData *NotebookTreeView::createDragData()
{
    auto *data = new QMimeData;
    data->setData(DragFormat, QByteArray::number(QCoreApplication::applicationPid()));
    return data;
}

// A source that is any QTreeView of this program passes without a look at the data; otherwise the
// marker must hold this process's id. Null data without such a source gives false.
bool NotebookTreeView::isTreeDrag(const QMimeData *data, const QObject *source)
{
    if (qobject_cast<const QTreeView *>(source))
        return true;
    // A drag carried through the platform names no source object: it must come from this process.
    return data && data->hasFormat(DragFormat) &&
           data->data(DragFormat) == QByteArray::number(QCoreApplication::applicationPid());
}

// Drags the current node, whatever actions the caller names, and does nothing when there is none.
// The provider may return null, in which case the marker travels alone.
void NotebookTreeView::startDrag(Qt::DropActions)
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    auto *drag = new QDrag(this);
    QMimeData *offered = m_dragData ? m_dragData(index) : nullptr;
    if (!offered)
        offered = new QMimeData;
    // Added to the provider's data too, since isTreeDrag needs it when the drag comes back without
    // a source object.
    offered->setData(DragFormat, QByteArray::number(QCoreApplication::applicationPid()));
    drag->setMimeData(offered);
    const QRect item = visualRect(index);
    if (item.isValid()) {
        const QRect label = labelRect(index).united(pictureRect(index)).intersected(viewport()->rect());
        // The pixmap is sized in device pixels and then told its ratio, so it keeps its logical
        // size and stays sharp: a 100 by 20 area at ratio 2 becomes 200 by 40 pixels.
        QPixmap image(label.size() * devicePixelRatio());
        image.setDevicePixelRatio(devicePixelRatio());
        image.fill(Qt::transparent);
        viewport()->render(&image, QPoint(), QRegion(label));
        drag->setPixmap(image);
    }
    // The drop moves the node itself; whatever the drag reports afterwards, nothing is removed here,
    // also when another program takes the drop as a move.
    drag->exec(Qt::MoveAction | Qt::CopyAction | Qt::LinkAction, Qt::MoveAction);
}

// Writes the row under the pointer to target even when the answer is false, so callers must go by
// the return value and not by the index.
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
    // Refuses a drop of the selected node on itself; only the first selected index is compared.
    return selected.isEmpty() || selected.constFirst() != index;
}

// Both functions are needed: if either is empty, dragEnterEvent and isOutsideDrag treat no drag as
// an outside one.
void NotebookTreeView::setOutsideDropHandler(OutsideAccepts accepts, OutsideDrop drop)
{
    m_outsideAccepts = std::move(accepts);
    m_outsideDrop = std::move(drop);
}

bool NotebookTreeView::isOutsideDrag(const QDropEvent *event) const
{
    return m_outsideDrag && m_outsideDrop && !isTreeDrag(event->mimeData(), event->source());
}

Qt::DropAction NotebookTreeView::outsideAction(const QDropEvent *event, QModelIndex *target) const
{
    QModelIndex index;
    const HitTests zones = hitTest(event->position().toPoint(), &index);
    if (target)
        *target = index;
    // OnItem already covers label and picture. A point on the button or right of the label has a
    // valid row but no action, so target may be set while the result is Qt::IgnoreAction.
    if (!index.isValid() || !(zones & (OnItem | OnPicture | Indent)))
        return Qt::IgnoreAction;
    // Never a move: a file manager would remove what it thought it had handed over.
    if (event->possibleActions() & Qt::CopyAction)
        return Qt::CopyAction;
    if (event->possibleActions() & Qt::LinkAction)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// Move events repeat while the pointer stays on one row; the comparison spares a repaint for each.
// An invalid index removes the highlight.
void NotebookTreeView::setDropTarget(const QModelIndex &index)
{
    if (QModelIndex(m_dropTarget) == index)
        return;
    m_dropTarget = index;
    viewport()->update();
}

void NotebookTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    // Another program's data is read once, when the drag comes in; what holds nothing to add is
    // refused for the whole drag.
    m_outsideDrag = !isTreeDrag(event->mimeData(), event->source()) && m_outsideAccepts && m_outsideDrop &&
                    m_outsideAccepts(event->mimeData());
    if (isOutsideDrag(event) && (event->possibleActions() & (Qt::CopyAction | Qt::LinkAction))) {
        // The base handler is not called here, so the dragging state is set by hand; dropEvent
        // sets it back.
        setState(DraggingState);
        event->setDropAction(event->possibleActions() & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
        event->accept();
        return;
    }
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
    // Runs after the base handler so that the accept or ignore set below is the one that stands.
    if (isOutsideDrag(event)) {
        const Qt::DropAction action = outsideAction(event, &target);
        setDropTarget(action == Qt::IgnoreAction ? QModelIndex() : target);
        if (action == Qt::IgnoreAction) {
            event->ignore();
        } else {
            event->setDropAction(action);
            event->accept();
        }
        return;
    }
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
    // The next entry asks the handler again, as it may bring different data.
    m_outsideDrag = false;
    setDropTarget({});
    QTreeView::dragLeaveEvent(event);
}

void NotebookTreeView::dropEvent(QDropEvent *event)
{
    // The base handler is not called for a drop, so scrolling, state and highlight are all ended
    // here, before any branch returns.
    stopAutoScroll();
    setState(NoState);
    setDropTarget({});
    QModelIndex target;
    if (isOutsideDrag(event)) {
        // Cleared only after isOutsideDrag has read it, because that test depends on the flag.
        m_outsideDrag = false;
        const Qt::DropAction action = outsideAction(event, &target);
        // The handler runs only when the position and the offered actions allow a drop, and the
        // event is accepted only if it reports that something was added.
        if (action != Qt::IgnoreAction &&
            m_outsideDrop(target, hitTest(event->position().toPoint()), event->mimeData())) {
            event->setDropAction(action);
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    if (!acceptsDrop(event, &target)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // Sent once the event is answered. The view changes nothing in the model itself; moving the
    // node is up to the receivers.
    Q_EMIT nodeDropped(target, hitTest(event->position().toPoint()));
}

void NotebookTreeView::keyPressEvent(QKeyEvent *event)
{
    // With a modifier, an open editor or no current node, the key goes on to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier && state() != EditingState && currentIndex().isValid()) {
        event->accept();
        Q_EMIT connectRequested();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void NotebookTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A node with children expands and collapses, as before.
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // Nodes with children are left to the base class's expanding. For the others the click must
    // hit label or picture; the indent and the space right of the label do not connect.
    if (index.isValid() && !model()->hasChildren(index) && (hitTest(event->position().toPoint()) & OnItem))
        Q_EMIT connectRequested();
}

void NotebookTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    QModelIndex index;
    QPoint where = event->globalPos();
    // A mouse request concerns the row under the pointer, possibly none. A request from the
    // keyboard concerns the first selected node and opens under its label, or at the event's own
    // position if the label is out of view.
    if (event->reason() == QContextMenuEvent::Mouse) {
        index = indexAt(event->pos());
    } else {
        const QModelIndexList selected =
            selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
        index = selected.isEmpty() ? QModelIndex() : selected.constFirst();
        const QRect label = index.isValid() ? labelRect(index) : QRect();
        if (label.isValid() && viewport()->rect().intersects(label))
            where = viewport()->mapToGlobal(label.bottomLeft());
    }
    event->accept();
    Q_EMIT contextMenuWanted(index, where);
}

void NotebookTreeView::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    // A persistent index turns invalid when its row is removed, so a vanished target simply draws
    // no highlight.
    const QModelIndex target = m_dropTarget;
    if (!target.isValid())
        return;
    QPainter painter(viewport());
    QStyleOption option;
    option.initFrom(this);
    // Spans picture and label together, painted after the base class so the rows do not cover it.
    option.rect = labelRect(target).united(pictureRect(target));
    style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &option, &painter, this);
}
