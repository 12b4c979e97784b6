// linquary-cli: dump, create and check notebooks from the command line, with the window's reader and writer.
#include "BookmarkConversion.h"
#include "CheckLinksCommand.h"
#include "CliMessages.h"
#include "CliOutput.h"
#include "DuplicatesCommand.h"
#include "ExitCodes.h"
#include "FetchIconsCommand.h"
#include "FindCommand.h"
#include "MergeCommand.h"
#include "MessageText.h"
#include "NotebookIO.h"
#include "NotebookJson.h"
#include "NotebookWalk.h"
#include "OpenFileLimit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <new>
#include <vector>

namespace {

// For fetch-icons: the image readers warn about each broken picture a server sends, and a GUI
// application about the session it runs outside of; the command's own lines say what matters.
QtMessageHandler s_previousHandler = nullptr;
// Critical and fatal messages still reach the handler that was there before; the rest is dropped.
void quietQt(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg || type == QtDebugMsg || type == QtInfoMsg)
        return;
    // Null until main has stored what qInstallMessageHandler returned, and a message can come in
    // between.
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

// Printed by a usage error and at the head of --help, so a new command belongs here as well as in
// Help and in run.
const char Usage[] = "Usage: linquary-cli dump FILE [--ids]\n"
                     "       linquary-cli create IN.json OUT.lqy\n"
                     "       linquary-cli check FILE\n"
                     "       linquary-cli import SOURCE OUT.lqy\n"
                     "       linquary-cli export FILE.lqy OUT.html|.xbel|.md|.csv|.json\n"
                     "       linquary-cli duplicates FILE [--json]\n"
                     "       linquary-cli find FILE QUERY [--json]\n"
                     "       linquary-cli check-links [OPTIONS] FILE\n"
                     "       linquary-cli fetch-icons [OPTIONS] FILE\n"
                     "       linquary-cli merge BASE MINE THEIRS -o OUT [--json]\n"
                     "       linquary-cli --help | --version\n";

// run prints this straight after Usage, hence the empty first line. The exit statuses at the end
// are written out by hand, so they must change together with the constants the commands return.
const char Help[] =
    "\n"
    "Reads and writes Linquary notebooks (.lqy) with the program's own reader and writer.\n"
    "\n"
    "Commands:\n"
    "  dump FILE [--ids]      print the notebook as JSON on standard output:\n"
    "                         {\"models\":[{\"text\":T,\"children\":[ITEM,...]},...]}, where ITEM is\n"
    "                         {\"text\":T,\"lines\":[...]|null,\"children\":[ITEM,...]}; a node with\n"
    "                         dates, tags, a keyword, a browser's id or an icon has a \"meta\" object\n"
    "                         before \"children\": {\"id\":HEX,\"added\":TIME,\"modified\":TIME,\n"
    "                         \"opened\":TIME,\"tags\":[...],\"keyword\":K,\"browserId\":B,\n"
    "                         \"icon\":\"data:image/png;base64,...\"} with only the fields it has,\n"
    "                         times in ISO 8601 UTC (2024-05-01T10:00:00Z); --ids gives every\n"
    "                         node its \"meta\", at least with its id\n"
    "  create IN.json OUT.lqy write the notebook that IN.json describes (same schema; \"lines\"\n"
    "                         and \"meta\" may be null or absent, a time may have any offset);\n"
    "                         IN.json may be - for standard input\n"
    "  check FILE             print a one-line summary, or what is damaged\n"
    "  import SOURCE OUT.lqy  write a notebook holding SOURCE as one model: a bookmark file\n"
    "                         (HTML), an XBEL file, a Chromium-family Bookmarks file or a\n"
    "                         Firefox places.sqlite (told by the content; profiles are only read)\n"
    "  export FILE.lqy OUT.html|.xbel|.md|.csv|.json\n"
    "                         write the notebook as a bookmark file that browsers import, or\n"
    "                         as OUT's extension names: XBEL, Markdown (a nested list of\n"
    "                         links), CSV (path, title, address, kind, comments, tags, added,\n"
    "                         changed) or JSON (what dump --ids prints)\n"
    "  duplicates FILE [--json]\n"
    "                         list the addresses filed more than once, with where; exit 0 when\n"
    "                         there are none, 1 when there are\n"
    "  find FILE QUERY [--json]\n"
    "                         list the nodes that QUERY matches, as the find field does: words,\n"
    "                         title:, address:, host:, kind:, note:, #tag, keyword:, \"a phrase\",\n"
    "                         -not, OR, (groups), /regex/, added:/opened:/changed: with <DATE,\n"
    "                         >DATE or <30d, status:dead|failing|moved|ok|unchecked,\n"
    "                         is:duplicate; one line each (path, tab, address) or JSON; exit 0\n"
    "                         when something matched, 1 when nothing did, 64 when QUERY does\n"
    "                         not parse; put -- before a QUERY that starts with -\n"
    "  check-links [OPTIONS] FILE\n"
    "                         ask every web address of the notebook whether it still answers;\n"
    "                         'linquary-cli check-links --help' tells the options\n"
    "  fetch-icons [OPTIONS] FILE\n"
    "                         fetch the site icons the web items of FILE lack and write FILE\n"
    "                         again; 'linquary-cli fetch-icons --help' tells the options\n"
    "  merge BASE MINE THEIRS -o OUT [--json]\n"
    "                         merge two versions of BASE field by field into OUT, listing\n"
    "                         every conflict; exit 1 when there were any; 'linquary-cli\n"
    "                         merge --help' tells how\n"
    "\n"
    "Options:\n"
    "  -h, --help             show this help\n"
    "  -v, --version          show the version\n"
    "\n"
    "Exit status: 0 success; 1 damaged notebook (what could be read is printed);\n"
    "2 not a notebook; 64 usage error; 65 bad JSON or not a bookmark file;\n"
    "66 input not readable; 71 out of memory; 73 output not writable;\n"
    "74 standard output not writable.\n";

using CliMessages::shown;
using CliOutput::err;
using CliOutput::out;

int usageError(const QString &message)
{
    return CliOutput::usageError(message, Usage, "linquary-cli --help");
}

// Reads file; out of memory is a failure like any other, never an abort.
NotebookLoadResult load(const QString &file)
{
    try {
        NotebookIO io;
        return io.LoadNotebook(file);
    } catch (const std::bad_alloc &) {
        NotebookLoadResult result;
        // root is not set on this path, so a caller must test readFailed before it follows
        // result.root, as dump and check do.
        result.error = {NotebookErrorKind::OutOfMemory, file, {}, {}, S_OK};
        return result;
    }
}

// Prints what could be read even from a damaged notebook. A file that failed to read altogether
// ends with a message and no JSON.
int dump(const QString &file, JsonIds ids)
{
    const NotebookLoadResult result = load(file);
    if (readFailed(result)) {
        err(CliMessages::cannotRead(result.error));
        return exitForRead(result.error);
    }
    if (!out(notebookToJson(*result.root, ids))) {
        err(QStringLiteral("cannot write to standard output"));
        return ExitIoError;
    }
    // Reported after the JSON and through err, so that standard output holds the document alone.
    if (result.status == NotebookLoadResult::Status::Damaged)
        err(CliMessages::damaged(result.error));
    return exitForRead(result.error);
}

// Only 1 takes the singular: "1 item", but "0 items" and "2 items".
QString plural(qint64 n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// "2 models, 3 items, deepest level 3": models stand at level 1, their items at level 2 and so on.
QString summary(const NotebookNode &root)
{
    qint64 items = 0;
    int deepest = 0;
    // One walk finds both numbers: a model with two items, the first of which has an item of its
    // own, gives levels 1, 2, 3 and 2, so 3 items and deepest level 3. An empty notebook keeps
    // both at 0.
    walkNotebook(root, [&](const NotebookNode &, int level) {
        if (level > 1)
            ++items;
        deepest = std::max(deepest, level);
    });
    return QStringLiteral("%1, %2, deepest level %3")
        .arg(plural(root.childCount(), "model", "models"), plural(items, "item", "items"))
        .arg(deepest);
}

// Builds the whole line before printing, and the status comes from exitForRead whether or not
// there is damage, so a script can tell the cases apart without parsing the text.
int check(const QString &file)
{
    const NotebookLoadResult result = load(file);
    if (readFailed(result)) {
        err(CliMessages::cannotRead(result.error));
        return exitForRead(result.error);
    }
    QString line;
    switch (result.status) {
    case NotebookLoadResult::Status::NotANotebook:
    case NotebookLoadResult::Status::Damaged:
        // The counts cover just the part that could be read, which is why the line says "read"
        // before them.
        line = QStringLiteral("%1: damaged: %2; read %3")
                   .arg(shown(file), CliMessages::notebookReason(result.error), summary(*result.root));
        break;
    case NotebookLoadResult::Status::Complete:
        line = QStringLiteral("%1: %2").arg(shown(file), summary(*result.root));
        break;
    }
    // Control characters in a file name are escaped before the newline is added; the other way
    // round the line end itself would be escaped too.
    if (!out((escapeControls(line) + QLatin1Char('\n')).toLocal8Bit())) {
        err(QStringLiteral("cannot write to standard output"));
        return ExitIoError;
    }
    return exitForRead(result.error);
}

// Reads the JSON and writes the notebook in one pass. The input is checked to its end even when
// outFile can't be opened, and errors are ranked: unreadable input first, then an invalid
// document, then a failed write.
int create(const QString &in, const QString &outFile)
{
    QFile input;
    // With - the open file is stdin; otherwise the comma operator sets the name and then opens,
    // because input was constructed without one.
    const bool opened = in == QLatin1String("-") ? input.open(stdin, QIODevice::ReadOnly)
                                                 : (input.setFileName(in), input.open(QIODevice::ReadOnly));
    if (!opened) {
        err(QStringLiteral("cannot read %1: %2").arg(shown(in), input.errorString()));
        return ExitNoInput;
    }
    const QByteArray json = mappedOrRead(input);
    // mappedOrRead returns bytes alone, so a read that failed midway is told from an empty or
    // short file only by the device's error.
    if (input.error() != QFileDevice::NoError) {
        err(QStringLiteral("cannot read %1: %2").arg(shown(in), input.errorString()));
        return ExitNoInput;
    }
    // Each node goes into the new file as soon as it is read and is freed then, so the tree is never
    // in memory beside the file being laid out. A write that cannot even start is told only when the
    // document proves valid, as a reading before the writing would.
    struct Writer final : JsonNodeSink
    {
        NotebookIO io;
        // False until beginWrite succeeds; while false, both callbacks do nothing and return true,
        // so the reader goes on and validates the rest.
        bool writing = false;
        bool begin(const NotebookNode &node) override { return !writing || io.startNode(node); }
        bool end(const NotebookNode &node) override { return !writing || io.endNode(node); }
    } writer;
    writer.writing = writer.io.beginWrite(outFile);
    NotebookIO &io = writer.io;
    NotebookError failure = io.lastError();
    QString error;
    const JsonReadEnd end = readNotebookJson(json, error, writer);
    // Stopped is taken to mean that startNode or endNode returned false, so the reason is the
    // writer's latest error.
    if (end == JsonReadEnd::Stopped)
        failure = io.lastError();
    // Comes before the check of failure, so a bad document meant for an unwritable place ends with
    // ExitDataError. finishWrite is not reached.
    if (end == JsonReadEnd::Invalid) {
        err(QStringLiteral("%1: %2").arg(in == QLatin1String("-") ? QStringLiteral("<stdin>") : shown(in),
                                         error));
        return ExitDataError;
    }
    // finishWrite runs only after a complete document; an input that stopped halfway must not
    // become a finished notebook.
    if (writer.writing && end == JsonReadEnd::Complete) {
        // Caught here because this is a failure of the output: the handler in main would name the
        // input file instead.
        try {
            if (!io.finishWrite())
                failure = io.lastError();
        } catch (const std::bad_alloc &) {
            failure = {NotebookErrorKind::OutOfMemory, outFile, {}, {}, S_OK};
        }
    }
    if (failure.isError()) {
        // The message then names the destination as the user gave it, whatever file the error came
        // with.
        failure.fileName = outFile;
        err(CliMessages::cannotWrite(failure));
        return exitForWrite(failure);
    }
    return ExitOk;
}

// The command named by the arguments; its exit status. subject is set to the file it reads.
int run(const QStringList &arguments, QString &subject)
{
    QCoreApplication::setApplicationName(QStringLiteral("linquary-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LINQUARY_VERSION));
    // check-links has options of its own.
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("check-links")) {
        // value gives an empty string when the argument is missing, where at would be out of
        // range.
        subject = arguments.value(2);
        // mid(2) drops the program and command names: from linquary-cli check-links --help only
        // --help is passed on.
        return checkLinksCommand(arguments.mid(2));
    }
    // Has to come before the parser too, which would reject options that it wasn't told about.
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("fetch-icons")) {
        subject = arguments.value(2);
        return fetchIconsCommand(arguments.mid(2));
    }
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("merge")) {
        subject = arguments.value(2);
        return mergeCommand(arguments.mid(2));
    }

    QCommandLineParser parser;
    // Lets options follow operands, as in dump FILE --ids. An operand such as -draft therefore
    // needs -- before it, while a lone - still counts as an operand, which create relies on for
    // standard input.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version."));
    parser.addOption(help);
    parser.addOption(version);
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Print duplicates or matches as JSON."));
    parser.addOption(json);
    const QCommandLineOption ids(QStringLiteral("ids"), QStringLiteral("Print every node's id."));
    parser.addOption(ids);
    // parse leaves errors to the caller; process would print its own message and exit, bypassing
    // the usage text and status used here.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Checked before the operands, so dump --help or --help alone works without a FILE.
    if (parser.isSet(help)) {
        std::fputs(Usage, stdout);
        std::fputs(Help, stdout);
        return ExitOk;
    }
    if (parser.isSet(version)) {
        std::fputs("linquary-cli " LINQUARY_VERSION "\n", stdout);
        return ExitOk;
    }

    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return usageError(QStringLiteral("no command given"));
    const QString command = args.first();
    subject = args.value(1);
    // Compares the operand count without the command: find FILE QUERY has three arguments, so n is
    // 2. It prints the error itself and only tells whether the count fits, so each caller must
    // return ExitUsage.
    auto want = [&](qsizetype n, const char *operands) {
        if (args.size() - 1 == n)
            return true;
        usageError(QStringLiteral("'%1' needs %2").arg(command, QLatin1String(operands)));
        return false;
    };
    // Also catches --ids beside an unknown command, since the command name is judged last.
    if (parser.isSet(ids) && command != QLatin1String("dump"))
        return usageError(QStringLiteral("'--ids' belongs to 'dump' only"));
    if (command == QLatin1String("duplicates"))
        return want(1, "one operand: FILE") ? duplicatesCommand(args.at(1), parser.isSet(json)) : ExitUsage;
    if (command == QLatin1String("find"))
        return want(2, "two operands: FILE QUERY") ? findCommand(args.at(1), args.at(2), parser.isSet(json))
                                                   : ExitUsage;
    // duplicates and find have returned by now, so whatever command is left may not have --json.
    // Moving this above them would refuse their own option.
    if (parser.isSet(json))
        return usageError(QStringLiteral("'--json' belongs to 'duplicates' and 'find' only"));
    if (command == QLatin1String("dump"))
        return want(1, "one operand: FILE")
                   ? dump(args.at(1), parser.isSet(ids) ? JsonIds::Always : JsonIds::WithRecord)
                   : ExitUsage;

    if (command == QLatin1String("check"))
        return want(1, "one operand: FILE") ? check(args.at(1)) : ExitUsage;
    if (command == QLatin1String("create"))
        return want(2, "two operands: IN.json OUT.lqy") ? create(args.at(1), args.at(2)) : ExitUsage;
    if (command == QLatin1String("import") || command == QLatin1String("export")) {
        const bool import = command == QLatin1String("import");
        if (!want(2, import ? "two operands: SOURCE OUT.lqy" : "two operands: FILE.lqy OUT.html"))
            return ExitUsage;
        const ConversionResult result =
            import ? importToNotebook(args.at(1), args.at(2)) : exportNotebook(args.at(1), args.at(2));
        // Output goes first; if it can't be written, ExitIoError replaces the conversion's own
        // status.
        if (!result.output.isEmpty() && !out(result.output.toLocal8Bit()))
            return ExitIoError;
        if (!result.error.isEmpty())
            err(result.error);
        return result.exitCode;
    }
    return usageError(QStringLiteral("unknown command '%1'").arg(command));
}

} // namespace

