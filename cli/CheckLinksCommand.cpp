// CheckLinksCommand: loads a notebook, checks its http and https addresses, prints one line per
// address checked (or one JSON document) and tells by its exit code whether any is broken.
#include "CheckLinksCommand.h"

#include "CliMessages.h"
#include "CliOutput.h"
#include "ExitCodes.h"
#include "LinkChecker.h"
#include "LinkReport.h"
#include "MessageText.h"
#include "NotebookIO.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>

#include <cstdio>
#include <unistd.h>

namespace {

const char Usage[] =
    "Usage: linquary-cli check-links FILE [--jobs N] [--per-host N] [--timeout S] [--json]\n";

const char Help[] = "\n"
                    "Checks every http and https address of the notebook FILE, as Connect would open it:\n"
                    "a HEAD request (GET where the server refuses HEAD), redirects followed up to 10 times.\n"
                    "Prints one line per address checked, tab-separated:\n"
                    "  STATUS  CODE  PATH  ADDRESS  FINAL-ADDRESS     (- where there is none)\n"
                    "or with --json one document with every item, also those not checked.\n"
                    "\n"
                    "Options:\n"
                    "  --jobs N        requests at once (16; at most a quarter of the open files\n"
                    "                  the system allows this process)\n"
                    "  --per-host N    requests at once to one host (2)\n"
                    "  --timeout S     seconds to wait for each answer (10)\n"
                    "  --json          print the results as JSON\n"
                    "\n"
                    "Exit status: 0 nothing broken; 1 something broken; 2 FILE is not a notebook;\n"
                    "64 usage error; 74 standard output not writable.\n";

using CliOutput::err;

int usageError(const QString &message)
{
    return CliOutput::usageError(message, Usage, "linquary-cli check-links --help");
}

QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// Titles and addresses come from the file: a tab or line break would split the field, and other
// control characters must not reach a terminal.
QString field(QString text)
{
    for (QChar &c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return orDash(escapeControls(text));
}

QByteArray textReport(const std::vector<LinkCheckResult> &results)
{
    QString text;
    for (const LinkCheckResult &r : results) {
        if (r.target.url.isEmpty())
            continue;
        text += QStringList{linkStatusEnglishText(r.status),
                            r.httpCode ? QString::number(r.httpCode) : QStringLiteral("-"),
                            field(r.target.path), field(r.target.address), field(r.finalUrl)}
                    .join(QLatin1Char('\t')) +
                QLatin1Char('\n');
    }
    return text.toLocal8Bit();
}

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

int checkLinksCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QStringLiteral("Requests at once."),
                                  QStringLiteral("N"));
    const QCommandLineOption perHost(QStringLiteral("per-host"),
                                     QStringLiteral("Requests at once to one host."), QStringLiteral("N"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QStringLiteral("Seconds for each answer."),
                                     QStringLiteral("S"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print JSON."));
    parser.addOptions({help, jobs, perHost, timeout, json});
    if (!parser.parse(QStringList{QStringLiteral("check-links")} + arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(Usage, stdout);
        std::fputs(Help, stdout);
        return 0;
    }
    if (parser.positionalArguments().size() != 1)
        return usageError(QStringLiteral("'check-links' needs one operand: FILE"));
    const QString file = parser.positionalArguments().constFirst();

    LinkChecker::Options options;
    if (parser.isSet(jobs) && !positiveNumber(parser.value(jobs), &options.maxInFlight))
        return usageError(QStringLiteral("--jobs needs a whole number of at least 1"));
    if (parser.isSet(perHost) && !positiveNumber(parser.value(perHost), &options.maxPerHost))
        return usageError(QStringLiteral("--per-host needs a whole number of at least 1"));
    if (parser.isSet(timeout)) {
        bool ok = false;
        const double seconds = parser.value(timeout).toDouble(&ok);
        if (!ok || !(seconds > 0) || seconds > 3600)
            return usageError(QStringLiteral("--timeout needs a number of seconds above 0, at most 3600"));
        options.timeoutMs = std::max(1, int(seconds * 1000));
    }

    NotebookIO io;
    const NotebookLoadResult notebook = io.LoadNotebook(file);
    if (readFailed(notebook)) {
        err(CliMessages::cannotRead(notebook.error));
        return exitForRead(notebook.error);
    }
    if (notebook.status == NotebookLoadResult::Status::Damaged)
        err(QStringLiteral("%1 is damaged: %2; checking what could be read")
                .arg(CliMessages::shown(file), CliMessages::notebookReason(notebook.error)));

    LinkChecker checker;
    checker.setOptions(options);
    const bool showProgress = ::isatty(STDERR_FILENO) == 1;
    if (showProgress)
        QObject::connect(&checker, &LinkChecker::progressChanged, [](int done, int total) {
            std::fprintf(stderr, "\rlinquary-cli: checked %d of %d", done, total);
            std::fflush(stderr);
        });
    QEventLoop loop;
    QObject::connect(&checker, &LinkChecker::finished, &loop, &QEventLoop::quit);
    checker.start(LinkChecker::snapshot(*notebook.root));
    if (checker.isRunning())
        loop.exec();
    if (showProgress)
        std::fputs("\n", stderr);

    const std::vector<LinkCheckResult> &results = checker.results();
    const QByteArray report = parser.isSet(json) ? linkReportJson(results) : textReport(results);
    if (!CliOutput::out(report)) {
        err(QStringLiteral("cannot write to standard output"));
        return ExitIoError;
    }
    for (const LinkCheckResult &r : results)
        if (isBrokenLinkStatus(r.status))
            return 1;
    return 0;
}
