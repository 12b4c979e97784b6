// WindowPlacement: the groups "FormPlace" (geometry, pixels per inch) and "FormStorage" (the pane's size).
#include "WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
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
const QString OpenLastKey = QStringLiteral("OpenLastNotebook");
const QString SiteIconsKey = QStringLiteral("ShowSiteIcons");
const QString FitterName = QStringLiteral("WindowPlacementShowFitter");

QMargins frameMarginsOf(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

// Before the first show the frame is not known yet: a window with a parent borrows its parent's.
QMargins expectedFrameMargins(const QWidget *window)
{
    QMargins margins = frameMarginsOf(window);
    if (margins.isNull() && !(window->windowFlags() & Qt::FramelessWindowHint) && window->parentWidget())
        margins = frameMarginsOf(window->parentWidget()->window());
    return margins;
}

QRect availableAreaOf(const QWidget *window)
{
    const QScreen *screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Watches one window's shows. The show event reaches it before the window's own showEvent (where a
// dialog is centred over its parent); the show to the parent comes after it, when the place is final.
class ShowFitter : public QObject
{
public:
    explicit ShowFitter(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(FitterName);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            return false;
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            // Shrunk first, so that a dialog is centred at the size it shows with.
            const QRect area = availableAreaOf(m_window);
            const QSize room = area.size().shrunkBy(expectedFrameMargins(m_window));
            if (!area.isEmpty() && (m_window->width() > room.width() || m_window->height() > room.height()))
                m_window->resize(m_window->size().boundedTo(room));
        } else if (event->type() == QEvent::ShowToParent) {
            WindowPlacement::keepWithin(m_window);
        }
        return false;
    }

private:
    QWidget *m_window;
};
} // namespace

namespace WindowPlacement {

QRect fittedInto(const QRect &rect, const QRect &area)
{
    if (area.isEmpty())
        return rect;
    QRect fitted(rect.topLeft(), rect.size().boundedTo(area.size()));
    fitted.moveLeft(qBound(area.left(), fitted.left(), area.right() - fitted.width() + 1));
    fitted.moveTop(qBound(area.top(), fitted.top(), area.bottom() - fitted.height() + 1));
    return fitted;
}

void keepWithin(QWidget *window, const QRect &available)
{
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QRect area = available.isEmpty() ? availableAreaOf(window) : available;
    if (area.isEmpty())
        return;
    const QMargins margins = expectedFrameMargins(window);
    const QRect inner = window->geometry();
    const QRect frame = inner.marginsAdded(margins);
    const QRect fitted = fittedInto(frame, area);
    if (fitted == frame)
        return;
    const QRect client = fitted.marginsRemoved(margins);
    if (client.size() != inner.size())
        window->resize(client.size());
    window->move(fitted.topLeft());
}

void keepWithinAtShow(QWidget *window)
{
    if (!window->findChild<QObject *>(FitterName, Qt::FindDirectChildrenOnly))
        window->installEventFilter(new ShowFitter(window));
}

void restore(QWidget *window, QSplitter *divider, const QRect &available)
{
    QSettings settings;
    settings.beginGroup(PlaceGroup);
    const QByteArray geometry = settings.value(GeometryKey).toByteArray();
    // A placement stored at another resolution would put the window in the wrong place.
    if (!geometry.isEmpty() && settings.value(PixelsPerInchKey).toInt() == window->logicalDpiY())
        window->restoreGeometry(geometry);
    settings.endGroup();
    // A placement made for another screen or scale, the design one too, must not start off the screen.
    keepWithin(window, available);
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

bool opensLastNotebook()
{
    QSettings settings;
    settings.beginGroup(PlaceGroup);
    return settings.value(OpenLastKey, false).toBool();
}

void setOpensLastNotebook(bool on)
{
    QSettings settings;
    settings.beginGroup(PlaceGroup);
    settings.setValue(OpenLastKey, on);
}

bool showsSiteIcons()
{
    QSettings settings;
    settings.beginGroup(PlaceGroup);
    return settings.value(SiteIconsKey, true).toBool();
}

void setShowsSiteIcons(bool on)
{
    QSettings settings;
    settings.beginGroup(PlaceGroup);
    settings.setValue(SiteIconsKey, on);
}

} // namespace WindowPlacement
