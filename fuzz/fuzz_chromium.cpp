// fuzz_chromium: arbitrary bytes as a Chromium-family Bookmarks file.
#include "ChromiumBookmarks.h"
#include "ImportedTreeCheck.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Imports the input straight from memory and leaves the verdict to checkImportedTree, which traps
// on a broken result.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const BookmarkImport result =
        ChromiumBookmarks::importData(bytes, QStringLiteral("Bookmarks"), QStringLiteral("Chromium — fuzz"));
    // With false, a failed import may leave the file name in its error empty.
    checkImportedTree(result, false);
    return 0;
}
