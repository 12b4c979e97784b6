// CheckLinksCommand: loads a notebook, checks its http and https addresses, prints one line per
// address checked (or one JSON document) and tells by its exit code whether any is broken.
#include "CheckLinksCommand.h"

#include "CliMessages.h"
#include "CliOutput.h"
#include "ExitCodes.h"
#include "LinkChecker.h"
#include "LinkReport.h"
#include "NetworkCommand.h"
#include "NotebookIO.h"

#include <QCommandLineOption>

#include <optional>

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
                    "Options:\n" NETWORK_OPTIONS_HELP "  --json          print the results as JSON\n"
                    "\n"
                    "Exit status: 0 nothing broken; 1 something broken; 2 FILE is not a notebook;\n"
                    "64 usage error; 74 standard output not writable.\n";

using CliOutput::err;
using NetworkCommand::field;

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

} // namespace

int checkLinksCommand(const QStringList &arguments)
{
    NetworkCommand::CommandLine commandLine("check-links", Usage, Help);
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print JSON."));
    commandLine.addOption(json);
    LinkChecker::Options options;
    if (const std::optional<int> exitCode = commandLine.parse(arguments, &options))
        return *exitCode;
    const QString &file = commandLine.file();

    NotebookIO io;
    const NotebookLoadResult notebook = io.LoadNotebook(file);
    if (const std::optional<int> exitCode = NetworkCommand::readFailure(notebook))
        return *exitCode;
    if (notebook.status == NotebookLoadResult::Status::Damaged)
        err(QStringLiteral("%1 is damaged: %2; checking what could be read")
                .arg(CliMessages::shown(file), CliMessages::notebookReason(notebook.error)));

    LinkChecker checker;
    checker.setOptions(options);
    NetworkCommand::run(checker, LinkChecker::snapshot(*notebook.root), "checked %d of %d");

    const std::vector<LinkCheckResult> &results = checker.results();
    const QByteArray report = commandLine.isSet(json) ? linkReportJson(results) : textReport(results);
    if (!NetworkCommand::print(report))
        return ExitIoError;
    for (const LinkCheckResult &r : results)
        if (isBrokenLinkStatus(r.status))
            return 1;
    return 0;
}
