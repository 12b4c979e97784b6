// Recovery files: written while a notebook has unsaved changes, offered again after the process that
// wrote them was killed, never to two claimers at once, and gone once the notebook is saved or closed.
#include "NotebookDump.h"
#include "NotebookModel.h"
#include "NotebookSnapshot.h"
#include "RecoveryFixture.h"
#include "RecoveryStore.h"
#include "RecoveryWriter.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

// Exercises crash recovery of a notebook from both ends: RecoveryWriter keeps a notebook file and
// a JSON sidecar in a folder, and RecoveryStore hands out what a dead writer left there as a
// RecoveryClaim that can be loaded, released, discarded or adopted by a new writer. Where a real
// process death or rival processes matter, the tests drive a helper program through its standard
// input and output; elsewhere they run the writer in this process and let the event loop turn its
// timer. Trees are compared as text dumps, so one rebuilt here can be matched against one written
// elsewhere. Tests that look at what is left over each take a fresh folder, so an "is empty" check
// speaks of that test alone. Writes finish on a worker, so the tests wait for a signal or for
// waitForIdle() before they look at the disk.
Q_DECLARE_METATYPE(RecoveredFile)

namespace {

// The build folder is a string literal joined to the path at compile time, so the test finds the
// helper whatever the working directory is. initTestCase() checks that it can be run.
const QString Helper = QStringLiteral(LINQUARY_BINARY_DIR "/tests/lq_recovery_helper");

// Rebuilds in this process the tree the helper should have written: the fixture's saved notebook
// with edit steps 1 and 2 in that order. The helper's file must load to the same dump, so a change
// to the steps it applies has to be made here too.
QString expectedDump()
{
    NotebookModel model;
    model.resetRoot(recoveryfixture::savedNotebook());
    recoveryfixture::applyEdits(model, 1);
    recoveryfixture::applyEdits(model, 2);
    return dumpNotebook(*model.root());
}

// Hidden files count as well, so a dot file left behind by a write also fails the tests that want
// an empty folder.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The root is only a container: its one child is the model, so a recovery of this tree counts one
// model. The caller owns the result and hands it to resetRoot() or lends it to WriteNotebook().
std::unique_ptr<NotebookNode> smallTree(const QString &model)
{
    auto root = std::make_unique<NotebookNode>();
    root->appendChild(std::make_unique<NotebookNode>(model));
    return root;
}

// A writer whose worker the test can stop inside a write (holding: it waits at gate after telling
// entered) and whose next writes fail (failing: how many).
class HeldWriter : public RecoveryWriter
{
public:
    HeldWriter(NotebookModel *model, const QString &folder)
        : RecoveryWriter(model, nullptr, folder)
    {}
    // The worker uses this class's semaphores and its writeTree(), which are gone once the base
    // destructor runs, so it must be idle before this body ends. Holding is cleared first so that
    // later writes pass straight through, then a worker already waiting at the gate is let go.
    // Without the release, waitForIdle() would wait for a worker that waits for the test.
    ~HeldWriter() override
    {
        holding = false;
        gate.release(1000);
        waitForIdle();
    }
    Q_DISABLE_COPY_MOVE(HeldWriter)

    std::atomic<bool> holding{false};
    // Counted down by the worker, one for each failed write, while the test sets it beforehand;
    // hence atomic, like holding.
    std::atomic<int> failing{0};
    // Gets one permit for each write that reached the hold, so acquiring it tells the test that
    // the worker is inside writeTree() and not merely about to start.
    QSemaphore entered;
    QSemaphore gate;

protected:
    // The hold comes before the failure, so a write can be stopped, have an edit made beside it,
    // and then still fail. With failing at 3, three calls return false and count it down to 0, and
    // the fourth reaches the real write.
    bool writeTree(RecoveryClaim &claim, const NotebookNode &tree, const RecoveryInfo &info,
                   FileFailure *failure) override
    {
        if (holding) {
            entered.release();
            gate.acquire();
        }
        if (failing > 0) {
            --failing;
            *failure = {FileFailureKind::NotWritten,
                        claim.notebookFile(),
                        {},
                        QStringLiteral("held by the test"),
                        {}};
            return false;
        }
        return RecoveryWriter::writeTree(claim, tree, info, failure);
    }
};

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the rows for
// the test of the same name. The tests share one object and one temporary folder, so names made
// inside that folder must not collide.
class TestRecovery : public QObject
{
    Q_OBJECT
private:
    // Removed with the test object, and with it the recovery folders and notebooks that tests
    // leave inside.
    QTemporaryDir m_dir;
    // Not reset between tests or rows. fileNow() also counts it up for its file names, so the
    // folder numbers may have gaps.
    int m_folders = 0;

    // Counts up before use, so the first folder is "recovery1". The folder is made at once, since
    // several tests put files in it or list it themselves.
    QString newFolder()
    {
        const QString f = m_dir.filePath(QStringLiteral("recovery%1").arg(++m_folders));
        QDir().mkpath(f);
        return f;
    }

    // Runs the helper until its recovery file holds every edit; the process is left running.
    static bool startEditor(QProcess &p, const QString &folder, const QString &path, QString *file = nullptr)
    {
        // A notebook that has no file yet is passed as "-", as an empty argument would be easy to
        // lose.
        p.start(Helper, {QStringLiteral("edit"), folder, path.isEmpty() ? QStringLiteral("-") : path,
                         QStringLiteral("50")});
        if (!p.waitForStarted(30000))
            return false;
        // Output may arrive in pieces, so it waits until a whole line is there. waitForReadyRead()
        // also returns false when the helper ends early, which turns a crash at the start into a
        // failed test and not an endless wait.
        while (!p.canReadLine())
            if (!p.waitForReadyRead(60000))
                return false;
        // The line reads "written " and then the path. The prefix is 8 characters long, so mid(8)
        // is the path alone. The caller's file is set before the prefix is checked and means
        // something only when true is returned.
        const QByteArray line = p.readLine().trimmed();
        if (file)
            *file = QString::fromLocal8Bit(line.mid(8));
        return line.startsWith("written ");
    }
    // kill() only sends the signal. Waiting until the process has ended matters, because its locks
    // last as long as it does and a claim made too early could still find the file held.
    static void killHard(QProcess &p)
    {
        p.kill(); // SIGKILL: no handler, no cleanup
        p.waitForFinished(30000);
    }

private Q_SLOTS:
    // Runs before the other tests, and a failure here keeps them from running. Test mode moves the
    // standard locations away from the user's own data, so it has to be set before a test asks for
    // a default folder.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFileInfo(Helper).isExecutable(), qPrintable(Helper));
    }

