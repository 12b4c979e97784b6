// The program: the application object, the command line, the main window and the message loop.
#include "LinquaryApplication.h"
#include "OpenFileLimit.h"
#include "TMainForm.h"

#include <QCommandLineParser>

#include <cstdio>
#include <malloc.h>

namespace {
// One optional notebook path (a file manager passes the file opened), --help and --version.
void describeCommandLine(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QCoreApplication::translate("main", "A notebook of Internet addresses."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("notebook"),
                                 QCoreApplication::translate("main", "The notebook (.lqy) to open."),
                                 QCoreApplication::translate("main", "[notebook]"));
}

bool asksForHelpOrVersion(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--")
            return false;
        if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v" ||
            arg == "--version")
            return true;
    }
    return false;
}
} // namespace

int main(int argc, char *argv[])
{
    // A load grows the heap in 16 MiB steps; any mallopt fixes the mmap threshold, so it is raised too,
    // and large buffers reuse heap pages instead of faulting in fresh mappings.
    mallopt(M_TOP_PAD, 16 << 20), mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // A link check of many hosts holds sockets while a save or a message box needs descriptors too.
    raiseOpenFileLimit();
    // Help and version are answered in the terminal, also where no display can be reached.
    if (asksForHelpOrVersion(argc, argv)) {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Linquary"));
        QCoreApplication::setApplicationVersion(QStringLiteral(LINQUARY_VERSION));
        LinquaryApplication::installTranslations(&core);
        QCommandLineParser parser;
        describeCommandLine(parser);
        parser.process(core);
        return 0;
    }

    LinquaryApplication app(argc, argv);
    // The menu entry's name, so the desktop matches the running window to its entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("linquary"));
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "%s: %s\n\n%s", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(QCoreApplication::translate("main", "give at most one notebook")),
                     qPrintable(parser.helpText()));
        return 1;
    }

    TMainForm form;
    form.show();
    if (!files.isEmpty())
        form.openNotebookFromCommandLine(files.constFirst());
    else
        form.openLastNotebookAtStart();
    form.offerRecovery();
    return NotebookNode::endingProcess(app.exec());
}
