// fuzz_create_json: arbitrary bytes as the JSON document of linquary-cli create, parsed from memory,
// its nodes' "meta" objects (ids, times, tags, icons as data: addresses) included.
// The fuzz tree links the parser as the library its CMakeLists makes of it.
#include "NotebookJson.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Builds the tree again from what the streaming reading hands over.
struct Rebuild final : JsonNodeSink
{
    std::unique_ptr<NotebookNode> root = std::make_unique<NotebookNode>();
    std::vector<NotebookNode *> open;
    bool begin(const NotebookNode &) override
    {
        NotebookNode *parent = open.empty() ? root.get() : open.back();
        open.push_back(parent->appendChild(std::make_unique<NotebookNode>()));
        return true;
    }
    bool end(const NotebookNode &node) override
    {
        if (open.empty())
            __builtin_trap();
        open.back()->setText(node.text());
        open.back()->setDetailList(node.detailList());
        open.back()->setId(node.id());
        open.back()->setRecord(node.recordRef());
        open.pop_back();
        return true;
    }
};

// The same texts, lines and records in the same shape; ids are not compared, since a node without one
// in the document gets a new one from each reading.
bool sameTree(const NotebookNode &a, const NotebookNode &b)
{
    std::vector<std::pair<const NotebookNode *, const NotebookNode *>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x->text() != y->text() || x->detailList() != y->detailList() || !(x->record() == y->record()) ||
            x->childCount() != y->childCount())
            return false;
        for (int i = 0; i < x->childCount(); ++i)
            pending.emplace_back(x->child(i), y->child(i));
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray json = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const std::unique_ptr<NotebookNode> root = notebookFromJson(json, error);
    // Exactly one of a tree and a message; a tree dumps and parses back to the same document.
    if (!root == error.isEmpty())
        __builtin_trap();
    // Node by node, the same tree or the same message.
    Rebuild rebuilt;
    QString streamError;
    const JsonReadEnd end = readNotebookJson(json, streamError, rebuilt);
    if ((end == JsonReadEnd::Complete) != bool(root) || streamError != error)
        __builtin_trap();
    if (root && (!rebuilt.open.empty() || !sameTree(*rebuilt.root, *root)))
        __builtin_trap();
    if (root) {
        // A dump with every id reads back to the same ids and records; one without ids to the same
        // records.
        const QByteArray dumped = notebookToJson(*root, JsonIds::Always);
        QString again;
        const std::unique_ptr<NotebookNode> back = notebookFromJson(dumped, again);
        if (!back || notebookToJson(*back, JsonIds::Always) != dumped || !sameTree(*back, *root))
            __builtin_trap();
        const std::unique_ptr<NotebookNode> plain = notebookFromJson(notebookToJson(*root), again);
        if (!plain || !sameTree(*plain, *root))
            __builtin_trap();
    }
    return 0;
}
