// NetworkCommand: the options, run and output that check-links and fetch-icons share.
#include "NetworkCommand.h"

#include "CliMessages.h"
#include "CliOutput.h"
#include "ExitCodes.h"
#include "MessageText.h"
#include "NotebookIO.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace NetworkCommand {

namespace {

// The value is stored only on success, so the caller's default survives a bad text. "0", "-3",
// "2.5" and numbers too large for an int are all refused.
bool positiveNumber(const QString &text, int *value)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1)
        return false;
    *value = n;
    return true;
}

} // namespace

// The usage and help texts are kept as pointers, not copied, so they must outlive this object;
// string constants do.
CommandLine::CommandLine(const char *command, const char *usage, const char *help)
    : m_command(QString::fromLatin1(command))
    , m_usage(usage)
    , m_help(help)
    , m_helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."))
    , m_jobs(QStringLiteral("jobs"), QStringLiteral("Requests at once."), QStringLiteral("N"))
    , m_perHost(QStringLiteral("per-host"), QStringLiteral("Requests at once to one host."),
                QStringLiteral("N"))
    , m_timeout(QStringLiteral("timeout"), QStringLiteral("Seconds for each answer."), QStringLiteral("S"))
{
    m_parser.addOptions({m_helpOption, m_jobs, m_perHost, m_timeout});
}

// Help comes first, so it needs no FILE. The limits are stored one after another: when --timeout
// is wrong, --jobs may already be set, which is harmless as long as the caller returns on a value.
std::optional<int> CommandLine::parse(const QStringList &arguments, int *maxInFlight, int *maxPerHost,
                                      int *timeoutMs)
{
    if (!m_parser.parse(QStringList{m_command} + arguments))
        return usageError(m_parser.errorText());
    if (m_parser.isSet(m_helpOption)) {
        std::fputs(m_usage, stdout);
        std::fputs(m_help, stdout);
        return ExitOk;
    }
    if (m_parser.positionalArguments().size() != 1)
        return usageError(QStringLiteral("'%1' needs one operand: FILE").arg(m_command));
    m_file = m_parser.positionalArguments().constFirst();

    if (m_parser.isSet(m_jobs) && !positiveNumber(m_parser.value(m_jobs), maxInFlight))
        return usageError(QStringLiteral("--jobs needs a whole number of at least 1"));
    if (m_parser.isSet(m_perHost) && !positiveNumber(m_parser.value(m_perHost), maxPerHost))
        return usageError(QStringLiteral("--per-host needs a whole number of at least 1"));
    if (m_parser.isSet(m_timeout)) {
        bool ok = false;
        const double seconds = m_parser.value(m_timeout).toDouble(&ok);
        if (!ok || !(seconds > 0) || seconds > 3600)
            return usageError(QStringLiteral("--timeout needs a number of seconds above 0, at most 3600"));
        *timeoutMs = std::max(1, int(seconds * 1000));
    }
    return std::nullopt;
}

int CommandLine::usageError(const QString &message) const
{
    const QByteArray helpCommand = "linquary-cli " + m_command.toLatin1() + " --help";
    return CliOutput::usageError(message, m_usage, helpCommand.constData());
}

// A notebook that is only damaged gives nullopt, so the caller has to decide about that case
// itself.
std::optional<int> readFailure(const NotebookLoadResult &notebook)
{
    if (!readFailed(notebook))
        return std::nullopt;
    CliOutput::err(CliMessages::cannotRead(notebook.error));
    return exitForRead(notebook.error);
}

bool showsProgress()
{
    return ::isatty(STDERR_FILENO) == 1;
}

// The carriage return goes back to the start of the line, so each call overwrites the one before.
// No line break follows, hence the flush.
void printProgress(const char *format, int done, int total)
{
    std::fputs("\rlinquary-cli: ", stderr);
    std::fprintf(stderr, format, done, total);
    std::fflush(stderr);
}

// Leaves the progress line, so that later messages do not start in the middle of it.
void endProgress()
{
    std::fputs("\n", stderr);
}

QString field(QString text)
{
    // Works on the function's own copy, before the escaping, so "a\tb" gives "a b" and not an
    // escape sequence.
    for (QChar &c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return text.isEmpty() ? QStringLiteral("-") : escapeControls(text);
}

bool print(const QByteArray &report)
{
    if (CliOutput::out(report))
        return true;
    CliOutput::err(QStringLiteral("cannot write to standard output"));
    return false;
}

} // namespace NetworkCommand
