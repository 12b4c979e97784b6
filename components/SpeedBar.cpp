// SpeedBar: a toolbar of fixed-size buttons in named sections, with its customize window.
#include "SpeedBar.h"

#include "ScaledPicture.h"
#include "SpeedBarCustomizeDialog.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <algorithm>

// Builds a toolbar whose buttons stand at computed places and can be hidden or shown by dragging.
// Sections and items are appended and not removed, so a section can list its items by their index
// in m_items. While the customize window is open, the event filter turns a press on a button into
// a drag that carries the item's object name under this MIME type, and the place where the drag
// ends decides whether setItemVisible hides or shows the item. Its signal then keeps the window's
// list in step. A section must be added before its items.
QString SpeedBar::itemMimeType()
{
    return QStringLiteral("application/x-linquary-speeditem");
}

SpeedBar::SpeedBar(const QString &title, QWidget *parent)
    : QToolBar(title, parent)
{
    setMovable(false);
    setFloatable(false);
    setAllowedAreas(Qt::TopToolBarArea);
    // This policy also keeps the request from passing on to the main window, whose own menu could
    // hide the toolbar.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setFixedHeight(BarHeight);
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(0);
    // The buttons sit on a grid of their own inside one panel, so their places never shift.
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("SpeedBarPanel"));
    // The bar is 65 pixels high: 3 above a button, 55 for the button and 7 left below it.
    m_panel->setFixedHeight(BarHeight);
    addWidget(m_panel);
}

SpeedBar::~SpeedBar()
{
    // The window is a child of the main window, not of the bar, but keeps a plain pointer to the
    // bar, so it must not outlive it. If the main window has deleted it already, the QPointer is
    // null and this does nothing.
    delete m_dialog;
}

int SpeedBar::addSection(const QString &name, const QString &caption)
{
    m_sections.append(Section{name, caption.isEmpty() ? name : caption, {}});
    return sectionCount() - 1;
}

// The section must be an index that addSection returned; the assertion is gone in release builds.
// Object names should be distinct, because lookups stop at the first match.
QToolButton *SpeedBar::addItem(int section, QAction *action, const QString &objectName,
                               const QString &buttonCaption, const QString &caption, const QString &hint,
                               const QIcon &picture)
{
    Q_ASSERT(section >= 0 && section < sectionCount());
    action->setIcon(picture);
    action->setIconVisibleInMenu(false);
    // The button takes its label from the icon text, so the two-line caption stays out of menus,
    // which show the action's text.
    action->setIconText(buttonCaption);
    action->setToolTip(hintTooltip(hint));
    action->setStatusTip(hintStatus(hint));

    auto *button = new QToolButton(m_panel);
    button->setObjectName(objectName);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(32, 32));
    button->setFixedSize(BtnWidth, BtnHeight);
    button->installEventFilter(this);

    m_items.append(Item{objectName, caption, hint, picture, section, button});
    m_sections[section].items.append(static_cast<int>(m_items.size()) - 1);
    layoutButtons();
    // A child created after its parent was shown stays hidden until it is shown itself, and
    // isItemVisible reads that state.
    button->show();
    return button;
}

// Hidden items are counted too, so hiding one leaves a gap and the others stay put. With two items
// in section 0 and one in section 1, the buttons start at x = 3, 53 and 123 (103 plus the gap of
// 20), and the panel becomes 176 wide.
void SpeedBar::layoutButtons()
{
    int x = Offset;
    for (int s = 0; s < sectionCount(); ++s) {
        if (s > 0)
            x += SectionGap;
        for (int i : std::as_const(m_sections.at(s).items)) {
            m_items.at(i).button->move(x, Offset);
            x += BtnWidth;
        }
    }
    m_panel->setFixedWidth(x + Offset);
}

QString SpeedBar::sectionName(int section) const
{
    return section >= 0 && section < sectionCount() ? m_sections.at(section).name : QString();
}

QString SpeedBar::sectionCaption(int section) const
{
    return section >= 0 && section < sectionCount() ? m_sections.at(section).caption : QString();
}

QStringList SpeedBar::sectionItems(int section) const
{
    QStringList names;
    if (section >= 0 && section < sectionCount()) {
        for (int i : m_sections.at(section).items)
            names.append(m_items.at(i).objectName);
    }
    return names;
}

// Returns null when no name matches. The pointer leads into m_items, so it must not be kept across
// addItem, which may move the elements.
const SpeedBar::Item *SpeedBar::findItem(const QString &objectName) const
{
    for (const Item &item : m_items) {
        if (item.objectName == objectName)
            return &item;
    }
    return nullptr;
}

