// NodeIconDelegate: draws each notebook node with its picture (normal or selected) from an image list.
#include "NodeIconDelegate.h"

#include "ImageList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

NodeIconDelegate::NodeIconDelegate(const ImageList *images, int imageRole, int selectedImageRole,
                                   QObject *parent)
    : FindHighlightDelegate(parent)
    , m_images(images)
    , m_imageRole(imageRole)
    , m_selectedImageRole(selectedImageRole)
{}

QIcon NodeIconDelegate::iconFor(int image, int selectedImage) const
{
    const quint32 key = (quint32(quint16(image)) << 16) | quint16(selectedImage);
    auto found = m_icons.constFind(key);
    if (found != m_icons.constEnd())
        return *found;
    QIcon icon;
    const QPixmap normal = m_images ? m_images->pixmap(image) : QPixmap();
    const QPixmap selected = m_images ? m_images->pixmap(selectedImage) : QPixmap();
    // Both modes are given explicitly, so the style never tints the selected picture.
    if (!normal.isNull())
        icon.addPixmap(normal, QIcon::Normal);
    if (!selected.isNull())
        icon.addPixmap(selected, QIcon::Selected);
    else if (!normal.isNull())
        icon.addPixmap(normal, QIcon::Selected);
    m_icons.insert(key, icon);
    return icon;
}

void NodeIconDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant image = index.data(m_imageRole);
    if (!image.isValid() || !m_images || m_images->count() == 0)
        return;
    const QVariant selectedImage = index.data(m_selectedImageRole);
    const QIcon icon =
        iconFor(image.toInt(), selectedImage.isValid() ? selectedImage.toInt() : image.toInt());
    if (icon.isNull())
        return;
    option->icon = icon;
    option->decorationSize = m_images->imageSize();
    option->features |= QStyleOptionViewItem::HasDecoration;
}

void NodeIconDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    if (!m_hideSelection || !view || view->hasFocus() || !(option.state & QStyle::State_Selected)) {
        FindHighlightDelegate::paint(painter, option, index);
        return;
    }
    // Draw the selected node as an unselected one, but with its selected picture.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.state &= ~QStyle::State_Selected;
    if (opt.features & QStyleOptionViewItem::HasDecoration) {
        const QPixmap picture = opt.icon.pixmap(opt.decorationSize, QIcon::Selected);
        opt.icon = QIcon(picture);
    }
    drawItem(painter, opt, index);
}
