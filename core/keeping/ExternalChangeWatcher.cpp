// ExternalChangeWatcher: QFileSystemWatcher drops a file that is replaced by a rename, so the folder is
// watched as well and the file put back on the list after every event.
#include "ExternalChangeWatcher.h"

#include <QFileInfo>

ExternalChangeWatcher::ExternalChangeWatcher(QObject *parent)
    : QObject(parent)
    , m_watcher(new QFileSystemWatcher(this))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(150);
    connect(&m_settle, &QTimer::timeout, this, &ExternalChangeWatcher::evaluate);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_settle.start(); });
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_settle.start(); });
}

ExternalChangeWatcher::~ExternalChangeWatcher() = default; // waits for a hash under way

void ExternalChangeWatcher::watch(const QString &path)
{
    watch(path, FileIdentity());
    takeKnown();
}

void ExternalChangeWatcher::fileSaved()
{
    takeKnown();
}

void ExternalChangeWatcher::takeKnown()
{
    FileIdentity known = FileIdentity::statOf(m_path);
    setKnownIdentity(known);
    if (known.exists)
        m_knownHash = std::async(std::launch::async, [path = m_path, known] {
            const QByteArray hash = FileIdentity::contentHash(path, known);
            if (!hash.isEmpty())
                return hash;
            // Only its status changed before it was read (an owner or mode set right after a save):
            // the content with the same size and modification time is the known one.
            const FileIdentity now = FileIdentity::statOf(path);
            if (now.exists && now.size == known.size && now.modifiedNs == known.modifiedNs &&
                now.inode == known.inode && now.device == known.device)
                return FileIdentity::contentHash(path, now);
            return hash;
        });
}

const FileIdentity &ExternalChangeWatcher::knownIdentity()
{
    if (m_knownHash.valid()) {
        m_known.sha256 = m_knownHash.get();
        if (m_reported.sameStat(m_known))
            m_reported.sha256 = m_known.sha256;
    }
    return m_known;
}

FileIdentity::State ExternalChangeWatcher::check()
{
    if (FileIdentity::statOf(m_path).sameStat(m_known))
        return FileIdentity::State::Unchanged;
    return knownIdentity().compare(m_path);
}

void ExternalChangeWatcher::watch(const QString &path, const FileIdentity &known)
{
    m_settle.stop();
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    m_path = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    m_folder = m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
    setKnownIdentity(known);
    rearm();
}

void ExternalChangeWatcher::setKnownIdentity(const FileIdentity &known)
{
    if (m_knownHash.valid())
        m_knownHash.get(); // a hash of a file that is no longer the known one
    m_known = known;
    m_reported = known;
    m_reportedGone = false;
    // An event of our own save may be waiting; looked at later, it finds the known file and says nothing.
}

void ExternalChangeWatcher::rearm()
{
    if (m_path.isEmpty())
        return;
    if (!m_watcher->directories().contains(m_folder) && QFileInfo(m_folder).isDir())
        m_watcher->addPath(m_folder);
    if (!m_watcher->files().contains(m_path) && QFileInfo::exists(m_path))
        m_watcher->addPath(m_path);
}

void ExternalChangeWatcher::evaluate()
{
    if (m_path.isEmpty())
        return;
    rearm();
    const FileIdentity now = FileIdentity::statOf(m_path);
    if (!now.exists) {
        if (m_known.exists && !m_reportedGone) {
            m_reportedGone = true;
            // Whatever comes back is news, unless it is the file as we know it.
            m_reported = FileIdentity();
            Q_EMIT removedExternally(m_path);
        }
        return;
    }
    m_reportedGone = false;
    if (now.sameStat(m_known) || now.sameStat(m_reported))
        return;
    knownIdentity();
    const FileIdentity read = FileIdentity::of(m_path);
    const bool sameAsKnown = m_known.exists && !read.sha256.isEmpty() && read.sha256 == m_known.sha256;
    const bool sameAsReported = !read.sha256.isEmpty() && read.sha256 == m_reported.sha256;
    // Remember the stat, so the same file is not hashed again on the next event.
    m_reported = read;
    if (sameAsKnown || sameAsReported)
        return;
    Q_EMIT changedExternally(m_path);
}
