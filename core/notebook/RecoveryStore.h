// RecoveryStore: the recovery files of unsaved notebooks, written while the program runs and offered
// again after it ended without closing them (a crash, a power cut, a killed session).
#pragma once

#include "NotebookIO.h"
#include "NotebookNode.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <vector>

// What a recovery file says about itself (the sidecar "<id>.json" beside "<id>.lqy").
struct RecoveryInfo
{
    QString id;           // unique, also the files' base name
    QString originalPath; // the notebook's path when it was written; empty for an unsaved notebook
    QDateTime savedAt;    // when the tree in it was taken (UTC)
    qint64 pid = 0;       // the process that wrote it (for the record; liveness is the lock)
    int models = 0;
    int items = 0;

    QByteArray toJson() const;
    // Reads a sidecar; false (and info untouched) for anything that is not one of ours.
    static bool fromJson(const QByteArray &json, RecoveryInfo &info);
};

// One recovery file held by this process: its lock is taken, so no other window or process offers it
// or writes it. Letting the claim go (release, or its destruction) keeps the files; discard removes them.
class RecoveryClaim
{
public:
    RecoveryClaim() = default;
    ~RecoveryClaim();
    RecoveryClaim(RecoveryClaim &&other) noexcept;
    RecoveryClaim &operator=(RecoveryClaim &&other) noexcept;
    RecoveryClaim(const RecoveryClaim &) = delete;
    RecoveryClaim &operator=(const RecoveryClaim &) = delete;

    bool isValid() const { return m_lockFd >= 0; }
    const RecoveryInfo &info() const { return m_info; }
    QString notebookFile() const;
    QString metadataFile() const;
    QString lockFile() const;

    // Recover: reads the tree kept in the file. fileName is the notebook's original path (empty for an
    // unsaved one), so the window shows it under that path with the changed mark set.
    NotebookLoadResult load() const;
    // Discard: removes the recovery file and its sidecar, then lets the lock go. False (with the reason)
    // when a file could not be removed; the claim is let go all the same.
    bool discard(QString *error = nullptr);
    // Not Now: lets the lock go and keeps the files, to be offered again next time.
    void release();

    // Writes root and then the sidecar with info (its id is this claim's), both atomically.
    // Safe on another thread than the one that made the claim, while nothing else uses the claim.
    bool write(const NotebookNode &root, const RecoveryInfo &info, QString *error = nullptr);

private:
    friend class RecoveryStore;
    QString m_folder;
    RecoveryInfo m_info;
    int m_lockFd = -1;
};

class RecoveryStore
{
public:
    // QStandardPaths::AppLocalDataLocation + "/recovery".
    static QString defaultFolder();
    explicit RecoveryStore(QString folder = defaultFolder());

    QString folder() const { return m_folder; }

    // A new, empty entry with a fresh id, its lock held (the folder is made when missing). Invalid, with
    // the reason in error, when the folder or the lock file cannot be made.
    RecoveryClaim createEntry(QString *error = nullptr) const;

    // Claims the recovery files left by processes that are gone (their lock is free) that belong to
    // path (compared as absolute paths; an empty path: the unsaved notebooks), newest first. Entries
    // that hold nothing to recover (a sidecar or lock without its notebook) are removed on the way.
    std::vector<RecoveryClaim> claimOrphans(const QString &path) const;
    // The same for every notebook, unsaved ones included (the check at program start).
    std::vector<RecoveryClaim> claimAllOrphans() const;

private:
    std::vector<RecoveryClaim> claim(const QString *path) const;
    QString m_folder;
};

// "Linquary was not closed properly. Recover the changes to PATH made before TIME?": PATH is the native
// path, or "an unsaved notebook"; TIME the time of day when it was written today, else date and time.
QString recoveryQuestion(const RecoveryInfo &info, const QDateTime &now = QDateTime::currentDateTime(),
                         const QLocale &locale = QLocale());