// Sets up the process and hands over to run. What depends on the command is decided from argv,
// because the application object that holds the arguments doesn't exist yet and its type is part
// of that choice.
int main(int argc, char *argv[])
{
    // A load grows the heap in 16 MiB steps; any mallopt fixes the mmap threshold, so it is raised too,
    // and large buffers reuse heap pages instead of faulting in fresh mappings.
    mallopt(M_TOP_PAD, 16 << 20), mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // A link check of many hosts holds sockets while a save or a message box needs descriptors too.
    raiseOpenFileLimit();
    NotebookNode::endingProcess(); // one command per run: its trees live until the process ends
    // Fetched icons may be SVG pictures, whose text needs the fonts of a GUI application (one without
    // a screen).
    const bool pictures = argc > 1 && std::strcmp(argv[1], "fetch-icons") == 0;
    // Must be set before QGuiApplication is constructed, which picks its platform then. A value
    // already in the environment is left alone.
    if (pictures && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed before the application object, so that messages from its construction are filtered
    // as well.
    if (pictures)
        s_previousHandler = qInstallMessageHandler(quietQt);
    std::unique_ptr<QCoreApplication> app = pictures ? std::make_unique<QGuiApplication>(argc, argv)
                                                     : std::make_unique<QCoreApplication>(argc, argv);
    // Outside the try so the handler can name the file run had got to; it stays empty if memory
    // ran out before a command was known.
    QString subject;
    try {
        return run(QCoreApplication::arguments(), subject);
    } catch (const std::bad_alloc &) {
        // Every write goes through AtomicFile, so an abandoned command leaves no file behind.
        err(subject.isEmpty()
                ? QStringLiteral("out of memory")
                : QStringLiteral("out of memory while reading %1; nothing was written")
                      .arg(shown(subject == QLatin1String("-") ? QStringLiteral("<stdin>") : subject)));
        return ExitOsError;
    }
}
