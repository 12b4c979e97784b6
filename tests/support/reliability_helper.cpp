// lq_reliability_helper: the second process of the crash-safety, lock and full-disk tests.
//   save SRC DST             loads SRC, prints "ready", saves it to DST (the parent may kill it meanwhile)
//   save-fsize SRC DST BYTES saves SRC to DST with the file size limited to BYTES (SIGXFSZ ignored);
//                            prints the writer's message; exit 0 saved, 3 refused
//   hold-write PATH          creates PATH as a compound file and keeps it open until a line arrives on stdin
//   hold-read PATH           opens PATH for reading and keeps it open until a line arrives on stdin
//   save-loop SRC DST MS     loads SRC, prints "ready", then saves it to DST again and again for MS
//                            milliseconds; prints "saved N refused M"
//   shrink PATH MS           prints "ready", then for MS milliseconds cuts PATH to an eighth and puts it
//                            back, again and again, ignoring any lock (as a careless program would)
// Failures are printed as kinds, codes and the system's reason: the tests read them, nobody else.
#include "NotebookIO.h"
#include "ReadOutcome.h"
#include "TStructuredStorage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// "WriteFailed: in MODEL0/DATA STG_E_MEDIUMFULL No space left on device"
QString failure(const NotebookError &error)
{
    return QStringLiteral("%1 %2 %3")
        .arg(readOutcome(error), QLatin1String(resultText(error.code)), error.reason);
}

QString failure(const TStructuredStorage &storage)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(resultText(storage.LastResult)), storage.LastErrorText);
}

int fail(const QString &what)
{
    std::fprintf(stderr, "lq_reliability_helper: %s\n", qPrintable(what));
    return 2;
}

void waitForLine()
{
    std::string line;
    std::getline(std::cin, line);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString command = args.value(1);
    if ((command == QLatin1String("save") && args.size() == 4) ||
        (command == QLatin1String("save-fsize") && args.size() == 5)) {
        NotebookIO io;
        NotebookLoadResult loaded = io.LoadNotebook(args[2]);
        if (loaded.status != NotebookLoadResult::Status::Complete)
            return fail(QStringLiteral("cannot load %1: %2").arg(args[2], failure(loaded.error)));
        if (command == QLatin1String("save-fsize")) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t limit = rlim_t(args[4].toLongLong());
            const struct rlimit rl
            {
                limit, limit
            };
            if (setrlimit(RLIMIT_FSIZE, &rl) != 0)
                return fail(
                    QStringLiteral("setrlimit: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        std::printf("ready\n");
        std::fflush(stdout);
        const bool ok = io.WriteNotebook(*loaded.root, args[3]);
        std::printf("%s\n", qPrintable(ok ? QStringLiteral("saved") : failure(io.lastError())));
        std::fflush(stdout);
        return ok ? 0 : 3;
    }
    if ((command == QLatin1String("hold-write") || command == QLatin1String("hold-read")) &&
        args.size() == 3) {
        TStructuredStorage storage;
        const bool writing = command == QLatin1String("hold-write");
        if (writing) {
            StreamRef models;
            if (!storage.CreateStorageFile(args[2], ModeCreate) ||
                !storage.CreateStream(storage.RootStorage, QStringLiteral("MODELS"), ModeCreate, models) ||
                !storage.WriteInteger(models, 0))
                return fail(QStringLiteral("cannot create %1: %2").arg(args[2], failure(storage)));
            storage.ReleaseStream(models);
        } else if (!storage.OpenStorageFile(args[2], ModeOpenFile)) {
            return fail(QStringLiteral("cannot open %1: %2").arg(args[2], failure(storage)));
        }
        std::printf("holding\n");
        std::fflush(stdout);
        waitForLine();
        if (writing && !storage.closeStorageFile())
            return fail(QStringLiteral("cannot commit %1: %2").arg(args[2], failure(storage)));
        return 0;
    }
    if (command == QLatin1String("save-loop") && args.size() == 5) {
        NotebookIO io;
        NotebookLoadResult loaded = io.LoadNotebook(args[2]);
        if (loaded.status != NotebookLoadResult::Status::Complete)
            return fail(QStringLiteral("cannot load %1: %2").arg(args[2], failure(loaded.error)));
        std::printf("ready\n");
        std::fflush(stdout);
        QElapsedTimer timer;
        timer.start();
        long saved = 0, refused = 0;
        while (timer.elapsed() < args[4].toLongLong())
            ++(io.WriteNotebook(*loaded.root, args[3]) ? saved : refused);
        std::printf("saved %ld refused %ld\n", saved, refused);
        std::fflush(stdout);
        return saved > 0 ? 0 : 3;
    }
    if (command == QLatin1String("shrink") && args.size() == 4) {
        QFile file(args[2]);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(args[2]));
        const QByteArray bytes = file.readAll();
        file.close();
        const int fd = ::open(QFile::encodeName(args[2]).constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return fail(QStringLiteral("cannot open %1").arg(args[2]));
        std::printf("ready\n");
        std::fflush(stdout);
        QElapsedTimer timer;
        timer.start();
        long cuts = 0;
        bool ok = true;
        while (ok && timer.elapsed() < args[3].toLongLong()) {
            ok = ::ftruncate(fd, off_t(bytes.size() / 8)) == 0;
            ::usleep(300);
            ok = ok && ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size();
            ::usleep(300);
            ++cuts;
        }
        ::close(fd);
        std::printf("cut %ld times\n", cuts);
        std::fflush(stdout);
        return ok ? 0 : 3;
    }
    return fail(
        QStringLiteral("usage: save SRC DST | save-fsize SRC DST BYTES | hold-write PATH | hold-read PATH | "
                       "save-loop SRC DST MS | shrink PATH MS"));
}
