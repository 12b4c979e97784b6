// bench_merge: the three-way merge of the wide notebook at 100k and 1M items with 1,000 edits on each
// side (titles, addresses, comment lines, tags, moves, deletions, additions; a few on the same nodes,
// so there are conflicts). The targets are taken on whole processes: `linquary-cli merge BASE MINE
// THEIRS -o OUT` alternated with `linquary-cli check MINE` (the floor: one read of the same size),
// A B A B, warm cache (the files were just written), medians. The engine alone in this process is
// shown beside them. Prints ROW and TARGET lines for the table.
#include "BenchNotebooks.h"
#include "NotebookIO.h"
#include "NotebookMerge.h"
#include "NotebookSnapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <cstdlib>

using namespace bench;

namespace {

constexpr int Edits = 1000;
constexpr int Rounds = 5;

std::vector<NotebookNode *> itemsOf(NotebookNode &root)
{
    std::vector<NotebookNode *> items;
    for (int m = 0; m < root.childCount(); ++m)
        for (int i = 0; i < root.child(m)->childCount(); ++i)
            items.push_back(root.child(m)->child(i));
    return items;
}

// `Edits` edits of one side. The base's items are the same on both sides, so the seeds decide which
// nodes both touch.
void editSide(NotebookNode &root, unsigned seed, const QString &side)
{
    std::mt19937 rng(seed);
    TextSource src(seed);
    std::vector<NotebookNode *> items = itemsOf(root);
    std::vector<char> gone(items.size(), 0);
    for (int e = 0; e < Edits; ++e) {
        const size_t pick = rng() % items.size();
        if (gone[pick])
            continue;
        NotebookNode *node = items[pick];
        QStringList lines = *node->detailList();
        NodeRecord record = node->record();
        record.modified = 1'700'000'000'000 + e;
        switch (e % 8) {
        case 0:
            lines[LineTitle] = src.title();
            node->setText(lines[LineTitle]);
            break;
        case 1:
            lines[LineAddress] = src.address();
            break;
        case 2:
            lines.insert(LineFirstComment + 1, side + QLatin1Char(' ') + src.comment());
            break;
        case 3:
            record.tags.append(side + src.word());
            break;
        case 4: {
            // A move to another model.
            NotebookNode *target = root.child(int(rng() % unsigned(root.childCount())));
            if (target != node->parentNode() && node->childCount() == 0)
                target->appendChild(node->parentNode()->takeChild(node->row()));
            break;
        }
        case 5:
            if (node->childCount() == 0) {
                gone[pick] = 1;
                NotebookNode::release(node->parentNode()->takeChild(node->row()));
                continue;
            }
            break;
        default: {
            QStringList added{src.title(), src.address(), src.kind(), src.comment()};
            node->parentNode()->insertChild(
                node->row() + 1,
                std::make_unique<NotebookNode>(added[0], added, ImageClosedFolder, ImageOpenFolder));
            break;
        }
        }
        node->setDetailList(std::move(lines));
        node->setRecord(record);
    }
}

double wholeProcess(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    const double start = nowMs();
    p.start(program, args);
    if (!p.waitForFinished(600'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() > 1)
        return -1;
    return nowMs() - start;
}

void target(const QString &label, double value, const char *op, double limit)
{
    std::printf("TARGET\t%s\t%.3f\t%s\t%g\n", qPrintable(label), value, op, limit);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString data = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(data);
    const QString cli = QStringLiteral(LINQUARY_BUILD_DIR "/cli/linquary-cli");
    QList<int> sizes{100'000, 1'000'000};
    if (const QByteArray only = qgetenv("BENCH_SIZES"); !only.isEmpty()) {
        sizes.clear();
        for (const QByteArray &n : only.split(','))
            if (n.toInt() == 100'000 || n.toInt() == 1'000'000)
                sizes << n.toInt();
    }
    for (int items : sizes) {
        const QString what = QStringLiteral("wide %1").arg(items);
        std::unique_ptr<NotebookNode> base = generate(Shape::Wide, items);
        std::unique_ptr<NotebookNode> mine = cloneTree(*base), theirs = cloneTree(*base);
        editSide(*mine, 11u, QStringLiteral("mine"));
        editSide(*theirs, 12u, QStringLiteral("theirs"));
        const QString prefix = QStringLiteral("%1/merge-%2-").arg(data).arg(items);
        const QString basePath = prefix + QStringLiteral("base.lqy"),
                      minePath = prefix + QStringLiteral("mine.lqy"),
                      theirsPath = prefix + QStringLiteral("theirs.lqy"),
                      outPath = prefix + QStringLiteral("out.lqy");
        if (!NotebookIO().WriteNotebook(*base, basePath) || !NotebookIO().WriteNotebook(*mine, minePath) ||
            !NotebookIO().WriteNotebook(*theirs, theirsPath)) {
            std::fprintf(stderr, "cannot write the notebooks to %s\n", qPrintable(data));
            return 1;
        }

        // The engine alone, on the trees in memory.
        MergeResult kept;
        // The last result is freed before each run, untimed.
        const double engine = medianMs(
            3, [&] { kept = mergeNotebooks(base.get(), *mine, *theirs); }, [&] { kept = MergeResult(); });
        row(QStringLiteral("merge.engine.wide.%1").arg(items), engine, "ms",
            QStringLiteral("%1 mergeNotebooks alone (in process, %2 conflicts), median of 3")
                .arg(what)
                .arg(kept.conflicts.size()));

        std::vector<double> merges, checks;
        for (int r = 0; r < Rounds; ++r) {
            merges.push_back(wholeProcess(cli, {QStringLiteral("merge"), basePath, minePath, theirsPath,
                                                QStringLiteral("-o"), outPath}));
            checks.push_back(wholeProcess(cli, {QStringLiteral("check"), minePath}));
        }
        if (std::find(merges.begin(), merges.end(), -1.0) != merges.end()) {
            std::fprintf(stderr, "linquary-cli merge failed on %s\n", qPrintable(what));
            return 1;
        }
        const double merge = median(merges), check = median(checks);
        row(QStringLiteral("merge.cli.wide.%1").arg(items), merge, "ms",
            QStringLiteral(
                "%1 linquary-cli merge, %2 edits a side, whole process, paired with check, median of %3")
                .arg(what)
                .arg(Edits)
                .arg(Rounds));
        row(QStringLiteral("merge.check.wide.%1").arg(items), check, "ms",
            QStringLiteral("%1 linquary-cli check of MINE, paired with merge, median of %2")
                .arg(what)
                .arg(Rounds));
        if (items == 100'000) {
            target(QStringLiteral("merge wide 100k: linquary-cli merge / check, paired"), merge / check,
                   "<=", 4);
            target(QStringLiteral("merge wide 100k: linquary-cli merge, whole process (ms)"), merge,
                   "<=", 1000);
        } else {
            target(QStringLiteral("merge wide 1M: linquary-cli merge, whole process (ms)"), merge,
                   "<=", 10000);
        }
        // The 100k files stay for profiling; the 1M ones would take a GB.
        QFile::remove(outPath);
        if (items > 100'000)
            for (const QString &path : {basePath, minePath, theirsPath})
                QFile::remove(path);
    }
    return 0;
}
