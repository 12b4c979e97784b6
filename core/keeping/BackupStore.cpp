// BackupStore: one folder per notebook, one "<UTC time>.lqy" per backup, the counts cached beside it.
#include "BackupStore.h"

#include "AtomicFile.h"
#include "FileIdentity.h"
#include "NotebookSnapshot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Milliseconds included, this gives 19 characters of fixed width. The pattern in backupName
// mirrors it, so the two have to change together or existing backups drop out of the list.
const QString StampFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");
// Written into the counts file and demanded by parseCounts; the similar FolderFormat marks the
// notebook.json of a folder.
const QString CountsFormat = QStringLiteral("linquary-backup");
const QString FolderFormat = QStringLiteral("linquary-backups");
constexpr qint64 MaxSidecarSize = 64 * 1024;
// Copies go through in blocks of 1 MiB, so memory use does not grow with the notebook.
constexpr qint64 CopyBlock = 1 << 20;

// Makes different spellings of one path equal, such as a relative one or one with "..". Symbolic
// links are not resolved.
QString absolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The first capture is the time stamp. The optional second one is the number added when several
// backups share a stamp.
const QRegularExpression &backupName()
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{8}-\\d{6}-\\d{3})(-\\d{1,4})?\\.lqy$"));
    return pattern;
}

// Needs a path ending in ".lqy", as those from listFolder do. The result starts with a digit like
// the backup's name, so it cannot collide with notebook.json in the same folder.
QString sidecarOf(const QString &backupFile)
{
    QString s = backupFile;
    s.chop(4); // ".lqy"
    return s + QLatin1String(".json");
}

// The chain stops at the first step that fails, so commit is reached only after all the data was
// written.
bool writeWhole(const QString &path, const QByteArray &data, QString *error = nullptr)
{
    AtomicFile file;
    if (file.open(path) && file.write(data.constData(), data.size()) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

// A real copy through the atomic writer: flushed, never a link to the notebook's own data.
bool copyFile(const QString &from, const QString &to, QString &error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        error = source.errorString();
        return false;
    }
    AtomicFile target;
    if (!target.open(to)) {
        error = target.errorString();
        return false;
    }
    QByteArray block;
    while (!source.atEnd()) {
        block = source.read(CopyBlock);
        // An empty block alone is not a failure; it counts as one only if the file reports an
        // error. Returning here leaves the target uncommitted.
        if (block.isEmpty() && source.error() != QFileDevice::NoError) {
            error = source.errorString();
            return false;
        }
        if (!target.write(block.constData(), block.size())) {
            error = target.errorString();
            return false;
        }
    }
    if (!target.commit()) {
        error = target.errorString();
        return false;
    }
    // The copy carries the time its version was saved, which is what the list shows for it.
    QFile copy(to);
    if (copy.open(QIODevice::ReadOnly))
        copy.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime);
    return true;
}

struct Found
{
    QString file;
    QDateTime time;
};

// The backups in folder, newest first.
std::vector<Found> listFolder(const QString &folder)
{
    std::vector<Found> found;
    // The wildcard is a first sieve. The pattern then drops names of any other form, so a foreign
    // file in the folder is neither listed nor removed by prune.
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.lqy")}, QDir::Files);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = backupName().match(name);
        if (!m.hasMatch())
            continue;
        QDateTime time = QDateTime::fromString(m.captured(1), StampFormat);
        if (!time.isValid())
            continue;
        // The stamp was written in UTC but parsed as local time. This keeps the digits and changes
        // only their meaning, so 20240102-030405-006 stays 03:04:05.006, now in UTC.
        time.setTimeSpec(Qt::UTC);
        found.push_back({folder + QLatin1Char('/') + name, time});
    }
    // The callers rely on this order: the front entry is compared with the notebook, and prune
    // keeps entries from the front. Equal times fall back to the path, so the order does not
    // depend on the directory listing.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return a.time != b.time ? a.time > b.time : a.file > b.file;
    });
    return found;
}

QByteArray sha256Of(const QString &path)
{
    // The hash reads from the open file itself, so a large notebook is not loaded whole to be
    // compared.
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

} // namespace

QString BackupStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/backups");
}

// Made absolute once, so a later change of the working directory does not move the store.
BackupStore::BackupStore(QString folder)
    : m_folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
{}

