// fuzz_mime: arbitrary bytes as clipboard or drop data: the first byte picks the format, the rest is
// its payload. Nothing may crash, a subtree that is read must survive encoding unchanged, and every
// item read from links must be whole. A first byte from 0xf0 up makes the payload the record offered
// with a fixed subtree: the subtree must come through whole, with identities that never repeat.
#include "NotebookMime.h"
#include "NotebookWalk.h"

#include <QByteArray>
#include <QMimeData>
#include <QSet>
#include <QStringList>

#include <algorithm>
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

std::vector<NodeRecord> recordsOf(const NotebookNode &top)
{
    std::vector<NodeRecord> out{top.record()};
    walkNotebook(top, [&out](const NotebookNode &node, int) { out.push_back(node.record()); });
    return out;
}

// A record as the payload against Work(Tools(Deep), Mail), each with a record of its own.
void fuzzRecord(const QByteArray &payload)
{
    auto work = std::make_unique<NotebookNode>(QStringLiteral("Work"), std::nullopt, ImageGlobe, ImageGlobe);
    NotebookNode *tools = work->appendChild(std::make_unique<NotebookNode>(
        QStringLiteral("Tools"), QStringList{"Tools", "tools.example", "Http", " "}));
    tools->appendChild(std::make_unique<NotebookNode>(QStringLiteral("Deep")));
    work->appendChild(std::make_unique<NotebookNode>(QStringLiteral("Mail"),
                                                     QStringList{"Mail", "a@b.example", "Email", " "}));
    NodeRecord record;
    record.added = 1;
    record.tags = QStringList{QStringLiteral("t")};
    tools->setRecord(record);
    QMimeData mime;
    NotebookMime::fillCopyData(&mime, *work, {1, true});
    std::vector<std::unique_ptr<NotebookNode>> expected;
    expected.push_back(copyNotebookTree(*work));
    mime.setData(NotebookMime::RecordFormat, payload);
    MimeNodes nodes = NotebookMime::nodesFrom(&mime);
    if (!nodes.ok() || !nodes.fromSubtree || flatten(nodes.nodes) != flatten(expected))
        __builtin_trap();
    NotebookMime::keepCutIdentities(nodes);
    QSet<quint64> ids;
    auto check = [&ids](const NotebookNode &node) {
        if (node.id() == 0 || ids.contains(node.id()))
            __builtin_trap();
        ids.insert(node.id());
    };
    check(*nodes.nodes.front());
    walkNotebook(*nodes.nodes.front(), [&check](const NotebookNode &node, int) { check(node); });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray payload(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if (data[0] >= 0xf0) {
        fuzzRecord(payload);
        return 0;
    }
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
        if (!back.fromSubtree || back.nodes.size() != 1 || !back.withRecords)
            __builtin_trap();
        // Nodes alike in text and address may trade records, never lose or gain one.
        std::vector<NodeRecord> before = recordsOf(*nodes.nodes.front());
        std::vector<NodeRecord> after = recordsOf(*back.nodes.front());
        const auto emptyCount = [](const std::vector<NodeRecord> &records) {
            return std::count_if(records.begin(), records.end(),
                                 [](const NodeRecord &r) { return r.isEmpty(); });
        };
        if (after.size() != before.size() || emptyCount(after) != emptyCount(before))
            __builtin_trap();
    }
    return 0;
}