QString SpeedBar::itemCaption(const QString &objectName) const
{
    const Item *item = findItem(objectName);
    return item ? item->caption : QString();
}

QString SpeedBar::itemHint(const QString &objectName) const
{
    const Item *item = findItem(objectName);
    return item ? item->hint : QString();
}

QIcon SpeedBar::itemPicture(const QString &objectName) const
{
    const Item *item = findItem(objectName);
    return item ? item->picture : QIcon();
}

QToolButton *SpeedBar::itemButton(const QString &objectName) const
{
    const Item *item = findItem(objectName);
    return item ? item->button : nullptr;
}

bool SpeedBar::isItemVisible(const QString &objectName) const
{
    const Item *item = findItem(objectName);
    // isHidden tells the button's own state, so items still count as visible while the bar or the
    // main window is off the screen.
    return item && !item->button->isHidden();
}

void SpeedBar::setItemVisible(const QString &objectName, bool visible)
{
    const Item *item = findItem(objectName);
    // The two flags differ exactly when the item already is as wanted (shown and visible true, or
    // hidden and visible false), so the signal goes out for real changes only.
    if (!item || item->button->isHidden() != visible)
        return;
    item->button->setVisible(visible);
    Q_EMIT itemVisibilityChanged(objectName, visible);
}

namespace {
// A window's frame around its client area; the main window's when this one's is not known yet
// (before its first showing the window manager has not framed it).
QMargins frameMargins(const QWidget *window, const QWidget *fallback)
{
    const QRect client = window->geometry();
    const QRect frame = window->frameGeometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    // Four zero margins are taken as "not framed yet". The inner call passes no fallback, so it
    // goes one level deep at most.
    return margins.isNull() && fallback && fallback != window ? frameMargins(fallback, nullptr) : margins;
}
} // namespace

void SpeedBar::placeCustomizeWindow()
{
    // Items are dragged between the window and the bar, so the window must leave the bar free:
    // beside the main window when the screen has room, else just below the bar.
    constexpr int Gap = 8;
    const QWidget *main = window();
    const QScreen *screen = main->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins margins = frameMargins(m_dialog, main);
    const QSize outer = m_dialog->size().grownBy(margins);
    const QRect mainFrame = main->frameGeometry();
    const QRect bar(mapToGlobal(QPoint(0, 0)), size());
    QPoint topLeft;
    // Widths include the frame. With the main frame's right edge at 1400 and an outer width of
    // 436, 1400 + 8 + 436 = 1844 fits a screen ending at 1919, and the window starts at 1408.
    if (mainFrame.right() + Gap + outer.width() <= available.right()) {
        topLeft = QPoint(mainFrame.right() + Gap, mainFrame.top());
    } else if (mainFrame.left() - Gap - outer.width() >= available.left()) {
        topLeft = QPoint(mainFrame.left() - Gap - outer.width(), mainFrame.top());
    } else {
        // std::clamp needs its limits in order; the inner max ensures that when the window is
        // wider than the screen.
        const int x = std::clamp(bar.left(), available.left(),
                                 std::max(available.left(), available.right() - outer.width()));
        topLeft = QPoint(x, bar.bottom() + Gap);
    }
    topLeft.setY(std::clamp(topLeft.y(), available.top(),
                            std::max(available.top(), available.bottom() - outer.height())));
    // Fitting the window to the screen can push it back over the bar; keeping the bar free then
    // wins.
    if (QRect(topLeft, outer).intersects(bar))
        topLeft.setY(bar.bottom() + Gap);
    // setGeometry takes the client area, so the frame's left and top margins are added to the
    // outer corner.
    m_dialog->setGeometry(QRect(topLeft + QPoint(margins.left(), margins.top()), m_dialog->size()));
}

void SpeedBar::customize()
{
    if (!m_dialog)
        m_dialog = new SpeedBarCustomizeDialog(this, window());
    // A window that is already open stays where the user has moved it.
    if (!m_dialog->isVisible())
        placeCustomizeWindow();
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
    // Drops stay enabled after the window closes; droppedItem refuses them from then on.
    setAcceptDrops(true);
}

SpeedBarCustomizeDialog *SpeedBar::customizeDialog() const
{
    return m_dialog;
}

bool SpeedBar::isCustomizing() const
{
    return m_dialog && m_dialog->isVisible();
}

