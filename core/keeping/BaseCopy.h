// BaseCopy: the notebook as this program last loaded or saved it, kept beside its backups. It is the
// common ancestor a later merge compares both versions with.
#pragma once

#include "FileFailure.h"
#include "FileIdentity.h"
#include "NotebookIO.h"

#include <QString>

struct BaseCopyResult
{
    enum class Status {
        Kept,      // baseFile holds the notebook's bytes as loaded or saved
        Forgotten, // the file changed before it could be copied: no base is kept for it
        Failed     // the copy could not be written; failure says why (the old base is gone too)
    };
    Status status = Status::Kept;
    QString baseFile;
    QString notebookFile;
    FileFailure failure;
    bool ok() const { return status != Status::Failed; }
};

class BaseCopy
{
public:
    // The folder holding the backups (BackupStore::defaultFolder()); each notebook's base goes into
    // that notebook's backup folder as "base.lqy", which the backup listing never takes for a backup.
    explicit BaseCopy(QString backupsFolder);

    QString fileFor(const QString &notebookPath) const;
    bool has(const QString &notebookPath) const;

    // After notebookPath was read or written: copies the file over its base (a real copy, through the
    // atomic writer). known is the file's stat as it was read or written; when the file at the path no
    // longer matches it, another program wrote in between, so the old base goes and none is kept: a
    // merge then compares two ways rather than against a wrong ancestor.
    BaseCopyResult keep(const QString &notebookPath, const FileIdentity &known);
    // Removes the base of notebookPath (a failure to remove is ignored: the next keep replaces it).
    void forget(const QString &notebookPath);
    // Reads the base of notebookPath; NotANotebook when there is none.
    NotebookLoadResult load(const QString &notebookPath) const;

private:
    QString m_folder;
};
