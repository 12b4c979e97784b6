// WindowPlacement: a window's position, size and state and its pane's size, kept in the settings.
#pragma once

#include <QRect>

class QSplitter;
class QWidget;

namespace WindowPlacement {

// Restores what save() stored: the placement only when it was stored at this screen resolution;
// the pane (the splitter's first widget) gets its stored height. Then the window, restored or at
// its first placement, is moved within available (the available area of its screen when empty).
void restore(QWidget *window, QSplitter *divider, const QRect &available = {});
void save(const QWidget *window, const QWidget *pane);

// rect moved, and shrunk where it is larger, so that it lies within area.
QRect fittedInto(const QRect &rect, const QRect &area);
// Moves window, frame included, within available (its screen's available area when empty).
void keepWithin(QWidget *window, const QRect &available = {});
// From now on window opens within its screen's available area at every show: a window larger than
// the area is shrunk before it maps, and once its own showEvent has placed it, it is moved within.
// For any top-level window, a plain QDialog too.
void keepWithinAtShow(QWidget *window);

// Whether a start without a notebook named opens the last one; off until the user turns it on.
bool opensLastNotebook();
void setOpensLastNotebook(bool on);

// Whether the tree shows the items' site icons; on until the user turns it off.
bool showsSiteIcons();
void setShowsSiteIcons(bool on);

} // namespace WindowPlacement
