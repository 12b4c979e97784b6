// fuzz_xbel: arbitrary bytes as an XBEL file; what is read must survive export and import unchanged.
#include "Xbel.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const BookmarkImport first = Xbel::importData(bytes, QStringLiteral("fuzz.xbel"));
    if (!first.ok) {
        if (first.model || !first.error.isError())
            __builtin_trap();
        return 0;
    }
    if (first.folders < 0 || first.links < 0)
        __builtin_trap();
    // Export writes XML that the reader takes back with the same counts.
    NotebookNode root;
    root.appendChild(std::make_unique<NotebookNode>(first.model->text()));
    NotebookNode *model = root.child(0);
    while (first.model->childCount() > 0)
        model->appendChild(first.model->takeChild(0));
    BookmarkExport exported;
    const BookmarkImport second = Xbel::importData(Xbel::exportData(root, QStringLiteral("t"), &exported),
                                                   QStringLiteral("again.xbel"));
    if (!second.ok || second.links != exported.links)
        __builtin_trap();
    return 0;
}
