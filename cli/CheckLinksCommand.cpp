// CheckLinksCommand: loads a notebook, checks its http and https addresses, prints one line per
// address checked (or one JSON document) and tells by its exit code whether any is broken; keeps the
// checks' history in the notebook with --record, asks the web archive for the broken ones with --archive.
#include "CheckLinksCommand.h"

#include "ArchiveReply.h"
#include "CliMessages.h"
#include "CliOutput.h"
#include "ExitCodes.h"
#include "FileIdentity.h"
#include "LinkChecker.h"
#include "LinkReport.h"
#include "NetworkCommand.h"
#include "NotebookIO.h"
#include "WebArchive.h"

#include <QCommandLineOption>
#include <QEventLoop>

#include <algorithm>

#include <optional>

namespace {

// Options are parsed and checked before the notebook is read, and its tree then becomes the list
// of targets that the checker works through. Archive copies are matched to the check results by
// index. The targets point back to nodes of the loaded tree, which therefore has to live until the
// histories are stored. The report is built before the nodes change but normally printed after the
// notebook is written, so that a failed write decides the exit code while the report still comes
// out.
const char Usage[] =
    "Usage: linquary-cli check-links FILE [--jobs N] [--per-host N] [--timeout S] [--json]\n"
    "                                [--record] [--archive] [--archive-base URL] [--not-checked-for DAYS]\n";

// NETWORK_OPTIONS_HELP has to be a string literal, as it is joined with the literals on either
// side at compile time.
const char Help[] = "\n"
                    "Checks every http and https address of the notebook FILE, as Connect would open it:\n"
                    "a HEAD request (GET where the server refuses HEAD), redirects followed up to 10 times.\n"
                    "Prints one line per address checked, tab-separated:\n"
                    "  STATUS  CODE  PATH  ADDRESS  FINAL-ADDRESS     (- where there is none)\n"
                    "or with --json one document with every item, also those not checked, with what\n"
                    "the items' check history calls each link (health: ok, moved, failing, dead).\n"
                    "\n"
                    "Options:\n" NETWORK_OPTIONS_HELP "  --json          print the results as JSON\n"
                    "  --record        keep each check in the item's history, in FILE (written\n"
                    "                  atomically; a damaged FILE is not checked)\n"
                    "  --archive       ask the web archive for a copy of each broken link, from the\n"
                    "                  day the item was added: a last column ARCHIVED-COPY (- when\n"
                    "                  none), \"archived\" in JSON\n"
                    "  --archive-base URL  the archive asked (https://archive.org)\n"
                    "  --not-checked-for DAYS  only the links not checked in the last DAYS days\n"
                    "\n"
                    "Exit status: 0 nothing broken; 1 something broken; 2 FILE is not a notebook;\n"
                    "64 usage error; 74 standard output not writable.\n";

using CliOutput::err;
using NetworkCommand::field;

// Takes copies either empty, when the archive was not asked, or as long as results, with the entry
// for a result at the same index. Empty leaves the last column out of every line.
QByteArray textReport(const std::vector<LinkCheckResult> &results,
                      const std::vector<std::optional<ArchiveResult>> &copies)
{
    QString text;
    for (size_t i = 0; i < results.size(); ++i) {
        const LinkCheckResult &r = results[i];
        // Without a URL nothing was requested, so the item gets no line. The index still moves on,
        // which keeps copies in step.
        if (r.target.url.isEmpty())
            continue;
        QStringList fields{linkStatusEnglishText(r.status),
                           r.httpCode ? QString::number(r.httpCode) : QStringLiteral("-"),
                           field(r.target.path), field(r.target.address), field(r.finalUrl)};
        if (!copies.empty()) {
            // A link that was not looked up, a lookup that failed and a page never archived all
            // look the same in this column.
            const bool found = copies[i] && copies[i]->outcome == ArchiveResult::Outcome::Found;
            fields << field(found ? copies[i]->copy.toString() : QString());
        }
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text.toLocal8Bit();
}

} // namespace

int checkLinksCommand(const QStringList &arguments)
{
    NetworkCommand::CommandLine commandLine("check-links", Usage, Help);
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print JSON."));
    const QCommandLineOption record(QStringLiteral("record"), QStringLiteral("Keep the history."));
    const QCommandLineOption archive(QStringLiteral("archive"), QStringLiteral("Ask the archive."));
    const QCommandLineOption archiveBase(QStringLiteral("archive-base"), QStringLiteral("The archive."),
                                         QStringLiteral("URL"));
    const QCommandLineOption notCheckedFor(QStringLiteral("not-checked-for"), QStringLiteral("Days."),
                                           QStringLiteral("DAYS"));
    // The parser has to know every option before parse runs.
    for (const QCommandLineOption *option : {&json, &record, &archive, &archiveBase, &notCheckedFor})
        commandLine.addOption(*option);
    LinkChecker::Options options;
    // A value here means the command ends now with that code.
    if (const std::optional<int> exitCode = commandLine.parse(arguments, &options))
        return *exitCode;
    const QString &file = commandLine.file();
    WebArchive::Options archiveOptions;
    // The archive gets at least one second: a link timeout of 500 ms becomes 1000, while 10000
    // stays.
    archiveOptions.timeoutMs = std::max(options.timeoutMs, 1000);
    if (commandLine.isSet(archiveBase)) {
        // StrictMode makes a malformed address invalid instead of letting QUrl repair it into one
        // the user did not type.
        archiveOptions.base = QUrl(commandLine.value(archiveBase), QUrl::StrictMode);
        if (!isCheckableLinkUrl(archiveOptions.base))
            return commandLine.usageError(
                QStringLiteral("--archive-base wants an http or https address, not \"%1\"")
                    .arg(commandLine.value(archiveBase)));
    }
    // Left empty when the option is absent, which differs from 0 days: 0 puts the limit at the
    // present moment.
    std::optional<int> days;
    if (commandLine.isSet(notCheckedFor)) {
        bool ok = false;
        days = commandLine.value(notCheckedFor).toInt(&ok);
        // toInt clears ok for text that is no number and for one too large for an int. A negative
        // count would put the limit in the future.
        if (!ok || *days < 0)
            return commandLine.usageError(
                QStringLiteral("--not-checked-for wants a number of days, not \"%1\"")
                    .arg(commandLine.value(notCheckedFor)));
    }

    // Taken before the load, so a change made between the two shows as a difference when --record
    // compares later. Taken after it, that change would go unnoticed and be overwritten with the
    // older tree.
    const FileIdentity read = FileIdentity::of(file);
    NotebookIO io;
    const NotebookLoadResult notebook = io.LoadNotebook(file);
    if (const std::optional<int> exitCode = NetworkCommand::readFailure(notebook))
        return *exitCode;
    if (notebook.status == NotebookLoadResult::Status::Damaged) {
        // Writing back what could be read would drop the rest for good.
        if (commandLine.isSet(record)) {
            err(QStringLiteral("%1 is damaged: %2; nothing was checked and the file is left as it is")
                    .arg(CliMessages::shown(file), CliMessages::notebookReason(notebook.error)));
            return ExitDamaged;
        }
        err(QStringLiteral("%1 is damaged: %2; checking what could be read")
                .arg(CliMessages::shown(file), CliMessages::notebookReason(notebook.error)));
    }

    LinkChecker checker;
    checker.setOptions(options);
    std::vector<LinkTarget> targets = LinkChecker::snapshot(*notebook.root);
    // The product is computed in 64 bits because milliseconds outgrow an int at 25 days
    // (2,160,000,000).
    if (days)
        targets = LinkChecker::notCheckedSince(std::move(targets), recordNow() - qint64(*days) * 86'400'000);
    NetworkCommand::run(checker, std::move(targets), "checked %d of %d");
    const std::vector<LinkCheckResult> &results = checker.results();

    std::vector<std::optional<ArchiveResult>> copies;
    if (commandLine.isSet(archive)) {
        // Sized to the results even when no link turns out broken, so the column appears whenever
        // the archive was asked for.
        copies.resize(results.size());
        std::vector<ArchiveQuery> queries;
        std::vector<size_t> rows;
        for (size_t i = 0; i < results.size(); ++i) {
            if (isBrokenLinkStatus(results[i].status) && !results[i].target.url.isEmpty()) {
                queries.push_back({results[i].target.url, results[i].target.added});
                // Remembers which result each query belongs to: with results 2 and 5 broken, rows
                // is {2, 5} and the second answer goes to copies[5].
                rows.push_back(i);
            }
        }
        WebArchive asker;
        asker.setOptions(archiveOptions);
        if (!queries.empty()) {
            QEventLoop loop;
            QObject::connect(&asker, &WebArchive::finished, &loop, &QEventLoop::quit);
            asker.lookUp(std::move(queries));
            // If the lookup has already ended, finished has been and gone, and a loop started now
            // would wait forever.
            if (asker.isRunning())
                loop.exec();
        }
        // Bounded by both lists, so fewer answers than queries leave the remaining copies empty.
        for (size_t k = 0; k < rows.size() && k < asker.results().size(); ++k) {
            const ArchiveResult &answer = asker.results()[k];
            copies[rows[k]] = answer;
            // "Not archived" is a proper answer and shows in the report; other failures are told
            // on standard error and do not affect the exit code.
            if (answer.outcome != ArchiveResult::Outcome::Found &&
                answer.outcome != ArchiveResult::Outcome::NotArchived)
                err(QStringLiteral("the archive gave no answer for %1: %2")
                        .arg(answer.query.address, answer.detail.isEmpty()
                                                       ? archiveOutcomeEnglishText(answer.outcome)
                                                       : linkDetailEnglishText(answer.detail)));
        }
    }

    // Built before the loop below stores new histories, so anything read from the nodes here is
    // from before this run.
    const QByteArray report =
        commandLine.isSet(json) ? linkReportJson(results, copies) : textReport(results, copies);
    if (commandLine.isSet(record)) {
        int kept = 0;
        for (const LinkCheckResult &r : results) {
            if (const std::optional<CheckHistory> history = LinkChecker::historyAfter(r)) {
                // The record is copied and only its check part replaced, so the item's tags and
                // dates survive.
                NodeRecord changed = r.target.node->record();
                changed.check = *history;
                r.target.node->setRecord(changed);
                ++kept;
            }
        }
        // Checking can take long enough for another program to save the file, and writing now
        // would undo its changes. Any state but Unchanged stops the write. With no history kept,
        // the file is neither compared nor written.
        if (kept > 0 && read.compare(file) != FileIdentity::State::Unchanged) {
            err(QStringLiteral(
                    "%1 was changed by another program while the links were checked; it is left as "
                    "it is now, without the checks' history")
                    .arg(CliMessages::shown(file)));
            // The checks were made all the same, so their report is printed before the command
            // fails.
            CliOutput::out(report);
            return ExitCantCreate;
        }
        if (kept > 0 && !io.WriteNotebook(*notebook.root, file)) {
            NotebookError failure = io.lastError();
            failure.fileName = file;
            err(CliMessages::cannotWrite(failure) + QStringLiteral("; the file is left as it was"));
            CliOutput::out(report);
            return exitForWrite(failure);
        }
    }
    // Comes after the write, so an unwritable standard output does not cost the recorded
    // histories.
    if (!NetworkCommand::print(report))
        return ExitIoError;
    // An archived copy does not mend a link: one broken result is enough for exit code 1.
    for (const LinkCheckResult &r : results)
        if (isBrokenLinkStatus(r.status))
            return 1;
    return 0;
}
