// Theme: colours that stay legible under light and dark palettes alike.
#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace Theme {

// True when the palette's window or base colour is dark.
bool isDark(const QPalette &palette);
// Black or white, whichever reads better on background.
QColor readableOn(const QColor &background);
// The find field's marker: a yellow highlighter on a light palette, a deep amber on a dark one,
// each with the text colour that reads on it.
QColor markerBackground(const QPalette &palette);
QColor markerText(const QPalette &palette);
// Gives widget the text colour ink; where ink would not read on the widget's background (a dark
// palette under a fixed black text), the background becomes a light one it reads on.
void setFixedTextColor(QWidget *widget, const QColor &ink);
// A dark palette for the Fusion style, as dark desktop themes set it.
QPalette darkPalette();

} // namespace Theme
