// OpenFileLimit: the program's limit on open files, raised at start as servers do, so sockets, saves,
// recovery writes and message boxes do not compete for the usual 1,024 descriptors.
#pragma once

// Raises the soft limit on open files to the hard limit; returns the soft limit in force afterwards
// (the old one when it could not be raised). Call once, early in main().
long raiseOpenFileLimit();
// The soft limit the process was started with, for a child that should not inherit the raised one;
// -1 before raiseOpenFileLimit() has raised it.
long startingOpenFileLimit();
// Puts the starting soft limit back. Only async-signal-safe calls: usable between fork() and exec().
void restoreStartingOpenFileLimit();
