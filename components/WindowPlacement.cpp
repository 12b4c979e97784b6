// WindowPlacement: the groups "FormPlace" (geometry, pixels per inch) and "FormStorage" (the pane's size).
#include "WindowPlacement.h"

#include <QSettings>
#include <QSplitter>
#include <QWidget>

namespace {
const QString PlaceGroup = QStringLiteral("FormPlace");
const QString StorageGroup = QStringLiteral("FormStorage");
const QString GeometryKey = QStringLiteral("Geometry");
const QString PixelsPerInchKey = QStringLiteral("PixelsPerInch");
const QString MemoHeightKey = QStringLiteral("Memo1.Height");
const QString MemoWidthKey = QStringLiteral("Memo1.Width");
} // namespace

namespace WindowPlacement {

void restore(QWidget *window, QSplitter *divider)
{
    QSettings settings;
    settings.beginGroup(PlaceGroup);
    const QByteArray geometry = settings.value(GeometryKey).toByteArray();
    // A placement stored at another resolution would put the window in the wrong place.
    if (!geometry.isEmpty() && settings.value(PixelsPerInchKey).toInt() == window->logicalDpiY())
        window->restoreGeometry(geometry);
    settings.endGroup();
    settings.beginGroup(StorageGroup);
    bool ok = false;
    const int height = settings.value(MemoHeightKey).toInt(&ok);
    // The pane's width follows the window's; its height is what the divider sets.
    if (ok && height > 0) {
        const QList<int> sizes = divider->sizes();
        divider->setSizes({height, qMax(sizes.value(0) + sizes.value(1) - height, 1)});
    }
    settings.endGroup();
}

void save(const QWidget *window, const QWidget *pane)
{
    QSettings settings;
    settings.beginGroup(PlaceGroup);
    settings.setValue(GeometryKey, window->saveGeometry());
    settings.setValue(PixelsPerInchKey, window->logicalDpiY());
    settings.endGroup();
    settings.beginGroup(StorageGroup);
    settings.setValue(MemoHeightKey, pane->height());
    settings.setValue(MemoWidthKey, pane->width());
    settings.endGroup();
}

} // namespace WindowPlacement