// A clock set in m_clock replaces the system's for the stamps and for prune alike, so both agree
// on what today is.
QDateTime BackupStore::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

// The folder name is the first 32 hex digits, 128 bits, of the hash of the absolute path. Relative
// and absolute spellings therefore share a folder, while a notebook that is moved or renamed
// starts a new one.
QString BackupStore::folderFor(const QString &notebookPath) const
{
    const QByteArray hash =
        QCryptographicHash::hash(absolute(notebookPath).toUtf8(), QCryptographicHash::Sha256).toHex();
    return m_folder + QLatin1Char('/') + QString::fromLatin1(hash.left(32));
}

// Copies the file as it is on disk now, so it has to run before the save replaces it. Without a
// file there, as at a first save, the result goes back with its initial status and no failure.
BackupResult BackupStore::backUpBeforeSave(const QString &notebookPath)
{
    BackupResult result;
    const QString path = absolute(notebookPath);
    result.notebookFile = path;
    const QFileInfo source(path);
    if (!source.exists())
        return result;

    const QString folder = folderFor(path);
    auto fail = [&](FileFailureKind kind, const QString &file, const QString &element,
                    const QString &reason) {
        result.status = BackupResult::Status::Failed;
        result.failure = {kind, file, element, reason, {}};
        return result;
    };
    // Asked before mkpath, which would create the folder and hide whether it had been there.
    const bool existed = QFileInfo(m_folder).isDir();
    if (!QDir().mkpath(folder)) {
        // Climbs from the wanted folder to the nearest path that exists. If that is a file, it is
        // what blocks the way and is named in the failure; otherwise the folder could not be made
        // for another reason.
        const QFileInfo inTheWay = [&] {
            for (QFileInfo f(folder); !f.isRoot(); f = QFileInfo(f.absolutePath()))
                if (f.exists())
                    return f;
            return QFileInfo();
        }();
        if (inTheWay.exists() && !inTheWay.isDir())
            return fail(FileFailureKind::NotAFolder, folder, inTheWay.filePath(), {});
        return fail(FileFailureKind::FolderNotMade, folder, {}, {});
    }
    // The copies hold the user's notebooks: a backups folder made here is the user's alone.
    if (!existed)
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The folder's name is a hash and cannot be turned back into a path, so this file records
    // which notebook it belongs to. It is written once, and a failure here stops the backup before
    // anything is copied.
    const QString record = folder + QStringLiteral("/notebook.json");
    if (!QFileInfo::exists(record)) {
        QJsonObject o{{QStringLiteral("format"), FolderFormat}, {QStringLiteral("path"), path}};
        QString error;
        if (!writeWhole(record, QJsonDocument(o).toJson(), &error))
            return fail(FileFailureKind::NotWritten, record, {}, error);
    }

    const std::vector<Found> existing = listFolder(folder);
    // Sizes are compared first, so the two files are hashed only when these agree. Only the newest
    // backup counts: content that returns to an older version is copied again.
    if (!existing.empty() && QFileInfo(existing.front().file).size() == source.size() &&
        sha256Of(existing.front().file) == sha256Of(path)) {
        result.status = BackupResult::Status::AlreadyKept;
        result.backupFile = existing.front().file;
        // Runs here too, so old backups age out even while the notebook stays the same.
        prune(path);
        return result;
    }

    const QString stamp = now().toUTC().toString(StampFormat);
    QString target = folder + QLatin1Char('/') + stamp + QLatin1String(".lqy");
    // A second backup with the same stamp gets "-2", the next "-3". The numbers stay within the
    // four digits backupName accepts.
    for (int n = 2; QFileInfo::exists(target) && n < 10000; ++n)
        target =
            folder + QLatin1Char('/') + stamp + QLatin1Char('-') + QString::number(n) + QLatin1String(".lqy");
    QString error;
    if (!copyFile(path, target, error))
        return fail(FileFailureKind::NotWritten, target, {}, error);
    result.status = BackupResult::Status::Written;
    result.backupFile = target;
    prune(path);
    return result;
}

