// fuzz_recoverymeta: arbitrary bytes as the sidecars that the recovery folder and the backup folders
// keep beside their notebooks (read at every start, so a damaged one must be refused, never trusted).
// The bytes are read as a whole sidecar, and also put into each field of a valid one, so the checks
// behind the JSON parser are reached without a seed corpus.
#include "BackupStore.h"
#include "MessageText.h"
#include "RecoveryStore.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void readRecovery(const QByteArray &bytes)
{
    RecoveryInfo info;
    if (!RecoveryInfo::fromJson(bytes, info))
        return;
    // What was accepted writes back to a sidecar that reads the same.
    RecoveryInfo again;
    if (!RecoveryInfo::fromJson(info.toJson(), again) || again.id != info.id ||
        again.originalPath != info.originalPath || again.savedAt != info.savedAt ||
        again.fileKnown != info.fileKnown || !again.file.sameStat(info.file) ||
        again.file.sha256 != info.file.sha256)
        __builtin_trap();
    // The path as the recovery question shows it: quoted, controls escaped, on one line.
    (void)unbrokenText(quotedPath(info.originalPath));
}

void readCounts(const QByteArray &bytes)
{
    int models = 0, items = 0;
    if (BackupStore::parseCounts(bytes, models, items) && (models < -1 || items < -1))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    readRecovery(bytes);
    readCounts(bytes);

    const QString text = QString::fromUtf8(bytes);
    double number = 0;
    std::memcpy(&number, data, std::min(size, sizeof number));
    const QJsonObject valid{{QStringLiteral("format"), QStringLiteral("linquary-recovery")},
                            {QStringLiteral("version"), 1},
                            {QStringLiteral("id"), QStringLiteral("0f6c1e1e-0000-4000-8000-00000000000a")},
                            {QStringLiteral("path"), QStringLiteral("/home/u/a.lqy")},
                            {QStringLiteral("savedAt"), QStringLiteral("2026-12-22T08:00:00.000Z")},
                            {QStringLiteral("pid"), 42},
                            {QStringLiteral("models"), 2},
                            {QStringLiteral("items"), 9}};
    const QJsonObject file{{QStringLiteral("exists"), true},
                           {QStringLiteral("size"), QStringLiteral("5")},
                           {QStringLiteral("modifiedNs"), QStringLiteral("1700000000123456789")},
                           {QStringLiteral("changedNs"), QStringLiteral("1700000000123456789")},
                           {QStringLiteral("inode"), QStringLiteral("12")},
                           {QStringLiteral("device"), QStringLiteral("2049")},
                           {QStringLiteral("sha256"), QString(64, u'a')}};
    for (auto it = valid.begin(); it != valid.end(); ++it) {
        QJsonObject o = valid;
        o.insert(it.key(), text);
        readRecovery(QJsonDocument(o).toJson());
        o.insert(it.key(), number);
        readRecovery(QJsonDocument(o).toJson());
    }
    // The same for each field of the notebook file's identity.
    for (auto it = file.begin(); it != file.end(); ++it) {
        QJsonObject f = file;
        QJsonObject o = valid;
        f.insert(it.key(), text);
        o.insert(QStringLiteral("file"), f);
        readRecovery(QJsonDocument(o).toJson());
        f.insert(it.key(), number);
        o.insert(QStringLiteral("file"), f);
        readRecovery(QJsonDocument(o).toJson());
    }
    for (const char *field : {"models", "items"}) {
        QJsonObject o{{QStringLiteral("format"), QStringLiteral("linquary-backup")},
                      {QStringLiteral("models"), 2},
                      {QStringLiteral("items"), 9}};
        o.insert(QLatin1String(field), number);
        readCounts(QJsonDocument(o).toJson());
    }
    return 0;
}
