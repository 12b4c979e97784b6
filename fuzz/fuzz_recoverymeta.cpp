// fuzz_recoverymeta: arbitrary bytes as the sidecars that the recovery folder and the backup folders
// keep beside their notebooks (read at every start, so a damaged one must be refused, never trusted).
#include "BackupStore.h"
#include "RecoveryStore.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    RecoveryInfo info;
    if (RecoveryInfo::fromJson(bytes, info)) {
        // What was accepted writes back to a sidecar that reads the same.
        RecoveryInfo again;
        if (!RecoveryInfo::fromJson(info.toJson(), again) || again.id != info.id ||
            again.originalPath != info.originalPath || again.savedAt != info.savedAt)
            __builtin_trap();
        (void)recoveryQuestion(info);
    }
    int models = 0, items = 0;
    if (BackupStore::parseCounts(bytes, models, items) && (models < -1 || items < -1))
        __builtin_trap();
    return 0;
}
