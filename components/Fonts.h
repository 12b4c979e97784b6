// Fonts: a font by its first choice of family and the Linux families that stand in for it.
#pragma once

#include <QFont>
#include <QStringList>

inline QFont fontWithFallbacks(const QStringList &families, int pixelSize, QFont::StyleHint hint)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPixelSize(pixelSize);
    return font;
}
