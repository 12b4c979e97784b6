// bench_duplicates: the duplicate index over the wide 100k notebook with one item in ten filed twice
// (spelled differently: scheme, case, default port, fragment), built and listed, then the look-up that
// warns on Accept, and the results window redrawn after an edit; in process, warm, medians; prints ROW
// and TARGET lines for the table.
#include "BenchNotebooks.h"
#include "DuplicateIndex.h"
#include "DuplicatesWindow.h"
#include "NotebookModel.h"

#include <QApplication>

#include <optional>

using namespace bench;

namespace {

constexpr int Items = 100'000;
constexpr int Builds = 9;
constexpr int Lookups = 2001;

std::vector<NotebookNode *> itemsOf(const NotebookNode *root)
{
    std::vector<NotebookNode *> items;
    for (int m = 0; m < root->childCount(); ++m)
        for (int i = 0; i < root->child(m)->childCount(); ++i)
            items.push_back(root->child(m)->child(i));
    return items;
}

// The same place written another way, as a user who files it again might type it.
QString respelled(const QString &address, const QString &kind, unsigned variant)
{
    if (kind == QLatin1String("Email") || kind == QLatin1String("Telnet"))
        return address.toUpper();
    const QString host = address.section(u'/', 0, 0), rest = address.section(u'/', 1);
    const QString scheme = kind == QLatin1String("Ftp")      ? QStringLiteral("FTP://")
                           : kind == QLatin1String("Gopher") ? QStringLiteral("gopher://")
                                                             : QStringLiteral("HTTP://");
    switch (variant % 4) {
    case 0:
        return scheme + address;
    case 1:
        return host.toUpper() + u'/' + rest;
    case 2:
        return address + QStringLiteral("#section");
    default:
        return kind == QLatin1String("Http") ? host + QStringLiteral(":80/") + rest : address;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    std::unique_ptr<NotebookNode> root = generate(Shape::Wide, Items);
    std::vector<NotebookNode *> items = itemsOf(root.get());
    std::mt19937 rng(7u);
    // One item in ten takes another item's address, respelled.
    std::vector<NotebookNode *> copies;
    for (int i = 0; i < Items / 10; ++i) {
        NotebookNode *copy = items[rng() % items.size()];
        const NotebookNode *source = items[rng() % items.size()];
        if (copy == source)
            continue;
        QStringList lines = *copy->detailList();
        lines[LineType] = source->line(LineType);
        lines[LineAddress] = respelled(source->line(LineAddress), source->line(LineType), rng());
        copy->setDetailList(std::move(lines));
        copies.push_back(copy);
    }
    NotebookModel model;
    model.resetRoot(std::move(root));

    size_t groups = 0;
    // The index's release is not timed: finding the groups is.
    std::optional<DuplicateIndex> built;
    const double buildMs = medianMs(
        Builds,
        [&] {
            built.emplace(&model);
            groups = built->groups().size();
        },
        [&] { built.reset(); });
    built.reset();
    row(QStringLiteral("dups-build"), buildMs, "ms",
        QStringLiteral("duplicates 100k (10 %% filed twice): index built, groups listed").replace("%%", "%"));
    row(QStringLiteral("dups-groups"), double(groups), "", QStringLiteral("duplicates 100k: groups found"));

    // The window's hook on Accept: the edit reaches the index through the model's signal, then one
    // call finds the other copies. Warm: the index is built and every node has been looked up once.
    DuplicateIndex index(&model);
    std::vector<double> lookups, edits;
    size_t warned = 0;
    for (int i = 0; i < Lookups; ++i) {
        NotebookNode *node = copies[rng() % copies.size()];
        const double start = nowMs();
        warned += index.alsoFiled(node).copies == 0 ? 0 : 1;
        lookups.push_back(nowMs() - start);

        const QModelIndex at = model.indexFromNode(node);
        const std::optional<QStringList> lines = node->detailList();
        const double editStart = nowMs();
        model.setDetailList(at, lines);
        warned += index.alsoFiled(node).copies == 0 ? 0 : 1;
        edits.push_back(nowMs() - editStart);
    }
    const double lookupMs = median(lookups), editMs = median(edits);
    row(QStringLiteral("dups-lookup"), lookupMs, "ms",
        QStringLiteral("duplicates 100k: also-filed sentence, median"));
    row(QStringLiteral("dups-edit"), editMs, "ms",
        QStringLiteral("duplicates 100k: item readdressed, index follows, sentence, median"));
    row(QStringLiteral("dups-warned"), double(warned) / 2, "",
        QStringLiteral("duplicates 100k: look-ups warned"));
    // The results window redraws its whole list once per turn of the event loop that changed it.
    DuplicatesWindow window(&index);
    window.show();
    const double windowMs = medianMs(5, [&] { window.refresh(); });
    row(QStringLiteral("dups-window"), windowMs, "ms",
        QStringLiteral("duplicates 100k: results window redrawn after an edit, median"));
    std::printf("TARGET\tduplicates 100k: index built and listed, median ms\t%.3f\t<=\t200\n", buildMs);
    std::printf("TARGET\tduplicates 100k: Accept warning look-up, median ms\t%.3f\t<=\t5\n", editMs);
    return 0;
}
