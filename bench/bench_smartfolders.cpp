// bench_smartfolders: the smart folders over the wide 100k notebook (a tenth of its items tagged, a
// third added in the last month, a few dead): listing them once, and bringing them up to date after
// an edit that moves an item into and out of every folder; and the Tags panel's counts; prints ROW and
// TARGET lines for the table.
#include "BenchNotebooks.h"
#include "NotebookDocument.h"
#include "NotebookFilterModel.h"
#include "NotebookTags.h"
#include "SmartFolderModel.h"

#include <QCoreApplication>
#include <QUndoStack>

#include <cstdio>

using namespace bench;

namespace {

constexpr int Items = 100'000;
constexpr int Edits = 21;
constexpr qint64 Day = 24 * 3600 * 1000LL;

void target(const char *label, double value, const char *op, double limit)
{
    std::printf("TARGET\t%s\t%.3f\t%s\t%g\n", label, value, op, limit);
    std::fflush(stdout);
}

// Records for the generated items: tags, times and check histories in fixed proportions.
void giveRecords(NotebookNode &root)
{
    const qint64 now = recordNow();
    int i = 0;
    std::vector<NotebookNode *> pending{&root};
    while (!pending.empty()) {
        NotebookNode *node = pending.back();
        pending.pop_back();
        for (int c = node->childCount() - 1; c >= 0; --c)
            pending.push_back(node->child(c));
        if (!node->hasParent())
            continue;
        NodeRecord record;
        record.added = now - (i % 3 == 0 ? 5 : 400) * Day;
        record.opened = i % 7 == 0 ? now - Day : 0;
        if (i % 10 == 0)
            record.tags = {QStringLiteral("rustacean")};
        if (i % 500 == 0)
            record.check = {now, CheckHistory::Outcome::Failed, 0, 404, now - 3 * Day, 3};
        node->setRecord(record);
        ++i;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    NotebookDocument document;
    auto root = generate(Shape::Wide, Items);
    giveRecords(*root);
    document.adoptTree(std::move(root), QString(), QString());
    NotebookFilterModel filter;
    filter.setRecursiveFilteringEnabled(true);
    filter.setDynamicSortFilter(false);
    filter.setSourceModel(document.model());
    SmartFolderModel folders;
    folders.setSourceModel(&filter);
    folders.setNotebook(document.model());

    const double listed = medianMs(
        3,
        [&] {
            folders.setBuiltInNames({QStringLiteral("Recently Added"), QStringLiteral("Recently Opened"),
                                     QStringLiteral("Dead Links")});
            folders.setSavedFolders({{QStringLiteral("Rust"), QStringLiteral("rustacean")}});
        },
        [&] {
            folders.setBuiltInNames({});
            folders.setSavedFolders({});
        });
    row(QStringLiteral("smartfolders.list.100k"), listed, "ms",
        QStringLiteral("4 smart folders listed over 100k items (3 built-in, 1 saved search)"));

    // One more saved search: it alone is listed, the others keep theirs.
    const double added = medianMs(
        3,
        [&] {
            folders.setSavedFolders({{QStringLiteral("Rust"), QStringLiteral("rustacean")},
                                     {QStringLiteral("Added"), QStringLiteral("rustacean")}});
        },
        [&] {
            folders.setSavedFolders({{QStringLiteral("Rust"), QStringLiteral("rustacean")}});
        });
    row(QStringLiteral("smartfolders.add.100k"), added, "ms",
        QStringLiteral("a fifth smart folder (a saved search) added beside the 4"));
    folders.setSavedFolders({{QStringLiteral("Rust"), QStringLiteral("rustacean")}});

    // An item half way through the tree: each edit gives it the word, the next takes it away again,
    // and its record's time moves it among the recent ones.
    const QModelIndex model = document.model()->index(50, 0);
    const QModelIndex item = document.model()->index(document.model()->rowCount(model) / 2, 0, model);
    const QStringList original = item.data(NotebookModel::DetailListRole).toStringList();
    int edit = 0;
    const double updated = medianMs(Edits, [&] {
        QStringList list = original;
        list[LineTitle] = (edit++ % 2 ? QStringLiteral("plain ") : QStringLiteral("rustacean ")) +
                          original.value(LineTitle);
        document.editItem(item, list);
    });
    int matches = 0;
    for (int f = 0; f < folders.folderCount(); ++f)
        matches += folders.rowCount(folders.folderIndex(f));
    row(QStringLiteral("smartfolders.edit.100k"), updated, "ms",
        QStringLiteral(
            "an edit over 100k items, the tree and 4 smart folders (%1 matches) brought up to date")
            .arg(matches));
    const double undone = medianMs(Edits, [&] { document.history()->undo(); });
    row(QStringLiteral("smartfolders.undo.100k"), undone, "ms",
        QStringLiteral("its undo, the same folders brought up to date"));
    target("smart folders after an edit (100k) ms", std::max(updated, undone), "<=", 50);

    // What the Tags panel does once per turn of the event loop in which records changed.
    size_t tags = 0;
    const double counted = medianMs(11, [&] { tags = countTags(*document.model()->root()).size(); });
    row(QStringLiteral("tags.count.100k"), counted, "ms",
        QStringLiteral("the Tags panel's counts over 100k items (%1 tags)").arg(tags));
    return 0;
}
