// AtomicFile: writes a new file beside a target and puts it in place in one rename, so a crash at any
// moment leaves either the complete old or the complete new file.
#pragma once

#include <QString>

class AtomicFile
{
public:
    AtomicFile() = default;
    // Without commit() the new file goes away and the target stays as it was.
    ~AtomicFile();
    Q_DISABLE_COPY_MOVE(AtomicFile)

    // Creates an unnamed file in the target's folder (a hidden ".<name>.lqsave-<pid>-<random>" file where
    // the filesystem has no unnamed files). Follows a symbolic link at path to the file it names, except
    // another user's link in a sticky folder everybody may write to (refused with EACCES, as the kernel's
    // fs.protected_symlinks refuses it).
    bool open(const QString &path);
    // Writes all of data; false on the first failure (see error()).
    bool write(const void *data, qint64 length);
    // Flushes the data to disk, gives the file the target's permissions (a new target gets 0666 less the
    // umask) and, where permitted, its owner and group (else at least its group), removes hidden files left
    // by earlier saves of this target whose process is gone, then renames the file over the target. On
    // failure the target is untouched and nothing is left beside it. Either way the file is closed
    // afterwards.
    bool commit();
    // Closes without touching the target.
    void discard();

    bool isOpen() const { return m_fd >= 0; }
    // True while the new file has no name in the folder.
    bool isUnnamed() const { return isOpen() && m_tempName.isEmpty(); }
    // The final target (after following symbolic links).
    QString fileName() const { return m_path; }
    // The errno of the last failure, 0 if none.
    int error() const { return m_error; }
    // The system's reason for the last failure; empty if none.
    QString errorString() const { return m_errorText; }
    // After a successful commit: set when the new file could not keep the old one's owner or group and
    // they may have lost access to it; empty otherwise.
    QString warningString() const { return m_warningText; }

    // For tests: makes open() act as on a filesystem that refuses unnamed files.
    static void setUnnamedFilesRefused(bool refused);
    // For tests: makes commit() act as an unprivileged process that may not give a file away: a change
    // of owner is refused, and a change of group too when groupRefused is set.
    static void setOwnerChangeRefused(bool refused, bool groupRefused = false);
    // Whether name is one of this class's temporary names for target (".<target>.lqsave-<pid>-<random>");
    // the pid is stored in *pid.
    static bool isTemporaryName(const QByteArray &name, const QByteArray &target, long *pid = nullptr);

private:
    bool fail(int error, const QString &context = QString());
    bool keepPermissions();
    void keepOwner(const struct stat &old);
    bool linkUnnamed();
    void removeStaleTemporaries();
    void closeAll();

    QString m_path;
    QByteArray m_name;     // the target's name inside its folder, in the file system's encoding
    QByteArray m_tempName; // the visible name of the new file, empty while it has none
    int m_dirFd = -1;
    int m_fd = -1;
    int m_error = 0;
    QString m_errorText;
    QString m_warningText;
};
