// CliOutput: the one place linquary-cli's commands write through.
#include "CliOutput.h"

#include "ExitCodes.h"
#include "MessageText.h"

#include <cstdio>

namespace CliOutput {

// Sends messages to standard error, prefixed and with control characters escaped, and reports to
// standard output byte for byte, so a report's caller must escape its own text.
void err(const QString &message)
{
    const QByteArray bytes =
        (QStringLiteral("linquary-cli: ") + escapeControls(message) + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

bool out(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Flushing brings a failure such as a full disk to light here; ferror also catches one from an
    // earlier write.
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

int usageError(const QString &message, const char *usage, const char *helpCommand)
{
    err(message);
    std::fputs(usage, stderr);
    std::fprintf(stderr, "Try '%s' for more information.\n", helpCommand);
    return ExitUsage;
}

} // namespace CliOutput
