// MergeCommand: `linquary-cli merge BASE MINE THEIRS -o OUT [--json]`, two versions of a notebook made
// into one against the version both started from.
#pragma once

#include <QStringList>

// arguments: those after "merge". Writes OUT atomically and prints what was merged (with --json one
// document with every change and conflict). Returns 0 without conflicts, 1 with conflicts (settled
// by the default rule and listed), 2 when an input is not a notebook, 64 on a usage error, 65 when
// an input is damaged (nothing is written), 73 when OUT cannot be written.
int mergeCommand(const QStringList &arguments);
