// RecoveryStore: "<id>.lqy" is an ordinary notebook (any reader opens it), "<id>.json" says whose it is,
// and an flock on "<id>.lock" marks it as held: a process that dies lets go of it without any cleanup.
#include "RecoveryStore.h"

#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString FormatName = QStringLiteral("linquary-recovery");
// fromJson takes exactly this number; a sidecar with another version is treated as unreadable.
constexpr int FormatVersion = 1;
// A sidecar is a few hundred bytes; anything much larger is not one of ours.
constexpr qint64 MaxSidecarSize = 64 * 1024;

// Takes the error as an argument because later system calls may overwrite errno before the text is
// made.
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// An empty path stays empty, so entries of notebooks that never had a file match one another and
// no real path.
QString absolute(const QString &path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The form QUuid writes without braces, in lower case: groups of 8, 4, 4, 4 and 12 hex digits.
// Entry file names are built from the id, so names and sidecars are both held to it.
bool isEntryId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$"));
    return pattern.match(id).hasMatch();
}

// Takes the lock at path without waiting: the descriptor, or -1 when another holds it (busy) or it
// cannot be made. A lock file removed or replaced while we waited for it is not the entry's any more.
int takeLock(const QString &path, bool create, bool wait, int *error)
{
    const QByteArray native = QFile::encodeName(path);
    // A round is lost when the lock file is unlinked or replaced between open and flock. Three
    // rounds bound the retries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // O_CLOEXEC matters because an flock belongs to the open file, not the process: a program
        // started from here would inherit the descriptor and keep the entry held after this
        // process is gone.
        const int fd =
            ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | (create ? O_CREAT : 0), 0600);
        if (fd < 0) {
            *error = errno;
            return -1;
        }
        // A signal can interrupt a waiting flock; that is no refusal, so it is asked again.
        int locked = 0;
        do
            locked = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            *error = errno;
            ::close(fd);
            return -1;
        }
        // Compares the file locked with the file now under that name. If the previous holder
        // unlinked it in discard(), the lock is on a nameless file, and another process could
        // create and lock a new one: both would believe they hold the entry.
        struct stat held = {}, named = {};
        if (::fstat(fd, &held) == 0 && ::stat(native.constData(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev)
            return fd;
        ::close(fd);
        // Without create the entry is simply gone. With it, the next round makes a fresh lock
        // file.
        if (!create) {
            *error = ENOENT;
            return -1;
        }
    }
    *error = EAGAIN;
    return -1;
}

// The steps stop at the first one that fails, and its reason is what errorString() gives.
bool writeWhole(const QString &path, const QByteArray &data, QString *error)
{
    AtomicFile file;
    if (file.open(path) && file.write(data.constData(), data.size()) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

// 64-bit numbers go as decimal strings: a JSON number is a double and would round them.
QJsonObject identityToJson(const FileIdentity &id)
{
    QJsonObject o;
    o.insert(QStringLiteral("exists"), id.exists);
    if (!id.exists)
        return o;
    // A double holds every whole number only up to 2^53 = 9007199254740992, and present-day times
    // in nanoseconds are well past that.
    o.insert(QStringLiteral("size"), QString::number(id.size));
    o.insert(QStringLiteral("modifiedNs"), QString::number(id.modifiedNs));
    o.insert(QStringLiteral("changedNs"), QString::number(id.changedNs));
    o.insert(QStringLiteral("inode"), QString::number(id.inode));
    o.insert(QStringLiteral("device"), QString::number(id.device));
    o.insert(QStringLiteral("sha256"), QString::fromLatin1(id.sha256.toHex()));
    return o;
}

// Fills id only when everything could be read; on false it is untouched. An object with "exists"
// false is a valid answer: the file was known to be absent.
bool identityFromJson(const QJsonValue &value, FileIdentity &id)
{
    if (!value.isObject())
        return false;
    const QJsonObject o = value.toObject();
    const QJsonValue exists = o.value(QStringLiteral("exists"));
    if (!exists.isBool())
        return false;
    FileIdentity read;
    if (!exists.toBool()) {
        id = read;
        return true;
    }
    read.exists = true;
    // The field's own type picks the parser: sizes and times are signed, while inode and device
    // may use all 64 bits and would overflow toLongLong above 2^63 - 1. A bare JSON number is
    // refused, as it may already be rounded.
    const auto number = [&o](const char *key, auto &out) {
        const QJsonValue v = o.value(QLatin1String(key));
        bool ok = false;
        if constexpr (std::is_signed_v<std::remove_reference_t<decltype(out)>>)
            out = v.toString().toLongLong(&ok);
        else
            out = v.toString().toULongLong(&ok);
        return v.isString() && ok;
    };
    if (!number("size", read.size) || read.size < 0 || !number("modifiedNs", read.modifiedNs) ||
        !number("changedNs", read.changedNs) || !number("inode", read.inode) ||
        !number("device", read.device))
        return false;
    const QJsonValue hash = o.value(QStringLiteral("sha256"));
    if (!hash.isString())
        return false;
    // Either 64 hex digits (32 bytes) or nothing, since identityToJson writes an empty string for
    // content that was not hashed.
    static const QRegularExpression hex(QStringLiteral("^([0-9a-f]{64})?$"));
    if (!hex.match(hash.toString()).hasMatch())
        return false;
    read.sha256 = QByteArray::fromHex(hash.toString().toLatin1());
    id = read;
    return true;
}

} // namespace

// RecoveryInfo ------------------------------------------------------------------------------------

QByteArray RecoveryInfo::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("format"), FormatName);
    o.insert(QStringLiteral("version"), FormatVersion);
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("path"), originalPath);
    // UTC with milliseconds, so entries sort properly whatever time zone each was written in.
    o.insert(QStringLiteral("savedAt"), savedAt.toUTC().toString(Qt::ISODateWithMs));
    o.insert(QStringLiteral("pid"), pid);
    o.insert(QStringLiteral("models"), models);
    o.insert(QStringLiteral("items"), items);
    // Left out when the file's state is not known, which fromJson reads back as fileKnown ==
    // false.
    if (fileKnown && !originalPath.isEmpty())
        o.insert(QStringLiteral("file"), identityToJson(file));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Format, version, id, path and time must all be right, or the sidecar is refused. The process id,