namespace {
QPixmap greyed(const QPixmap &picture)
{
    // This format holds one QRgb per pixel with colours not multiplied by alpha, which the cast
    // and the arithmetic below rely on.
    QImage grey = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            // qGray weighs red, green and blue by 11, 16 and 5 over 32, so pure red (255, 0, 0)
            // becomes 87 in all three channels. Alpha is kept for soft edges.
            const int g = qGray(line[x]);
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return QPixmap::fromImage(grey);
}

QIcon pictureOf(const QList<QPixmap> &drawings, const QList<QPixmap> &disabledDrawings)
{
    QList<QPixmap> grey;
    for (const QPixmap &drawing : drawings)
        grey.append(greyed(drawing));
    // An auto-raised tool button asks for the Active mode under the mouse, so the colour drawings
    // go there and the grey ones into Normal.
    QList<ScaledPicture::Mode> modes{{QIcon::Normal, grey}, {QIcon::Active, drawings}};
    if (!disabledDrawings.isEmpty())
        modes.append({QIcon::Disabled, disabledDrawings});
    return ScaledPicture::icon(modes);
}
} // namespace

QIcon SpeedBar::makePicture(const QPixmap &picture, const QPixmap &disabledPicture)
{
    return pictureOf({picture},
                     disabledPicture.isNull() ? QList<QPixmap>() : QList<QPixmap>{disabledPicture});
}

QIcon SpeedBar::makePicture(const QString &fileName, const QString &disabledFileName)
{
    return pictureOf(ScaledPicture::load(fileName),
                     disabledFileName.isEmpty() ? QList<QPixmap>() : ScaledPicture::load(disabledFileName));
}

QString SpeedBar::hintTooltip(const QString &hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

QString SpeedBar::hintStatus(const QString &hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    // Skips the separator itself: "Open|Opens a file" gives "Opens a file" here and "Open" in
    // hintTooltip.
    return bar < 0 ? hint : hint.mid(bar + 1);
}

// Returning true keeps the event from the button, so a click while customizing does not trigger
// its action. Events outside the cases below, such as painting, go on as usual.
bool SpeedBar::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QToolButton *>(watched);
    if (!button || !isCustomizing())
        return QToolBar::eventFilter(watched, event);
    // While customizing, the buttons are items to drag, not commands.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressed = button;
            m_pressPos = mouse->position().toPoint();
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_pressed == button && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - m_pressPos).manhattanLength() >=
                QApplication::startDragDistance()) {
            // Cleared first, because the drag runs its own event loop and later moves must not
            // start a second drag.
            m_pressed = nullptr;
            startItemDrag(button);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_pressed = nullptr;
        return true;
    default:
        return QToolBar::eventFilter(watched, event);
    }
}

void SpeedBar::startItemDrag(QToolButton *button)
{
    auto *mime = new QMimeData;
    mime->setData(itemMimeType(), button->objectName().toUtf8());
    // exec handles events while it runs, so the QPointer shows afterwards whether the drag object
    // still exists.
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(button->grab());
    drag->setHotSpot(m_pressPos);
    const QString name = button->objectName();
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    // Dropped anywhere but on the bar: the item leaves the bar.
    QObject *target = drag ? drag->target() : nullptr;
    auto *targetWidget = qobject_cast<QWidget *>(target);
    // A null target counts as off the bar, while a child widget such as the panel counts as on it.
    if (!targetWidget || (targetWidget != this && !isAncestorOf(targetWidget)))
        setItemVisible(name, false);
}

// Gives the dragged item's name, or an empty string when the window is closed, the format is
// missing or this bar has no such item. The three drag handlers treat empty as a refusal.
QString SpeedBar::droppedItem(const QMimeData *mime) const
{
    if (!isCustomizing() || !mime || !mime->hasFormat(itemMimeType()))
        return {};
    const QString name = QString::fromUtf8(mime->data(itemMimeType()));
    return findItem(name) ? name : QString();
}

void SpeedBar::dragEnterEvent(QDragEnterEvent *event)
{
    if (droppedItem(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void SpeedBar::dragMoveEvent(QDragMoveEvent *event)
{
    if (droppedItem(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void SpeedBar::dropEvent(QDropEvent *event)
{
    const QString name = droppedItem(event->mimeData());
    if (name.isEmpty()) {
        event->ignore();
        return;
    }
    // Does nothing for a button dragged from the bar and dropped back on it, as it is still
    // visible.
    setItemVisible(name, true);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
