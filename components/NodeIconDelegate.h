// NodeIconDelegate: draws each notebook node with its picture (normal or selected) from an image list.
#pragma once

#include <QHash>
#include <QIcon>
#include <QPalette>
#include <QStyledItemDelegate>

class QAbstractItemView;
class ImageList;

class NodeIconDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // imageRole and selectedImageRole give each node's picture indexes into images.
    NodeIconDelegate(const ImageList *images, int imageRole, int selectedImageRole,
                     QObject *parent = nullptr);

    // Like a native tree whose selection is hidden while it has no focus: the view's selection
    // colours become its plain colours while the focus is elsewhere (the node keeps its selected
    // picture). An editor opened inside the view does not count as elsewhere.
    void hideSelectionWithoutFocus(QAbstractItemView *view);

    // The icon drawn for a node with these picture indexes: Normal and Selected modes.
    QIcon iconFor(int image, int selectedImage) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showSelection(QAbstractItemView *view, bool shown);

    const ImageList *m_images;
    int m_imageRole;
    int m_selectedImageRole;
    QAbstractItemView *m_view = nullptr;
    QPalette m_focusedPalette;
    bool m_selectionHidden = false;
    mutable QHash<quint32, QIcon> m_icons;
};
