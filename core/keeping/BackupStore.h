// BackupStore: the copies of a notebook kept before each save replaces it, and their pruning.
#pragma once

#include "FileFailure.h"
#include "NotebookIO.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>
#include <vector>

// How the backup before a save went. A backup that fails never stops the save: the window says why in
// the status bar and saves.
struct BackupResult
{
    enum class Status {
        Written,     // a copy of the file is kept in backupFile
        NoFile,      // nothing at the path yet: nothing to keep
        AlreadyKept, // the newest backup holds the same bytes
        Failed       // no copy of notebookFile could be made; failure says why
    };
    Status status = Status::NoFile;
    QString backupFile;
    QString notebookFile; // the notebook's absolute path
    FileFailure failure;
    bool ok() const { return status != Status::Failed; }
};

struct BackupEntry
{
    QString file;    // the backup's own file
    QDateTime time;  // when it was taken (the file it copies was replaced right after)
    QDateTime saved; // when the version it keeps was saved: the copy keeps the file's own time
    qint64 size = 0; // bytes
    int models = -1; // -1 when the backup could not be read as a notebook
    int items = -1;
};

class BackupStore
{
public:
    using Clock = std::function<QDateTime()>;
    static constexpr int KeepNewest = 10; // the last saves, whatever their age
    static constexpr int KeepDays = 14;   // and the newest of each of the last days, today included

    // QStandardPaths::AppLocalDataLocation + "/backups".
    static QString defaultFolder();
    explicit BackupStore(QString folder = defaultFolder());

    QString folder() const { return m_folder; }
    // The time source of backups and pruning (the system clock unless a test sets another).
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // The folder of one notebook's backups: a name from the SHA-256 of its absolute path, with the path
    // recorded inside ("notebook.json").
    QString folderFor(const QString &notebookPath) const;

    // Call before a save replaces notebookPath: copies the file now there (a real copy, written and
    // flushed through the atomic writer), then prunes that notebook's backups. Never touches the notebook.
    BackupResult backUpBeforeSave(const QString &notebookPath);
    // Removes the backups of notebookPath beyond the newest KeepNewest and the newest of each of the
    // last KeepDays days.
    void prune(const QString &notebookPath);
    // The backups of notebookPath, newest first, with their counts. A backup is read once to count it;
    // the counts are kept beside it for the next listing.
    std::vector<BackupEntry> backups(const QString &notebookPath) const;
    // Reads a backup for Restore: fileName is notebookPath, so the window shows it as an unsaved
    // notebook under the current path and Save puts it back (backing up what it replaces).
    static NotebookLoadResult openBackup(const BackupEntry &backup, const QString &notebookPath);

    // The counts kept beside a backup ("<name>.json"); false for anything that is not one of ours.
    static bool parseCounts(const QByteArray &json, int &models, int &items);

private:
    QDateTime now() const;
    QString m_folder;
    Clock m_clock;
};

// A time as the locale writes it short, with its seconds: two saves a minute apart are told apart.
QString shortTimeWithSeconds(const QDateTime &time, const QLocale &locale);
