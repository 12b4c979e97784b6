// fuzz_notebook: arbitrary bytes as a .lqy file for NotebookIO::LoadNotebook.
#include "NotebookIO.h"

#include <QFile>
#include <QString>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // One file per fuzzing process, rewritten for every input (the reader takes a path).
    static const QString path = QStringLiteral("/tmp/linquary-fuzz-notebook-%1.lqy").arg(getpid());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    NotebookIO io;
    const NotebookLoadResult r = io.LoadNotebook(path);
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
