// The base copy (the notebook as last loaded or saved, beside its backups) and the conflict copies a
// syncing tool leaves beside a notebook.
#include "BackupStore.h"
#include "BaseCopy.h"
#include "ConflictCopy.h"
#include "NotebookDump.h"
#include "NotebookIO.h"
#include "RecoveryFixture.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives an empty array, just like an empty file. Where two results
// are compared, the notebook has been written first, so an unreadable base copy cannot match it.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Versions share the tree of savedNotebook() and differ in the first child's text, so version(1)
// and version(2) never compare equal, in a dump or byte by byte.
std::unique_ptr<NotebookNode> version(int n)
{
    auto root = recoveryfixture::savedNotebook();
    root->child(0)->setText(QStringLiteral("Work, version %1").arg(n));
    return root;
}

} // namespace

// Lets addColumn() and QFETCH carry the enum through the test table, which stores its cells by
// meta type. The macro has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(ConflictCopySource)

class TestBaseCopy : public QObject
{
    Q_OBJECT
private:
    // One directory serves the whole run and is removed with the test object.
    QTemporaryDir m_dir;
    // Never reset between tests, as the folder names rely on it to be unique.
    int m_n = 0;

    // The counter is shared by all names: a first call with "docs" gives docs1, a following one
    // with "backups" gives backups2. No test therefore meets files left by another.
    QString fresh(const QString &what)
    {
        const QString f = m_dir.filePath(what + QString::number(++m_n));
        QDir().mkpath(f);
        return f;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void keptExactlyReplacedAndPerNotebook()
    {
        const QString docs = fresh(QStringLiteral("docs"));
        const QString work = docs + QStringLiteral("/work.lqy");
        const QString home = docs + QStringLiteral("/home.lqy");
        const QString backups = fresh(QStringLiteral("backups"));
        // Both objects get the same root folder, so the test can check that the base lands in the
        // very folder the store assigns to that notebook.
        BaseCopy base(backups);
        BackupStore store(backups);
        NotebookIO io;

        // Before the first keep there is no base, and loading reports a status instead of
        // returning a notebook.
        QVERIFY(!base.has(work));
        QCOMPARE(base.load(work).status, NotebookLoadResult::Status::NotANotebook);
        QVERIFY(io.WriteNotebook(*version(1), work));
        QVERIFY(io.WriteNotebook(*version(7), home));
        // The identity is taken right after the write, with nothing touching the file in between,
        // so keep() finds it unchanged and copies it.
        const BaseCopyResult first = base.keep(work, FileIdentity::statOf(work));
        QCOMPARE(first.status, BaseCopyResult::Status::Kept);
        QVERIFY(base.keep(home, FileIdentity::statOf(home)).ok());

        // An exact copy, a file of its own, in the notebook's backup folder but never listed as a backup.
        QCOMPARE(first.baseFile, base.fileFor(work));
        QCOMPARE(QFileInfo(first.baseFile).absolutePath(), store.folderFor(work));
        QCOMPARE(bytesOf(first.baseFile), bytesOf(work));
        // Equal bytes would also come from a hard link, through which a write in place to the
        // notebook would change the base too. Different inode numbers rule that out; both files
        // lie under one temporary directory.
        struct stat b = {}, n = {};
        QCOMPARE(::stat(QFile::encodeName(first.baseFile).constData(), &b), 0);
        QCOMPARE(::stat(QFile::encodeName(work).constData(), &n), 0);
        QVERIFY(b.st_ino != n.st_ino);
        QVERIFY(store.backups(work).empty());
        QVERIFY(QFileInfo::exists(store.folderFor(work) + QStringLiteral("/notebook.json")));

        // Each notebook its own; the next keep replaces the one before, leaving nothing beside it.
        QVERIFY(base.fileFor(work) != base.fileFor(home));
        // The two notebooks hold versions 1 and 7, so a base stored under the wrong notebook would
        // show in the dump.
        QCOMPARE(dumpNotebook(*base.load(home).root), dumpNotebook(*version(7)));
        QVERIFY(io.WriteNotebook(*version(2), work));
        QVERIFY(base.keep(work, FileIdentity::statOf(work)).ok());
        QCOMPARE(bytesOf(base.fileFor(work)), bytesOf(work));
        QCOMPARE(dumpNotebook(*base.load(work).root), dumpNotebook(*version(2)));
        // Hidden files are listed too, so a leftover temporary file whose name starts with a dot
        // would make the comparison fail.
        QCOMPARE(QDir(store.folderFor(work)).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("base.lqy"), QStringLiteral("notebook.json")}));
        // Replacing the base of one notebook must not touch the other's.
        QCOMPARE(dumpNotebook(*base.load(home).root), dumpNotebook(*version(7)));
    }

    // A file another program wrote after it was read is not the version the window holds: no base,
    // rather than a wrong one.
    void fileChangedSinceReadLeavesNoBase()
    {
        const QString path = fresh(QStringLiteral("docs")) + QStringLiteral("/work.lqy");
        BaseCopy base(fresh(QStringLiteral("backups")));
        NotebookIO io;
        QVERIFY(io.WriteNotebook(*version(1), path));
        // A base has to exist first: only then does the later has() check prove that a stale one
        // is removed, not merely that no new one is written.
        QVERIFY(base.keep(path, FileIdentity::statOf(path)).ok());
        // Stands for the moment the window read the file. It is taken before version 2 is written,
        // so it no longer fits the file when keep() gets it.
        const FileIdentity read = FileIdentity::statOf(path);
        QVERIFY(io.WriteNotebook(*version(2), path));
        const BaseCopyResult result = base.keep(path, read);
        QCOMPARE(result.status, BaseCopyResult::Status::Forgotten);
        QVERIFY(!base.has(path));
        // And one that is gone altogether.
        QVERIFY(QFile::remove(path));
        // A missing notebook counts as changed, not as an error: the status is Forgotten, not
        // Failed.
        QCOMPARE(base.keep(path, read).status, BaseCopyResult::Status::Forgotten);
    }

    void unwritableFolderSaysWhere()
    {
        const QString path = fresh(QStringLiteral("docs")) + QStringLiteral("/work.lqy");
        const QString backups = fresh(QStringLiteral("backups"));
        NotebookIO io;
        QVERIFY(io.WriteNotebook(*version(1), path));
        // A file where the folder should be.
        BaseCopy blocked(backups + QStringLiteral("/file"));
        QFile inTheWay(backups + QStringLiteral("/file"));
        QVERIFY(inTheWay.open(QIODevice::WriteOnly));
        inTheWay.close();
        const BaseCopyResult result = blocked.keep(path, FileIdentity::statOf(path));
        QCOMPARE(result.status, BaseCopyResult::Status::Failed);
        // The failure points at the path element that blocks the folder, not at the notebook or
        // the base file.
        QCOMPARE(result.failure.kind, FileFailureKind::NotAFolder);
        QCOMPARE(result.failure.element, backups + QStringLiteral("/file"));

        // Permission bits do not stop root, so the rest could not fail as expected. The blocked
        // folder above has been checked by then.
        if (::geteuid() == 0)
            QSKIP("root writes into any folder");
        // A folder that may not be written: the failure names the base file.
        BaseCopy base(backups + QStringLiteral("/kept"));
        // This keep succeeds and creates the folder, which must exist before its write permission
        // can be taken away.
        QVERIFY(base.keep(path, FileIdentity::statOf(path)).ok());
        const QString folder = QFileInfo(base.fileFor(path)).absolutePath();
        // Reading and searching stay allowed, so the old base can still be found, but no entry can
        // be created, renamed or replaced.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        // A failing QCOMPARE returns from the test at once; the guard still gives the permission
        // back, without which the temporary directory could not be emptied.
        auto restore = qScopeGuard(
            [&] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        QVERIFY(io.WriteNotebook(*version(2), path));
        const BaseCopyResult denied = base.keep(path, FileIdentity::statOf(path));
        QCOMPARE(denied.status, BaseCopyResult::Status::Failed);
        QCOMPARE(denied.failure.file, base.fileFor(path));
        QVERIFY(!denied.failure.reason.isEmpty());
    }

    void conflictCopyNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("notebook");
        QTest::addColumn<ConflictCopySource>("source");
        using S = ConflictCopySource;
        const QString work = QStringLiteral("work.lqy");
        QTest::newRow("syncthing") << "work.sync-conflict-20270101-093000-ABCDEFG.lqy" << work
                                   << S::Syncthing;
        // Dots in the notebook's own name do not end it: everything before the ".sync-conflict-"
        // marker belongs to the name.
        QTest::newRow("syncthing, dotted name") << "my.work.sync-conflict-20261231-235959-Q2W3E4R.lqy"
                                                << "my.work.lqy" << S::Syncthing;
        QTest::newRow("nextcloud") << "work (conflicted copy 2027-01-01 093000).lqy" << work << S::Nextcloud;
        QTest::newRow("nextcloud, with user")
            << "work (conflicted copy alice 2027-01-01 093000).lqy" << work << S::Nextcloud;
        // An owner and a date without a time mark this form; the Nextcloud rows carry a time as
        // well.
        QTest::newRow("dropbox") << "work (Laptop's conflicted copy 2027-01-01).lqy" << work << S::Dropbox;
        QTest::newRow("dropbox, second one")
            << "work (Anna Schmidt's conflicted copy 2027-01-01) (1).lqy" << work << S::Dropbox;
        // Brackets and stars must be taken literally, not as a wildcard or regular expression.
        QTest::newRow("name with brackets and stars") << "[a]*.sync-conflict-20270101-093000-ABCDEFG.lqy"
                                                      << "[a]*.lqy" << S::Syncthing;
        QTest::newRow("the notebook itself") << work << work << S::None;
        QTest::newRow("another notebook's copy")
            << "home.sync-conflict-20270101-093000-ABCDEFG.lqy" << work << S::None;
        // "workshop" begins with "work", but the marker has to follow the notebook's name
        // directly.
        QTest::newRow("name only begins the same")
            << "workshop.sync-conflict-20270101-093000-ABCDEFG.lqy" << work << S::None;
        QTest::newRow("another suffix")
            << "work.sync-conflict-20270101-093000-ABCDEFG.txt" << work << S::None;
        // The date has seven digits here instead of eight.
        QTest::newRow("date too short") << "work.sync-conflict-2027011-093000-ABCDEFG.lqy" << work << S::None;
        QTest::newRow("no device id") << "work.sync-conflict-20270101-093000.lqy" << work << S::None;
        QTest::newRow("nextcloud without time") << "work (conflicted copy 2027-01-01).lqy" << work << S::None;
        // In a regular expression "$" also matches before a final line feed, so a pattern ended
        // that way would accept this name.
        QTest::newRow("a line feed after it") << "work.sync-conflict-20270101-093000-ABCDEFG.lqy\n"
                                              << work << S::None;
        QTest::newRow("a folder in the name")
            << "work (a/b conflicted copy 2027-01-01).lqy" << work << S::None;
        QTest::newRow("a save's temporary") << ".work.lqy.lqsave-123-abc" << work << S::None;
    }

    void conflictCopyNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, notebook);
        QFETCH(ConflictCopySource, source);
        // Names alone decide; none of these files exists.
        QCOMPARE(ConflictCopy::sourceOf(file, notebook), source);
    }

    void conflictCopiesBesideANotebook()
    {
        const QString docs = fresh(QStringLiteral("docs"));
        const QStringList names = {
            QStringLiteral("work.lqy"), QStringLiteral("work.sync-conflict-20270101-093000-ABCDEFG.lqy"),
            QStringLiteral("work (conflicted copy 2027-01-01 093000).lqy"),
            QStringLiteral("home.sync-conflict-20270101-093000-ABCDEFG.lqy"), QStringLiteral("notes.txt")};
        // The files stay empty, so a conflict copy is found without its content being a notebook.
        for (const QString &name : names) {
            QFile file(docs + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QDir().mkpath(docs + QStringLiteral("/work (Laptop's conflicted copy 2027-01-01).lqy")); // a folder
        // The result holds full paths in a fixed order. The notebook itself, the other notebook's
        // copy, the text file and the folder are left out, though the folder's name fits the
        // Dropbox form.
        QCOMPARE(ConflictCopy::besides(docs + QStringLiteral("/work.lqy")),
                 QStringList({docs + QStringLiteral("/work (conflicted copy 2027-01-01 093000).lqy"),
                              docs + QStringLiteral("/work.sync-conflict-20270101-093000-ABCDEFG.lqy")}));
        // The notebook asked about need not exist, and notes.txt is no conflict copy of it for
        // sharing its base name.
        QVERIFY(ConflictCopy::besides(docs + QStringLiteral("/notes.lqy")).isEmpty());
    }
};

// Runs without a GUI application object, so the test needs no display.
QTEST_GUILESS_MAIN(TestBaseCopy)
#include "tst_basecopy.moc"
