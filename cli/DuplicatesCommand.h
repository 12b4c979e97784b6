// DuplicatesCommand: `linquary-cli duplicates FILE [--json]`, every address the notebook files twice.
#pragma once

#include <QString>

// Prints the addresses filed more than once with the items that file them: as text, or as one JSON
// document {"groups":[{"address":A,"count":N,"items":[{"address":..,"kind":..,"path":[..],"text":..}]}]}.
// Returns 0 when there are none, 1 when there are, 2 when file is not a notebook, 74 when standard
// output cannot be written. A damaged notebook is searched as far as it could be read and named on
// standard error.
int duplicatesCommand(const QString &file, bool json);
