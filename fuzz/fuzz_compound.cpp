// fuzz_compound: arbitrary bytes for the compound-file reader; walks every storage and reads every stream.
#include "CompoundFile.h"
#include "TStructuredStorage.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // From memory, through the same reader as files: no file system in the loop.
    TStructuredStorage storage;
    if (!storage.openStorageBytes(
            QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size))))
        return 0;
    std::vector<StorageRef> pending{storage.RootStorage};
    std::vector<char> buffer(65536);
    std::uint64_t total = 0;
    while (!pending.empty()) {
        StorageRef current = pending.back();
        pending.pop_back();
        std::vector<CompoundElement> elements;
        if (Failed(current->elements(elements)))
            continue;
        for (const CompoundElement &e : elements) {
            if (e.isStorage) {
                StorageRef child;
                if (Succeeded(current->openStorage(e.name, ModeOpenElement, child)) && child)
                    pending.push_back(child);
                continue;
            }
            StreamRef stream;
            if (Failed(current->openStream(e.name, ModeOpenElement, stream)) || !stream)
                continue;
            // Whole stream, then the value readers on a fresh handle.
            std::uint32_t done = 0;
            while (Succeeded(stream->read(buffer.data(), std::uint32_t(buffer.size()), done)) && done > 0) {
                total += done;
                if (done < buffer.size())
                    break;
            }
            stream.reset();
            if (Succeeded(current->openStream(e.name, ModeOpenElement, stream)) && stream) {
                QByteArray text;
                std::int32_t value = 0;
                storage.ReadInteger(stream, value);
                storage.ReadString(stream, text);
                total += std::uint64_t(text.size());
            }
        }
    }
    return total == std::uint64_t(-1);
}
