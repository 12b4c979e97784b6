// lq_recovery_helper: the second process of the recovery tests.
//   edit FOLDER PATH|- INTERVAL  loads the fixture notebook under PATH (- for unsaved), makes its edits
//                                through a RecoveryWriter writing into FOLDER, prints "written FILE" once
//                                the last edits are on disk, then waits to be killed (or for a line:
//                                then closes the notebook in order and exits)
//   claim FOLDER                 claims every orphan in FOLDER, prints "claimed N", holds them until a
//                                line arrives on stdin
#include "NotebookModel.h"
#include "RecoveryFixture.h"
#include "RecoveryStore.h"
#include "RecoveryWriter.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

int fail(const QString &what)
{
    std::fprintf(stderr, "lq_recovery_helper: %s\n", qPrintable(what));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString command = args.value(1);
    if (command == QLatin1String("edit") && args.size() == 5) {
        NotebookModel model;
        model.resetRoot(recoveryfixture::savedNotebook());
        RecoveryWriter writer(&model, nullptr, args[2]);
        writer.setInterval(args[4].toInt());
        writer.setDocumentPath(args[3] == QLatin1String("-") ? QString() : args[3]);
        writer.setModified(false);
        int phase = 1;
        QObject::connect(&writer, &RecoveryWriter::recoveryFailed, &app,
                         [](const RecoveryWriteFailure &failure) {
                             std::fprintf(stderr, "lq_recovery_helper: %s: %s\n",
                                          qPrintable(failure.cause.file), qPrintable(failure.cause.reason));
                             QCoreApplication::exit(3);
                         });
        QObject::connect(&writer, &RecoveryWriter::recoveryWritten, &app, [&](const QString &file) {
            if (phase == 1) {
                // The first file is on disk; the second round of edits must replace it.
                phase = 2;
                recoveryfixture::applyEdits(model, 2);
                writer.setModified(true);
                return;
            }
            if (phase == 2) {
                phase = 3;
                std::printf("written %s\n", qPrintable(file));
                std::fflush(stdout);
            }
        });
        QSocketNotifier input(0, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
            writer.notebookClosed();
            writer.waitForIdle();
            QCoreApplication::quit();
        });
        recoveryfixture::applyEdits(model, 1);
        writer.setModified(true);
        return app.exec();
    }
    if (command == QLatin1String("claim") && args.size() == 3) {
        std::vector<RecoveryClaim> claims = RecoveryStore(args[2]).claimAllOrphans();
        std::printf("claimed %d\n", int(claims.size()));
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        return 0;
    }
    return fail(QStringLiteral("usage: edit FOLDER PATH|- INTERVAL | claim FOLDER"));
}
