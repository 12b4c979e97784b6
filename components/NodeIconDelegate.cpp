// NodeIconDelegate: draws each notebook node with its picture (normal or selected) from an image list,
// or an item with its site icon, read when a row first shows it.
#include "NodeIconDelegate.h"

#include "FindHighlightDelegate.h"
#include "ImageList.h"
#include "ScaledPicture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>

NodeIconDelegate::NodeIconDelegate(const ImageList *images, int imageRole, int selectedImageRole,
                                   QObject *parent)
    : QStyledItemDelegate(parent)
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
    const QList<QPixmap> normal = m_images ? m_images->drawings(image) : QList<QPixmap>();
    const QList<QPixmap> selected = m_images ? m_images->drawings(selectedImage) : QList<QPixmap>();
    // Both modes are given explicitly, so the style never tints the selected picture.
    QIcon icon;
    if (!normal.isEmpty())
        icon = ScaledPicture::icon(
            {{QIcon::Normal, normal}, {QIcon::Selected, selected.isEmpty() ? normal : selected}});
    else if (!selected.isEmpty())
        icon = ScaledPicture::icon({{QIcon::Normal, selected}, {QIcon::Selected, selected}});
    m_icons.insert(key, icon);
    return icon;
}

void NodeIconDelegate::setSiteIconRoles(int iconRole, int itemRole)
{
    m_siteIconRole = iconRole;
    m_itemRole = itemRole;
}

QIcon NodeIconDelegate::siteIcon(const QByteArray &bytes) const
{
    if (bytes.isEmpty())
        return {};
    const auto byBuffer = m_siteIconsByBuffer.constFind(bytes.constData());
    if (byBuffer != m_siteIconsByBuffer.constEnd() && byBuffer->bytes.size() == bytes.size())
        return byBuffer->icon;
    // Buffers of pictures no node holds any more would pile up over a long session.
    constexpr qsizetype MostKept = 20'000;
    if (m_siteIconsByBuffer.size() >= MostKept)
        m_siteIconsByBuffer.clear();
    if (m_siteIconsByContent.size() >= MostKept)
        m_siteIconsByContent.clear();
    auto byContent = m_siteIconsByContent.constFind(bytes);
    if (byContent == m_siteIconsByContent.constEnd()) {
        ++m_siteIconsRead;
        QPixmap picture;
        QIcon icon;
        // Selected as it is: the style would tint it otherwise.
        if (picture.loadFromData(bytes) && !picture.isNull()) {
            icon.addPixmap(picture, QIcon::Normal);
            icon.addPixmap(picture, QIcon::Selected);
        }
        byContent = m_siteIconsByContent.insert(bytes, icon);
    }
    m_siteIconsByBuffer.insert(bytes.constData(), {bytes, *byContent});
    return *byContent;
}

void NodeIconDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (m_siteIconsShown && m_siteIconRole >= 0 && index.data(m_itemRole).toBool()) {
        const QIcon icon = siteIcon(index.data(m_siteIconRole).toByteArray());
        if (!icon.isNull()) {
            option->icon = icon;
            option->decorationSize = m_images ? m_images->imageSize() : QSize(16, 16);
            option->features |= QStyleOptionViewItem::HasDecoration;
            return;
        }
    }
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
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Drawn through the find field's hook, so matches are highlighted in the text.
    FindHighlightDelegate::drawItem(painter, opt, index);
}

void NodeIconDelegate::hideSelectionWithoutFocus(QAbstractItemView *view)
{
    m_view = view;
    m_focusedPalette = view->palette();
    view->installEventFilter(this);
    showSelection(view, view->hasFocus());
}

void NodeIconDelegate::showSelection(QAbstractItemView *view, bool shown)
{
    if (shown == !m_selectionHidden)
        return;
    m_selectionHidden = !shown;
    if (shown) {
        view->setPalette(m_focusedPalette);
        return;
    }
    m_focusedPalette = view->palette();
    QPalette hidden = m_focusedPalette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        hidden.setBrush(group, QPalette::Highlight, m_focusedPalette.brush(group, QPalette::Base));
        hidden.setBrush(group, QPalette::HighlightedText, m_focusedPalette.brush(group, QPalette::Text));
    }
    view->setPalette(hidden);
}

bool NodeIconDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::FocusIn) {
            showSelection(m_view, true);
        } else if (event->type() == QEvent::FocusOut) {
            // The focus already sits on its new widget; an in-place editor is part of the view.
            QWidget *next = QApplication::focusWidget();
            if (!next || !m_view->isAncestorOf(next))
                showSelection(m_view, false);
        }
        // The view is no editor: the base class's editor handling must not see its events.
        return false;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
