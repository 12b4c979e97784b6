// bench_recovery: the recovery file of a 100,000-item notebook: what the GUI thread pays (the snapshot),
// what the worker takes, and the longest stall of a 10 ms timer while writes run; prints ROW and TARGET
// lines for the table. Run as `bench_recovery DATA-DIR` (the files go to DATA-DIR/recovery-bench).
#include "BackupStore.h"
#include "BenchNotebooks.h"
#include "FileIdentity.h"
#include "NotebookIO.h"
#include "NotebookModel.h"
#include "NotebookSnapshot.h"
#include "RecoveryWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

using namespace bench;

namespace {

constexpr int Items = 100'000;
constexpr int Reps = 7;
constexpr int TickMs = 10;

// Runs the event loop for ms with a 10 ms timer and returns the longest gap between its ticks; edit,
// when given, runs on every fifth tick (an edit every 50 ms, as typing would).
double longestGap(int ms, const std::function<void()> &edit = {})
{
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(TickMs);
    QElapsedTimer clock;
    double last = 0, longest = 0;
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        longest = std::max(longest, now - last);
        last = now;
        if (edit && ++ticks % 5 == 0)
            edit();
    });
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    clock.start();
    ticker.start();
    loop.exec();
    return longest;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString data = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const QString folder = data + QStringLiteral("/recovery-bench");
    QDir(folder).removeRecursively();

    for (Shape shape : {Shape::Wide, Shape::Deep50}) {
        const QString name = QStringLiteral("%1 %2").arg(QLatin1String(shapeName(shape))).arg(Items);
        NotebookModel model;
        model.resetRoot(generate(shape, Items));

        // What the writer does on the GUI thread (the copy's release is the worker's, so it is not timed),
        // beside a node-by-node deep copy.
        std::unique_ptr<NotebookSnapshot> kept;
        const size_t lastSize = NotebookSnapshot(*model.root()).size();
        const double flat = medianMs(
            Reps, [&] { kept = std::make_unique<NotebookSnapshot>(*model.root(), lastSize); },
            [&] { kept.reset(); });
        std::unique_ptr<NotebookNode> cloned;
        const double deep = medianMs(
            Reps, [&] { cloned = cloneTree(*model.root()); }, [&] { cloned.reset(); });
        kept.reset();
        cloned.reset();
        row(QStringLiteral("recovery.%1.snapshot").arg(QLatin1String(shapeName(shape))), flat, "ms",
            name + QStringLiteral(" recovery snapshot, flat copy sized by the last one (GUI thread)"));
        row(QStringLiteral("recovery.%1.clone").arg(QLatin1String(shapeName(shape))), deep, "ms",
            name + QStringLiteral(" deep copy node by node (cloneTree), for comparison"));

        RecoveryWriter writer(&model, nullptr, folder);
        writer.setInterval(60'000);
        writer.setModified(true);
        std::vector<double> calls, total;
        for (int i = 0; i < Reps; ++i) {
            QEventLoop loop;
            QObject::connect(&writer, &RecoveryWriter::recoveryWritten, &loop, &QEventLoop::quit);
            const double start = nowMs();
            writer.writeNow();
            calls.push_back(nowMs() - start);
            loop.exec();
            total.push_back(nowMs() - start);
        }
        row(QStringLiteral("recovery.%1.gui").arg(QLatin1String(shapeName(shape))), median(calls), "ms",
            name + QStringLiteral(" recovery write, time on the GUI thread"));
        row(QStringLiteral("recovery.%1.write").arg(QLatin1String(shapeName(shape))), median(total), "ms",
            name + QStringLiteral(" recovery write, until the file is in place"));

        if (shape == Shape::Wide) {
            // The longest stall of the event loop over 5 s of edits, first without recovery writes, then
            // with them at the shortest spacing the writer allows (a write starts as soon as the last ends).
            const QModelIndex item = model.index(0, 0, model.index(0, 0));
            int n = 0;
            const auto edit = [&] {
                model.setDetailList(item, QStringList{QStringLiteral("t"), QStringLiteral("a%1").arg(++n),
                                                      QStringLiteral("Http")});
            };
            writer.setModified(false);
            writer.waitForIdle();
            const double baseline = longestGap(5000, edit);
            writer.setInterval(1);
            int writes = 0;
            QObject::connect(&writer, &RecoveryWriter::recoveryWritten, [&writes] { ++writes; });
            writer.setModified(true);
            const double during = longestGap(5000, edit);
            writer.waitForIdle();
            row(QStringLiteral("recovery.stall.baseline"), baseline, "ms",
                name + QStringLiteral(" longest 10 ms-timer gap, edits every 50 ms, no recovery writes"));
            row(QStringLiteral("recovery.stall.writes"), during, "ms",
                name + QStringLiteral(" longest 10 ms-timer gap, edits every 50 ms, %1 recovery writes")
                           .arg(writes));
            std::printf("TARGET\t%s\t%.3f\t<=\t50\n", "recovery wide 100k: longest event-loop stall, ms",
                        during);
            std::fflush(stdout);
        }
        writer.notebookClosed();
        writer.waitForIdle();

        if (shape == Shape::Wide) {
            // What a save adds on the GUI thread: the identity of the file written (stat and SHA-256),
            // and the backup of the file it replaces (a flushed copy).
            const QString file = folder + QStringLiteral("/wide.lqy");
            NotebookIO io;
            io.WriteNotebook(*model.root(), file);
            const double identity = medianMs(Reps, [&] { FileIdentity::of(file); });
            const double stat = medianMs(Reps, [&] { FileIdentity::statOf(file); });
            row(QStringLiteral("recovery.stat"), stat, "ms",
                name + QStringLiteral(" stat of the saved file (the GUI thread's part of the identity)"));
            row(QStringLiteral("recovery.identity"), identity, "ms",
                name +
                    QStringLiteral(
                        " SHA-256 of the saved file, cached (ExternalChangeWatcher makes it on a worker)"));
            int round = 0;
            const double backup = medianMs(
                Reps,
                [&] { BackupStore(folder + QStringLiteral("/backups%1").arg(round)).backUpBeforeSave(file); },
                [&] { QDir(folder + QStringLiteral("/backups%1").arg(++round)).removeRecursively(); });
            row(QStringLiteral("recovery.backup"), backup, "ms",
                name + QStringLiteral(" backup before a save (copy and fsync)"));
        }
    }
    QDir(folder).removeRecursively();
    return 0;
}
