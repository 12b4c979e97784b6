// AtomicFile: an unnamed file (O_TMPFILE) that gets a hidden, recognisable name only for the instant
// between its link and the rename over the target, so a killed save never leaves a file that could be
// mistaken for the user's own.
#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> unnamedRefused{false};
std::atomic<bool> ownerRefused{false};
std::atomic<bool> groupRefused{false};

const QByteArray TempMarker = QByteArrayLiteral(".lqsave-");
constexpr int RandomLength = 6;
constexpr int MaxRandomLength = 16;

QByteArray temporaryName(const QByteArray &target)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray random(RandomLength, '\0');
    for (char &c : random)
        c = alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
    return '.' + target + TempMarker + QByteArray::number(qint64(::getpid())) + '-' + random;
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The process's umask without changing it (umask() would, for a moment, for every thread).
mode_t currentUmask()
{
    if (FILE *f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found)
            return mode_t(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// A user's or group's name for a message, or its number when it has none.
QString accountName(bool user, unsigned id)
{
    char buffer[4096];
    if (user) {
        struct passwd pw = {}, *found = nullptr;
        if (::getpwuid_r(uid_t(id), &pw, buffer, sizeof buffer, &found) == 0 && found)
            return QString::fromLocal8Bit(found->pw_name);
    } else {
        struct group gr = {}, *found = nullptr;
        if (::getgrgid_r(gid_t(id), &gr, buffer, sizeof buffer, &found) == 0 && found)
            return QString::fromLocal8Bit(found->gr_name);
    }
    return (user ? QStringLiteral("user %1") : QStringLiteral("group %1")).arg(id);
}

// Whether following the link at path (lstat in link) is refused the way the kernel's protected_symlinks
// refuses it: another user's link in a sticky folder everybody may write to, unless the folder is the
// link owner's. Another user could otherwise make us replace a file of ours outside that folder.
bool protectedLink(const QByteArray &path, const struct stat &link)
{
    if (link.st_uid == ::geteuid())
        return false;
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? path.left(slash) : QByteArrayLiteral("/");
    struct stat dir = {};
    if (::stat(folder.constData(), &dir) != 0)
        return false; // the open that follows fails with the reason
    return (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH) && dir.st_uid != link.st_uid;
}

// Whether a link on the way to the absolute path, a folder's or its own, may not be followed; *refused
// names it.
bool refusedOnTheWay(const QString &path, QString *refused)
{
    const QByteArray native = QFile::encodeName(path);
    for (qsizetype end = 1; end <= native.size(); ++end) {
        if (end < native.size() && native[end] != '/')
            continue;
        const QByteArray prefix = native.left(end);
        struct stat st = {};
        if (prefix.endsWith('/') || ::lstat(prefix.constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode) && protectedLink(prefix, st)) {
            *refused = QFile::decodeName(prefix);
            return true;
        }
    }
    return false;
}

// Follows symbolic links, so the file they name is replaced and the links stay. False, with the link in
// *refused, for a link that may not be followed.
bool finalTarget(const QString &path, QString *target, QString *refused)
{
    *target = QFileInfo(path).absoluteFilePath();
    for (int i = 0; i < 40; ++i) {
        if (refusedOnTheWay(*target, refused))
            return false;
        const QFileInfo info(*target);
        if (!info.isSymLink())
            break;
        *target = info.symLinkTarget();
    }
    return true;
}

} // namespace

AtomicFile::~AtomicFile()
{
    discard();
}

void AtomicFile::setUnnamedFilesRefused(bool refused)
{
    unnamedRefused = refused;
}

void AtomicFile::setOwnerChangeRefused(bool refused, bool group)
{
    ownerRefused = refused;
    groupRefused = refused && group;
}

bool AtomicFile::isTemporaryName(const QByteArray &name, const QByteArray &target, long *pid)
{
    const QByteArray prefix = '.' + target + TempMarker;
    if (!name.startsWith(prefix))
        return false;
    const QByteArray rest = name.mid(prefix.size());
    const qsizetype dash = rest.indexOf('-');
    if (dash < 1 || dash > 10 || dash + 1 == rest.size() || rest.size() - dash - 1 > MaxRandomLength)
        return false;
    const auto isDigit = [](char c) {
        return c >= '0' && c <= '9';
    };
    const auto isAlnum = [&isDigit](char c) {
        return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (i != dash && !(i < dash ? isDigit(rest[i]) : isAlnum(rest[i])))
            return false;
    }
    if (rest[0] == '0')
        return false;
    bool converted = false;
    const long value = rest.left(dash).toLong(&converted);
    if (!converted || value <= 0 || value > 0x7FFFFFFF)
        return false;
    if (pid)
        *pid = value;
    return true;
}

bool AtomicFile::fail(int error, const QString &context)
{
    m_error = error != 0 ? error : EIO;
    m_errorText = context.isEmpty() ? reason(m_error) : context + QStringLiteral(": ") + reason(m_error);
    return false;
}

bool AtomicFile::open(const QString &path)
{
    discard();
    m_error = 0;
    m_errorText.clear();
    QString refused;
    if (!finalTarget(path, &m_path, &refused)) {
        m_error = EACCES;
        m_errorText = QStringLiteral("%1 is another user's symbolic link in a folder everybody may write "
                                     "to; it is not followed")
                          .arg(refused);
        return false;
    }
    const QFileInfo info(m_path);
    m_name = QFile::encodeName(info.fileName());
    if (m_name.isEmpty())
        return fail(EISDIR);

    m_dirFd = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0)
        return fail(errno);

    int error = EOPNOTSUPP;
    if (!unnamedRefused) {
        m_fd = ::openat(m_dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        error = errno;
    }
    if (m_fd < 0 && (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)) {
        // No unnamed files here: a hidden name that only this class ever creates.
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_tempName = temporaryName(m_name);
            m_fd = ::openat(m_dirFd, m_tempName.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
            error = errno;
            if (m_fd < 0)
                m_tempName.clear();
            if (m_fd < 0 && error != EEXIST)
                break;
        }
    }
    if (m_fd < 0) {
        closeAll();
        return fail(error);
    }
    return true;
}

bool AtomicFile::write(const void *data, qint64 length)
{
    if (m_fd < 0)
        return fail(EBADF);
    const char *p = static_cast<const char *>(data);
    while (length > 0) {
        const ssize_t n = ::write(m_fd, p, std::size_t(std::min<qint64>(length, qint64(1) << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            return fail(ENOSPC);
        p += n;
        length -= n;
    }
    return true;
}

// The target's mode, owner and group go to the new file (a new target: 0666 less the umask, and ours).
bool AtomicFile::keepPermissions()
{
    struct stat st = {};
    mode_t mode = 0;
    const bool exists = ::fstatat(m_dirFd, m_name.constData(), &st, 0) == 0;
    if (exists)
        mode = st.st_mode & 0777;
    else if (errno == ENOENT)
        mode = 0666 & ~currentUmask();
    else
        return fail(errno);
    if (exists)
        keepOwner(st);
    // After the owner: a change of owner may clear set-id bits, and the mode must be the old one.
    if (::fchmod(m_fd, mode) != 0)
        return fail(errno);
    return true;
}

void AtomicFile::keepOwner(const struct stat &old)
{
    struct stat mine = {};
    if (::fstat(m_fd, &mine) != 0 || (mine.st_uid == old.st_uid && mine.st_gid == old.st_gid))
        return;
    const auto change = [this](uid_t uid, gid_t gid) {
        const bool refused = (uid != uid_t(-1) && ownerRefused) || (gid != gid_t(-1) && groupRefused);
        if (refused) {
            errno = EPERM;
            return false;
        }
        return ::fchown(m_fd, uid, gid) == 0;
    };
    if (change(old.st_uid, old.st_gid))
        return;
    // Not allowed to give the file away (not root): keep at least the group, which we may if we are in it.
    const bool groupKept = old.st_gid == mine.st_gid || change(uid_t(-1), old.st_gid);
    const bool ownerKept = old.st_uid == mine.st_uid;
    // Who had more than everybody else: the old owner now falls under the group or the others, the old
    // group (when it could not be kept) under the others.
    const mode_t mode = old.st_mode;
    const mode_t others = mode & 07;
    const bool ownerLoses =
        !ownerKept && (((mode >> 6) & 07) & ~(groupKept ? ((mode >> 3) & 07) | others : others));
    const bool groupLoses = !groupKept && (((mode >> 3) & 07) & ~others);
    if (!ownerLoses && !groupLoses)
        return;
    const QString owner = accountName(true, old.st_uid);
    const QString group = accountName(false, old.st_gid);
    m_warningText =
        ownerLoses && groupLoses
            ? QStringLiteral("The saved file now belongs to you and your group; its former owner (%1) and "
                             "group (%2) may no longer be able to open or change it.")
                  .arg(owner, group)
        : ownerLoses
            ? QStringLiteral("The saved file now belongs to you; its former owner (%1) may no longer be "
                             "able to open or change it.")
                  .arg(owner)
            : QStringLiteral("The saved file is now in your group; its former group (%1) may no longer "
                             "be able to open or change it.")
                  .arg(group);
}

void AtomicFile::removeStaleTemporaries()
{
    const int fd = ::dup(m_dirFd);
    if (fd < 0)
        return;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    ::rewinddir(dir);
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        long pid = 0;
        if (name == m_tempName || !isTemporaryName(name, m_name, &pid))
            continue;
        // Only the leftovers of saves whose process is gone: a running save still needs its file.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        struct stat st = {};
        if (::fstatat(m_dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        ::unlinkat(m_dirFd, name.constData(), 0);
    }
    ::closedir(dir);
}

bool AtomicFile::linkUnnamed()
{
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(m_fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = temporaryName(m_name);
        if (::linkat(AT_FDCWD, proc.constData(), m_dirFd, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            m_tempName = name;
            return true;
        }
        if (errno != EEXIST) {
            const int error = errno;
            return fail(error, error == ENOENT
                                   ? QStringLiteral("Cannot name the new file (is /proc mounted?)")
                                   : QString());
        }
    }
    return fail(EEXIST);
}

bool AtomicFile::commit()
{
    if (m_fd < 0)
        return fail(EBADF);
    m_error = 0;
    m_errorText.clear();
    m_warningText.clear();
    bool ok = ::fsync(m_fd) == 0 || fail(errno);
    ok = ok && keepPermissions();
    if (ok) {
        removeStaleTemporaries();
        if (m_tempName.isEmpty())
            ok = linkUnnamed();
    }
    if (ok) {
        if (::renameat(m_dirFd, m_tempName.constData(), m_dirFd, m_name.constData()) == 0) {
            m_tempName.clear();
            // The new file is in place; a folder that cannot be flushed is no reason to call it lost.
            ::fsync(m_dirFd);
        } else {
            ok = fail(errno);
        }
    }
    closeAll();
    return ok;
}

void AtomicFile::discard()
{
    closeAll();
}

void AtomicFile::closeAll()
{
    if (!m_tempName.isEmpty() && m_dirFd >= 0)
        ::unlinkat(m_dirFd, m_tempName.constData(), 0);
    m_tempName.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_dirFd >= 0)
        ::close(m_dirFd);
    m_dirFd = -1;
}
