// Crash-safe saves: a save killed with SIGKILL at random moments leaves the
// complete old or the complete new notebook, and nothing beside it once the
// next save succeeds.
#include "NotebookIO.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

// Two notebooks that differ in every text are written once and kept as references, both as raw
// bytes and as the CLI's dump. A helper process then overwrites one target file with whichever
// version it does not hold, and is killed after a random delay. After each kill the target is
// compared with both references, and `holds` moves on only when the new version is found, so the
// next save again changes the file. The delays depend on a save time measured beforehand, so the
// uninterrupted saves must come first. A last undisturbed save checks the folder for leftovers.
const QString Helper = QStringLiteral(LINQUARY_BINARY_DIR "/tests/lq_reliability_helper");
const QString Cli = QStringLiteral(LINQUARY_BINARY_DIR "/cli/linquary-cli");

// A notebook of `items` items in 20 models; `version` changes every text, so
// the two versions differ everywhere in the file.
std::unique_ptr<NotebookNode> makeNotebook(int items, int version)
{
    // With 10000 items each of the 20 models gets 500, and every fiftieth of those (0, 50, ...
    // 450) a child, so 200 items nest one level deeper. The division drops a remainder: 10019
    // would give the same tree.
    auto root = std::make_unique<NotebookNode>();
    for (int m = 0; m < 20; ++m) {
        NotebookNode *model = root->appendChild(
            std::make_unique<NotebookNode>(QStringLiteral("v%1 model %2").arg(version).arg(m)));
        for (int i = 0; i < items / 20; ++i) {
            const QString t = QStringLiteral("v%1 item %2.%3").arg(version).arg(m).arg(i);
            NotebookNode *item = model->appendChild(std::make_unique<NotebookNode>(
                t, QStringList{t, QStringLiteral("www.example%1.org/%2").arg(version).arg(i),
                               QStringLiteral("Http"),
                               QStringLiteral("comment %1 of version %2").arg(i).arg(version)}));
            if (i % 50 == 0)
                item->appendChild(std::make_unique<NotebookNode>(
                    t + QStringLiteral(" child"), QStringList{t, QStringLiteral("a"), QString()}));
        }
    }
    return root;
}

} // namespace

class TestCrashSafe : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // The notebook as linquary-cli dump reads it; the exit code in *code.
    static QByteArray dump(const QString &path, int *code = nullptr)
    {
        // On a timeout or a failed start *code is left as it was, so callers set it to -1
        // beforehand. The placeholder text returned then equals no real dump, which makes
        // comparisons without a code fail too.
        QProcess p;
        p.start(Cli, {QStringLiteral("dump"), path});
        if (!p.waitForFinished(120000))
            return "(dump hung)";
        if (code)
            *code = p.exitCode();
        return p.readAllStandardOutput();
    }

    // A file that cannot be opened reads as empty, which the kill loop treats like any other
    // content that matches neither version.
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // A missing CLI skips the whole test, while a missing helper fails it.
        if (!QFileInfo(Cli).isExecutable())
            QSKIP("linquary-cli is not built");
        QVERIFY2(QFileInfo(Helper).isExecutable(), qPrintable(Helper));
    }

    void killedSavesLeaveOldOrNew()
    {
        const int items = 10000;
        const QString versions[2] = {m_dir.filePath(QStringLiteral("a.lqy")),
                                     m_dir.filePath(QStringLiteral("b.lqy"))};
        QByteArray dumps[2];
        for (int v = 0; v < 2; ++v) {
            NotebookIO io;
            QVERIFY2(io.WriteNotebook(*makeNotebook(items, v), versions[v]),
                     qPrintable(io.lastError().reason));
            int code = -1;
            dumps[v] = dump(versions[v], &code);
            QCOMPARE(code, 0);
            QVERIFY(dumps[v].size() > items * 20);
        }
        QVERIFY(dumps[0] != dumps[1]);
        // The writer is deterministic, so the bytes tell the versions apart at once; linquary-cli decides
        // whenever they match neither, and confirms every tenth run.
        const QByteArray bytes[2] = {contents(versions[0]), contents(versions[1])};

        // The target lives alone in its folder, so anything left beside it shows.
        const QString folder = m_dir.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/notebook.lqy");
        QVERIFY(QFile::copy(versions[0], target));
        int holds = 0; // the version the target holds

        // How long one save takes, to spread the kills over it.
        QElapsedTimer timer;
        qint64 saveUs = 0;
        for (int k = 0; k < 3; ++k) {
            QProcess p;
            p.start(Helper, {QStringLiteral("save"), versions[1 - holds], target});
            QVERIFY(p.waitForReadyRead(60000));
            timer.start();
            QVERIFY(p.waitForFinished(60000));
            saveUs = std::max(saveUs, timer.nsecsElapsed() / 1000);
            QCOMPARE(p.exitCode(), 0);
            holds = 1 - holds;
            QVERIFY2(contents(target) == bytes[holds],
                     "the writer should write a notebook byte for byte alike");
        }

        // At least runs runs, and on until half that many kills landed during a save: a machine that got
        // faster since the saves were timed makes the kills come sooner instead of failing the test.
        const int runs = 200;
        int killedMidSave = 0, oldKept = 0, newWritten = 0, failures = 0, run = 0;
        QRandomGenerator rng(20240611);
        for (; (run < runs || killedMidSave < runs / 2) && run < runs * 10; ++run) {
            const int writing = 1 - holds;
            QProcess p;
            p.start(Helper, {QStringLiteral("save"), versions[writing], target});
            QVERIFY(p.waitForReadyRead(60000));
            const qint64 delayUs = qint64(rng.bounded(quint32(saveUs * 9 / 10 + 1)));
            timer.start();
            while (timer.nsecsElapsed() / 1000 < delayUs && p.state() == QProcess::Running)
                QThread::usleep(50);
            ::kill(pid_t(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished(60000));
            if (p.exitStatus() == QProcess::CrashExit)
                ++killedMidSave;
            else
                saveUs = std::max<qint64>(saveUs * 3 / 4, 1); // the save was quicker than the kill
            const QByteArray now = contents(target);
            int found = now == bytes[holds] ? holds : now == bytes[writing] ? writing : -1;
            if (found < 0 || run % 10 == 0) {
                int code = -1;
                const QByteArray shown = dump(target, &code);
                found = code != 0                 ? -1
                        : shown == dumps[holds]   ? holds
                        : shown == dumps[writing] ? writing
                                                  : -1;
                if (found < 0)
                    qWarning("run %d: the target is neither notebook (dump exit %d, %lld bytes)", run, code,
                             qlonglong(shown.size()));
            }
            if (found < 0) {
                ++failures;
            } else if (found == holds) {
                ++oldKept;
            } else {
                ++newWritten;
                holds = writing;
            }
        }
        qInfo("crash safety: %d runs, %d killed during the save, %d kept the old "
              "notebook, %d held the new one, "
              "%d failures",
              run, killedMidSave, oldKept, newWritten, failures);
        QCOMPARE(failures, 0);
        QVERIFY2(killedMidSave >= runs / 2, "most kills should land while the save runs");

        // The next successful save leaves the target alone in its folder.
        QProcess p;
        p.start(Helper, {QStringLiteral("save"), versions[1 - holds], target});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(dump(target), dumps[1 - holds]);
        const QStringList left =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, QStringList{QStringLiteral("notebook.lqy")});
    }
};

QTEST_GUILESS_MAIN(TestCrashSafe)
#include "tst_crashsafe.moc"