// counts and file identity fall back to 0 or unknown instead. info is assigned at the very end, so
// a refusal leaves it as it was.
bool RecoveryInfo::fromJson(const QByteArray &json, RecoveryInfo &info)
{
    // claim() reads one byte more than the limit, so a longer file fails here and is not parsed
    // cut short.
    if (json.size() > MaxSidecarSize)
        return false;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("format")).toString() != FormatName ||
        o.value(QStringLiteral("version")).toInt(-1) != FormatVersion)
        return false;
    const QJsonValue id = o.value(QStringLiteral("id"));
    const QJsonValue path = o.value(QStringLiteral("path"));
    const QDateTime savedAt =
        QDateTime::fromString(o.value(QStringLiteral("savedAt")).toString(), Qt::ISODateWithMs);
    if (!id.isString() || !isEntryId(id.toString()) || !path.isString() || !savedAt.isValid())
        return false;
    const QString original = path.toString();
    // A relative path would depend on the folder this process happens to run in. A null character
    // would end the path early in system calls: "/a", null, "b" would be looked up as "/a".
    if (!original.isEmpty() && (!QDir::isAbsolutePath(original) || original.contains(QChar(0))))
        return false;
    RecoveryInfo read;
    read.id = id.toString();
    read.originalPath = original;
    read.savedAt = savedAt.toUTC();
    const double pid = o.value(QStringLiteral("pid")).toDouble(0);
    // The range is tested before the cast, because converting a double that does not fit qint64 is
    // undefined. The upper bound is 4194304 * 1024 = 4294967296; anything outside becomes 0.
    read.pid = pid >= 0 && pid <= 4194304.0 * 1024 ? qint64(pid) : 0;
    read.models = std::max(0, o.value(QStringLiteral("models")).toInt(0));
    read.items = std::max(0, o.value(QStringLiteral("items")).toInt(0));
    // Without it (an older sidecar, or one we cannot read) the file counts as unknown, never as the same.
    read.fileKnown = !original.isEmpty() && identityFromJson(o.value(QStringLiteral("file")), read.file);
    info = std::move(read);
    return true;
}

// Same also covers a file that was absent when the copy was made and still is. When the stat
// differs but the size does not, compare() may read the whole file, so the answer can take a
// while.
RecoveredFile RecoveryInfo::fileNow() const
{
    if (originalPath.isEmpty())
        return RecoveredFile::None;
    if (!fileKnown)
        return RecoveredFile::Unknown;
    switch (file.compare(originalPath)) {
    case FileIdentity::State::Unchanged:
        return RecoveredFile::Same;
    case FileIdentity::State::Changed:
        return RecoveredFile::Changed;
    case FileIdentity::State::Gone:
        break;
    }
    return RecoveredFile::Gone;
}

// RecoveryClaim -----------------------------------------------------------------------------------

