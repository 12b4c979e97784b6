// FetchIconsCommand: loads a notebook, fetches the site icons its web items lack, prints one line per
// item asked and writes the notebook back through the atomic writer when an icon was found.
#include "FetchIconsCommand.h"

#include "CliMessages.h"
#include "CliOutput.h"
#include "ExitCodes.h"
#include "FileIdentity.h"
#include "MessageText.h"
#include "NotebookIO.h"
#include "SiteIconFetcher.h"

#include <QCommandLineParser>
#include <QEventLoop>

#include <cstdio>
#include <unistd.h>

namespace {

const char Usage[] = "Usage: linquary-cli fetch-icons FILE [--jobs N] [--per-host N] [--timeout S]\n";

const char Help[] = "\n"
                    "Fetches the site icon of every http and https item of the notebook FILE that has\n"
                    "none: the icon the page's head names (<link rel=\"icon\">), else /favicon.ico.\n"
                    "Icons are kept as PNG pictures of at most 32 x 32; FILE is written again, atomically,\n"
                    "when any was found. Prints one line per item asked, tab-separated:\n"
                    "  fetched    PATH  ADDRESS  ICON-ADDRESS\n"
                    "  not found  PATH  ADDRESS  REASON\n"
                    "\n"
                    "Options:\n"
                    "  --jobs N        requests at once (16; at most a quarter of the open files\n"
                    "                  the system allows this process)\n"
                    "  --per-host N    requests at once to one host (2)\n"
                    "  --timeout S     seconds to wait for each answer (10)\n"
                    "\n"
                    "Exit status: 0 every missing icon found; 1 some not found, or FILE is damaged\n"
                    "(then nothing is fetched and FILE stays as it is); 2 FILE is not a notebook;\n"
                    "64 usage error; 73 FILE could not be written, or another program changed it while\n"
                    "the icons were fetched (then it is left as that program wrote it); 74 standard\n"
                    "output not writable.\n";

using CliOutput::err;

int usageError(const QString &message)
{
    return CliOutput::usageError(message, Usage, "linquary-cli fetch-icons --help");
}

QString field(QString text)
{
    for (QChar &c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return text.isEmpty() ? QStringLiteral("-") : escapeControls(text);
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

int fetchIconsCommand(const QStringList &arguments)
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
    parser.addOptions({help, jobs, perHost, timeout});
    if (!parser.parse(QStringList{QStringLiteral("fetch-icons")} + arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(Usage, stdout);
        std::fputs(Help, stdout);
        return ExitOk;
    }
    if (parser.positionalArguments().size() != 1)
        return usageError(QStringLiteral("'fetch-icons' needs one operand: FILE"));
    const QString file = parser.positionalArguments().constFirst();

    SiteIconFetcher::Options options;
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

    // A fetch takes a while: the file must still be the one read when the icons go into it.
    const FileIdentity read = FileIdentity::of(file);
    NotebookIO io;
    const NotebookLoadResult notebook = io.LoadNotebook(file);
    if (readFailed(notebook)) {
        err(CliMessages::cannotRead(notebook.error));
        return exitForRead(notebook.error);
    }
    // Writing back what could be read would drop the rest for good.
    if (notebook.status == NotebookLoadResult::Status::Damaged) {
        err(QStringLiteral("%1 is damaged: %2; nothing was fetched and the file is left as it is")
                .arg(CliMessages::shown(file), CliMessages::notebookReason(notebook.error)));
        return ExitDamaged;
    }

    SiteIconFetcher fetcher;
    fetcher.setOptions(options);
    const bool showProgress = ::isatty(STDERR_FILENO) == 1;
    if (showProgress)
        QObject::connect(&fetcher, &SiteIconFetcher::progressChanged, [](int done, int total) {
            std::fprintf(stderr, "\rlinquary-cli: asked for %d of %d icons", done, total);
            std::fflush(stderr);
        });
    QEventLoop loop;
    QObject::connect(&fetcher, &SiteIconFetcher::finished, &loop, &QEventLoop::quit);
    fetcher.shareWith(*notebook.root);
    fetcher.start(SiteIconFetcher::snapshot(*notebook.root));
    if (fetcher.isRunning())
        loop.exec();
    if (showProgress)
        std::fputs("\n", stderr);

    QString report;
    for (const SiteIconResult &r : fetcher.results()) {
        const bool fetched = r.outcome == SiteIconResult::Outcome::Fetched;
        report += QStringList{fetched ? QStringLiteral("fetched") : QStringLiteral("not found"),
                              field(r.target.path), field(r.target.node->line(LineAddress)),
                              field(fetched ? r.iconUrl : r.detail)}
                      .join(QLatin1Char('\t')) +
                  QLatin1Char('\n');
        if (fetched) {
            NodeRecord record = r.target.node->record();
            record.icon = r.icon;
            r.target.node->setRecord(record);
        }
    }
    if (fetcher.fetchedCount() > 0 && read.compare(file) != FileIdentity::State::Unchanged) {
        err(QStringLiteral("%1 was changed by another program while the icons were fetched; it is left as "
                           "it is now, without them")
                .arg(CliMessages::shown(file)));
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
    if (!CliOutput::out(report.toLocal8Bit())) {
        err(QStringLiteral("cannot write to standard output"));
        return ExitIoError;
    }
    return fetcher.notFoundCount() > 0 ? 1 : ExitOk;
}
