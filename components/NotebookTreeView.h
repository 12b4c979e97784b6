// NotebookTreeView: the notebook's tree view: drag a node, hit-test zones of a point, drop on a node.
#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

#include <functional>

class QMimeData;

class NotebookTreeView : public QTreeView
{
    Q_OBJECT
public:
    // Where a point lies, relative to the client area and the rows; several flags may be set at once.
    enum HitTest {
        Above = 0x1,
        Below = 0x2,
        ToLeft = 0x4,
        ToRight = 0x8,
        Nowhere = 0x10, // in the client area, below the last row
        OnItem = 0x20,  // on the label or the picture
        OnLabel = 0x40,
        OnPicture = 0x80,
        OnStatePicture = 0x100, // never: the tree shows no state pictures
        Indent = 0x200,         // left of the node's expand button
        OnButton = 0x400,       // on the expand button, or between it and the picture
        RightOfLabel = 0x800,
    };
    Q_DECLARE_FLAGS(HitTests, HitTest)
    Q_FLAG(HitTests)

    explicit NotebookTreeView(QWidget *parent = nullptr);

    // The zones of a point in viewport coordinates, and the row's index there (invalid when none).
    HitTests hitTest(const QPoint &point, QModelIndex *index = nullptr) const;
    // The picture's and the label's extent of a row, in viewport coordinates: what hitTest uses.
    QRect pictureRect(const QModelIndex &index) const;
    QRect labelRect(const QModelIndex &index) const;
    // The expand button's cell: the indentation step left of the picture.
    QRect buttonRect(const QModelIndex &index) const;

    // What a drag from this view carries: it names this program, so only our own trees accept it.
    static QMimeData *createDragData();
    static bool isTreeDrag(const QMimeData *data, const QObject *source);

    // What a drag of a node offers other programs besides the marker (the view's index of the node).
    using DragDataProvider = std::function<QMimeData *(const QModelIndex &index)>;
    void setDragDataProvider(DragDataProvider provider) { m_dragData = std::move(provider); }
    // Drops from other programs: accepts tells, once per drag, whether data holds anything; drop takes
    // it on the view's target with the zones, and returns whether anything was added. A drop is
    // offered on a node's label, picture or indent, as a copy, never as a move.
    using OutsideAccepts = std::function<bool(const QMimeData *data)>;
    using OutsideDrop = std::function<bool(const QModelIndex &target, NotebookTreeView::HitTests zones,
                                           const QMimeData *data)>;
    void setOutsideDropHandler(OutsideAccepts accepts, OutsideDrop drop);

Q_SIGNALS:
    // A drop was accepted: target is the view's index under the point, zones its hit-test flags.
    void nodeDropped(const QModelIndex &target, NotebookTreeView::HitTests zones);
    // Return on the current node, or a double-click on a node without children.
    void connectRequested();
    // A right-click or the Menu key: the view's node it is for (invalid on empty space) and where the
    // menu goes, in global coordinates. The right-click has selected the node already.
    void contextMenuWanted(const QModelIndex &index, const QPoint &globalPos);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The drag over rule: a drag from a tree, a node under the pointer, and not the selected node.
    bool acceptsDrop(const QDropEvent *event, QModelIndex *target) const;
    // A drop from another program: the action it would take (copy or link), Qt::IgnoreAction if none.
    Qt::DropAction outsideAction(const QDropEvent *event, QModelIndex *target) const;
    bool isOutsideDrag(const QDropEvent *event) const;
    void setDropTarget(const QModelIndex &index);

    QPersistentModelIndex m_dropTarget;
    DragDataProvider m_dragData;
    OutsideAccepts m_outsideAccepts;
    OutsideDrop m_outsideDrop;
    bool m_outsideDrag = false; // the drag in progress brings another program's usable data
};

Q_DECLARE_OPERATORS_FOR_FLAGS(NotebookTreeView::HitTests)
