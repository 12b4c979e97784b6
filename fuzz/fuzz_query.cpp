// fuzz_query: arbitrary text as a find query. It parses or gives a fault inside the text, and a query
// that parses answers for every node of a small notebook, runaway expressions included, in bounded time.
#include "NotebookQuery.h"

#include "NotebookNode.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

std::unique_ptr<NotebookNode> notebook()
{
    auto root = std::make_unique<NotebookNode>();
    NotebookNode *model = root->appendChild(std::make_unique<NotebookNode>(QStringLiteral("Web")));
    const auto add = [model](const QString &title, const QString &address, const QString &comment) {
        return model->appendChild(std::make_unique<NotebookNode>(
            title, QStringList{title, address, QStringLiteral("Https"), comment}));
    };
    NodeRecord r;
    r.added = 1'700'000'000'000;
    r.opened = r.modified = r.added + 86'400'000;
    r.tags = QStringList{QStringLiteral("rust"), QStringLiteral("Språk")};
    r.keyword = QStringLiteral("rs");
    r.check.outcome = CheckHistory::Outcome::Failed;
    r.check.lastChecked = r.added;
    r.check.failuresInRow = 3;
    add(QStringLiteral("Café Central"), QStringLiteral("https://user@café.example.org:8080/a?b#c"),
        QStringLiteral("Vienna coffee house"))
        ->setRecord(r);
    // A line feed inside a line: the node's folded lines no longer line up with its strings.
    add(QStringLiteral("Long"), QStringLiteral("mailto:jo@example.org"),
        QString(2000, u'a') + QStringLiteral("\nb"));
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::unique_ptr<NotebookNode> root = notebook();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const NotebookQuery query = NotebookQuery::parse(text, QueryClock{1'750'000'000'000, QTimeZone::utc()});
    if (!query.isValid()) {
        const QueryError &e = query.error();
        if (e.position < 0 || e.length < 0 || e.position + e.length > text.size() + 1)
            __builtin_trap();
        if (!query.findAll(root.get()).matches.empty())
            __builtin_trap();
        return 0;
    }
    QueryContext context;
    context.deadline = QDeadlineTimer(500);
    const NotebookQuery::Result result = query.findAll(root.get(), context);
    // Nothing asked: every node matches.
    if (query.isEmpty() && result.matches.size() != 3)
        __builtin_trap();
    std::size_t total = result.matches.size() + std::size_t(query.highlightWords().size());
    total += std::size_t(addressHost(text).size());
    return total == std::size_t(-1);
}
