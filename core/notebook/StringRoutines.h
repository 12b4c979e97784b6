// StringRoutines: the item editor's small text helpers, on characters (never half of a surrogate pair)
// with 1-based positions.
#pragma once

#include <QChar>
#include <QString>

// The number of characters of s (a surrogate pair counts once).
int CharCount(const QString &s);
// s with every occurrence of c removed; the other characters keep their order.
QString RemoveChar(const QString &s, QChar c);
// RemoveChar of s with the space character.
QString RemoveSpaces(const QString &s);
// The first n characters of s; all of s when it is shorter, empty for n <= 0.
QString LeftStr(const QString &s, int n);
// The characters at positions from through to (1-based, both included); empty when to < from.
// Positions outside s are clamped to it.
QString MidStr(const QString &s, int from, int to);
// s in upper case by the rules of the user's locale.
QString UpperStr(const QString &s);
