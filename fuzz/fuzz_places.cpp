// fuzz_places: arbitrary bytes as a Firefox places.sqlite, written to a file as the reader reads files.
#include "FirefoxPlaces.h"
#include "ImportedTreeCheck.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir *const dir = new QTemporaryDir;
    const QString path = dir->filePath(QStringLiteral("places.sqlite"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            return 0;
    }
    const BookmarkImport result = FirefoxPlaces::importFile(path, QStringLiteral("Firefox — fuzz"));
    checkImportedTree(result, true);
    return 0;
}
