// fuzz_create_json: arbitrary bytes as the JSON document of linquary-cli create, parsed from memory,
// its nodes' "meta" objects (ids, times, tags, icons as data: addresses) included.
// The fuzz tree links the parser as the library its CMakeLists makes of it.
#include "NotebookJson.h"

#include <cstddef>
#include <cstdint>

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
    if (root && (!rebuilt.open.empty() ||
                 notebookToJson(*rebuilt.root, JsonIds::Always) != notebookToJson(*root, JsonIds::Always)))
        __builtin_trap();
    if (root) {
        // With every id shown, a dump reads back to the same ids and records.
        for (const JsonIds ids : {JsonIds::WithRecord, JsonIds::Always}) {
            const QByteArray dumped = notebookToJson(*root, ids);
            QString again;
            const std::unique_ptr<NotebookNode> back = notebookFromJson(dumped, again);
            if (!back || notebookToJson(*back, ids) != dumped)
                __builtin_trap();
        }
    }
    return 0;
}
