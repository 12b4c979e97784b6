// StringRoutines: character-based cutting and the upper-case test text of the item editor.
#include "StringRoutines.h"

#include <QLocale>

namespace {

// The code-unit offset of the n-th character (0-based), or s.size() when s has fewer.
qsizetype unitOffset(const QString &s, int n)
{
    qsizetype i = 0;
    for (int counted = 0; counted < n && i < s.size(); ++counted)
        i += (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ? 2 : 1;
    return i;
}

} // namespace

int CharCount(const QString &s)
{
    int count = 0;
    for (qsizetype i = 0; i < s.size(); ++i, ++count)
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
    return count;
}

QString RemoveChar(const QString &s, QChar c)
{
    QString out = s;
    out.remove(c);
    return out;
}

QString RemoveSpaces(const QString &s)
{
    return RemoveChar(s, QLatin1Char(' '));
}

QString LeftStr(const QString &s, int n)
{
    if (n <= 0)
        return {};
    return s.left(unitOffset(s, n));
}

QString MidStr(const QString &s, int from, int to)
{
    from = qMax(from, 1);
    if (to < from)
        return {};
    const qsizetype begin = unitOffset(s, from - 1);
    const qsizetype end = unitOffset(s, to);
    return s.mid(begin, end - begin);
}

QString UpperStr(const QString &s)
{
    return QLocale().toUpper(s);
}
