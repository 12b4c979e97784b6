// RecoveryStore: the recovery files of unsaved notebooks, written while the program runs and offered
// again after it ended without closing them (a crash, a power cut, a killed session).
#pragma once

#include "FileFailure.h"
#include "FileIdentity.h"
#include "NotebookIO.h"
#include "NotebookNode.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <vector>

// The notebook's file at the time of the question, against the one the edits were made on.
enum class RecoveredFile {
    None,    // an unsaved notebook: there is no file
    Same,    // the file is still the one the edits were made on
    Changed, // another content is there now
    Gone,    // the file is no longer there
    Unknown  // the sidecar does not say which file it was (an older one): it cannot be told
};

// What a recovery file says about itself (the sidecar "<id>.json" beside "<id>.lqy").
struct RecoveryInfo
{
    QString id;           // unique, also the files' base name
    QString originalPath; // the notebook's path when it was written; empty for an unsaved notebook
    QDateTime savedAt;    // when the tree in it was taken (UTC)
    qint64 pid = 0;       // the process that wrote it (for the record; liveness is the lock)
    int models = 0;
    int items = 0;
    // The file at originalPath as the window read it or last saved it, which the edits were made on;
    // fileKnown is false when the sidecar does not say.
    bool fileKnown = false;
    FileIdentity file;

    // Compares the file now at originalPath with the one the edits were made on (reads it only when
    // its stat differs).
    RecoveredFile fileNow() const;

    QByteArray toJson() const;
    // Reads a sidecar; false (and info untouched) for anything that is not one of ours. A sidecar
    // without a readable file identity is read with fileKnown false.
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
    // unsaved one); the window decides, by info().fileNow(), whether it is shown under it.
    NotebookLoadResult load() const;
    // Discard: removes the recovery file and its sidecar, then lets the lock go. False (with the file
    // and the reason in failure) when a file could not be removed; the claim is let go all the same.
    bool discard(FileFailure *failure = nullptr);
    // Not Now: lets the lock go and keeps the files, to be offered again next time.
    void release();

    // Writes root and then the sidecar with info (its id is this claim's), both atomically.
    // Safe on another thread than the one that made the claim, while nothing else uses the claim.
    bool write(const NotebookNode &root, const RecoveryInfo &info, FileFailure *failure = nullptr);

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
    // what failed in failure, when the folder or the lock file cannot be made.
    RecoveryClaim createEntry(FileFailure *failure = nullptr) const;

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
