// NodeIconDelegate: draws each notebook node with its picture (normal or selected) from an image list.
#pragma once

#include "FindHighlightDelegate.h"

#include <QHash>
#include <QIcon>
#include <QPointer>

class ImageList;

// Derives from FindHighlightDelegate so the find filter's matches are highlighted too.
class NodeIconDelegate : public FindHighlightDelegate
{
    Q_OBJECT
public:
    // imageRole and selectedImageRole give each node's picture indexes into images.
    NodeIconDelegate(const ImageList *images, int imageRole, int selectedImageRole,
                     QObject *parent = nullptr);

    // Like a native tree with its selection hidden: the selection is not drawn while the view has
    // no focus (the node keeps its selected picture).
    void setHideSelection(bool hide) { m_hideSelection = hide; }
    bool hideSelection() const { return m_hideSelection; }

    // The icon drawn for a node with these picture indexes: Normal and Selected modes.
    QIcon iconFor(int image, int selectedImage) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    const ImageList *m_images;
    int m_imageRole;
    int m_selectedImageRole;
    bool m_hideSelection = true;
    mutable QHash<quint32, QIcon> m_icons;
};
