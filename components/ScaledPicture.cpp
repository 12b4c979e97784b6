// ScaledPicture: an icon engine choosing among drawings made for each scale, never scaling a 1x bitmap up.
#include "ScaledPicture.h"

#include "Theme.h"

#include <QApplication>
#include <QFileInfo>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace {

// Suffixes tried by load, in rising order so that its list stays smallest first.
constexpr int Scales[] = {2, 3};
// The rim: white at about half strength, light on dark backgrounds and all but invisible on light ones.
const QColor RimColor(255, 255, 255, 130);

// Keeps the drawings of each mode sorted by width and takes the smallest Normal one as the icon's
// logical size. A request is turned into a target size in device pixels, served from the nearest
// drawing that is large enough, given a rim on dark palettes and kept in QPixmapCache. The on/off
// state plays no part in the choice.
class ScaledPictureEngine : public QIconEngine
{
public:
    ScaledPictureEngine() = default;

    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State) override
    {
        if (pixmap.isNull())
            return;
        QList<QPixmap> &list = m_modes[mode];
        list.append(pixmap);
        // logicalSize and drawingFor both rely on this order: the first is the 1x drawing, and a
        // search from the front finds the smallest that fits.
        std::stable_sort(list.begin(), list.end(),
                         [](const QPixmap &a, const QPixmap &b) { return a.width() < b.width(); });
    }

    // Never exceeds the 1x size; smaller requests shrink it with its proportions kept. A 32 by 16
    // picture asked for at 64 by 64 stays 32 by 16, and at 16 by 16 becomes 16 by 8.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const QSize logical = logicalSize();
        if (logical.isEmpty() || (logical.width() <= size.width() && logical.height() <= size.height()))
            return logical;
        return logical.scaled(size, Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // size is in device pixels (the logical size times scale).
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        scale = std::max(scale, 1.0);
        // The limit of actualSize holds in logical pixels, so the request is divided by the scale
        // first and the result multiplied back. For a 32 by 32 picture, 48 by 48 at scale 1.5
        // gives 32 by 32 and a target of 48 by 48.
        const QSize logicalRequest(qRound(size.width() / scale), qRound(size.height() / scale));
        const QSize target = actualSize(logicalRequest, mode, state) * scale;
        if (target.isEmpty())
            return {};
        const bool rim = ScaledPicture::darkPalette();
        const QPixmap source = drawingFor(mode, target.width());
        if (source.isNull())
            return {};
        // The requested size is part of the key beside the target because the padding below
        // depends on it, and the rim flag keeps light and dark palettes from sharing an entry.
        const QString key = QStringLiteral("ScaledPicture:%1:%2x%3:%4x%5:%6")
                                .arg(source.cacheKey())
                                .arg(target.width())
                                .arg(target.height())
                                .arg(size.width())
                                .arg(size.height())
                                .arg(rim);
        QPixmap result;
        if (QPixmapCache::find(key, &result))
            return result;
        QPixmap drawing = source;
        drawing.setDevicePixelRatio(1.0);
        result = drawing.size() == target
                     ? drawing
                     : drawing.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The rim is added after scaling, so its thickness follows the final size: a target 96
        // wide of a picture 32 wide gives a factor of 3.
        if (rim)
            result = ScaledPicture::withRim(result, qreal(target.width()) / logicalSize().width());
        // Above 1x QIcon takes the scale from how the pixmap fills the request: one side must match.
        // A picture narrower than its button's icon size is widened with transparent columns; its
        // height stays that of 1x, so a caption under it stays where it is at 1x.
        if (scale > 1.0 && target.width() < size.width() && target.height() <= size.height()) {
            // Example: a 24 by 32 picture in a 64 by 64 request at scale 2 has a target of 48 by
            // 64 and is drawn at x = (64 - 48) / 2 = 8.
            QPixmap padded(size.width(), target.height());
            padded.fill(Qt::transparent);
            QPainter painter(&padded);
            painter.drawPixmap((size.width() - target.width()) / 2, 0, result);
            painter.end();
            result = padded;
        }
        result.setDevicePixelRatio(1.0);
        QPixmapCache::insert(key, result);
        return result;
    }

    // Requests the picture in device pixels, then sets the ratio so it is measured in logical ones
    // and centred: 32 by 32 in a 40 by 40 rectangle starts 4 pixels in.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = scaledPixmap(rect.size() * dpr, mode, state, dpr);
        if (picture.isNull())
            return;
        picture.setDevicePixelRatio(dpr);
        const QSizeF shown = picture.deviceIndependentSize();
        painter->drawPixmap(QPointF(rect.x() + (rect.width() - shown.width()) / 2,
                                    rect.y() + (rect.height() - shown.height()) / 2),
                            picture);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const QPixmap &pixmap : m_modes.value(mode, m_modes.value(QIcon::Normal)))
            sizes.append(pixmap.size());
        return sizes;
    }

    QString key() const override { return QStringLiteral("ScaledPicture"); }
    // The copied pixmaps keep their cache keys, so a clone finds the entries its original has
    // stored.
    QIconEngine *clone() const override { return new ScaledPictureEngine(*this); }
    bool isNull() override { return m_modes.value(QIcon::Normal).isEmpty(); }

