// FetchIconsCommand: loads a notebook, fetches the site icons its web items lack, prints one line per
// item asked and writes the notebook back through the atomic writer when an icon was found.
#include "FetchIconsCommand.h"

#include "CliMessages.h"
#include "CliOutput.h"
#include "ExitCodes.h"
#include "FileIdentity.h"
#include "NetworkCommand.h"
#include "NotebookIO.h"
#include "SiteIconFetcher.h"

#include <optional>

namespace {

const char Usage[] = "Usage: linquary-cli fetch-icons FILE [--jobs N] [--per-host N] [--timeout S]\n";

// It starts with a line break because CommandLine::parse() prints Usage just before it, which
// leaves a blank line between the two. NETWORK_OPTIONS_HELP is a macro of string literals and is
// joined in by the compiler.
const char Help[] = "\n"
                    "Fetches the site icon of every http and https item of the notebook FILE that has\n"
                    "none: the icon the page's head names (<link rel=\"icon\">), else /favicon.ico.\n"
                    "Icons are kept as PNG pictures of at most 32 x 32; FILE is written again, atomically,\n"
                    "when any was found. Prints one line per item asked, tab-separated:\n"
                    "  fetched    PATH  ADDRESS  ICON-ADDRESS\n"
                    "  not found  PATH  ADDRESS  REASON\n"
                    "\n"
                    "Options:\n" NETWORK_OPTIONS_HELP "\n"
                    "Exit status: 0 every missing icon found; 1 some not found, or FILE is damaged\n"
                    "(then nothing is fetched and FILE stays as it is); 2 FILE is not a notebook;\n"
                    "64 usage error; 73 FILE could not be written, or another program changed it while\n"
                    "the icons were fetched (then it is left as that program wrote it); 74 standard\n"
                    "output not writable.\n";

using CliOutput::err;
using NetworkCommand::field;

} // namespace

int fetchIconsCommand(const QStringList &arguments)
{
    NetworkCommand::CommandLine commandLine("fetch-icons", Usage, Help);
    SiteIconFetcher::Options options;
    // After --help the optional holds 0, so the test is for a value being present, not for its
    // being nonzero.
    if (const std::optional<int> exitCode = commandLine.parse(arguments, &options))
        return *exitCode;
    const QString &file = commandLine.file();

    // A fetch takes a while: the file must still be the one read when the icons go into it.
    const FileIdentity read = FileIdentity::of(file);
    // The identity above is taken before the load, so a change that lands during the load is
    // noticed too. This object later writes the notebook and then holds the error of a failed
    // write.
    NotebookIO io;
    const NotebookLoadResult notebook = io.LoadNotebook(file);
    // This covers a file that is no notebook and one that ran out of memory; a damaged notebook
    // passes and is stopped by the next test.
    if (const std::optional<int> exitCode = NetworkCommand::readFailure(notebook))
        return *exitCode;
    // Writing back what could be read would drop the rest for good.
    if (notebook.status == NotebookLoadResult::Status::Damaged) {
        err(QStringLiteral("%1 is damaged: %2; nothing was fetched and the file is left as it is")
                .arg(CliMessages::shown(file), CliMessages::notebookReason(notebook.error)));
        return ExitDamaged;
    }

    SiteIconFetcher fetcher;
    fetcher.setOptions(options);
    fetcher.shareWith(*notebook.root);
    // Returns only when the job has finished. The targets point at nodes of notebook.root, so that
    // tree has to live until the last result is handled.
    NetworkCommand::run(fetcher, SiteIconFetcher::snapshot(*notebook.root), "asked for %d of %d icons");

    QString report;
    for (const SiteIconResult &r : fetcher.results()) {
        const bool fetched = r.outcome == SiteIconResult::Outcome::Fetched;
        // Each line has four columns whatever the outcome, since field() turns an empty text into
        // "-". The last one is the icon's address or the reasons for the failure.
        report += QStringList{fetched ? QStringLiteral("fetched") : QStringLiteral("not found"),
                              field(r.target.path), field(r.target.node->line(LineAddress)),
                              field(fetched ? r.iconUrl : siteIconFailuresEnglishText(r.failures))}
                      .join(QLatin1Char('\t')) +
                  QLatin1Char('\n');
        if (fetched) {
            // The record is copied, changed and set as a whole, so the node keeps its tags, dates
            // and other values.
            NodeRecord record = r.target.node->record();
            record.icon = r.icon;
            r.target.node->setRecord(record);
        }
    }
    // With no icon found there is nothing to write, so a change by another program does not matter
    // then.
    if (fetcher.fetchedCount() > 0 && read.compare(file) != FileIdentity::State::Unchanged) {
        err(QStringLiteral("%1 was changed by another program while the icons were fetched; it is left as "
                           "it is now, without them")
                .arg(CliMessages::shown(file)));
        // The report is still printed, but whether that succeeds is not looked at: the status
        // stays 73.
        CliOutput::out(report.toLocal8Bit());
        return ExitCantCreate;
    }
    if (fetcher.fetchedCount() > 0 && !io.WriteNotebook(*notebook.root, file)) {
        NotebookError failure = io.lastError();
        failure.fileName = file;
        err(CliMessages::cannotWrite(failure) + QStringLiteral("; the file is left as it was"));
        CliOutput::out(report.toLocal8Bit());
        return exitForWrite(failure);
    }
    // By now the icons are in FILE, so status 74 speaks of the report alone.
    if (!NetworkCommand::print(report.toLocal8Bit()))
        return ExitIoError;
    // The 1 means icons not found, not damage: with four of five found, FILE is written and the
    // status is still 1.
    return fetcher.notFoundCount() > 0 ? 1 : ExitOk;
}
