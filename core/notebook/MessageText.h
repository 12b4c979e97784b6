// MessageText: text from a file or a command line as a message quotes it.
#pragma once

#include <QString>

// text with every control character shown as an escape ("\n", "\t", "\x1b", "\u202e"): a title or
// a file name quoted in a message cannot clear or retitle a terminal, recolour it, reorder the line
// or start a line of its own. Other text, backslashes included, stays as it is.
QString escapeControls(const QString &text);
