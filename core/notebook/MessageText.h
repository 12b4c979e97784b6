// MessageText: text from a file or a command line as a message quotes it, and a reason as a message
// places it.
#pragma once

#include <QString>

// text with every control character shown as an escape ("\n", "\t", "\x1b", "\u202e"): a title or
// a file name quoted in a message cannot clear or retitle a terminal, recolour it, reorder the line
// or start a line of its own. Other text, backslashes included, stays as it is.
QString escapeControls(const QString &text);

// A file's path as every message shows it, the window's and the command line's: native separators,
// controls escaped. Quoting it again changes nothing.
QString quotedPath(const QString &path);

// text with a word joiner (U+2060) at each place where a line may break inside it, so that a message
// box wraps around it but never within it (a path stays on one line).
QString unbrokenText(const QString &text);

// A reason inside a longer sentence: "The file is damaged." -> "the file is damaged".
QString reasonClause(QString text);
// A reason on its own: a capital first and a full stop last.
QString reasonSentence(QString text);
