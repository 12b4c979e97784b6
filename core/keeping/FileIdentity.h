// FileIdentity: what a notebook file was when it was opened or saved, to tell whether another program
// has changed it since.
#pragma once

#include <QByteArray>
#include <QString>

struct FileIdentity
{
    enum class State {
        Unchanged, // the file is as it was (or, like before, there is none)
        Changed,   // another content is there now (also a file where there was none)
        Gone       // the file was there and is not any more
    };

    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0; // modification time, nanoseconds since the epoch
    qint64 changedNs = 0;  // status change time: moves with every write, and cannot be set back
    quint64 inode = 0;
    quint64 device = 0;
    QByteArray sha256; // of the content, empty when the file could not be read

    // Takes the identity of the file at path (following symbolic links): stat, then the content's
    // SHA-256, read in blocks. A missing file gives exists == false.
    static FileIdentity of(const QString &path);
    // Only the stat part, without reading the content.
    static FileIdentity statOf(const QString &path);
    // The SHA-256 of the file at path, when the file opened is the one stat describes and did not change
    // while it was read; empty otherwise. Safe on any thread (it reads 48 MB in about 0.4 s).
    static QByteArray contentHash(const QString &path, const FileIdentity &stat);

    // Whether the stat part matches (same file, size and times).
    bool sameStat(const FileIdentity &other) const
    {
        return exists == other.exists && size == other.size && modifiedNs == other.modifiedNs &&
               changedNs == other.changedNs && inode == other.inode && device == other.device;
    }

    // The check before a save: compares the file now at path with this identity. Reads the content only
    // when the stat part differs, so a file touched or rewritten with the same bytes counts as unchanged.
    State compare(const QString &path) const;
};