private:
    // Normal drawings are required: without them the size is empty and scaledPixmap returns a null
    // pixmap, even if other modes have drawings.
    QSize logicalSize() const
    {
        const QList<QPixmap> normal = m_modes.value(QIcon::Normal);
        return normal.isEmpty() ? QSize() : normal.constFirst().size();
    }

    // The smallest drawing at least width pixels wide, else the largest.
    QPixmap drawingFor(QIcon::Mode mode, int width)
    {
        // Built on the first disabled request and then kept. Drawings added for Disabled take
        // precedence over this look.
        if (!m_modes.contains(mode) && mode == QIcon::Disabled)
            m_modes.insert(QIcon::Disabled, disabledLook(m_modes.value(QIcon::Normal)));
        const QList<QPixmap> list = m_modes.value(mode, m_modes.value(QIcon::Normal));
        // With widths 32, 64 and 96, a width of 48 picks 64 to be scaled down; 120 picks 96, the
        // largest there is.
        for (const QPixmap &pixmap : list) {
            if (pixmap.width() >= width)
                return pixmap;
        }
        return list.isEmpty() ? QPixmap() : list.constLast();
    }

    static QList<QPixmap> disabledLook(const QList<QPixmap> &normal)
    {
        QList<QPixmap> disabled;
        QStyleOption option;
        option.palette = QApplication::palette();
        for (const QPixmap &pixmap : normal) {
            disabled.append(QApplication::style()
                                ? QApplication::style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option)
                                : pixmap);
        }
        return disabled;
    }

    QHash<int, QList<QPixmap>> m_modes;
};

} // namespace

namespace ScaledPicture {

// An unreadable base file gives an empty list, and the larger forms are not tried.
QList<QPixmap> load(const QString &fileName)
{
    QList<QPixmap> pixmaps;
    const QPixmap base(fileName);
    if (base.isNull())
        return pixmaps;
    pixmaps.append(base);
    const QFileInfo info(fileName);
    const QString stem = fileName.left(fileName.size() - info.fileName().size()) + info.completeBaseName();
    for (int scale : Scales) {
        QPixmap larger(QStringLiteral("%1@%2x.png").arg(stem).arg(scale));
        // Qt reads the scale from the name; here every drawing is counted in its own pixels.
        larger.setDevicePixelRatio(1.0);
        // Only an exact multiple is taken: beside a 32 by 32 base the @2x form must be 64 by 64. A
        // missing file has an empty size and drops out here as well.
        if (larger.size() == base.size() * scale)
            pixmaps.append(larger);
    }
    return pixmaps;
}

QIcon icon(const QList<Mode> &modes)
{
    auto *engine = new ScaledPictureEngine;
    for (const Mode &mode : modes) {
        for (const QPixmap &pixmap : mode.pixmaps)
            engine->addPixmap(pixmap, mode.mode, QIcon::Off);
    }
    // The QIcon takes ownership of the engine.
    return QIcon(engine);
}

bool darkPalette()
{
    return Theme::isDark(QGuiApplication::palette());
}

// Recolours each pixel of alpha below 128 that has one of 128 or more within reach, in a square
// around it. The size does not grow, so a shape touching the border gets no rim on that side.
QPixmap withRim(const QPixmap &picture, qreal scale)
{
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    // Tests read image while writes go to out; in a single buffer, rim pixels would count as shape
    // and the rim would spread.
    QImage out = image;
    // Rounded to whole pixels and at least 1: a scale of 1.5 reaches 2 pixels, 3 reaches 3.
    const int reach = std::max(1, int(std::lround(scale)));
    const int w = image.width();
    const int h = image.height();
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (qAlpha(image.pixel(x, y)) >= 128)
                continue;
            bool nearShape = false;
            for (int dy = -reach; dy <= reach && !nearShape; ++dy) {
                for (int dx = -reach; dx <= reach && !nearShape; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    nearShape = nx >= 0 && ny >= 0 && nx < w && ny < h && qAlpha(image.pixel(nx, ny)) >= 128;
                }
            }
            if (nearShape)
                line[x] = RimColor.rgba();
        }
    }
    QPixmap result = QPixmap::fromImage(out);
    result.setDevicePixelRatio(picture.devicePixelRatio());
    return result;
}

} // namespace ScaledPicture
