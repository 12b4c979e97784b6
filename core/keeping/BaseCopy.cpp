// BaseCopy: one "base.lqy" in each notebook's backup folder, replaced in one rename.
#include "BaseCopy.h"

#include "AtomicFile.h"
#include "BackupStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString BaseName = QStringLiteral("base.lqy");
// One read is 1 << 20 = 1048576 bytes, so a notebook of any size is copied with about 1 MiB of it
// in memory at a time.
constexpr qint64 CopyBlock = 1 << 20;

// Cleans the text of the path, so "/a/x/../work.lqy" and "/a/work.lqy" give the same string.
// Symbolic links are not resolved.
QString absolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Leaves changedNs out, unlike FileIdentity::sameStat: setting an owner or mode right after a save
// moves that time but not the content, and must not cost the notebook its base. Two missing files
// do not count as the same.
bool sameFile(const FileIdentity &a, const FileIdentity &b)
{
    return a.exists && b.exists && a.size == b.size && a.modifiedNs == b.modifiedNs && a.inode == b.inode &&
           a.device == b.device;
}

} // namespace

BaseCopy::BaseCopy(QString backupsFolder)
    : m_folder(std::move(backupsFolder))
{}

QString BaseCopy::fileFor(const QString &notebookPath) const
{
    return BackupStore(m_folder).folderFor(notebookPath) + QLatin1Char('/') + BaseName;
}

bool BaseCopy::has(const QString &notebookPath) const
{
    return QFileInfo(fileFor(notebookPath)).isFile();
}

void BaseCopy::forget(const QString &notebookPath)
{
    QFile::remove(fileFor(notebookPath));
}

BaseCopyResult BaseCopy::keep(const QString &notebookPath, const FileIdentity &known)
{
    BaseCopyResult result;
    const QString path = absolute(notebookPath);
    result.notebookFile = path;
    result.baseFile = fileFor(path);
    // Drops the old base before reporting, since a base from an earlier load or save would be a
    // wrong ancestor for a merge.
    auto fail = [&](FileFailureKind kind, const QString &file, const QString &reason) {
        forget(path);
        result.status = BaseCopyResult::Status::Failed;
        result.failure = {kind, file, {}, reason, {}};
        return result;
    };
    auto forgotten = [&] {
        forget(path);
        result.status = BaseCopyResult::Status::Forgotten;
        return result;
    };
    // Also ends here when known.exists is false: without a known file there is nothing to match.
    if (!sameFile(FileIdentity::statOf(path), known))
        return forgotten();

    const QString folder = QFileInfo(result.baseFile).absolutePath();
    // Asked before mkpath, which makes m_folder too as a parent. Afterwards a folder made here
    // could not be told from one whose permissions are already the user's own choice.
    const bool existed = QFileInfo(m_folder).isDir();
    if (!QDir().mkpath(folder)) {
        // mkpath says only that it failed, so this climbs to the nearest path that exists. For
        // "/a/b/c" where "/a/b" is a plain file, the first step finds nothing and the second names
        // "/a/b" as the obstacle. If the nearest one is a folder, the cause lies elsewhere and the
        // general failure below is given.
        for (QFileInfo f(folder); !f.isRoot(); f = QFileInfo(f.absolutePath()))
            if (f.exists()) {
                if (!f.isDir()) {
                    forget(path);
                    result.status = BaseCopyResult::Status::Failed;
                    result.failure = {FileFailureKind::NotAFolder, folder, f.filePath(), {}, {}};
                    return result;
                }
                break;
            }
        return fail(FileFailureKind::FolderNotMade, folder, {});
    }
    if (!existed)
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The folder says whose it is, as the backups' do.
    const QString record = folder + QStringLiteral("/notebook.json");
    // Written once for each folder; a record already there is left as it is.
    if (!QFileInfo::exists(record)) {
        AtomicFile file;
        const QByteArray json =
            QJsonDocument(QJsonObject{{QStringLiteral("format"), QStringLiteral("linquary-backups")},
                                      {QStringLiteral("path"), path}})
                .toJson();
        if (!(file.open(record) && file.write(json.constData(), json.size()) && file.commit()))
            return fail(FileFailureKind::NotWritten, record, file.errorString());
    }

    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return fail(FileFailureKind::NotWritten, result.baseFile, source.errorString());
    AtomicFile target;
    if (!target.open(result.baseFile))
        return fail(FileFailureKind::NotMade, result.baseFile, target.errorString());
    while (!source.atEnd()) {
        const QByteArray block = source.read(CopyBlock);
        // An empty block alone is no failure; it counts as one only when the source also reports
        // an error.
        if (block.isEmpty() && source.error() != QFileDevice::NoError) {
            target.discard();
            return fail(FileFailureKind::NotWritten, result.baseFile, source.errorString());
        }
        if (!target.write(block.constData(), block.size()))
            return fail(FileFailureKind::NotWritten, result.baseFile, target.errorString());
    }
    // Written while it was copied: what was read or written is no longer what the copy holds.
    if (!sameFile(FileIdentity::statOf(path), known)) {
        // Still before commit, so the mixed copy never gets the base's name.
        target.discard();
        return forgotten();
    }
    if (!target.commit())
        return fail(FileFailureKind::NotWritten, result.baseFile, target.errorString());
    return result;
}

NotebookLoadResult BaseCopy::load(const QString &notebookPath) const
{
    const QString file = fileFor(notebookPath);
    // Tested first so that a notebook without a base gives a plain NotANotebook carrying the path
    // looked for.
    if (!QFileInfo(file).isFile()) {
        NotebookLoadResult none;
        none.status = NotebookLoadResult::Status::NotANotebook;
        none.error.fileName = file;
        return none;
    }
    NotebookIO io;
    return io.LoadNotebook(file);
}
