// NetworkCommand: what the commands that go on the network (check-links, fetch-icons) share: their
// request options, the run under an event loop with progress on a terminal, and their output.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

struct NotebookLoadResult;

// The help's lines for the options every such command has, to be joined into its help text.
#define NETWORK_OPTIONS_HELP                                                                                 \
    "  --jobs N        requests at once (16; at most a quarter of the open files\n"                          \
    "                  the system allows this process)\n"                                                    \
    "  --per-host N    requests at once to one host (2)\n"                                                   \
    "  --timeout S     seconds to wait for each answer (10)\n"

namespace NetworkCommand {

// The command line of such a command: --help, --jobs N, --per-host N, --timeout S and one FILE, with
// room for options of its own.
class CommandLine
{
public:
    // command: its name ("check-links"); usage and help: what --help prints (the usage also after a
    // usage error).
    CommandLine(const char *command, const char *usage, const char *help);

    // An option of the command's own; before parse().
    void addOption(const QCommandLineOption &option) { m_parser.addOption(option); }

    // Parses the arguments after the command name, and the limits into options (whose fields stay as
    // they are when their option is absent). nullopt to go on; else the exit code to return, with the
    // help printed or the usage error said.
    template<class Options> std::optional<int> parse(const QStringList &arguments, Options *options)
    {
        return parse(arguments, &options->maxInFlight, &options->maxPerHost, &options->timeoutMs);
    }
    std::optional<int> parse(const QStringList &arguments, int *maxInFlight, int *maxPerHost, int *timeoutMs);

    const QString &file() const { return m_file; }
    bool isSet(const QCommandLineOption &option) const { return m_parser.isSet(option); }
    QString value(const QCommandLineOption &option) const { return m_parser.value(option); }
    // The message and the usage on standard error; returns the usage error's exit code.
    int usageError(const QString &message) const;

private:
    QString m_command;
    const char *m_usage;
    const char *m_help;
    QCommandLineParser m_parser;
    QCommandLineOption m_helpOption;
    QCommandLineOption m_jobs;
    QCommandLineOption m_perHost;
    QCommandLineOption m_timeout;
    QString m_file;
};

// When the notebook could not be read: says so and returns the exit code.
std::optional<int> readFailure(const NotebookLoadResult &notebook);

// Whether progress goes to standard error: only when that is a terminal.
bool showsProgress();
// "linquary-cli: " and format (with two %d, done and total) over the last progress line.
void printProgress(const char *format, int done, int total);
void endProgress();

// Starts job (a LinkChecker or SiteIconFetcher) on targets and runs the event loop until it has
// finished, with progress after format on a terminal.
template<class Job, class Targets> void run(Job &job, Targets targets, const char *format)
{
    const bool showProgress = showsProgress();
    if (showProgress)
        QObject::connect(&job, &Job::progressChanged,
                         [format](int done, int total) { printProgress(format, done, total); });
    QEventLoop loop;
    QObject::connect(&job, &Job::finished, &loop, &QEventLoop::quit);
    job.start(std::move(targets));
    if (job.isRunning())
        loop.exec();
    if (showProgress)
        endProgress();
}

// A field of a tab-separated line: titles and addresses come from the file, so a tab or line break
// (which would split the field) becomes a space and other control characters, which must not reach a
// terminal, are escaped; "-" for an empty one.
QString field(QString text);

// The report on standard output; false, after saying so, when it could not be written.
bool print(const QByteArray &report);

} // namespace NetworkCommand
