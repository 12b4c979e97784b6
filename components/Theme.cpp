// Theme: contrast by relative luminance, so a fixed colour is kept only where it can be read.
#include "Theme.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {
// Picks text and background colours by measured contrast and supplies a complete dark palette.
// Each colour is reduced to a luminance from 0 to 1, and two luminances give a ratio from 1
// (equal) to 21 (black on white). The marker and fixed-text functions keep the wanted colour when
// the ratio reaches MinimumContrast and otherwise fall back to another background or to black or
// white. Alpha plays no part, so colours are judged as if opaque.
double channel(double c)
{
    c /= 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &color)
{
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

// Symmetrical in its arguments, since the lighter colour is always put on top. The 0.05 also
// prevents a division by zero for black: black and white give 1.05 / 0.05 = 21.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const QColor LightMarker(255, 221, 87);
const QColor DarkMarker(150, 110, 0);
// The light background a fixed dark text gets under a dark palette: the light palette's window grey.
const QColor LightWindow(239, 239, 239);
// Below this ratio text is hard to read (the common guideline for normal text is 4.5).
constexpr double MinimumContrast = 4.5;
} // namespace

namespace Theme {

// One dark role is enough, so a palette with dark input fields in a light window counts as dark
// too.
bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128 ||
           palette.color(QPalette::Base).lightness() < 128;
}

QColor readableOn(const QColor &background)
{
    return contrast(background, Qt::black) >= contrast(background, Qt::white) ? QColor(Qt::black)
                                                                              : QColor(Qt::white);
}

QColor markerBackground(const QPalette &palette)
{
    return palette.color(QPalette::Base).lightness() < 128 ? DarkMarker : LightMarker;
}

// Under darkPalette the text (230, 230, 230) reaches only about 3.7 on DarkMarker, so readableOn
// decides: white at about 4.6 narrowly beats black at about 4.5.
QColor markerText(const QPalette &palette)
{
    const QColor background = markerBackground(palette);
    const QColor text = palette.color(QPalette::Text);
    return contrast(background, text) >= MinimumContrast ? text : readableOn(background);
}

void setFixedTextColor(QWidget *widget, const QColor &ink)
{
    QPalette palette = widget->palette();
    // The disabled group is included, so the text keeps its colour when the widget is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, ink);
    // Black ink on a window colour of (53, 53, 53) has a ratio of about 1.7, so the background
    // becomes LightWindow. Ink too light for that, such as yellow, gets black from readableOn.
    if (contrast(palette.color(QPalette::Window), ink) < MinimumContrast) {
        palette.setColor(QPalette::Window,
                         contrast(LightWindow, ink) >= MinimumContrast ? LightWindow : readableOn(ink));
        // Without this a child widget need not paint its own window colour, and the parent's would
        // show through.
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

QPalette darkPalette()
{
    QPalette palette;
    const QColor window(53, 53, 53);
    const QColor base(35, 35, 35);
    const QColor text(230, 230, 230);
    const QColor disabledText(127, 127, 127);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Light, QColor(90, 90, 90));
    palette.setColor(QPalette::Midlight, QColor(70, 70, 70));
    palette.setColor(QPalette::Mid, QColor(40, 40, 40));
    palette.setColor(QPalette::Dark, QColor(25, 25, 25));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Link, QColor(90, 160, 240));
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // setColor without a group writes all groups, so the disabled colours must be set after the
    // general ones or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    return palette;
}

} // namespace Theme
