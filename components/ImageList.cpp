// ImageList: a list of equally sized pictures cut from one bitmap strip, with a transparent colour.
#include "ImageList.h"

#include <QBitmap>
#include <QImage>

ImageList::ImageList(QSize imageSize, QObject *parent)
    : QObject(parent)
    , m_size(imageSize)
{}

bool ImageList::loadStrip(const QString &fileName, const QColor &maskColor)
{
    m_images.clear();
    QImage strip(fileName);
    if (strip.isNull() || m_size.isEmpty())
        return false;
    strip = strip.convertToFormat(QImage::Format_RGB32);
    const int count = strip.width() / m_size.width();
    for (int i = 0; i < count; ++i) {
        const QImage cut = strip.copy(i * m_size.width(), 0, m_size.width(), m_size.height());
        QPixmap picture = QPixmap::fromImage(cut);
        picture.setMask(QBitmap::fromImage(cut.createMaskFromColor(maskColor.rgb(), Qt::MaskInColor)));
        m_images.append(picture);
    }
    return count > 0;
}

QPixmap ImageList::pixmap(int index) const
{
    return index >= 0 && index < count() ? m_images.at(index) : QPixmap();
}
