// ScaledPicture: a picture drawn at 1x, 2x and 3x, shown at its 1x size on every screen scale.
#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

namespace ScaledPicture {

// fileName and, beside it, its name@2x and name@3x forms (as PNG) that exist, smallest first.
QList<QPixmap> load(const QString &fileName);

// An icon of the given drawings per mode, each list smallest (1x) first. Its size is the 1x size;
// at a higher scale it draws the drawing made for that scale. A mode left out falls back to Normal
// (Disabled: the style's disabled look of Normal).
struct Mode
{
    QIcon::Mode mode;
    QList<QPixmap> pixmaps;
};
QIcon icon(const QList<Mode> &modes);

// True when the application's palette is a dark one: pictures then get a light rim.
bool darkPalette();
// picture with a light, half-transparent rim around its shapes, so dark outlines read on a dark
// background; scale is the picture's device pixels per design pixel.
QPixmap withRim(const QPixmap &picture, qreal scale);

} // namespace ScaledPicture
