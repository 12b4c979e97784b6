// Automatic backups: the file a save replaces is kept, pruned to the newest ten and one a day for two
// weeks, restored as an unsaved notebook, and a backup that cannot be made never stops the save.
#include "BackupStore.h"
#include "NotebookDump.h"
#include "NotebookIO.h"
#include "RecoveryFixture.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A notebook that differs for each n: the number is in the first model's text, and the second
// model gets n % 5 further items. Version 2 has two of them, version 5 none, yet its text still
// tells it from version 0.
std::unique_ptr<NotebookNode> version(int n)
{
    auto root = recoveryfixture::savedNotebook();
    root->child(0)->setText(QStringLiteral("Work, version %1").arg(n));
    for (int i = 0; i < n % 5; ++i)
        root->child(1)->appendChild(recoveryfixture::item(
            QStringLiteral("Extra %1").arg(i), QStringLiteral("extra/%1").arg(i), QStringLiteral("Http")));
    return root;
}

// Compares notebooks by what they hold and not by their bytes. The path must be that of a notebook
// that loads, since the root is used without a check.
QString dumpFile(const QString &path)
{
    NotebookIO io;
    return dumpNotebook(*io.LoadNotebook(path).root);
}

} // namespace

// The tests follow the order of a real save: backUpBeforeSave() first, while the path still holds
// the old version, then WriteNotebook(). A backup therefore always holds the version before the
// one just written. Each store gets a root folder of its own, and where times matter the test sets
// the store's clock itself, so that days pass without waiting.
class TestBackups : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_n = 0;

    // One counter serves all names, so "docs" and "backups" may be asked for again and again and
    // still give new folders.
    QString fresh(const QString &what)
    {
        const QString f = m_dir.filePath(what + QString::number(++m_n));
        QDir().mkpath(f);
        return f;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // Only the default is looked at here; the stores below are all given a folder under m_dir.
        QCOMPARE(BackupStore::defaultFolder(),
                 QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                     QStringLiteral("/backups"));
    }

    void saveKeepsWhatItReplaces()
    {
        const QString docs = fresh(QStringLiteral("docs"));
        const QString path = docs + QStringLiteral("/work.lqy");
        // This last folder does not exist yet, so the store has to create it, with the rights
        // checked below.
        const QString root = fresh(QStringLiteral("backups")) + QStringLiteral("/made-here");
        BackupStore store(root);
        NotebookIO io;

        // Nothing there yet: nothing to keep.
        QCOMPARE(store.backUpBeforeSave(path).status, BackupResult::Status::NoFile);
        QVERIFY(io.WriteNotebook(*version(1), path));

        const BackupResult first = store.backUpBeforeSave(path);
        QCOMPARE(first.status, BackupResult::Status::Written);
        // The mask drops the owner's digit and keeps those of the current user, the group and
        // others. Only the user's three rights may be left: the old versions are as private as the
        // notebook.
        QCOMPARE(QFileInfo(root).permissions() & 0x0777,
                 QFileDevice::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser));
        QVERIFY(io.WriteNotebook(*version(2), path));
        QCOMPARE(dumpFile(first.backupFile), dumpNotebook(*version(1)));

        // A real copy, not a second name for the notebook's data.
        struct stat b = {}, n = {};
        QCOMPARE(::stat(QFile::encodeName(first.backupFile).constData(), &b), 0);
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &n), 0);
        // Both files lie under m_dir, so their inode numbers can be compared. A hard link would
        // have the same number and a link count of 2.
        QVERIFY(b.st_ino != n.st_ino);
        QCOMPARE(b.st_nlink, nlink_t(1));

        // The folder is named after the path, which it records.
        QCOMPARE(QFileInfo(first.backupFile).absolutePath(), store.folderFor(path));
        QFile record(store.folderFor(path) + QStringLiteral("/notebook.json"));
        QVERIFY(record.open(QIODevice::ReadOnly));
        QVERIFY(record.readAll().contains(path.toUtf8()));
        QVERIFY(store.folderFor(path) != store.folderFor(docs + QStringLiteral("/other.lqy")));
        // The path is cleaned before the folder is named after it; otherwise one notebook reached
        // by two spellings would have two sets of backups.
        QCOMPARE(store.folderFor(docs + QStringLiteral("/./work.lqy")), store.folderFor(path));

        // Saving again without a change in between keeps no second copy of the same bytes.
        QCOMPARE(store.backUpBeforeSave(path).status, BackupResult::Status::Written);
        // The call before this one kept version 2, and nothing was saved since. The status says
        // that the bytes are there already, and the count stays at two: versions 1 and 2.
        const BackupResult same = store.backUpBeforeSave(path);
        QCOMPARE(same.status, BackupResult::Status::AlreadyKept);
        QCOMPARE(store.backups(path).size(), size_t(2));
    }

    void listingAndRestoreRoundTrip()
    {
        const QString path = fresh(QStringLiteral("docs")) + QStringLiteral("/round.lqy");
        BackupStore store(fresh(QStringLiteral("backups")));
        QDateTime clock(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
        // The store reads the variable at each call, so moving clock on is enough to change its
        // time. The variable has to live as long as the store asks for the time.
        store.setClock([&clock] { return clock; });
        NotebookIO io;
        QList<QDateTime> savedAt; // of each version, as the file says
        // In the first round, at 9:00, there is no file to keep. Version 1 is kept at 9:10 and
        // version 2 at 9:20, and the clock stands at 9:30 after the loop.
        for (int v = 1; v <= 3; ++v) {
            store.backUpBeforeSave(path);
            QVERIFY(io.WriteNotebook(*version(v), path));
            // A version's time of its own, whatever the clock of the machine says.
            QFile written(path);
            QVERIFY(written.open(QIODevice::ReadOnly));
            // Version 1 gets 1 November 08:00:07, version 2 the 2nd at 08:00:14. These are far
            // from the store's December clock, so the time of saving cannot be mistaken for the
            // time of the backup.
            savedAt.append(QDateTime(QDate(2026, 11, v), QTime(8, 0, 7 * v), Qt::UTC));
            QVERIFY(written.setFileTime(savedAt.back(), QFileDevice::FileModificationTime));
            clock = clock.addSecs(600);
        }
        std::vector<BackupEntry> list = store.backups(path);
        QCOMPARE(list.size(), size_t(2)); // versions 1 and 2; version 3 is the notebook itself
        // The newest comes first: list[0] is version 2 and list[1] version 1.
        QCOMPARE(list[0].time, QDateTime(QDate(2026, 12, 1), QTime(9, 20), Qt::UTC));
        QCOMPARE(list[1].time, QDateTime(QDate(2026, 12, 1), QTime(9, 10), Qt::UTC));
        QCOMPARE(list[0].size, QFileInfo(list[0].file).size());
        QCOMPARE(list[0].models, 2);
        // Eight items come with the fixture and two from version(2), which makes ten; version 1
        // has nine.
        QCOMPARE(list[0].items, 8 + 2 % 5);
        QCOMPARE(list[1].items, 8 + 1);
        // Counted once, then read from beside the backup.
        QVERIFY(QFileInfo::exists(list[0].file.chopped(4) + QStringLiteral(".json")));
        QCOMPARE(store.backups(path)[0].items, list[0].items);
        // Each keeps the time its version was saved, which its line in the list shows (tst_messages).
        QCOMPARE(list[1].saved, savedAt[0]);
        QCOMPARE(list[0].saved, savedAt[1]);
        // The time as the list writes it: seconds included in every language.
        QVERIFY(
            shortTimeWithSeconds(savedAt[1].toLocalTime(), QLocale(QLocale::English, QLocale::UnitedKingdom))
                .endsWith(savedAt[1].toLocalTime().toString(QStringLiteral("HH:mm:ss"))));
        // For version 2 on a machine set to UTC this is "02.11.26 08:00:14". Both sides are
        // converted to local time, so the zone does not matter.
        QCOMPARE(shortTimeWithSeconds(savedAt[1].toLocalTime(), QLocale(QLocale::German, QLocale::Germany)),
                 savedAt[1].toLocalTime().toString(QStringLiteral("dd.MM.yy HH:mm:ss")));

        // Restore the oldest: it comes under the current path, and Save puts it back, keeping version 3.
        NotebookLoadResult restored = BackupStore::openBackup(list[1], path);
        QCOMPARE(restored.status, NotebookLoadResult::Status::Complete);
        // The result bears the notebook's path and not the backup's, so a later save goes to the
        // notebook and leaves the backup as it is.
        QCOMPARE(restored.fileName, path);
        QCOMPARE(dumpNotebook(*restored.root), dumpNotebook(*version(1)));
        // Version 3 was on disk only as the notebook itself, so this call has to keep it before
        // the restored version takes its place.
        const BackupResult before = store.backUpBeforeSave(path);
        QCOMPARE(before.status, BackupResult::Status::Written);
        QVERIFY(io.WriteNotebook(*restored.root, path));
        QCOMPARE(dumpFile(path), dumpNotebook(*version(1)));
        QCOMPARE(dumpFile(store.backups(path).front().file), dumpNotebook(*version(3)));
    }

    // Plays thirty days of saves and after each one compares the store with a list worked out anew
    // from every backup ever taken. That is a fair comparison although the store prunes step by
    // step: a backup that has fallen out of both rules never comes back under either.
    void pruningOverDays()
    {
        const QString path = fresh(QStringLiteral("docs")) + QStringLiteral("/days.lqy");
        BackupStore store(fresh(QStringLiteral("backups")));
        // Local noon, so the day of each backup is plain whatever the machine's time zone.
        QDateTime clock(QDate(2026, 11, 1), QTime(12, 0), Qt::LocalTime);
        store.setClock([&clock] { return clock; });
        NotebookIO io;
        QVERIFY(io.WriteNotebook(*version(0), path));

        std::vector<QDateTime> made; // every backup ever taken, in order
        int v = 0;
        for (int day = 0; day < 30; ++day) {
            // Some days have no save at all, some one, some many.
            const int saves = day % 7 == 3 ? 0 : (day % 4) * 2 + 1;
            // Day 0 has one save, day 2 has five, day 3 none and day 7 seven.
            for (int s = 0; s < saves; ++s) {
                // Five minutes apart, so even the seventh save, at 12:30, falls on the same day.
                clock =
                    QDateTime(QDate(2026, 11, 1).addDays(day), QTime(12, 0).addSecs(s * 300), Qt::LocalTime);
                const BackupResult r = store.backUpBeforeSave(path);
                QCOMPARE(r.status, BackupResult::Status::Written);
                made.push_back(clock.toUTC());
                // A new version each time; with unchanged bytes the next backup would report
                // AlreadyKept and not Written.
                QVERIFY(io.WriteNotebook(*version(++v), path));

                // What must be there now: the newest ten, and the newest of each of the last 14 days.
                std::set<QDateTime> expected;
                const QDate today = clock.date();
                std::set<QDate> days;
                // Runs from the newest to the oldest, so made.size() - i is the rank of a backup,
                // 1 for the newest.
                for (size_t i = made.size(); i-- > 0;) {
                    const QDate d = made[i].toLocalTime().date();
                    // The comparison is strict, so the window is today and the 13 days before: on
                    // 30 November it starts with the 17th. insert() succeeds only for the first
                    // backup met of a day, which is its newest in this order. One of the newest
                    // ten also takes its day's place.
                    const bool recent = d > today.addDays(-BackupStore::KeepDays) && days.insert(d).second;
                    if (made.size() - i <= size_t(BackupStore::KeepNewest) || recent)
                        expected.insert(made[i]);
                }
                std::set<QDateTime> kept;
                for (const BackupEntry &e : store.backups(path))
                    kept.insert(e.time);
                if (kept != expected) {
                    QStringList k, x;
                    for (const QDateTime &t : kept)
                        k << t.toString(Qt::ISODate);
                    for (const QDateTime &t : expected)
                        x << t.toString(Qt::ISODate);
                    QFAIL(qPrintable(QStringLiteral("day %1 save %2: kept %3, expected %4")
                                         .arg(day)
                                         .arg(s)
                                         .arg(k.join(QLatin1Char(' ')), x.join(QLatin1Char(' ')))));
                }
            }
        }
        // Thirty days later: still the newest ten and the days of the last two weeks, nothing older.
        const std::vector<BackupEntry> last = store.backups(path);
        // By the rules 19 are left: the newest ten reach back over the last three days, and nine
        // of the earlier days in the window had saves.
        QVERIFY(last.size() > size_t(BackupStore::KeepNewest));
        // The entries lie one after another in the vector, newest first, so the difference of the
        // addresses is the rank of the entry, counted from 0.
        for (const BackupEntry &e : last)
            QVERIFY(e.time.toLocalTime().date() > clock.date().addDays(-BackupStore::KeepDays) ||
                    &e - &last[0] < BackupStore::KeepNewest);
        // Their counts' files go with them.
        QCOMPARE(QDir(store.folderFor(path)).entryList({QStringLiteral("*.json")}, QDir::Files).size(),
                 qsizetype(last.size()) + 1);
    }

    void failingBackupNeverStopsTheSave_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a file where the backups folder should be") << QStringLiteral("file-root");
        QTest::newRow("a file where the notebook's folder should be") << QStringLiteral("file-folder");
        QTest::newRow("a read-only backups folder") << QStringLiteral("read-only");
    }
    // Each row puts a different obstacle in the store's way, and the same checks follow: the
    // failure is reported, the notebook is whole, and it can still be saved.
    void failingBackupNeverStopsTheSave()
    {
        QFETCH(QString, how);
        const QString root = fresh(QStringLiteral("failing"));
        const QString path = fresh(QStringLiteral("docs")) + QStringLiteral("/kept.lqy");
        NotebookIO io;
        QVERIFY(io.WriteNotebook(*version(1), path));
        const QString backups = root + QStringLiteral("/backups");
        BackupStore store(backups);
        const auto putFile = [](const QString &at) {
            QFile f(at);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("in the way");
        };
        // Runs however the test ends, a failed check or a skip included, so that the temporary
        // folder can be removed afterwards.
        auto restore = qScopeGuard(
            [&] { QFile::setPermissions(backups, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        if (how == QLatin1String("file-root")) {
            putFile(backups);
        } else if (how == QLatin1String("file-folder")) {
            QDir().mkpath(backups);
            // folderFor() only works out the name. Had it made the folder, no file could be put in
            // its place.
            putFile(store.folderFor(path));
        } else {
            if (::geteuid() == 0)
                QSKIP("root writes into read-only folders");
            QDir().mkpath(backups);
            QFile::setPermissions(backups, QFile::ReadOwner | QFile::ExeOwner);
        }

        const BackupResult r = store.backUpBeforeSave(path);
        QCOMPARE(r.status, BackupResult::Status::Failed);
        QVERIFY(!r.ok());
        // The failure names the notebook and what stopped its backup.
        QCOMPARE(r.notebookFile, path);
        QVERIFY(r.failure.isError());
        // The path reported is the one that stood in the way, in the backups folder or at it, and
        // not the notebook's.
        QVERIFY2(r.failure.file.startsWith(backups), qPrintable(r.failure.file));
        qInfo("kind %d: %s %s", int(r.failure.kind), qPrintable(r.failure.file),
              qPrintable(r.failure.element));
        // The notebook is untouched by the failed backup, and the save goes on.
        QCOMPARE(dumpFile(path), dumpNotebook(*version(1)));
        QVERIFY(io.WriteNotebook(*version(2), path));
        QCOMPARE(dumpFile(path), dumpNotebook(*version(2)));
        // A failed attempt must not leave an entry that looks like a backup.
        QVERIFY(store.backups(path).empty());
    }

    // The counts come from a file that anything may have changed, so they are taken only as whole
    // numbers in range and under the right format name.
    void hostileCounts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("valid") << QByteArray("{\"format\":\"linquary-backup\",\"models\":2,\"items\":9}")
                               << true;
        // -1 for both is the mark of a backup that could not be read, so it is a valid entry.
        // Other negative numbers, such as the -7 below, are refused.
        QTest::newRow("unreadable backup")
            << QByteArray("{\"format\":\"linquary-backup\",\"models\":-1,\"items\":-1}") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("garbage") << QByteArray("\xff\xfe{") << false;
        QTest::newRow("other format") << QByteArray("{\"format\":\"x\",\"models\":2,\"items\":9}") << false;
        QTest::newRow("strings") << QByteArray(
                                        "{\"format\":\"linquary-backup\",\"models\":\"2\",\"items\":9}")
                                 << false;
        QTest::newRow("fraction") << QByteArray("{\"format\":\"linquary-backup\",\"models\":2.5,\"items\":9}")
                                  << false;
        // 1e12 is a whole number but does not fit into an int, whose largest value is 2147483647.
        QTest::newRow("too large") << QByteArray(
                                          "{\"format\":\"linquary-backup\",\"models\":1e12,\"items\":9}")
                                   << false;
        QTest::newRow("negative") << QByteArray("{\"format\":\"linquary-backup\",\"models\":-7,\"items\":9}")
                                  << false;
        // The counts in it are valid, so its size of more than 100000 bytes is the only reason to
        // refuse it.
        QTest::newRow("huge") << QByteArray(
                                     "{\"format\":\"linquary-backup\",\"models\":2,\"items\":9,\"x\":\"") +
                                     QByteArray(100000, 'x') + "\"}"
                              << false;
    }
    void hostileCounts()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        // 77 is in none of the rows, so the check below notices if a refused text has changed
        // either number.
        int models = 77, items = 77;
        QCOMPARE(BackupStore::parseCounts(json, models, items), accepted);
        if (!accepted)
            QVERIFY(models == 77 && items == 77);
    }

    void damagedCacheAndBackupsAreCountedAgain()
    {
        const QString path = fresh(QStringLiteral("docs")) + QStringLiteral("/cache.lqy");
        BackupStore store(fresh(QStringLiteral("backups")));
        NotebookIO io;
        QVERIFY(io.WriteNotebook(*version(2), path));
        const BackupResult r = store.backUpBeforeSave(path);
        QCOMPARE(r.status, BackupResult::Status::Written);
        QFile cache(r.backupFile.chopped(4) + QStringLiteral(".json"));
        QVERIFY(cache.open(QIODevice::WriteOnly));
        // The format name is right, but one count is a string and the other is absent, so the
        // store has to open the backup and count again.
        cache.write("{\"format\":\"linquary-backup\",\"models\":\"lots\"}");
        cache.close();
        QCOMPARE(store.backups(path).front().items, 8 + 2);
        // A backup that is not a notebook any more is listed, marked as not readable.
        QFile broken(r.backupFile);
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("not a compound file");
        broken.close();
        // Without the counts file the store has to read the broken backup itself and cannot answer
        // from the numbers of before.
        QFile::remove(cache.fileName());
        // front() needs an entry to be there: a backup that cannot be read stays in the list, with
        // -1 in place of its counts.
        const BackupEntry e = store.backups(path).front();
        QCOMPARE(e.models, -1);
    }
};

QTEST_GUILESS_MAIN(TestBackups)
#include "tst_backups.moc"
