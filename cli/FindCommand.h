// FindCommand: `linquary-cli find FILE QUERY [--json]`, the find field's query from the command line.
#pragma once

#include <QString>

// Prints every node of the notebook that matches query, in tree order: one line each (its path in
// the tree, then a tab and its address when it has one), or one JSON document
// {"matches":[{"path":[..],"text":T,"title":..,"address":..,"kind":..,"comments":[..],"tags":[..],
// "keyword":K,"added":TIME,"modified":TIME,"opened":TIME,"status":S}]} with the fields a node has.
// Returns 0 when something matched, 1 when nothing did, 2 when file is not a notebook, 64 when query
// does not parse (the message shows where), 74 when standard output cannot be written. A damaged
// notebook is searched as far as it could be read and named on standard error.
int findCommand(const QString &file, const QString &query, bool json);
