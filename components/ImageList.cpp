// ImageList: a list of equally sized pictures cut from one bitmap strip, with a transparent colour.
#include "ImageList.h"

#include "ScaledPicture.h"

#include <QBitmap>
#include <QFileInfo>
#include <QImage>

// Cuts a bitmap strip into pictures of one fixed size and keeps two parallel lists: the masked
// picture, and that picture followed by its larger drawings. Loading refills both lists together,
// so one index and one count serve both lookups.
ImageList::ImageList(QSize imageSize, QObject *parent)
    : QObject(parent)
    , m_size(imageSize)
{}

bool ImageList::loadStrip(const QString &fileName, const QColor &maskColor)
{
    m_images.clear();
    m_drawings.clear();
    QImage strip(fileName);
    if (strip.isNull() || m_size.isEmpty())
        return false;
    // Makes every pixel opaque, as maskColor.rgb() is, so the mask compares colours alone.
    strip = strip.convertToFormat(QImage::Format_RGB32);
    // A remainder is dropped: a strip 50 wide with pictures 16 wide gives 3.
    const int count = strip.width() / m_size.width();
    for (int i = 0; i < count; ++i) {
        const QImage cut = strip.copy(i * m_size.width(), 0, m_size.width(), m_size.height());
        QPixmap picture = QPixmap::fromImage(cut);
        picture.setMask(QBitmap::fromImage(cut.createMaskFromColor(maskColor.rgb(), Qt::MaskInColor)));
        m_images.append(picture);
        m_drawings.append({picture});
    }
    // The strip's drawings for high-density screens lie beside it as name@2x.png, name@3x.png.
    const QFileInfo info(fileName);
    const QString stem = fileName.left(fileName.size() - info.fileName().size()) + info.completeBaseName();
    for (int scale = 2; scale <= 3; ++scale) {
        QImage larger(QStringLiteral("%1@%2x.png").arg(stem).arg(scale));
        larger.setDevicePixelRatio(1.0);
        // Also skips a missing file, whose size is empty. If only the 3x strip fits, its drawing
        // comes second, so a position in the list does not tell the scale.
        if (larger.size() != strip.size() * scale)
            continue;
        const QSize size = m_size * scale;
        for (int i = 0; i < count; ++i)
            m_drawings[i].append(
                QPixmap::fromImage(larger.copy(i * size.width(), 0, size.width(), size.height())));
    }
    return count > 0;
}

QPixmap ImageList::pixmap(int index) const
{
    return index >= 0 && index < count() ? m_images.at(index) : QPixmap();
}

QList<QPixmap> ImageList::drawings(int index) const
{
    return index >= 0 && index < count() ? m_drawings.at(index) : QList<QPixmap>();
}
