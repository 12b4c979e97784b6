// fuzz_notebook: arbitrary bytes as a .lqy file image for NotebookIO's reader.
#include "NotebookIO.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // From memory, through the same reader as files: no file system in the loop.
    NotebookIO io;
    const NotebookLoadResult r =
        io.loadNotebookBytes(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)),
                             QStringLiteral("fuzz.lqy"));
    // Walk what was read, so a tree with dangling parts would show.
    std::size_t nodes = 0;
    std::vector<const NotebookNode *> pending{r.root.get()};
    while (!pending.empty()) {
        const NotebookNode *n = pending.back();
        pending.pop_back();
        nodes += std::size_t(n->text().size() + n->line(LineAddress).size());
        for (int i = 0; i < n->childCount(); ++i)
            pending.push_back(n->child(i));
    }
    if (r.status == NotebookLoadResult::Status::NotANotebook && r.root->childCount() != 0)
        __builtin_trap();
    return nodes == std::size_t(-1);
}
