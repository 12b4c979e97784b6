// fuzz_mime: arbitrary bytes as clipboard or drop data: the first byte picks the format, the rest is
// its payload. Nothing may crash, a subtree that is read must survive encoding unchanged, and every
// item read from links must be whole.
#include "NotebookMime.h"
#include "NotebookWalk.h"

#include <QByteArray>
#include <QMimeData>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {
QStringList flatten(const std::vector<std::unique_ptr<NotebookNode>> &tops)
{
    QStringList out;
    for (const auto &top : tops) {
        auto visit = [&out](const NotebookNode &node, int level) {
            out << QString::number(level) + node.text() + QString::number(node.imageIndex()) +
                       QString::number(node.selectedImageIndex()) +
                       (node.hasDetailList() ? node.detailList()->join(QChar(0)) : QStringLiteral("-"));
        };
        visit(*top, 0);
        walkNotebook(*top, visit);
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray payload(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    static const char *const Formats[] = {"application/x-linquary-subtree",
                                          "text/x-moz-url",
                                          "_NETSCAPE_URL",
                                          "text/uri-list",
                                          "text/plain",
                                          "text/html"};
    const char *format = Formats[data[0] % 6];

    if (data[0] % 6 == 0) {
        if (const auto nodes = NotebookMime::decodeSubtrees(payload)) {
            std::vector<const NotebookNode *> tops;
            for (const auto &node : *nodes)
                tops.push_back(node.get());
            const auto again = NotebookMime::decodeSubtrees(NotebookMime::encodeSubtrees(tops));
            if (!again || flatten(*again) != flatten(*nodes))
                __builtin_trap();
        }
    }
    QMimeData mime;
    mime.setData(QString::fromLatin1(format), payload);
    const MimeNodes nodes = NotebookMime::nodesFrom(&mime);
    if (nodes.ok() == (nodes.refusal != MimeRefusal::None))
        __builtin_trap();
    if (!nodes.fromSubtree) {
        if (nodes.nodes.size() > size_t(NotebookMime::MaxLinks))
            __builtin_trap();
        for (const auto &node : nodes.nodes)
            if (!node->hasDetailList() || node->detailList()->size() != 4 || node->text().isEmpty() ||
                node->line(LineType).isEmpty())
                __builtin_trap();
    }
    // What Copy offers for the first node reads back as that node.
    if (!nodes.nodes.empty()) {
        QMimeData copy;
        NotebookMime::fillCopyData(&copy, *nodes.nodes.front());
        const MimeNodes back = NotebookMime::nodesFrom(&copy);
        if (!back.fromSubtree || back.nodes.size() != 1)
            __builtin_trap();
    }
    return 0;
}
