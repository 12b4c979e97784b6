// CheckLinksCommand: `linquary-cli check-links FILE`, the link check of the window on the command line.
#pragma once

#include <QStringList>

// Runs the command with the arguments after "check-links"; returns the exit code: 0 nothing broken,
// 1 something broken, 2 FILE is not a notebook, 64 usage error, 74 standard output not writable.
int checkLinksCommand(const QStringList &arguments);
