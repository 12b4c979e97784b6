// fuzz_smartfolders: arbitrary bytes as the notebook's saved searches stream, and the same bytes
// spliced into a valid one, so that the rows are reached without seeds. What is read must be folders
// that could be kept (named, within bounds, no name twice, not too many), carried by a tree's root
// as they are, and written back to a stream that reads the same with nothing dropped.
#include "SmartFolderFile.h"

#include <QByteArray>
#include <QSet>

#include <cstddef>
#include <cstdint>

namespace {

void check(const QByteArray &content)
{
    const SmartFolderReadResult read = decodeSmartFolders(content);
    if (read.status != SmartFolderReadResult::Status::Read) {
        if (!read.folders.empty())
            __builtin_trap();
        return;
    }
    if (qsizetype(read.folders.size()) > SmartFolderLimits::Folders)
        __builtin_trap();
    QSet<QString> names;
    for (const SmartFolder &folder : read.folders) {
        if (!isValidSmartFolder(folder) || names.contains(folder.name))
            __builtin_trap();
        names.insert(folder.name);
    }
    NotebookNode root;
    setSmartFolders(root, read.folders);
    if (smartFoldersOf(root) != read.folders)
        __builtin_trap();
    const SmartFolderReadResult again = decodeSmartFolders(encodeSmartFolders(read.folders));
    if (read.folders.empty()) {
        if (again.status != SmartFolderReadResult::Status::Damaged) // nothing is written for none
            __builtin_trap();
        return;
    }
    if (again.status != SmartFolderReadResult::Status::Read || again.dropped != 0 ||
        again.folders != read.folders)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    check(bytes);
    if (size >= 2) {
        QByteArray valid = encodeSmartFolders({{QStringLiteral("Rust"), QStringLiteral("#rust -video")},
                                               {QStringLiteral("Old"), QStringLiteral("added:<2020-01-01")},
                                               {QStringLiteral("Dead"), QStringLiteral("status:dead")}});
        const qsizetype at = qsizetype((data[0] | (data[1] << 8)) % (valid.size() + 1));
        const qsizetype cut = qsizetype(data[0] % 8);
        valid.replace(at, std::min(cut, valid.size() - at), bytes.mid(2));
        check(valid);
    }
    return 0;
}
