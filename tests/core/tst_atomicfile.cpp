// AtomicFile: replacing a file in one rename, keeping its permissions, and cleaning up only what earlier
// killed saves of the same file left behind.
#include "AtomicFile.h"
#include "NotebookIO.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Gives an empty array both for an empty file and for one that cannot be opened, so the checks
// compare with text that is not empty.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A check that fails in here returns from put() alone: the test is marked as failed, but the
// caller runs on.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Hidden and system entries are listed too, because the temporary files of a save start with a dot
// and a plain listing would miss them.
QStringList entries(const QString &folder)
{
    QStringList list =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Sorted by QString's own order, so that a test can sort its expected names with
    // QStringList::sort() and compare the two lists directly.
    list.sort();
    return list;
}

// A pid no process has: a child that has exited and been reaped.
pid_t deadPid()
{
    const pid_t pid = ::fork();
    // _exit() skips the exit handlers and the stdio buffers the child inherited from the test. The
    // parent then waits for it, since an exited child that nobody has reaped still holds its pid.
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

} // namespace

// Most checks read the target's bytes and the exact listing of its folder, so a forgotten
// temporary file fails a test as surely as wrong contents do. That needs a folder of its own for
// each run, which freshFolder() gives. The switches that refuse unnamed files or a change of owner
// are static: they hold for every AtomicFile in the process, NotebookIO's saves included, until
// cleanup() resets them.
class TestAtomicFile : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Raised before each use, so the folders are named 1, 2, 3 and so on, and the rows of one test
    // do not share a folder either.
    int m_case = 0;

    QString freshFolder()
    {
        const QString folder = m_dir.filePath(QString::number(++m_case));
        // QVERIFY returns without a value and cannot stand in a function that returns a string, so
        // a failure here ends the whole program.
        if (!QDir().mkpath(folder))
            qFatal("cannot create %s", qPrintable(folder));
        return folder;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Moves the standard locations to test folders, away from the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    // Qt Test runs this after each row, also after one that failed or was skipped, so a switch set
    // by one row cannot reach the next.
    void cleanup()
    {
        AtomicFile::setUnnamedFilesRefused(false);
        AtomicFile::setOwnerChangeRefused(false);
    }

    // Both rows must give the same result; only the way the temporary file is made differs.
    // discardLeavesOld() uses these rows as well.
    void commitReplaces_data()
    {
        QTest::addColumn<bool>("unnamedRefused");
        QTest::newRow("unnamed file") << false;
        QTest::newRow("named fallback") << true;
    }

    // The old bytes stay until the commit; afterwards the target holds the new ones with its old
    // permission bits, and nothing else is in the folder.
    void commitReplaces()
    {
        QFETCH(bool, unnamedRefused);
        AtomicFile::setUnnamedFilesRefused(unnamedRefused);
        const QString folder = freshFolder();
        const QString path = folder + QStringLiteral("/notebook.lqy");
        put(path, "old");
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

        AtomicFile file;
        QVERIFY2(file.open(path), qPrintable(file.errorString()));
        QCOMPARE(file.isUnnamed(), !unnamedRefused);
        // An unnamed file does not show in the folder, so only the notebook is listed. The
        // fallback has a name from open() to commit(), which makes two entries.
        QCOMPARE(entries(folder).size(), unnamedRefused ? 2 : 1);
        QVERIFY(file.write("new contents", 12));
        // What is written goes to the temporary file, so a reader of the path still gets the old
        // bytes at this point.
        QCOMPARE(contents(path), QByteArray("old"));
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
        QVERIFY(!file.isOpen());
        QCOMPARE(file.errorString(), QString());

        QCOMPARE(contents(path), QByteArray("new contents"));
        // The mask drops the digit 0x0700, which holds the rights of the user running the test and
        // not a permission of the file. What remains is 0x4000 + 0x2000 + 0x0040, that is mode
        // 0640.
        QCOMPARE(QFileInfo(path).permissions() & 0x7077,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QCOMPARE(entries(folder), QStringList{QStringLiteral("notebook.lqy")});
    }

    // A new target gets 0666 less the umask, like any file the program creates.
    // A save by root of somebody else's file leaves it theirs. A process that may not give files away
    // keeps at least the group, and says so when the old owner or group may have lost access.
    void keepsOwnerAndGroup_data()
    {
        // The first three columns are what the save meets, the last three what must come of it. A
        // refusal alone does not bring a warning: the mode decides whether anybody lost access.
        QTest::addColumn<bool>("ownerRefused");
        QTest::addColumn<bool>("groupRefused");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("ownerKept");
        QTest::addColumn<bool>("groupKept");
        QTest::addColumn<bool>("warning");
        QTest::newRow("owner and group kept") << false << false << 0640 << true << true << false;
        // With 0640 only the owner may write. Once the file belongs to the process, the old owner
        // has at most the group's right to read.
        QTest::newRow("owner refused, group kept: the owner loses writing")
            << true << false << 0640 << false << true << true;
        // The owner is lost here too, but 0666 lets everybody read and write, so nobody has lost
        // anything and no warning is due.
        QTest::newRow("owner refused, but everybody may read and write")
            << true << false << 0666 << false << true << false;
        QTest::newRow("owner and group refused") << true << true << 0640 << false << false << true;
    }
    // Saves a file of nobody and the group users twice, once through AtomicFile and once through
    // NotebookIO, and expects the same owner, group, mode and warning from both.
    void keepsOwnerAndGroup()
    {
        QFETCH(bool, ownerRefused);
        QFETCH(bool, groupRefused);
        QFETCH(int, mode);
        QFETCH(bool, ownerKept);
        QFETCH(bool, groupKept);
        QFETCH(bool, warning);
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        const passwd *nobody = ::getpwnam("nobody");
        const group *users = ::getgrnam("users");
        if (!nobody || !users)
            QSKIP("no user nobody or group users here");
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = users->gr_gid;
        const QString path = freshFolder() + QStringLiteral("/theirs.lqy");
        put(path, "old");
        const QByteArray native = QFile::encodeName(path);
        QCOMPARE(::chown(native.constData(), uid, gid), 0);
        QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);

        // Makes root behave like a process that may not give files away, which is how the refused
        // rows can run in the same process that needs root for its chown() calls.
        AtomicFile::setOwnerChangeRefused(ownerRefused, groupRefused);
        AtomicFile file;
        QVERIFY(file.open(path));
        QVERIFY(file.write("new", 3));
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
        QCOMPARE(contents(path), QByteArray("new"));
        struct stat st = {};
        QCOMPARE(::stat(native.constData(), &st), 0);
        // A file whose owner could not be restored stays with the user who wrote it, the effective
        // user of this process.
        QCOMPARE(st.st_uid, ownerKept ? uid : ::geteuid());
        QCOMPARE(st.st_gid, groupKept ? gid : ::getegid());
        // The mask takes in the set-user-ID, set-group-ID and sticky bits as well. The mode must
        // come out unchanged even where the owner or the group did not.
        QCOMPARE(int(st.st_mode & 07777), mode);
        QCOMPARE(!file.warningString().isEmpty(), warning);
        if (warning)
            qInfo("%s", qPrintable(file.warningString()));

        // A notebook save goes the same way and passes the warning on.
        QCOMPARE(::chown(native.constData(), uid, gid), 0);
        // The first save may have left the file to root, so owner, group and mode are set again
        // and the second save starts from the same state.
        QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);
        NotebookNode root;
        root.appendChild(std::make_unique<NotebookNode>(QStringLiteral("Model")));
        NotebookIO io;
        QVERIFY2(io.WriteNotebook(root, path), qPrintable(io.lastError().reason));
        QCOMPARE(::stat(native.constData(), &st), 0);
        QCOMPARE(st.st_uid, ownerKept ? uid : ::geteuid());
        QCOMPARE(st.st_gid, groupKept ? gid : ::getegid());
        QCOMPARE(int(st.st_mode & 07777), mode);
        // The text must be the same, not merely present. In the rows without a warning both are
        // empty.
        QCOMPARE(io.warningString(), file.warningString());
    }

    void newTargetFollowsUmask()
    {
        const QString folder = freshFolder();
        const QString path = folder + QStringLiteral("/new.lqy");
        // 0666 without the bits of 027 is 0640, the mode checked below. The umask belongs to the
        // whole process, so the result is collected in ok and the old umask put back before a
        // failing check can leave the test.
        const mode_t old = ::umask(027);
        AtomicFile file;
        const bool ok = file.open(path) && file.write("x", 1) && file.commit();
        ::umask(old);
        QVERIFY2(ok, qPrintable(file.errorString()));
        QCOMPARE(QFileInfo(path).permissions() & 0x7077,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }

    void discardLeavesOld_data() { commitReplaces_data(); }

    // Gives up a save in both ways, by destroying the object and by discard(). The listing at the
    // end covers both: a file left by the first would bear the pid of this running process, which
    // the second open() does not clear away.
    void discardLeavesOld()
    {
        QFETCH(bool, unnamedRefused);
        AtomicFile::setUnnamedFilesRefused(unnamedRefused);
        const QString folder = freshFolder();
        const QString path = folder + QStringLiteral("/notebook.lqy");
        put(path, "old");
        {
            AtomicFile file;
            QVERIFY(file.open(path));
            QVERIFY(file.write("new", 3));
        } // destroyed without a commit
        AtomicFile file;
        QVERIFY(file.open(path));
        QVERIFY(file.write("new", 3));
        file.discard();
        QCOMPARE(contents(path), QByteArray("old"));
        QCOMPARE(entries(folder), QStringList{QStringLiteral("notebook.lqy")});
    }

    // Only this target's hidden leftovers of processes that are gone, and only regular files, go.
    void staleLeftoversRemoved()
    {
        const QString folder = freshFolder();
        const QString path = folder + QStringLiteral("/notebook.lqy");
        put(path, "old");
        const QString dead = QString::number(deadPid());
        // The form of a temporary name: a dot, the target's name, ".lqsave-", the pid of the
        // saving process, a hyphen and a random part.
        const QString stale = QStringLiteral(".notebook.lqy.lqsave-%1-xxxx").arg(dead);
        // Each name misses one condition for removal: the process still runs, the random part has
        // a dot or is absent, the name belongs to another target, or it has another form
        // altogether.
        const QStringList kept = {
            QStringLiteral(".notebook.lqy.lqsave-%1-xxxx").arg(::getpid()),  // a save still running
            QStringLiteral(".notebook.lqy.lqsave-%1-xxxx").arg(::getppid()), // ditto
            QStringLiteral(".notebook.lqy.lqsave-%1-x.y").arg(dead),         // not one of our names
            QStringLiteral(".notebook.lqy.lqsave-%1").arg(dead),
            QStringLiteral(".other.lqy.lqsave-%1-xxxx").arg(dead), // another file's
            QStringLiteral("notebook.lqy.backup"),
            QStringLiteral("notebook.lqy.DhkeTx"),
        };
        put(folder + QLatin1Char('/') + stale, "leftover");
        for (const QString &name : kept)
            put(folder + QLatin1Char('/') + name, "keep");
        // The name fits in full and its process is gone, so only its being a folder keeps it.
        const QString staleFolder = QStringLiteral(".notebook.lqy.lqsave-%1-dir0").arg(dead);
        QVERIFY(QDir(folder).mkdir(staleFolder));

        AtomicFile file;
        QVERIFY(file.open(path));
        QVERIFY(file.write("new", 3));
        QVERIFY2(file.commit(), qPrintable(file.errorString()));

        // Everything put there must still be there except the one stale file.
        QStringList expected = kept;
        expected << staleFolder << QStringLiteral("notebook.lqy");
        expected.sort();
        QCOMPARE(entries(folder), expected);
        QCOMPARE(contents(path), QByteArray("new"));
    }

    // The pid must be a plain positive number that fits its type and the random part must not be
    // empty or hold a dot, since a name that matches may be deleted.
    void temporaryNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("ours") << QByteArray(".a.lqy.lqsave-123-Ab9xYz") << true;
        QTest::newRow("no random") << QByteArray(".a.lqy.lqsave-123-") << false;
        QTest::newRow("no pid") << QByteArray(".a.lqy.lqsave--abc") << false;
        // Zero is the pid of no single process; kill() takes it to mean the caller's process
        // group.
        QTest::newRow("pid zero") << QByteArray(".a.lqy.lqsave-0-abc") << false;
        // Common number parsers accept a leading sign, so the digits need a check of their own.
        QTest::newRow("signed pid") << QByteArray(".a.lqy.lqsave-+12-abc") << false;
        // 99999999999 is beyond the largest 32-bit integer, 2147483647, and must not wrap round to
        // some other pid.
        QTest::newRow("huge pid") << QByteArray(".a.lqy.lqsave-99999999999-abc") << false;
        QTest::newRow("suffix") << QByteArray(".a.lqy.lqsave-12-abc.bak") << false;
        QTest::newRow("other target") << QByteArray(".b.lqy.lqsave-12-abc") << false;
        QTest::newRow("not hidden") << QByteArray("a.lqy.lqsave-12-abc") << false;
    }

    // Only the form of the name is judged: pid 123 matches whether or not such a process runs. The
    // target is given by its bare name, without a folder or the leading dot.
    void temporaryNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, matches);
        QCOMPARE(AtomicFile::isTemporaryName(name, "a.lqy"), matches);
    }

    // A failed write says why in the system's words, and the commit that follows leaves the target.
    void writeFailureGivesReason()
    {
        const QString folder = freshFolder();
        const QString path = folder + QStringLiteral("/notebook.lqy");
        put(path, "old");
        AtomicFile file;
        QVERIFY(file.open(path));

        struct rlimit saved = {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default SIGXFSZ ends the process. Ignored, it lets write() fail with EFBIG, which is
        // the failure wanted here.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered, because a process without privileges may raise that
        // again up to the hard limit.
        struct rlimit limited = saved;
        limited.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        // Twice the limit: the system can take the first 4096 bytes and refuse the rest, so a
        // short write must not pass for success.
        const QByteArray data(8192, 'x');
        // The limit holds for every file the process writes, a test log included, so it and the
        // signal handler are put back before the first check.
        const bool written = file.write(data.constData(), data.size());
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!written);
        QCOMPARE(file.error(), EFBIG);
        QCOMPARE(file.errorString(), QString::fromLocal8Bit(std::strerror(EFBIG)));
        file.discard();
        QCOMPARE(contents(path), QByteArray("old"));
        QCOMPARE(entries(folder), QStringList{QStringLiteral("notebook.lqy")});
    }

    // A folder the user cannot write to: the reason, and no change.
    void readOnlyFolder()
    {
        if (::geteuid() == 0)
            QSKIP("root writes everywhere");
        const QString folder = freshFolder();
        const QString path = folder + QStringLiteral("/notebook.lqy");
        put(path, "old");
        // The folder can still be entered and the notebook found in it, but no new entry can be
        // made.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        AtomicFile file;
        // The result is kept and the rights are given back before it is checked; otherwise a
        // failure would leave a folder that QTemporaryDir cannot empty.
        const bool opened = file.open(path);
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(!opened);
        QCOMPARE(file.error(), EACCES);
        QCOMPARE(file.errorString(), QString::fromLocal8Bit(std::strerror(EACCES)));
    }

    // A symbolic link stays a link; the file it names is replaced.
    void followsSymlink()
    {
        const QString folder = freshFolder();
        const QString real = folder + QStringLiteral("/real.lqy");
        const QString link = folder + QStringLiteral("/link.lqy");
        put(real, "old");
        QVERIFY(QFile::link(real, link));
        // A rename onto the link's own path would replace the link, so the save has to find the
        // real file first and work beside that.
        AtomicFile file;
        QVERIFY(file.open(link));
        QVERIFY(file.write("new", 3));
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(contents(real), QByteArray("new"));
    }

    // As the kernel's fs.protected_symlinks: in a sticky folder everybody may write to, a link is followed
    // only when it is ours or the folder owner's; another user's link fails the open, naming it, and the
    // file it names stays as it was.
    void protectedSymlinks_data()
    {
        QTest::addColumn<bool>("sticky");
        QTest::addColumn<bool>("linkTheirs");
        QTest::addColumn<bool>("folderTheirs");
        QTest::addColumn<bool>("toFolder");
        QTest::addColumn<bool>("followed");
        QTest::newRow("our link in a sticky shared folder") << true << false << false << false << true;
        QTest::newRow("another user's link in a sticky shared folder")
            << true << true << false << false << false;
        // Here the link is a folder on the way to the file and not the last part of the path, so
        // checking the last part alone would miss it.
        QTest::newRow("another user's link to a folder, in a sticky shared folder")
            << true << true << false << true << false;
        // Link and folder both belong to nobody, so the link's owner is the folder's owner and the
        // link is followed.
        QTest::newRow("the folder owner's link") << true << true << true << false << true;
        QTest::newRow("another user's link in a shared folder that is not sticky")
            << false << true << false << false << true;
    }
    void protectedSymlinks()
    {
        QFETCH(bool, sticky);
        QFETCH(bool, linkTheirs);
        QFETCH(bool, folderTheirs);
        QFETCH(bool, toFolder);
        QFETCH(bool, followed);
        const passwd *nobody = ::getpwnam("nobody");
        // The row with our own link and folder runs for any user; only the rows that need a
        // foreign owner are skipped.
        if ((linkTheirs || folderTheirs) && (::geteuid() != 0 || !nobody))
            QSKIP("only root can make a link that belongs to another user");
        const QString outside = freshFolder() + QStringLiteral("/mine.lqy");
        put(outside, "old");
        // Made under /tmp as a shared folder would be: everybody may write, and maybe only remove their own.
        QTemporaryDir shared(QDir::tempPath() + QStringLiteral("/lq-shared-XXXXXX"));
        QVERIFY(shared.isValid());
        const QByteArray folder = QFile::encodeName(shared.path());
        // QTemporaryDir makes a folder for its owner alone. chmod() is not subject to the umask,
        // so the mode is exactly 01777 or 0777.
        QCOMPARE(::chmod(folder.constData(), sticky ? 01777 : 0777), 0);
        const QString linkName = toFolder ? QStringLiteral("folder") : QStringLiteral("notebook.lqy");
        const QString link = shared.filePath(linkName);
        QVERIFY(QFile::link(toFolder ? QFileInfo(outside).absolutePath() : outside, link));
        // In the folder row the path runs through the link, as in "folder/mine.lqy"; otherwise the
        // link is itself the path to be saved.
        const QString target = toFolder ? link + QStringLiteral("/mine.lqy") : link;
        // lchown() changes the link and not the file it names. A group of -1 leaves the group as
        // it is.
        if (linkTheirs)
            QCOMPARE(::lchown(QFile::encodeName(link).constData(), nobody->pw_uid, gid_t(-1)), 0);
        if (folderTheirs)
            QCOMPARE(::chown(folder.constData(), nobody->pw_uid, gid_t(-1)), 0);

        AtomicFile file;
        const bool opened = file.open(target);
        QCOMPARE(opened, followed);
        if (opened) {
            QVERIFY(file.write("new", 3));
            QVERIFY2(file.commit(), qPrintable(file.errorString()));
            QCOMPARE(contents(outside), QByteArray("new"));
        } else {
            // The kernel's own rule refuses with the same code. The message has to name the link,
            // since the code alone does not tell which part of the path was refused.
            QCOMPARE(file.error(), EACCES);
            QVERIFY2(file.errorString().contains(link), qPrintable(file.errorString()));
            // A commit after a failed open must fail too and leave the file alone.
            QVERIFY(!file.commit());
            QCOMPARE(contents(outside), QByteArray("old"));
            // A notebook save goes the same way and says why.
            NotebookNode root;
            root.appendChild(std::make_unique<NotebookNode>(QStringLiteral("Model")));
            NotebookIO io;
            QVERIFY(!io.WriteNotebook(root, target));
            QVERIFY2(io.lastError().reason.contains(link), qPrintable(io.lastError().reason));
            QCOMPARE(contents(outside), QByteArray("old"));
        }
        QVERIFY(QFileInfo(link).isSymLink());
        // Followed or refused, the save leaves nothing behind, neither beside the link nor, as the
        // next line checks, beside the file it names.
        QCOMPARE(entries(shared.path()), QStringList{linkName});
        QCOMPARE(entries(QFileInfo(outside).absolutePath()), QStringList{QStringLiteral("mine.lqy")});
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
