// lq_window_helper: the main window as its own process, for the window's recovery tests.
//   edit PATH|-   the program's window (offscreen) on the notebook at PATH (- for New), the test's edits
//                 made through its document; prints "written FILE" once they are in the recovery file,
//                 then waits to be killed
#include "LinquaryApplication.h"
#include "Messages.h"
#include "RecoveryCommands.h"
#include "RecoveryWriter.h"
#include "TMainForm.h"
#include "WindowEdits.h"

#include <cstdio>

int main(int argc, char **argv)
{
    LinquaryApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || args[1] != QLatin1String("edit")) {
        std::fprintf(stderr, "usage: lq_window_helper edit PATH|-\n");
        return 2;
    }
    TMainForm form;
    RecoveryWriter *writer = form.recovery()->writer();
    // Written sooner than a person would wait; the interval itself is the writer's test.
    writer->setInterval(100);
    form.show();
    if (args[2] == QLatin1String("-"))
        windowedits::newWithFixture(*form.document());
    else
        form.openNotebookFromCommandLine(args[2]);
    QObject::connect(writer, &RecoveryWriter::recoveryFailed, &app, [](const RecoveryWriteFailure &failure) {
        std::fprintf(stderr, "lq_window_helper: %s\n", qPrintable(Messages::recoveryFailed(failure)));
        QCoreApplication::exit(3);
    });
    QObject::connect(writer, &RecoveryWriter::recoveryWritten, &app, [](const QString &file) {
        std::printf("written %s\n", qPrintable(file));
        std::fflush(stdout);
    });
    windowedits::apply(*form.document());
    return app.exec();
}
