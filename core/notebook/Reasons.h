// Reasons: the two shapes in which a failure's reason goes into a message.
#pragma once

#include <QString>

// A reason inside a longer sentence: "The file is damaged." -> "the file is damaged".
inline QString reasonClause(QString text)
{
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text.size() >= 2 && text.at(0).isUpper() && !text.at(1).isUpper())
        text[0] = text.at(0).toLower();
    return text;
}

// A reason on its own: a capital first and a full stop last.
inline QString reasonSentence(QString text)
{
    if (text.isEmpty())
        return text;
    text[0] = text.at(0).toUpper();
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}
