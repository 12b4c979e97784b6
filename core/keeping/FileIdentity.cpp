// FileIdentity: stat for the quick answer, a streamed SHA-256 for the sure one.
#include "FileIdentity.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>

namespace {

// Seconds and nanoseconds join into one number: 2 s and 5 ns give 2000000005. The hash is left
// alone, as stat cannot supply it.
void fillFromStat(FileIdentity &id, const struct stat &st)
{
    id.exists = true;
    id.size = qint64(st.st_size);
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    id.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + qint64(st.st_ctim.tv_nsec);
    id.inode = quint64(st.st_ino);
    id.device = quint64(st.st_dev);
}

// Asks the open descriptor and not the path, so a file renamed over the path meanwhile is not
// mistaken for the one being read.
bool openedMatches(int fd, const FileIdentity &stat)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    FileIdentity now;
    fillFromStat(now, st);
    return now.sameStat(stat);
}

} // namespace

FileIdentity FileIdentity::statOf(const QString &path)
{
    FileIdentity id;
    struct stat st = {};
    // A folder, device or pipe gives exists == false, just like a missing file.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return id;
    fillFromStat(id, st);
    return id;
}

QByteArray FileIdentity::contentHash(const QString &path, const FileIdentity &stat)
{
    if (!stat.exists)
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !openedMatches(file.handle(), stat))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The second look catches a write made during the read, whose hash could mix old and new
    // content.
    if (!hash.addData(&file) || !openedMatches(file.handle(), stat))
        return QByteArray();
    return hash.result();
}

FileIdentity FileIdentity::of(const QString &path)
{
    FileIdentity id = statOf(path);
    id.sha256 = contentHash(path, id);
    return id;
}

FileIdentity::State FileIdentity::compare(const QString &path) const
{
    const FileIdentity now = statOf(path);
    if (!now.exists)
        return exists ? State::Gone : State::Unchanged;
    if (!exists)
        return State::Changed;
    if (sameStat(now))
        return State::Unchanged;
    // A different size settles it without reading. Without a known hash, equal content cannot be
    // shown, so the answer is Changed.
    if (now.size != size || sha256.isEmpty())
        return State::Changed;
    const FileIdentity read = of(path);
    // An empty hash means the read failed or the file moved on, which counts as Changed.
    return !read.sha256.isEmpty() && read.sha256 == sha256 ? State::Unchanged : State::Changed;
}
