// WindowPlacement: a window's position, size and state and its pane's size, kept in the settings.
#pragma once

class QSplitter;
class QWidget;

namespace WindowPlacement {

// Restores what save() stored: the placement only when it was stored at this screen resolution;
// the pane (the splitter's first widget) gets its stored height.
void restore(QWidget *window, QSplitter *divider);
void save(const QWidget *window, const QWidget *pane);

} // namespace WindowPlacement