// Keeps the newest KeepNewest backups and, for each of the last KeepDays days, that day's newest
// one. The rest are removed together with their counts.
void BackupStore::prune(const QString &notebookPath)
{
    const std::vector<Found> found = listFolder(folderFor(notebookPath));
    const QDate today = now().toLocalTime().date();
    // Today is one of the days, hence the minus one: with 7 days on the 10th, the first day would
    // be the 4th.
    const QDate firstDay = today.addDays(-(KeepDays - 1));
    QSet<QDate> daysKept;
    for (size_t i = 0; i < found.size(); ++i) {
        // Days are the user's local days although the names are in UTC, so a backup made shortly
        // after local midnight counts for the new day.
        const QDate day = found[i].time.toLocalTime().date();
        bool keep = i < size_t(KeepNewest);
        // The list runs from newest to oldest, so the first backup met for a day is its latest. Of
        // two from today, 10:00 and 09:00, the first claims the day and the second stays only if
        // it is among the newest. A date after today gets no place through this rule.
        if (day >= firstDay && day <= today && !daysKept.contains(day)) {
            daysKept.insert(day);
            keep = true;
        }
        if (!keep) {
            QFile::remove(found[i].file);
            QFile::remove(sidecarOf(found[i].file));
        }
    }
}

// The outputs are set only on success, so after a false the caller still has the values it passed
// in.
bool BackupStore::parseCounts(const QByteArray &json, int &models, int &items)
{
    if (json.size() > MaxSidecarSize)
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    const QJsonValue m = o.value(QStringLiteral("models"));
    const QJsonValue i = o.value(QStringLiteral("items"));
    if (o.value(QStringLiteral("format")).toString() != CountsFormat || !m.isDouble() || !i.isDouble())
        return false;
    const double mv = m.toDouble(), iv = i.toDouble();
    // The range is tested before the conversion, because turning a double outside int's range into
    // an int is undefined. The comparison after it rejects fractions: 3.5 becomes 3 and no longer
    // matches.
    if (!(mv >= -1 && mv <= 2147483647.0 && iv >= -1 && iv <= 2147483647.0) || mv != int(mv) || iv != int(iv))
        return false;
    models = int(mv);
    items = int(iv);
    return true;
}

// Lists the backups newest first. A backup is loaded and counted only when its counts file is
// missing or not accepted; the result is then stored beside it for the next listing.
std::vector<BackupEntry> BackupStore::backups(const QString &notebookPath) const
{
    std::vector<BackupEntry> list;
    for (const Found &f : listFolder(folderFor(notebookPath))) {
        BackupEntry e;
        e.file = f.file;
        e.time = f.time;
        const QFileInfo info(f.file);
        e.saved = info.lastModified();
        e.size = info.size();
        QFile cached(sidecarOf(f.file));
        // Reads one byte more than allowed, so an oversized file trips the size test in
        // parseCounts instead of being parsed from a cut-off piece.
        if (!(cached.open(QIODevice::ReadOnly) &&
              parseCounts(cached.read(MaxSidecarSize + 1), e.models, e.items))) {
            NotebookIO io;
            const NotebookLoadResult read = io.LoadNotebook(f.file);
            // A file that is no notebook keeps the counts the entry started with, and those are
            // what is written to the cache.
            if (read.status != NotebookLoadResult::Status::NotANotebook) {
                const NotebookCounts counts = countNodes(*read.root);
                e.models = counts.models;
                e.items = counts.items;
            }
            const QJsonObject o{{QStringLiteral("format"), CountsFormat},
                                {QStringLiteral("models"), e.models},
                                {QStringLiteral("items"), e.items}};
            // Only a cache: a listing that cannot keep it counts again next time.
            writeWhole(sidecarOf(f.file), QJsonDocument(o).toJson(QJsonDocument::Compact));
        }
        list.push_back(e);
    }
    return list;
}

NotebookLoadResult BackupStore::openBackup(const BackupEntry &backup, const QString &notebookPath)
{
    NotebookIO io;
    NotebookLoadResult result = io.LoadNotebook(backup.file);
    // The content comes from the backup but the result carries the notebook's path, so whoever
    // uses it sees the notebook and not the copy in the store.
    result.fileName = notebookPath;
    return result;
}

// Adds seconds to the locale's short time, so that backups made within one minute can be told
// apart. "HH:mm" becomes "HH:mm:ss" and "h:mm AP" becomes "h:mm:ss AP"; a format that already has
// an "s" is left as it is.
QString shortTimeWithSeconds(const QDateTime &time, const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1Char('s')))
        format.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    return locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(time.time(), format);
}
