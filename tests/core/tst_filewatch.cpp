// Files changed by another program: the identity taken at open and save, the check before a save, and
// the watcher that follows a file replaced by a rename; our own atomic saves never count.
#include "ExternalChangeWatcher.h"
#include "FileIdentity.h"
#include "NotebookIO.h"
#include "RecoveryFixture.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

namespace {

// Runs FileIdentity and ExternalChangeWatcher against real files in a temporary folder. A test
// writes a file, takes its identity, alters the file by system calls, /bin/cp or a helper process,
// and then compares the reported state or counts signals. Each file gets a numbered folder of its
// own, so writes to one never touch the folder of another. The long watcher test is a single
// sequence: its signal counts add up and every step relies on the bytes the previous one left, so
// steps can't be moved or dropped alone.
const QString Helper = QStringLiteral(LINQUARY_BINARY_DIR "/tests/lq_reliability_helper");

// Only the first model's title varies, which is enough to give two notebooks different bytes. The
// first child is used without a check, so the fixture must hold at least one model.
std::unique_ptr<NotebookNode> tree(const QString &model)
{
    auto root = recoveryfixture::savedNotebook();
    root->child(0)->setText(model);
    return root;
}

void putBytes(const QString &path, const QByteArray &data, bool append = false)
{
    QFile f(path);
    // The bitwise or binds tighter than the conditional: the mode is either Append alone, which
    // implies writing, or WriteOnly with Truncate. A failed check leaves only this helper; the
    // caller runs on with the failure recorded.
    QVERIFY(f.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

// The second process: lq_reliability_helper loads SRC and saves it over DST (atomically, by a rename).
bool saveByAnotherProcess(const QString &source, const QString &target)
{
    QProcess p;
    p.start(Helper, {QStringLiteral("save"), source, target});
    // A helper that never started makes waitForFinished return false, and the exit code means
    // something only after a normal exit, hence the order of the three tests.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The second process writing in place, as an editor or a copy tool does: same inode, new bytes.
bool copyByAnotherProcess(const QString &source, const QString &target)
{
    return QProcess::execute(QStringLiteral("/bin/cp"), {source, target}) == 0;
}

} // namespace

class TestFileWatch : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_n = 0;
    // Makes the folder but not the file, so a caller can also use the path as one that doesn't
    // exist. The counter rises on each call: the rows of checkBeforeSave all ask for check.lqy and
    // get case folders with different numbers.
    QString fresh(const QString &name)
    {
        const QString folder = m_dir.filePath(QStringLiteral("case%1").arg(++m_n));
        QDir().mkpath(folder);
        return folder + QLatin1Char('/') + name;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFileInfo(Helper).isExecutable(), qPrintable(Helper));
    }

    void identity()
    {
        const QString path = fresh(QStringLiteral("id.lqy"));
        putBytes(path, "first content");
        const FileIdentity id = FileIdentity::of(path);
        QVERIFY(id.exists);
        // "first content" is 5 + 1 + 7 = 13 bytes.
        QCOMPARE(id.size, qint64(13));
        QCOMPARE(id.sha256.toHex(),
                 QCryptographicHash::hash("first content", QCryptographicHash::Sha256).toHex());
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(id.inode, quint64(st.st_ino));
        QCOMPARE(id.device, quint64(st.st_dev));
        QVERIFY(id.sameStat(FileIdentity::statOf(path)));
        QVERIFY(!FileIdentity::of(fresh(QStringLiteral("none.lqy"))).exists);

        // The hash made later (on a worker) is only of the file the stat described.
        QCOMPARE(FileIdentity::contentHash(path, FileIdentity::statOf(path)), id.sha256);
        // "other content" is 13 bytes too, so the size can't give the swap away. Both files exist
        // at once and therefore have different inodes, which the stat in id no longer matches
        // after the rename.
        const QString other = path + QStringLiteral(".new");
        putBytes(other, "other content");
        QCOMPARE(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        QVERIFY(FileIdentity::contentHash(path, id).isEmpty());
        // A default identity describes no file, so the result is empty although the path can be
        // read.
        QVERIFY(FileIdentity::contentHash(path, FileIdentity()).isEmpty());
    }

    void checkBeforeSave_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("expected");
        const int unchanged = int(FileIdentity::State::Unchanged),
                  changed = int(FileIdentity::State::Changed), gone = int(FileIdentity::State::Gone);
        // The expected state follows the bytes, not the stat: a new time or a new inode over
        // identical content still counts as unchanged.
        QTest::newRow("untouched") << QStringLiteral("none") << unchanged;
        QTest::newRow("touched, same bytes") << QStringLiteral("touch") << unchanged;
        QTest::newRow("same bytes by a rename") << QStringLiteral("same-rename") << unchanged;
        QTest::newRow("same size, other bytes, time kept") << QStringLiteral("same-size") << changed;
        QTest::newRow("appended") << QStringLiteral("append") << changed;
        QTest::newRow("replaced by a rename") << QStringLiteral("rename") << changed;
        QTest::newRow("removed") << QStringLiteral("remove") << gone;
        // Here the known identity is that of a missing file. A file that appears is a change, and
        // one still missing is unchanged rather than gone.
        QTest::newRow("made where there was none") << QStringLiteral("create") << changed;
        QTest::newRow("still none") << QStringLiteral("still-none") << unchanged;
    }
    void checkBeforeSave()
    {
        QFETCH(QString, change);
        QFETCH(int, expected);
        const QString path = fresh(QStringLiteral("check.lqy"));
        const bool startsEmpty = change == QLatin1String("create") || change == QLatin1String("still-none");
        if (!startsEmpty)
            putBytes(path, "0123456789");
        // Must be taken before the branches below alter the file, since it is the side that
        // compare() holds against the disk.
        const FileIdentity known = FileIdentity::of(path);
        const QByteArray native = QFile::encodeName(path);
        if (change == QLatin1String("touch")) {
            struct utimbuf t = {1000000000, 1000000000};
            QCOMPARE(::utime(native.constData(), &t), 0);
        } else if (change == QLatin1String("same-rename") || change == QLatin1String("rename")) {
            const QString other = path + QStringLiteral(".new");
            // Both contents are ten bytes long and both arrive with a new inode, so only reading
            // the bytes tells the two rows apart.
            putBytes(other, change == QLatin1String("rename") ? "9876543210" : "0123456789");
            QVERIFY(::rename(QFile::encodeName(other).constData(), native.constData()) == 0);
        } else if (change == QLatin1String("same-size")) {
            // The times are read before the write and put back after it, to the nanosecond.
            // Rewriting in place also keeps the inode and the ten-byte size, so a comparison of
            // size, inode and modification time alone would miss this change.
            struct stat st = {};
            QCOMPARE(::stat(native.constData(), &st), 0);
            putBytes(path, "abcdefghij");
            struct timespec times[2] = {st.st_atim, st.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
        } else if (change == QLatin1String("append")) {
            putBytes(path, "x", true);
        } else if (change == QLatin1String("remove")) {
            QVERIFY(QFile::remove(path));
        } else if (change == QLatin1String("create")) {
            putBytes(path, "new");
        }
        QCOMPARE(int(known.compare(path)), expected);
    }

    void anotherProcessChangesTheFile()
    {
        const QString path = fresh(QStringLiteral("watched.lqy"));
        // The other versions lie outside the watched file's folder, so writing them can't disturb
        // the watcher.
        const QString theirs = fresh(QStringLiteral("theirs.lqy"));
        const QString theirsAgain = fresh(QStringLiteral("theirs-again.lqy"));
        NotebookIO io;
        QVERIFY(io.WriteNotebook(*tree(QStringLiteral("Ours")), path));
        QVERIFY(io.WriteNotebook(*tree(QStringLiteral("Theirs")), theirs));
        QVERIFY(io.WriteNotebook(*tree(QStringLiteral("Theirs again")), theirsAgain));

        ExternalChangeWatcher watcher;
        // The fixed waits below, 200 to 400 ms, are four to eight of these intervals. A longer
        // interval needs longer waits, or a late signal would go unnoticed.
        watcher.setSettleInterval(50);
        QSignalSpy changed(&watcher, &ExternalChangeWatcher::changedExternally);
        QSignalSpy removed(&watcher, &ExternalChangeWatcher::removedExternally);
        watcher.watch(path);
        QCOMPARE(watcher.check(), FileIdentity::State::Unchanged);

        // Our own atomic save, told to the watcher right after it: not a change by another program.
        QVERIFY(io.WriteNotebook(*tree(QStringLiteral("Ours, saved again")), path));
        // Comes before qWait runs the event loop. Without it the known identity would still be
        // that of "Ours", and the newly saved bytes would count as a change.
        watcher.fileSaved();
        // Proving that no signal comes takes a fixed wait; QTRY_COMPARE would pass at once on a
        // count of 0.
        QTest::qWait(400);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(watcher.check(), FileIdentity::State::Unchanged);

        // Another process saves over it by a rename: reported once, and the check says so.
        QVERIFY(saveByAnotherProcess(theirs, path));
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), path);
        // Reporting a change doesn't accept it: the known identity stays as it was until watch()
        // or fileSaved() is called.
        QCOMPARE(watcher.check(), FileIdentity::State::Changed);
        QTest::qWait(300);
        QCOMPARE(changed.count(), 1);

        // The watch followed the new file: a second replacement is seen too.
        QVERIFY(saveByAnotherProcess(theirsAgain, path));
        QTRY_COMPARE(changed.count(), 2);

        // Reloaded (or overwritten on request): the new identity is the known one.
        watcher.watch(path);
        QCOMPARE(watcher.check(), FileIdentity::State::Unchanged);

        // Written in place by another program (same inode).
        QVERIFY(copyByAnotherProcess(theirs, path));
        // cp empties the file and then fills it, which can notify more than once; the total must
        // still rise by just one, from 2 to 3.
        QTRY_COMPARE(changed.count(), 3);
        QCOMPARE(watcher.check(), FileIdentity::State::Changed);

        // Removed.
        QVERIFY(QFile::remove(path));
        QTRY_COMPARE(removed.count(), 1);
        QCOMPARE(watcher.check(), FileIdentity::State::Gone);
        QTest::qWait(200);
        QCOMPARE(removed.count(), 1);

        // Put back by another program: a change again.
        QVERIFY(saveByAnotherProcess(theirs, path));
        // No new watch() call was made after the removal, so the watcher has to notice the path
        // coming back by itself. The known identity is still the "Theirs again" file taken at the
        // last watch(), so the "Theirs" bytes differ from it.
        QTRY_COMPARE(changed.count(), 4);
        QCOMPARE(removed.count(), 1);

        watcher.stop();
        QVERIFY(saveByAnotherProcess(theirsAgain, path));
        QTest::qWait(300);
        QCOMPARE(changed.count(), 4);
    }

    void sameBytesAreNoChange()
    {
        const QString path = fresh(QStringLiteral("same.lqy"));
        NotebookIO io;
        QVERIFY(io.WriteNotebook(*tree(QStringLiteral("Same")), path));
        const QString copy = fresh(QStringLiteral("copy.lqy"));
        QVERIFY(QFile::copy(path, copy));
        ExternalChangeWatcher watcher;
        watcher.setSettleInterval(50);
        QSignalSpy changed(&watcher, &ExternalChangeWatcher::changedExternally);
        // The identity is passed in here, where the test above lets watch() work with the path
        // alone.
        watcher.watch(path, FileIdentity::of(path));
        // A sync tool writing back the very same bytes.
        QVERIFY(saveByAnotherProcess(copy, path));
        QTest::qWait(400);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(watcher.check(), FileIdentity::State::Unchanged);
    }
};

QTEST_GUILESS_MAIN(TestFileWatch)
#include "tst_filewatch.moc"
