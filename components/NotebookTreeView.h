// NotebookTreeView: the notebook's tree view: drag a node, hit-test zones of a point, drop on a node.
#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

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

Q_SIGNALS:
    // A drop was accepted: target is the view's index under the point, zones its hit-test flags.
    void nodeDropped(const QModelIndex &target, NotebookTreeView::HitTests zones);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The drag over rule: a drag from a tree, a node under the pointer, and not the selected node.
    bool acceptsDrop(const QDropEvent *event, QModelIndex *target) const;
    void setDropTarget(const QModelIndex &index);

    QPersistentModelIndex m_dropTarget;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(NotebookTreeView::HitTests)
