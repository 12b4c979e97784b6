// fuzz_create_json: arbitrary bytes as the JSON document of linquary-cli create, parsed from memory.
// The fuzz tree builds only the core, so the parser's source is compiled in here.
#include "../cli/NotebookJson.cpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray json = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const std::unique_ptr<NotebookNode> root = notebookFromJson(json, error);
    // Exactly one of a tree and a message; a tree dumps and parses back to the same document.
    if (!root == error.isEmpty())
        __builtin_trap();
    if (root) {
        const QByteArray dumped = notebookToJson(*root);
        QString again;
        const std::unique_ptr<NotebookNode> back = notebookFromJson(dumped, again);
        if (!back || notebookToJson(*back) != dumped)
            __builtin_trap();
    }
    return 0;
}
