// CliOutput: what linquary-cli writes: results on standard output, messages on standard error.
#pragma once

#include <QByteArray>
#include <QString>

namespace CliOutput {

// "linquary-cli: MESSAGE" on standard error; names and reasons taken from files are quoted with their
// control characters escaped, so a file cannot clear or retitle the terminal or forge a line.
void err(const QString &message);
// The bytes on standard output; false when they could not all be written.
bool out(const QByteArray &bytes);
// The message, the usage and where the help is ("linquary-cli --help"), on standard error; returns
// the usage error's exit status.
int usageError(const QString &message, const char *usage, const char *helpCommand);

} // namespace CliOutput