    // Both sides are worked out in test mode, so the check is about the subfolder and the kind of
    // location, not about a fixed path. Nothing is written there.
    void defaultFolderIsInAppData()
    {
        QCOMPARE(RecoveryStore::defaultFolder(),
                 QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                     QStringLiteral("/recovery"));
    }

    void snapshotsCopyTheWholeTree_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("empty") << QStringLiteral("empty");
        QTest::newRow("fixture with its edits") << QStringLiteral("fixture");
        // Deep enough that a copy calling itself once per level could run out of stack.
        QTest::newRow("a chain 20,000 deep") << QStringLiteral("deep");
    }
    // Checks the two ways of copying a tree, the flat snapshot and cloneTree(), against one dump
    // taken before the original changes, and then against each other node by node for what the
    // dump may not show.
    void snapshotsCopyTheWholeTree()
    {
        QFETCH(QString, shape);
        NotebookModel model;
        // The "empty" shape takes neither branch and keeps the root a new model starts with.
        if (shape == QLatin1String("fixture")) {
            model.resetRoot(recoveryfixture::savedNotebook());
            recoveryfixture::applyEdits(model, 1);
            recoveryfixture::applyEdits(model, 2);
            // A model carrying lines and an item with an empty list are copied as they are.
            model.setDetailList(model.index(1, 0), QStringList{QStringLiteral("kept")});
            // An empty list is set on purpose: it has to come out of the copy as an empty list and
            // not as no list.
            model.setDetailList(model.index(0, 0, model.index(0, 0)), QStringList());
            // The link checks' history goes with the node into the recovery copy.
            NodeRecord checked;
            checked.check = {1'700'000'000'000, CheckHistory::Outcome::Failed, 9, 0, 1'690'000'000'000, 3};
            model.setNodeRecord(model.index(0, 0, model.index(0, 0)),
                                std::make_shared<const NodeRecord>(checked));
        } else if (shape == QLatin1String("deep")) {
            auto root = std::make_unique<NotebookNode>();
            NotebookNode *n = root->appendChild(std::make_unique<NotebookNode>(QStringLiteral("M")));
            // Each item becomes the child of the one before, so the tree has one node per level:
            // 20,000 of them below M.
            for (int i = 0; i < 20000; ++i)
                n = n->appendChild(
                    recoveryfixture::item(QString::number(i), QStringLiteral("a"), QStringLiteral("Http")));
            model.resetRoot(std::move(root));
        }
        const NotebookNode &root = *model.root();
        const NotebookCounts counts = countNodes(root);
        // Ties countNodes() to the model's own count first. Otherwise the snapshot would be
        // compared with a number that nothing had checked.
        QCOMPARE(counts.models + counts.items, model.nodeCount());

        NotebookSnapshot flat(root);
        QCOMPARE(flat.counts().models, counts.models);
        QCOMPARE(flat.counts().items, counts.items);
        // Changing the original afterwards leaves the copy as it was.
        const QString before = dumpNotebook(root);
        std::unique_ptr<NotebookNode> clone = cloneTree(root);
        // The empty shape has no first row to rename, so the guard skips the change for it.
        if (model.rowCount() > 0)
            model.setNodeText(model.index(0, 0), QStringLiteral("changed afterwards"));
        // The tree is rebuilt only after the original was changed, so a snapshot that still read
        // from the original would bring back the new text.
        std::unique_ptr<NotebookNode> fromFlat = flat.takeTree();
        QCOMPARE(dumpNotebook(*clone), before);
        QCOMPARE(dumpNotebook(*fromFlat), before);
        // Taking the tree empties the snapshot: its content can be taken once.
        QVERIFY(flat.isEmpty());
        // Pictures and the difference between no list and an empty one are copied too.
        std::vector<std::pair<const NotebookNode *, const NotebookNode *>> pending{
            {clone.get(), fromFlat.get()}};
        // Walks both trees with a list of pairs and no recursion, for the sake of the 20,000
        // levels. A failed QCOMPARE returns from the test, so the child counts are known to be
        // equal before the loop asks either node for a child.
        while (!pending.empty()) {
            const auto [a, b] = pending.back();
            pending.pop_back();
            QCOMPARE(a->imageIndex(), b->imageIndex());
            QCOMPARE(a->selectedImageIndex(), b->selectedImageIndex());
            QCOMPARE(a->detailList(), b->detailList());
            QVERIFY(a->record() == b->record());
            QCOMPARE(a->childCount(), b->childCount());
            for (int i = 0; i < a->childCount(); ++i) {
                // Equal content is not enough: the links within the copies must fit too. Each
                // child knows its own row, and its parent is the copied node, not the one in the
                // original.
                QCOMPARE(a->child(i)->row(), i);
                QCOMPARE(b->child(i)->parentNode(), b);
                pending.emplace_back(a->child(i), b->child(i));
            }
        }
    }

    void killedProcessLeavesItsEdits_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("saved notebook") << true;
        QTest::newRow("unsaved notebook") << false;
    }
    // The whole path of a crash: a helper edits and is killed, then this process claims, loads and
    // discards what it left.
    void killedProcessLeavesItsEdits()
    {
        QFETCH(bool, saved);
        const QString folder = newFolder();
        const QString path = saved ? m_dir.filePath(QStringLiteral("work.lqy")) : QString();

        QProcess editor;
        QString file;
        QVERIFY2(startEditor(editor, folder, path, &file), editor.readAllStandardError().constData());
        // Taken while the helper runs, because QProcess gives 0 once the process has ended.
        const qint64 pid = editor.processId();
        // While the writer lives, its file is nobody else's.
        QVERIFY(RecoveryStore(folder).claimOrphans(path).empty());
        QVERIFY(RecoveryStore(folder).claimAllOrphans().empty());
        killHard(editor);
        // QProcess reports an end by signal as CrashExit, so this shows that the helper did not
        // reach an orderly close, which would have removed the file.
        QCOMPARE(editor.exitStatus(), QProcess::CrashExit);

        RecoveryStore store(folder);
        // Claims go by the notebook's path. Asking for another notebook must not bring up this
        // one, and an unsaved notebook's file must not be offered for a path that merely has no
        // recovery of its own.
        QVERIFY(store
                    .claimOrphans(saved ? m_dir.filePath(QStringLiteral("other.lqy"))
                                        : m_dir.filePath(QStringLiteral("x.lqy")))
                    .empty());
        std::vector<RecoveryClaim> claims = store.claimOrphans(path);
        // Checked before front(), which must not be called on an empty vector. QCOMPARE wants the
        // same type on both sides, hence size_t(1).
        QCOMPARE(claims.size(), size_t(1));
        RecoveryClaim &claim = claims.front();
        QCOMPARE(claim.notebookFile(), file);
        QCOMPARE(claim.info().originalPath, path);
        QCOMPARE(claim.info().pid, pid);
        QVERIFY(claim.info().savedAt.secsTo(QDateTime::currentDateTimeUtc()) < 600);
        QCOMPARE(claim.info().models, 15);

        // Loading a recovery gives the notebook's own path as its file name, not the path of the
        // recovery file, so a recovered window can go on under the right name.
        const NotebookLoadResult recovered = claim.load();
        QCOMPARE(recovered.status, NotebookLoadResult::Status::Complete);
        QCOMPARE(recovered.fileName, path);
        QCOMPARE(dumpNotebook(*recovered.root), expectedDump());

        // Nothing told the helper's writer which file it edits: the next start cannot tell either.
        QCOMPARE(claim.info().fileKnown, false);
        // With a path but no stored identity there is nothing to compare, so the answer is
        // Unknown. An unsaved notebook has no file that could have changed, so it is None.
        QCOMPARE(claim.info().fileNow(), saved ? RecoveredFile::Unknown : RecoveredFile::None);
        // What the next start's question names.
        QCOMPARE(claim.info().originalPath, saved ? path : QString());
        // Removes the notebook and its sidecar, so nothing may be left in the folder. The claim is
        // a reference into the vector, which has to outlive it.
        claim.discard();
        QVERIFY(filesIn(folder).isEmpty());
    }

    // Ends a claim in three ways, one after the other on the same file: released, simply
    // destroyed, and discarded. Only the last may take the file away, so each round also shows
    // that the one before it kept the file.
    void discardAndNotNow()
    {
        const QString folder = newFolder();
        const QString path = m_dir.filePath(QStringLiteral("prompt.lqy"));
        QProcess editor;
        QVERIFY2(startEditor(editor, folder, path), editor.readAllStandardError().constData());
        killHard(editor);

        RecoveryStore store(folder);
        {
            std::vector<RecoveryClaim> claims = store.claimOrphans(path);
            QCOMPARE(claims.size(), size_t(1));
            claims.front().release(); // Not Now
        }
        {
            std::vector<RecoveryClaim> claims = store.claimOrphans(path); // offered again, still whole
            QCOMPARE(claims.size(), size_t(1));
            QCOMPARE(dumpNotebook(*claims.front().load().root), expectedDump());
        } // a claim let go without a choice keeps the file too
        std::vector<RecoveryClaim> claims = store.claimOrphans(path);
        QCOMPARE(claims.size(), size_t(1));
        FileFailure failure;
        QVERIFY2(claims.front().discard(&failure), qPrintable(failure.file + u' ' + failure.reason));
        // A discarded claim stays in the vector but no longer stands for a file.
        QVERIFY(!claims.front().isValid());
        QVERIFY(store.claimAllOrphans().empty());
        QVERIFY(filesIn(folder).isEmpty());
    }

    // The counterpart of the kill: told to close through its standard input, the helper ends by
    // itself with code 0, and the folder must then be empty.
    void orderlyCloseLeavesNothing()
    {
        const QString folder = newFolder();
        QProcess editor;
        QVERIFY2(startEditor(editor, folder, QString()), editor.readAllStandardError().constData());
        editor.write("close\n");
        QVERIFY(editor.waitForFinished(30000));
        QCOMPARE(editor.exitCode(), 0);
        QVERIFY(RecoveryStore(folder).claimAllOrphans().empty());
        QVERIFY2(filesIn(folder).isEmpty(), qPrintable(filesIn(folder).join(QLatin1Char(' '))));
    }

    // Checks the lock first between two claims in this process and then among several processes,
    // and last that the claim ends with the process that held it.
    void twoClaimersNeverBothGetIt()
    {
        const QString folder = newFolder();
        QProcess editor;
        QVERIFY2(startEditor(editor, folder, QString()), editor.readAllStandardError().constData());
        killHard(editor);

        // In one process: each claim is its own lock.
        {
            // The first vector has to stay alive while the second is made, since its claim is what
            // shuts the second out. A lock that belonged to the whole process would let both
            // through. The end of the block frees the file for the helpers.
            std::vector<RecoveryClaim> first = RecoveryStore(folder).claimAllOrphans();
            std::vector<RecoveryClaim> second = RecoveryStore(folder).claimAllOrphans();
            QCOMPARE(first.size(), size_t(1));
            QCOMPARE(second.size(), size_t(0));
        }
        // Among processes started together: exactly one gets it.
        constexpr int Claimers = 4;
        // Held by pointer, because a QProcess can be neither copied nor moved into the vector.
        std::vector<std::unique_ptr<QProcess>> claimers;
        // Started without waiting for one another, so that their attempts overlap as far as
        // possible.
        for (int i = 0; i < Claimers; ++i) {
            claimers.push_back(std::make_unique<QProcess>());
            claimers.back()->start(Helper, {QStringLiteral("claim"), folder});
        }
        // A failed check returns from the test while helpers still wait for a line on their input.
        // The guard sends it so that they can end; being declared after the vector, it runs before
        // the processes are destroyed.
        auto releaseAll = qScopeGuard([&] {
            for (auto &p : claimers) {
                p->write("\n");
                p->closeWriteChannel();
                p->waitForFinished(30000);
            }
        });
        int total = 0;
        for (auto &p : claimers) {
            while (!p->canReadLine())
                QVERIFY2(p->waitForReadyRead(30000), p->readAllStandardError().constData());
            const QByteArray line = p->readLine().trimmed();
            QVERIFY2(line.startsWith("claimed "), line.constData());
            // "claimed 1" gives 1, as the prefix is 8 characters long. Four helpers reporting 0,
            // 1, 0, 0 add up to 1; two winners would give 2, and a file that nobody got would give
            // 0.
            total += line.mid(8).toInt();
        }
        QCOMPARE(total, 1);
        // The helpers have answered but are still waiting for their line, so the winner holds its
        // claim and this process must get nothing.
        QVERIFY(RecoveryStore(folder).claimAllOrphans().empty());
        // From here the same steps are done in the open with their result checked, so the guard
        // must not write to processes that have ended.
        releaseAll.dismiss();
        for (auto &p : claimers) {
            p->write("\n");
            p->closeWriteChannel();
            QVERIFY(p->waitForFinished(30000));
        }
        // Let go by a process that ended: offered again.
        QCOMPARE(RecoveryStore(folder).claimAllOrphans().size(), size_t(1));
    }

    // Follows one writer through the states of the changed mark: not set, set, changed again,
    // cleared, and set once more. What is on disk must follow at each step.
    void writerFollowsTheChangedMark()
    {
        const QString folder = newFolder();
        NotebookModel model;
        model.resetRoot(recoveryfixture::savedNotebook());
        RecoveryWriter writer(&model, nullptr, folder);
        writer.setInterval(30);
        QSignalSpy written(&writer, &RecoveryWriter::recoveryWritten);
        writer.setDocumentPath(m_dir.filePath(QStringLiteral("mark.lqy")));

        // Changes without the changed mark (a load, a selection's picture) write nothing.
        model.addModel(QStringLiteral("not yet marked"));
        // Five intervals of 30 ms, time enough for a write that should not happen to show itself.
        QTest::qWait(150);
        QCOMPARE(written.count(), 0);
        QVERIFY(writer.recoveryFile().isEmpty());

        // No writeNow() here: setting the mark is enough to start the timer. The model added
        // before the mark must be in this first write, because the write holds the whole tree and
        // not a list of changes.
        writer.setModified(true);
        QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, 30000);
        const QString file = writer.recoveryFile();
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(written.at(0).at(0).toString(), file);
        NotebookIO io;
        QCOMPARE(dumpNotebook(*io.LoadNotebook(file).root), dumpNotebook(*model.root()));

        // A later change is written into the same file.
        model.addModel(QStringLiteral("later"));
        QTRY_COMPARE_WITH_TIMEOUT(written.count(), 2, 30000);
        // The signal may not be the end of the work, so wait until no write is under way before
        // reading the file again.
        writer.waitForIdle();
        QCOMPARE(dumpNotebook(*io.LoadNotebook(file).root), dumpNotebook(*model.root()));

        // Saved (or undone to the saved state): the file goes.
        writer.setModified(false);
        // Clearing the mark may leave the removal to the worker, so the folder is looked at only
        // when the writer is idle.
        writer.waitForIdle();
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(filesIn(folder).isEmpty());

        // Edited again, then discarded at a prompt.
        writer.setModified(true);
        QTRY_COMPARE_WITH_TIMEOUT(written.count(), 3, 30000);
        // The earlier file is gone, and a new run of edits starts under a new name.
        QVERIFY(writer.recoveryFile() != file);
        writer.notebookDiscarded();
        writer.waitForIdle();
        QVERIFY(filesIn(folder).isEmpty());
    }

    // Checks both sides of the interval: writes must come even though the edits do not pause, yet
    // not closer together than the interval allows, and a burst must not cause one write per edit.
    void writesAreSpacedByTheInterval()
    {
        const QString folder = newFolder();
        NotebookModel model;
        model.resetRoot(recoveryfixture::savedNotebook());
        constexpr int Interval = 200;
        RecoveryWriter writer(&model, nullptr, folder);
        writer.setInterval(Interval);
        QElapsedTimer clock;
        clock.start();
        // Milliseconds since the clock was started, one entry per finished write. The gaps between
        // neighbours are what the test measures.
        QList<qint64> writtenAt;
        connect(&writer, &RecoveryWriter::recoveryWritten, this, [&] { writtenAt << clock.elapsed(); });
        writer.setModified(true);
        // Edits with pauses shorter than the interval: written all the same (the timer is not restarted
        // by each change), each write an interval or more after the one before (a coarse timer may
        // fire a little early).
        int edits = 0;
        // An edit about every 10 ms against an interval of 200 ms. If each edit started the timer
        // anew it would not run out, and the loop would end at the two-minute check below. qWait()
        // keeps the event loop going, which the timer and the signal need.
        while (writtenAt.size() < 3) {
            model.addModel(QStringLiteral("edit %1").arg(++edits));
            QTest::qWait(10);
            QVERIFY2(clock.elapsed() < 120000, "no write while the edits went on");
        }
        // 200 * 9 / 10 allows a gap of 180 ms or more; 179 ms fails.
        for (qsizetype i = 1; i < writtenAt.size(); ++i)
            QVERIFY2(writtenAt[i] - writtenAt[i - 1] >= Interval * 9 / 10,
                     qPrintable(QStringLiteral("%1 ms").arg(writtenAt[i] - writtenAt[i - 1])));
        // The last edit reaches the file.
        NotebookIO io;
        // Reads the file again and again until it matches, since the last edit may still be
        // waiting for its interval.
        QTRY_COMPARE_WITH_TIMEOUT(dumpNotebook(*io.LoadNotebook(writer.recoveryFile()).root),
                                  dumpNotebook(*model.root()), 30000);
        writer.waitForIdle();
        // Many edits at once: one write holds them all.
        const qsizetype before = writtenAt.size();
        // The loop does not return to the event loop, so no timer can fire between the 50 edits.
        for (int i = 0; i < 50; ++i)
            model.addModel(QStringLiteral("burst %1").arg(i));
        QTRY_COMPARE_WITH_TIMEOUT(dumpNotebook(*io.LoadNotebook(writer.recoveryFile()).root),
                                  dumpNotebook(*model.root()), 30000);
        // Three more intervals, 600 ms, so that a surplus write would have been counted before the
        // comparison.
        QTest::qWait(3 * Interval);
        QCOMPARE(writtenAt.size(), before + 1);
        writer.notebookClosed();
    }

    // A change made while a write is under way, and a write that fails, are always followed by a write
    // that holds the tree as it is, with no further change to set it off. The test holds the worker,
    // so the edit surely falls within the write.
    void lastEditAlwaysReachesTheFile_data()
    {
        QTest::addColumn<bool>("editWhileWriting");
        QTest::addColumn<int>("failures"); // writes that fail before one works
        QTest::newRow("edit while a write is under way") << true << 0;
        QTest::newRow("a write fails, nothing changes after it") << false << 1;
        QTest::newRow("edit while a write that fails is under way") << true << 1;
        QTest::newRow("three failures in a row") << false << 3;
    }
    // Each row stops the first write inside the worker, perhaps edits the model beside it, lets it
    // go on to succeed or fail, and then only waits. Nothing after the release touches the model,
    // so the right tree can reach the file only if the writer starts again by itself.
    void lastEditAlwaysReachesTheFile()
    {
        QFETCH(bool, editWhileWriting);
        QFETCH(int, failures);
        const QString folder = newFolder();
        NotebookModel model;
        model.resetRoot(smallTree(QStringLiteral("Before")));
        HeldWriter writer(&model, folder);
        writer.setInterval(20);
        QSignalSpy written(&writer, &RecoveryWriter::recoveryWritten);
        QSignalSpy failed(&writer, &RecoveryWriter::recoveryFailed);
        // Both are set before the mark, so the very first write already meets them.
        writer.failing = failures;
        writer.holding = true;
        writer.setModified(true);
        writer.writeNow();
        // Blocks until the worker is inside writeTree(). From then on it has its own copy of the
        // tree, so the edit below cannot get into this write.
        QVERIFY(writer.entered.tryAcquire(1, 60000));
        QVERIFY(writer.isWriting());
        if (editWhileWriting)
            model.addModel(QStringLiteral("made while the write was under way"));
        // Cleared before the gate is opened. The other way round, a following write could still
        // see holding as set and wait for a second permit that nobody gives. In this order one
        // permit is enough.
        writer.holding = false;
        writer.gate.release();

        NotebookIO io;
        QTRY_VERIFY_WITH_TIMEOUT(written.count() >= 1, 60000);
        // The failures come before the first success: with 3 of them, the fourth write is the one
        // that works and the count stays at 3.
        QCOMPARE(failed.count(), failures);
        if (failures > 0) {
            const auto failure = failed.constLast().at(0).value<RecoveryWriteFailure>();
            // A failed write keeps its recovery file's name, and the next attempt uses the same
            // file.
            QCOMPARE(failure.file, writer.recoveryFile());
            QCOMPARE(failure.cause.reason, QStringLiteral("held by the test"));
        }
        // In the row with an edit and no failure, the first write holds only "Before" and is
        // reported as written. The comparison comes true with the second write, so it has to be
        // tried repeatedly.
        QTRY_COMPARE_WITH_TIMEOUT(dumpNotebook(*io.LoadNotebook(writer.recoveryFile()).root),
                                  dumpNotebook(*model.root()), 60000);
        writer.notebookClosed();
        writer.waitForIdle();
        QVERIFY(filesIn(folder).isEmpty());
    }

    void readerHoldingTheFileDelaysTheWriteOnly()
    {
        // A reader of the recovery file (as the next start's question, or a backup program) holds its
        // lock: the write fails, and is tried again until the reader lets go.
        const QString folder = newFolder();
        NotebookModel model;
        model.resetRoot(smallTree(QStringLiteral("One")));
        RecoveryWriter writer(&model, nullptr, folder);
        writer.setInterval(20);
        QSignalSpy written(&writer, &RecoveryWriter::recoveryWritten);
        QSignalSpy failed(&writer, &RecoveryWriter::recoveryFailed);
        writer.setModified(true);
        writer.writeNow();
        QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, 30000);
        // The writer must be done with the file before the lock below is asked for, as the lock
        // request does not wait.
        writer.waitForIdle();
        const QByteArray file = QFile::encodeName(writer.recoveryFile());
        const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        auto closeFd = qScopeGuard([fd] { ::close(fd); });
        // A flock() lock belongs to the open file and not to the process, so this one stands in
        // the writer's way although both are in the same process. LOCK_NB makes a lock held
        // elsewhere a failed check and not a hang.
        QCOMPARE(::flock(fd, LOCK_SH | LOCK_NB), 0);
        model.addModel(QStringLiteral("while the file was read"));
        // At least one, not exactly one: with a 20 ms interval, several attempts may fail before
        // the test looks.
        QTRY_VERIFY_WITH_TIMEOUT(failed.count() >= 1, 60000);
        // The notebook's write says the file is in use.
        const auto failure = failed.constFirst().at(0).value<RecoveryWriteFailure>();
        QCOMPARE(failure.cause.kind, FileFailureKind::NotebookNotWritten);
        QCOMPARE(failure.cause.notebook.code, STG_E_SHAREVIOLATION);
        // The failed attempts were not reported as written as well; the count is still that of the
        // first write.
        QCOMPARE(written.count(), 1);
        ::flock(fd, LOCK_UN);
        NotebookIO io;
        // The model is not touched after the lock is let go, so only the writer's own retry can
        // bring the file up to date.
        QTRY_COMPARE_WITH_TIMEOUT(dumpNotebook(*io.LoadNotebook(writer.recoveryFile()).root),
                                  dumpNotebook(*model.root()), 60000);
        writer.notebookClosed();
    }

    void writeNowAndPathChange()
    {
        // Neither "made" nor "here" exists yet, so the writer has to create both levels itself.
        const QString folder = newFolder() + QStringLiteral("/made/here");
        NotebookModel model;
        model.resetRoot(smallTree(QStringLiteral("One")));
        RecoveryWriter writer(&model, nullptr, folder);
        // A minute, longer than the 30 seconds the checks below wait, so the writes they see must
        // come from writeNow() and not from the timer.
        writer.setInterval(60000);
        QSignalSpy written(&writer, &RecoveryWriter::recoveryWritten);
        // The file the edits are made on, as the window knows it.
        const QString renamed = m_dir.filePath(QStringLiteral("renamed.lqy"));
        // Its content differs from the model on purpose: the identity is about the file the edits
        // were made on, not about the tree being recovered.
        QVERIFY(NotebookIO().WriteNotebook(*smallTree(QStringLiteral("On disk")), renamed));
        const FileIdentity known = FileIdentity::of(renamed);
        // Makes sure the later comparison of hashes is not one of two empty values.
        QVERIFY(!known.sha256.isEmpty());
        writer.setFileIdentitySource([&known]() -> std::optional<FileIdentity> { return known; });
        writer.setModified(true);
        writer.writeNow();
        QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, 30000);
        // Save As to a new name with the edits still unsaved: the sidecar follows.
        writer.setDocumentPath(renamed);
        // The tree has not changed since the first write; the new path alone has to be reason
        // enough for a second one.
        writer.writeNow();
        QTRY_COMPARE_WITH_TIMEOUT(written.count(), 2, 30000);
        writer.waitForIdle();
        // The sidecar lies beside the recovery file under the same id, with only the suffix
        // changed: "<id>.lqy" goes with "<id>.json".
        QFile sidecar(QFileInfo(writer.recoveryFile()).path() + QLatin1Char('/') +
                      QFileInfo(writer.recoveryFile()).completeBaseName() + QStringLiteral(".json"));
        QVERIFY(sidecar.open(QIODevice::ReadOnly));
        RecoveryInfo info;
        QVERIFY(RecoveryInfo::fromJson(sidecar.readAll(), info));
        QCOMPARE(info.originalPath, renamed);
        QCOMPARE(info.models, 1);
        QVERIFY(info.fileKnown);
        QVERIFY(info.file.sameStat(known));
        QCOMPARE(info.file.sha256, known.sha256);
        // fileNow() looks at the disk at this moment. The file was not touched after its identity
        // was taken, so it counts as the same.
        QCOMPARE(info.fileNow(), RecoveredFile::Same);
        // Made by the writer, so only the user may look in.
        QCOMPARE(QFileInfo(folder).permissions() & 0x0777,
                 QFileDevice::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser));
        writer.notebookClosed();
    }

    // A writer that goes away without being told saved, closed or discarded leaves its file, just
    // as a crash would. The second half hands that file to a new writer and sees it through to the
    // save.
    void destroyedWithoutCloseKeepsTheFile()
    {
        const QString folder = newFolder();
        const QString path = m_dir.filePath(QStringLiteral("abandoned.lqy"));
        NotebookModel model;
        model.resetRoot(smallTree(QStringLiteral("Kept")));
        QString file;
        {
            RecoveryWriter writer(&model, nullptr, folder);
            writer.setDocumentPath(path);
            writer.setModified(true);
            writer.writeNow();
            writer.waitForIdle();
            file = writer.recoveryFile();
            QVERIFY(QFileInfo::exists(file));
        }
        std::vector<RecoveryClaim> claims = RecoveryStore(folder).claimOrphans(path);
        QCOMPARE(claims.size(), size_t(1));
        QCOMPARE(claims.front().notebookFile(), file);

        // Recover: the window shows the tree and the writer takes the file over.
        NotebookLoadResult recovered = claims.front().load();
        NotebookModel shown;
        shown.resetRoot(std::move(recovered.root));
        RecoveryWriter writer(&shown, nullptr, folder);
        writer.setInterval(20);
        // The claim moves into the writer, and the file's lock with it, so there is no moment in
        // which another process could take it. This comes before the mark is set, so that writing
        // goes on in the adopted file and no second one is started.
        writer.adopt(std::move(claims.front()));
        QCOMPARE(writer.recoveryFile(), file);
        writer.setDocumentPath(path);
        writer.setModified(true);
        QSignalSpy written(&writer, &RecoveryWriter::recoveryWritten);
        shown.addModel(QStringLiteral("after recovery"));
        QTRY_VERIFY_WITH_TIMEOUT(written.count() >= 1, 30000);
        // The edit made after the recovery went into the file that was recovered, not into a new
        // one.
        QCOMPARE(written.last().at(0).toString(), file);
        // Held by the writer: not offered meanwhile.
        QVERIFY(RecoveryStore(folder).claimOrphans(path).empty());
        writer.notebookSaved();
        writer.waitForIdle();
        QVERIFY(filesIn(folder).isEmpty());
    }

    // A plain file stands where a folder is needed, so making "recovery" below it fails whoever
    // runs the test. Taking away write permission would not stop root.
    void unwritableFolderIsReported()
    {
        const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
        QFile f(blocked);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        NotebookModel model;
        model.resetRoot(smallTree(QStringLiteral("One")));
        RecoveryWriter writer(&model, nullptr, blocked + QStringLiteral("/recovery"));
        writer.setInterval(20);
        QSignalSpy failed(&writer, &RecoveryWriter::recoveryFailed);
        QSignalSpy written(&writer, &RecoveryWriter::recoveryWritten);
        writer.setModified(true);
        writer.writeNow();
        QTRY_VERIFY_WITH_TIMEOUT(failed.count() >= 1, 30000);
        // No recovery file could be made: the failure names the folder, which the file blocks.
        const auto failure = failed.at(0).at(0).value<RecoveryWriteFailure>();
        // The failure came before there was any recovery file to name, so the folder is what tells
        // the user where to look.
        QVERIFY(failure.file.isEmpty());
        QVERIFY2(failure.folder.startsWith(blocked), qPrintable(failure.folder));
        QCOMPARE(failure.cause.kind, FileFailureKind::FolderNotMade);
        // Tried again without another change, and written once the folder can be made.
        QTRY_VERIFY_WITH_TIMEOUT(failed.count() >= 2, 30000);
        // Clears the way while the writer goes on trying. No change and no writeNow() follows, so
        // the write below comes from a retry, which now makes the folder too.
        QVERIFY(QFile::remove(blocked));
        QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, 60000);
        QCOMPARE(dumpNotebook(*NotebookIO().LoadNotebook(writer.recoveryFile()).root),
                 dumpNotebook(*model.root()));
        writer.notebookClosed();
    }

    void leftoversInTheFolder()
    {
        const QString folder = newFolder();
        // The file is closed, and its data with it written out, when the lambda returns, so the
        // store finds it complete.
        const auto put = [&](const QString &name, const QByteArray &data) {
            QFile f(folder + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(data);
        };
        const QString orphanNotebook = QStringLiteral("0f6c1e1e-0000-4000-8000-000000000001");
        const QString orphanSidecar = QStringLiteral("0f6c1e1e-0000-4000-8000-000000000002");
        NotebookIO io;
        QVERIFY(io.WriteNotebook(*smallTree(QStringLiteral("Alone")),
                                 folder + QLatin1Char('/') + orphanNotebook + QStringLiteral(".lqy")));
        put(orphanSidecar + QStringLiteral(".json"), "{}");
        put(QStringLiteral("notes.txt"), "not ours");
        // Lands one level up, beside the folder, where the store must not pick it up.
        put(QStringLiteral("../outside.lqy"), "x");

        std::vector<RecoveryClaim> claims = RecoveryStore(folder).claimAllOrphans();
        // A notebook without its sidecar is offered as an unsaved notebook; a sidecar alone is removed.
        QCOMPARE(claims.size(), size_t(1));
        // With no sidecar to read, the id comes from the notebook's file name.
        QCOMPARE(claims.front().info().id, orphanNotebook);
        QVERIFY(claims.front().info().originalPath.isEmpty());
        QCOMPARE(claims.front().load().root->child(0)->text(), QStringLiteral("Alone"));
        QVERIFY(!QFileInfo::exists(folder + QLatin1Char('/') + orphanSidecar + QStringLiteral(".json")));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/notes.txt")));
        // A folder that was never made means that there is nothing to recover and is not an error.
        QVERIFY(RecoveryStore(m_dir.filePath(QStringLiteral("no-such-folder"))).claimAllOrphans().empty());
    }

    // The rows put together a sidecar from three pieces: head opens the object, id follows, and
    // rest brings path and time and closes it. A row swaps or adds one piece, so it differs from
    // the valid sidecar in one point only.
    void hostileSidecars_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("fileKnown"); // the identity of the notebook's file was read
        const QByteArray id = "\"id\":\"0f6c1e1e-0000-4000-8000-00000000000a\"";
        const QByteArray rest = ",\"path\":\"/home/u/a.lqy\",\"savedAt\":\"2026-12-22T08:00:00.000Z\"}";
        const QByteArray head = "{\"format\":\"linquary-recovery\",\"version\":1,";
        QTest::newRow("valid, older: no file identity") << head + id + rest << true << false;
        QTest::newRow("empty") << QByteArray() << false << false;
        QTest::newRow("not JSON") << QByteArray("\x89PNG\r\n") << false << false;
        QTest::newRow("array") << QByteArray("[1,2]") << false << false;
        // The head is 42 characters long, so a cut at 60 falls inside the id, after
        // "0f6c1e1e-000".
        QTest::newRow("truncated") << (head + id + rest).left(60) << false << false;
        QTest::newRow("other format")
            << QByteArray("{\"format\":\"x\",\"version\":1,") + id + rest << false << false;
        QTest::newRow("newer version")
            << QByteArray("{\"format\":\"linquary-recovery\",\"version\":2,") + id + rest << false << false;
        // The id is also the base name of the files in the folder, so one that holds a path would
        // lead outside it.
        QTest::newRow("id with a path") << head + "\"id\":\"../../etc/passwd\"" + rest << false << false;
        QTest::newRow("id a number") << head + "\"id\":7" + rest << false << false;
        QTest::newRow("relative path")
            << head + id + ",\"path\":\"a.lqy\",\"savedAt\":\"2026-12-22T08:00:00.000Z\"}" << false << false;
        // The JSON itself is well formed; the parser turns the escape into a real NUL within the
        // path, which no file name can hold.
        QTest::newRow("path with NUL")
            << head + id + ",\"path\":\"/a\\u0000b\",\"savedAt\":\"2026-12-22T08:00:00.000Z\"}" << false
            << false;
        QTest::newRow("no time") << head + id + ",\"path\":\"\"}" << false << false;
        QTest::newRow("bad time") << head + id + ",\"path\":\"\",\"savedAt\":\"yesterday\"}" << false
                                  << false;
        // Well formed and complete, but more than 100,000 bytes long because of the padding.
        QTest::newRow("huge") << head + id + ",\"pad\":\"" + QByteArray(100000, 'a') + "\"" + rest << false
                              << false;
        QTest::newRow("deep nesting") << QByteArray(5000, '[') << false << false;
        // Odd counts do not cost the user the recovery: the sidecar is accepted, and the test asks
        // that models and items come out as 0 or more.
        QTest::newRow("counts out of range")
            << head + id + ",\"models\":-5,\"items\":1e300,\"pid\":-1e300" + rest << true << false;

        // The file identity: read whole, or the file counts as unknown (never as the same file).
        const QByteArray hash(64, 'a');
        const auto withFile = [&](const QByteArray &file) {
            return head + id + ",\"file\":" + file + rest;
        };
        // The numbers are kept as strings because a JSON number is commonly read as a double,
        // which is exact only up to 2^53. The inode here is 2^64 - 1, the largest value 64 bits
        // can hold.
        const QByteArray fields =
            "\"size\":\"5\",\"modifiedNs\":\"1700000000123456789\",\"changedNs\":"
            "\"1700000000123456789\",\"inode\":\"18446744073709551615\",\"device\":\"2049\"";
        QTest::newRow("file identity")
            << withFile("{\"exists\":true," + fields + ",\"sha256\":\"" + hash + "\"}") << true << true;
        // A missing hash still counts as a known identity, as the other fields can be compared. A
        // hash that is there but malformed does not, as a row below shows.
        QTest::newRow("file identity without a hash")
            << withFile("{\"exists\":true," + fields + ",\"sha256\":\"\"}") << true << true;
        // That there was no file is a known state of its own and needs none of the other fields.
        QTest::newRow("file identity: there was no file") << withFile("{\"exists\":false}") << true << true;
        QTest::newRow("file identity as numbers")
            << withFile(
                   "{\"exists\":true,\"size\":5,\"modifiedNs\":1,\"changedNs\":1,\"inode\":1,\"device\":1,"
                   "\"sha256\":\"\"}")
            << true << false;
        QTest::newRow("file identity, a field missing")
            << withFile("{\"exists\":true,\"size\":\"5\",\"sha256\":\"" + hash + "\"}") << true << false;
        // The right length, but "g" is not a hex digit.
        QTest::newRow("file identity, bad hash")
            << withFile("{\"exists\":true," + fields + ",\"sha256\":\"" + QByteArray(64, 'g') + "\"}") << true
            << false;
        QTest::newRow("file identity, negative size")
            << withFile("{\"exists\":true," + QByteArray(fields).replace("\"5\"", "\"-5\"") +
                        ",\"sha256\":\"\"}")
            << true << false;
        // One more than 64 bits can hold; cut off to 64 bits it would become 0 and pass for a real
        // inode. The replacement works on a copy, since replace() changes the array it is called
        // on.
        QTest::newRow("file identity, inode too large")
            << withFile("{\"exists\":true," +
                        QByteArray(fields).replace("18446744073709551615", "18446744073709551616") +
                        ",\"sha256\":\"\"}")
            << true << false;
        QTest::newRow("file identity a string") << withFile("\"same\"") << true << false;
        QTest::newRow("file identity without exists") << withFile("{" + fields + "}") << true << false;
    }
    void hostileSidecars()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        QFETCH(bool, fileKnown);
        RecoveryInfo info;
        // A marker to show that a refused sidecar leaves the caller's object as it was, and not
        // half filled.
        info.id = QStringLiteral("untouched");
        QCOMPARE(RecoveryInfo::fromJson(json, info), accepted);
        if (!accepted) {
            QCOMPARE(info.id, QStringLiteral("untouched"));
            return;
        }
        QVERIFY(info.models >= 0 && info.items >= 0);
        QCOMPARE(info.fileKnown, fileKnown);
        // The accepted rows have a path, so without a usable identity the answer has to be
        // Unknown; Same would promise something that was not checked.
        if (!fileKnown)
            QCOMPARE(info.fileNow(), RecoveredFile::Unknown);
        RecoveryInfo again;
        // What was accepted is written out and read again, so toJson() must produce text that the
        // strict reader takes, with the same values, the large inode included.
        QVERIFY(RecoveryInfo::fromJson(info.toJson(), again));
        QCOMPARE(again.id, info.id);
        QCOMPARE(again.originalPath, info.originalPath);
        QCOMPARE(again.savedAt, info.savedAt);
        QCOMPARE(again.fileKnown, info.fileKnown);
        QVERIFY(again.file.sameStat(info.file));
        QCOMPARE(again.file.sha256, info.file.sha256);
    }

    // Whether the notebook's file is still the one the edits were made on.
    void fileNow_data()
    {
        QTest::addColumn<QString>("change");
        // An enum can be a data column only when its type is known to the meta-type system, which
        // the declaration at the top of the file sees to.
        QTest::addColumn<RecoveredFile>("expected");
        QTest::newRow("untouched") << QStringLiteral("none") << RecoveredFile::Same;
        QTest::newRow("rewritten with the same bytes") << QStringLiteral("same bytes") << RecoveredFile::Same;
        QTest::newRow("replaced by another notebook") << QStringLiteral("other") << RecoveredFile::Changed;
        QTest::newRow("same size, other bytes") << QStringLiteral("same size") << RecoveredFile::Changed;
        QTest::newRow("removed") << QStringLiteral("remove") << RecoveredFile::Gone;
        QTest::newRow("identity not kept") << QStringLiteral("unknown") << RecoveredFile::Unknown;
        QTest::newRow("unsaved notebook") << QStringLiteral("unsaved") << RecoveredFile::None;
        QTest::newRow("there was no file, still none") << QStringLiteral("was none") << RecoveredFile::Same;
        QTest::newRow("there was no file, one now")
            << QStringLiteral("none then one") << RecoveredFile::Changed;
    }
    // Takes the file's identity, changes the file as the row says, and asks fileNow() to judge it.
    // The order matters: an identity taken after the change would fit the changed file.
    void fileNow()
    {
        QFETCH(QString, change);
        QFETCH(RecoveredFile, expected);
        const QString path = m_dir.filePath(QStringLiteral("identity-%1.lqy").arg(++m_folders));
        const QByteArray bytes = "0123456789abcdef";
        // Truncates first, so a shorter text leaves no rest of a longer one behind.
        const auto put = [&path](const QByteArray &data) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(data), data.size());
        };
        const bool wasNone = change == QLatin1String("was none") || change == QLatin1String("none then one");
        if (!wasNone)
            put(bytes);
        RecoveryInfo info;
        // In the "unsaved" row a file does exist on disk, but with no path kept the answer must be
        // None and not depend on it.
        info.originalPath = change == QLatin1String("unsaved") ? QString() : path;
        info.fileKnown = change != QLatin1String("unknown");
        // For the rows that start without a file this records that there was none, which is what
        // the later state is compared with.
        info.file = FileIdentity::of(path);
        // A later time, whatever the clock's step: the stat differs.
        const auto later = [&path] {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(3600),
                                  QFileDevice::FileModificationTime));
        };
        // A new file with the old 16 bytes and a later time: the stat says changed, the hash says
        // same, and the hash wins.
        if (change == QLatin1String("same bytes")) {
            QVERIFY(QFile::remove(path));
            put(bytes);
            later();
        } else if (change == QLatin1String("other")) {
            // 24 bytes in place of 16, so the size alone gives the change away and no later time
            // is needed.
            put("another notebook, longer");
        } else if (change == QLatin1String("same size")) {
            // Again 16 bytes, so the size says nothing; only the content shows that this is
            // another file.
            put("fedcba9876543210");
            later();
        } else if (change == QLatin1String("remove")) {
            QVERIFY(QFile::remove(path));
        } else if (change == QLatin1String("none then one")) {
            put(bytes);
        }
        QCOMPARE(info.fileNow(), expected);
    }
};

// Runs with a QCoreApplication and no window system, so no display is needed, while timers,
// signals and QProcess still have their event loop. The moc file is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRecovery)
#include "tst_recovery.moc"
