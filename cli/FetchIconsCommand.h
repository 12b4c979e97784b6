// FetchIconsCommand: `linquary-cli fetch-icons FILE`, the window's Fetch Site Icons on the command line.
#pragma once

#include <QStringList>

// Runs the command with the arguments after "fetch-icons"; returns the exit code: 0 every missing icon
// found, 1 some not found (or FILE damaged, and left as it was), 2 FILE is not a notebook, 64 usage
// error, 73 FILE could not be written (or another program changed it meanwhile), 74 standard output not
// writable.
int fetchIconsCommand(const QStringList &arguments);
