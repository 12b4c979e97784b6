// linquary-cli: dump, create and check notebooks from the command line, with the window's reader and writer.
#include "BookmarkSources.h"
#include "NotebookIO.h"
#include "NotebookJson.h"
#include "Reasons.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <vector>

namespace {

// Exit codes: 0, 1 and 2 tell how a read ended; the others are those of sysexits.h.
enum Exit {
    ExitOk = 0,
    ExitDamaged = 1,
    ExitNotANotebook = 2,
    ExitUsage = 64,
    ExitDataError = 65,
    ExitNoInput = 66,
    ExitCantCreate = 73,
    ExitIoError = 74,
};

const char Usage[] = "Usage: linquary-cli dump FILE\n"
                     "       linquary-cli create IN.json OUT.lqy\n"
                     "       linquary-cli check FILE\n"
                     "       linquary-cli import SOURCE OUT.lqy\n"
                     "       linquary-cli export FILE.lqy OUT.html|OUT.xbel\n"
                     "       linquary-cli --help | --version\n";

const char Help[] =
    "\n"
    "Reads and writes Linquary notebooks (.lqy) with the program's own reader and writer.\n"
    "\n"
    "Commands:\n"
    "  dump FILE              print the notebook as JSON on standard output:\n"
    "                         {\"models\":[{\"text\":T,\"children\":[ITEM,...]},...]}, where ITEM is\n"
    "                         {\"text\":T,\"lines\":[...]|null,\"children\":[ITEM,...]}\n"
    "  create IN.json OUT.lqy write the notebook that IN.json describes (same schema; \"lines\"\n"
    "                         may be null or absent); IN.json may be - for standard input\n"
    "  check FILE             print a one-line summary, or what is damaged\n"
    "  import SOURCE OUT.lqy  write a notebook holding SOURCE as one model: a bookmark file\n"
    "                         (HTML), an XBEL file, a Chromium-family Bookmarks file or a\n"
    "                         Firefox places.sqlite (told by the content; profiles are only read)\n"
    "  export FILE.lqy OUT.html|OUT.xbel\n"
    "                         write the notebook as a bookmark file that browsers import, or\n"
    "                         as XBEL when OUT ends in .xbel\n"
    "\n"
    "Options:\n"
    "  -h, --help             show this help\n"
    "  -v, --version          show the version\n"
    "\n"
    "Exit status: 0 success; 1 damaged notebook (what could be read is printed);\n"
    "2 not a notebook; 64 usage error; 65 bad JSON; 66 input not readable;\n"
    "73 output not writable; 74 standard output not writable.\n";

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

void err(const QString &message)
{
    const QByteArray bytes = (QStringLiteral("linquary-cli: ") + message + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

int usageError(const QString &message)
{
    err(message);
    std::fputs(Usage, stderr);
    std::fputs("Try 'linquary-cli --help' for more information.\n", stderr);
    return ExitUsage;
}

bool out(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

int statusExit(const NotebookLoadResult &result)
{
    switch (result.status) {
    case NotebookLoadResult::Status::Complete:
        return ExitOk;
    case NotebookLoadResult::Status::Damaged:
        return ExitDamaged;
    case NotebookLoadResult::Status::NotANotebook:
        break;
    }
    return ExitNotANotebook;
}

int dump(const QString &file)
{
    NotebookIO io;
    const NotebookLoadResult result = io.LoadNotebook(file);
    if (result.status == NotebookLoadResult::Status::NotANotebook) {
        err(QStringLiteral("cannot read %1: %2").arg(shown(file), reasonClause(result.reason)));
        return ExitNotANotebook;
    }
    if (!out(notebookToJson(*result.root))) {
        err(QStringLiteral("cannot write to standard output"));
        return ExitIoError;
    }
    if (result.status == NotebookLoadResult::Status::Damaged)
        err(QStringLiteral("%1 is damaged: %2").arg(shown(file), reasonClause(result.reason)));
    return statusExit(result);
}

QString plural(qint64 n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// "2 models, 3 items, deepest level 3": models stand at level 1, their items at level 2 and so on.
QString summary(const NotebookNode &root)
{
    qint64 items = 0;
    int deepest = root.childCount() > 0 ? 1 : 0;
    struct Frame
    {
        const NotebookNode *node;
        int level;
    };
    std::vector<Frame> stack;
    for (int k = 0; k < root.childCount(); ++k)
        stack.push_back({root.child(k), 1});
    while (!stack.empty()) {
        const Frame f = stack.back();
        stack.pop_back();
        for (int i = 0; i < f.node->childCount(); ++i) {
            ++items;
            deepest = std::max(deepest, f.level + 1);
            stack.push_back({f.node->child(i), f.level + 1});
        }
    }
    return QStringLiteral("%1, %2, deepest level %3")
        .arg(plural(root.childCount(), "model", "models"), plural(items, "item", "items"))
        .arg(deepest);
}

int check(const QString &file)
{
    NotebookIO io;
    const NotebookLoadResult result = io.LoadNotebook(file);
    QString line;
    switch (result.status) {
    case NotebookLoadResult::Status::NotANotebook:
        err(QStringLiteral("cannot read %1: %2").arg(shown(file), reasonClause(result.reason)));
        return ExitNotANotebook;
    case NotebookLoadResult::Status::Damaged:
        line = QStringLiteral("%1: damaged: %2; read %3")
                   .arg(shown(file), reasonClause(result.reason), summary(*result.root));
        break;
    case NotebookLoadResult::Status::Complete:
        line = QStringLiteral("%1: %2").arg(shown(file), summary(*result.root));
        break;
    }
    if (!out((line + QLatin1Char('\n')).toLocal8Bit())) {
        err(QStringLiteral("cannot write to standard output"));
        return ExitIoError;
    }
    return statusExit(result);
}

int create(const QString &in, const QString &outFile)
{
    QFile input;
    const bool opened = in == QLatin1String("-") ? input.open(stdin, QIODevice::ReadOnly)
                                                 : (input.setFileName(in), input.open(QIODevice::ReadOnly));
    if (!opened) {
        err(QStringLiteral("cannot read %1: %2").arg(shown(in), input.errorString()));
        return ExitNoInput;
    }
    const QByteArray json = input.readAll();
    if (input.error() != QFileDevice::NoError) {
        err(QStringLiteral("cannot read %1: %2").arg(shown(in), input.errorString()));
        return ExitNoInput;
    }
    QString error;
    const std::unique_ptr<NotebookNode> root = notebookFromJson(json, error);
    if (!root) {
        err(QStringLiteral("%1: %2").arg(in == QLatin1String("-") ? QStringLiteral("<stdin>") : shown(in),
                                         error));
        return ExitDataError;
    }
    NotebookIO io;
    if (!io.WriteNotebook(*root, outFile)) {
        err(QStringLiteral("cannot write %1: %2").arg(shown(outFile), reasonClause(io.errorString())));
        return ExitCantCreate;
    }
    return ExitOk;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("linquary-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LINQUARY_VERSION));

    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version."));
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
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
    auto want = [&](qsizetype n, const char *operands) {
        if (args.size() - 1 == n)
            return true;
        usageError(QStringLiteral("'%1' needs %2").arg(command, QLatin1String(operands)));
        return false;
    };
    if (command == QLatin1String("dump"))
        return want(1, "one operand: FILE") ? dump(args.at(1)) : ExitUsage;
    if (command == QLatin1String("check"))
        return want(1, "one operand: FILE") ? check(args.at(1)) : ExitUsage;
    if (command == QLatin1String("create"))
        return want(2, "two operands: IN.json OUT.lqy") ? create(args.at(1), args.at(2)) : ExitUsage;
    if (command == QLatin1String("import") || command == QLatin1String("export")) {
        const bool import = command == QLatin1String("import");
        if (!want(2, import ? "two operands: SOURCE OUT.lqy" : "two operands: FILE.lqy OUT.html"))
            return ExitUsage;
        const BookmarkCommandResult result = import
                                                 ? BookmarkSources::importToNotebook(args.at(1), args.at(2))
                                                 : BookmarkSources::exportNotebook(args.at(1), args.at(2));
        if (!result.output.isEmpty() && !out(result.output.toLocal8Bit()))
            return ExitIoError;
        if (!result.error.isEmpty())
            err(result.error);
        return result.exitCode;
    }
    return usageError(QStringLiteral("unknown command '%1'").arg(command));
}