RecoveryClaim::~RecoveryClaim()
{
    // Lets go of the lock and leaves the files, so an entry not discarded can be claimed again
    // later.
    release();
}

// The source is left with -1. Otherwise both destructors would close the same number, which by
// then may belong to another open file.
RecoveryClaim::RecoveryClaim(RecoveryClaim &&other) noexcept
    : m_folder(std::move(other.m_folder))
    , m_info(std::move(other.m_info))
    , m_lockFd(std::exchange(other.m_lockFd, -1))
{}

RecoveryClaim &RecoveryClaim::operator=(RecoveryClaim &&other) noexcept
{
    // Moving a claim onto itself would release its own lock, so that case is skipped. Otherwise
    // the lock held so far goes first, or its descriptor would leak.
    if (this != &other) {
        release();
        m_folder = std::move(other.m_folder);
        m_info = std::move(other.m_info);
        m_lockFd = std::exchange(other.m_lockFd, -1);
    }
    return *this;
}

// Without an id the path is empty, where joining the parts would give "/.lqy" in the folder.
QString RecoveryClaim::notebookFile() const
{
    return m_info.id.isEmpty() ? QString() : m_folder + QLatin1Char('/') + m_info.id + QLatin1String(".lqy");
}

QString RecoveryClaim::metadataFile() const
{
    return m_info.id.isEmpty() ? QString() : m_folder + QLatin1Char('/') + m_info.id + QLatin1String(".json");
}

QString RecoveryClaim::lockFile() const
{
    return m_info.id.isEmpty() ? QString() : m_folder + QLatin1Char('/') + m_info.id + QLatin1String(".lock");
}

NotebookLoadResult RecoveryClaim::load() const
{
    NotebookIO io;
    NotebookLoadResult result = io.LoadNotebook(notebookFile());
    // The reader was given the copy's path; callers should see the user's notebook, or an empty
    // name if it never had a file.
    result.fileName = m_info.originalPath;
    return result;
}

bool RecoveryClaim::discard(FileFailure *failure)
{
    // A claim that holds nothing has nothing to remove, which counts as success.
    if (!isValid())
        return true;
    bool ok = true;
    // The lock goes last, so nobody takes the entry while its files are still there.
    for (const QString &file : {notebookFile(), metadataFile(), lockFile()}) {
        const QByteArray native = QFile::encodeName(file);
        // A file that is already missing is fine, as an entry may have no sidecar. The loop goes
        // on after a failure, but only the first one is reported.
        if (::unlink(native.constData()) != 0 && errno != ENOENT && ok) {
            ok = false;
            if (failure)
                *failure = {FileFailureKind::NotRemoved, file, {}, systemReason(errno), {}};
        }
    }
    // Done even when a file could not be removed: whatever is left can then be claimed by a later
    // scan.
    release();
    return ok;
}

// Closing the descriptor drops the flock; the lock file itself stays. The -1 makes a second call
// harmless, which the destructor relies on after discard().
void RecoveryClaim::release()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
}

// Needs a held claim, since the lock is what keeps other processes from claiming or discarding the
// entry during the write.
bool RecoveryClaim::write(const NotebookNode &root, const RecoveryInfo &info, FileFailure *failure)
{
    if (!isValid()) {
        if (failure)
            *failure = {FileFailureKind::NotHeld, notebookFile(), {}, {}, {}};
        return false;
    }
    RecoveryInfo meta = info;
    // The claim's id wins over the one in info, because claim() refuses a sidecar whose id differs
    // from its file name.
    meta.id = m_info.id;
    NotebookIO io;
    // The notebook first: a sidecar never names a tree that is not complete on disk.
    if (!io.WriteNotebook(root, notebookFile())) {
        if (failure)
            *failure = {FileFailureKind::NotebookNotWritten, notebookFile(), {}, {}, io.lastError()};
        return false;
    }
    QString reason;
    if (!writeWhole(metadataFile(), meta.toJson(), &reason)) {
        if (failure)
            *failure = {FileFailureKind::NotWritten, metadataFile(), {}, reason, {}};
        return false;
    }
    // Changed only after both files are written, so a failed write leaves info() as it was.
    m_info = std::move(meta);
    return true;
}

// RecoveryStore -----------------------------------------------------------------------------------

QString RecoveryStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/recovery");
}

// Made absolute once, so a later change of the working directory does not move the store.
RecoveryStore::RecoveryStore(QString folder)
    : m_folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
{}

// Makes the folder and the lock file only; the notebook and sidecar come with
// RecoveryClaim::write(). On failure the claim returned is not held.
RecoveryClaim RecoveryStore::createEntry(FileFailure *failure) const
{
    RecoveryClaim claim;
    // Asked before mkpath, so the permissions of a folder that was already there are not changed.
    const bool existed = QFileInfo(m_folder).isDir();
    if (!QDir().mkpath(m_folder)) {
        if (failure)
            *failure = {FileFailureKind::FolderNotMade, m_folder, {}, {}, {}};
        return claim;
    }
    // The copies hold the user's notebooks: a folder made here is the user's alone.
    if (!existed)
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    claim.m_folder = m_folder;
    claim.m_info.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    int reason = 0;
    // A fresh name: only a scan that is looking at it for a moment can hold it, so wait for that.
    claim.m_lockFd = takeLock(claim.lockFile(), true, true, &reason);
    if (claim.m_lockFd < 0) {
        if (failure)
            *failure = {FileFailureKind::NotMade, claim.lockFile(), {}, systemReason(reason), {}};
        // Clears the id, so the failed claim's file paths are empty and do not point at an entry
        // that was never made.
        claim.m_info = RecoveryInfo();
    }
    return claim;
}

std::vector<RecoveryClaim> RecoveryStore::claimOrphans(const QString &path) const
{
    // An empty path is a real request here: it finds the entries without an original path. Asking
    // for every entry is the null pointer that claimAllOrphans passes.
    const QString wanted = absolute(path);
    return claim(&wanted);
}

std::vector<RecoveryClaim> RecoveryStore::claimAllOrphans() const
{
    return claim(nullptr);
}

// Groups the file names by id, then tries each entry's lock and keeps what it gets. The claims
// returned still hold their locks, so no other process can offer the same entries meanwhile.
std::vector<RecoveryClaim> RecoveryStore::claim(const QString *path) const
{
    struct Files
    {
        bool notebook = false, metadata = false, lock = false;
    };
    std::map<QString, Files> entries;
    const QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        // Splits at the first dot, so a name with more after the suffix, such as "ID.lqy.x", gives
        // ".lqy.x" and is passed over. A name without a dot has no suffix and adds no entry.
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        const QString id = name.left(dot);
        const QString suffix = dot < 0 ? QString() : name.mid(dot);
        if (!isEntryId(id))
            continue;
        if (suffix == QLatin1String(".lqy"))
            entries[id].notebook = true;
        else if (suffix == QLatin1String(".json"))
            entries[id].metadata = true;
        else if (suffix == QLatin1String(".lock"))
            entries[id].lock = true;
    }

    std::vector<RecoveryClaim> claims;
    for (const auto &[id, files] : entries) {
        RecoveryClaim c;
        c.m_folder = m_folder;
        c.m_info.id = id;
        int reason = 0;
        // Creates the lock file if it is missing, so a notebook that lost its own can still be
        // claimed. It does not wait, because a live process may hold its entry for as long as it
        // runs.
        c.m_lockFd = takeLock(c.lockFile(), true, false, &reason);
        if (c.m_lockFd < 0)
            continue; // held by a live process (a writer, or a window offering it), or not ours to take
        const QFileInfo notebook(c.notebookFile());
        // With no notebook there is nothing to recover, so leftovers go, including a lock file
        // just made by takeLock. An entry newly made by createEntry has no notebook either, but
        // its lock is held and the scan does not get this far.
        if (!notebook.isFile()) {
            c.discard();
            continue;
        }
        // A notebook whose sidecar is missing or unreadable is still offered, as an unsaved notebook
        // of the time it was written: it may hold the only copy of the user's edits.
        RecoveryInfo info;
        QFile sidecar(c.metadataFile());
        if (!(sidecar.open(QIODevice::ReadOnly) &&
              RecoveryInfo::fromJson(sidecar.read(MaxSidecarSize + 1), info) && info.id == id)) {
            // Reset in full, since a sidecar that parsed but carried another id has already filled
            // info. The empty original path means such an entry turns up for an empty path or
            // among all orphans, not under a named notebook.
            info = RecoveryInfo();
            info.id = id;
            info.savedAt = notebook.lastModified().toUTC();
        }
        c.m_info = std::move(info);
        if (path && absolute(c.m_info.originalPath) != *path)
            continue; // let go at once: it belongs to another notebook
        claims.push_back(std::move(c));
    }
    // Newest first, by the sidecar's time or, without a usable sidecar, the notebook file's
    // modification time.
    std::sort(claims.begin(), claims.end(), [](const RecoveryClaim &a, const RecoveryClaim &b) {
        return a.info().savedAt > b.info().savedAt;
    });
    return claims;
}
