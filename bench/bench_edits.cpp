// bench_edits: a rename, a move and their undo in one very large sibling group. In the window
// (offscreen): from the document's command (or the history's undo) to the repainted tree, the
// targets. Beside it, the model operations the commands call under a plain tree view over the filter
// proxy, and the model's own share. Prints ROW and TARGET lines for the table.
#include "BenchNotebooks.h"
#include "NotebookDocument.h"
#include "NotebookFilterModel.h"
#include "NotebookModel.h"
#include "TMainForm.h"
#include "TreeSelection.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTreeView>
#include <QUndoStack>

using namespace bench;

namespace {

// Samples of one run in milliseconds, one entry per repetition in each vector that is used.
// benchWindow leaves renameModel and moveModel empty, since a document command cannot be split
// there into model and view time.
struct Times
{
    std::vector<double> rename, renameUndo, move, moveUndo;
    std::vector<double> renameModel, moveModel; // the model's own share, before the view catches up
};

QString sizeName(int items)
{
    return items >= 1'000'000 ? QStringLiteral("1M") : QStringLiteral("%1k").arg(items / 1000);
}

// The window: the commands as the menu, a drop and an edit in place call them, and Edit > Undo.
void benchWindow(int items, int reps)
{
    TMainForm form;
    NotebookDocument *doc = form.document();
    NotebookModel *model = form.notebook();
    model->resetRoot(generate(Shape::Flat, items));
    // Persistent, because later inserts, sorts and moves shift rows, and a plain QModelIndex must
    // not be kept across such changes.
    const QPersistentModelIndex big = model->index(0, 0);
    const QPersistentModelIndex other = doc->addModel(QStringLiteral("Other"));
    TextSource src(99);
    // The small group supplies the nodes to move. Each move is undone within its own pass, so the
    // group never runs empty and randomRow never gets zero rows.
    for (int i = 0; i < 20; ++i) {
        const QString t = src.title();
        doc->addItemNode(t, other, QStringList{t, src.address(), src.kind()});
    }
    form.resize(800, 600);
    form.show();
    QTreeView *tree = form.treeView();
    tree->expand(form.selection()->toView(big));
    tree->expand(form.selection()->toView(other));
    // processEvents delivers what the edit has queued, and repaint paints at once where update
    // would only post a request. A clock read after settle therefore includes the painting.
    auto settle = [tree] {
        QCoreApplication::processEvents();
        tree->viewport()->repaint();
    };
    // Settles the first show and the expansions here, so that their cost does not land in the
    // first timed rename.
    settle();

    const QString what = QStringLiteral("window, %1 siblings").arg(items);
    std::mt19937 &rng = src.rng();
    // rows must be above zero, as it is the divisor. The unsigned remainder stays within 0 to rows
    // - 1: a draw of 1234567 over 100000 rows gives row 34567.
    auto randomRow = [&rng](int rows) {
        return int(rng() % unsigned(rows));
    };
    {
        // Timed apart from the loop, as its one-time sorting would distort the repeated samples.
        // This rename is not undone; the loop's undo calls only take back the loop's own commands.
        const QModelIndex node = model->index(randomRow(items), 0, big);
        const double start = nowMs();
        doc->renameNode(node, src.title());
        settle();
        row(QStringLiteral("win.firstrename.%1").arg(items), nowMs() - start, "ms",
            what + QStringLiteral(": first rename after the load (whole group sorted, keys made)"));
    }
    Times t;
    for (int i = 0; i < reps; ++i) {
        const QModelIndex node = model->index(randomRow(model->rowCount(big)), 0, big);
        double start = nowMs();
        doc->renameNode(node, src.title());
        settle();
        t.rename.push_back(nowMs() - start);
        start = nowMs();
        // Takes back the latest command, so it must directly follow the rename it measures, with
        // no other command between them.
        doc->history()->undo();
        settle();
        t.renameUndo.push_back(nowMs() - start);

        // Both indexes are looked up only after the undo has settled. They are plain indexes, and
        // an earlier lookup could be stale by now.
        const QModelIndex moving = model->index(randomRow(model->rowCount(other)), 0, other);
        const QModelIndex target = model->index(randomRow(model->rowCount(big)), 0, big);
        start = nowMs();
        doc->moveNode(moving, target, NotebookModel::AttachMode::Insert);
        settle();
        t.move.push_back(nowMs() - start);
        start = nowMs();
        doc->history()->undo();
        settle();
        t.moveUndo.push_back(nowMs() - start);
    }
    // The limit has two steps, not a scale: 1000000 items get 1000 ms, while both 100000 and
    // 500000 get 100 ms.
    const double limit = items >= 1'000'000 ? 1000 : 100;
    // Writes each median twice: as a ROW under a key such as win.rename.100000, and as a TARGET
    // line with the limit it is held against.
    auto report = [&](const char *key, const std::vector<double> &v, const QString &label) {
        const double ms = median(v);
        row(QStringLiteral("win.%1.%2").arg(QLatin1String(key)).arg(items), ms, "ms",
            what + QStringLiteral(": ") + label + QStringLiteral(", median of %1").arg(v.size()));
        std::printf("TARGET\twindow: %s in %s siblings, median ms\t%.3f\t<=\t%g\n", qPrintable(label),
                    qPrintable(sizeName(items)), ms, limit);
    };
    report("rename", t.rename, QStringLiteral("rename command to repainted tree"));
    report("renameundo", t.renameUndo, QStringLiteral("undo of the rename"));
    report("move", t.move, QStringLiteral("move command (a drop) to repainted tree"));
    report("moveundo", t.moveUndo, QStringLiteral("undo of the move"));
}

// The model operations the commands call, under a plain tree view over the proxy.
void benchGroup(int items, int reps)
{
    NotebookModel model;
    model.resetRoot(generate(Shape::Flat, items));
    const QPersistentModelIndex big = model.index(0, 0);
    const QPersistentModelIndex other = model.addModel(QStringLiteral("Other"));
    TextSource src(99);
    for (int i = 0; i < 20; ++i) {
        const QString t = src.title();
        model.addItemNode(t, other, QStringList{t, src.address(), src.kind()});
    }

    // Declared after the model and before the view, so destruction runs view, proxy, model and
    // nothing outlives what it reads from.
    NotebookFilterModel proxy;
    proxy.setRecursiveFilteringEnabled(true);
    proxy.setDynamicSortFilter(false);
    proxy.setSourceModel(&model);
    QTreeView view;
    view.setHeaderHidden(true);
    // Lets the view take one row's height for all rows instead of measuring each one, which
    // matters with this many siblings.
    view.setUniformRowHeights(true);
    view.setModel(&proxy);
    view.resize(800, 600);
    view.show();
    view.expand(proxy.mapFromSource(big));
    view.expand(proxy.mapFromSource(other));
    auto settle = [&view] {
        QCoreApplication::processEvents();
        view.viewport()->repaint();
    };
    settle();

    const QString what = QStringLiteral("model calls, %1 siblings").arg(items);
    std::mt19937 &rng = src.rng();
    auto randomRow = [&rng](int rows) {
        return int(rng() % unsigned(rows));
    };

    // The first edit after a load sorts the whole group (the file's order is unsorted) and computes
    // every sort key; later edits reuse them.
    {
        const QModelIndex node = model.index(randomRow(items), 0, big);
        NotebookModel::ChildOrders orders;
        const double start = nowMs();
        model.setNodeText(node, src.title(), &orders);
        settle();
        row(QStringLiteral("edit.firstrename.%1").arg(items), nowMs() - start, "ms",
            what + QStringLiteral(": first rename after the load (whole group sorted, keys made)"));
    }

    Times t;
    // Persistent, since the rename may sort the node to another row and the undo below still has
    // to find it.
    for (int i = 0; i < reps; ++i) {
        // Rename in place and its undo, as the commands call the model.
        const QPersistentModelIndex node = model.index(randomRow(model.rowCount(big)), 0, big);
        const QString oldText = node.data().toString();
        NotebookModel::ChildOrders orders;
        double start = nowMs();
        model.setNodeText(node, src.title(), &orders);
        // Read before settle and from the same start as the full time, so the rename sample
        // contains this share and the difference is the view's part.
        t.renameModel.push_back(nowMs() - start);
        settle();
        t.rename.push_back(nowMs() - start);
        start = nowMs();
        model.restoreNodeText(node, oldText);
        // The recorded orders are put back last first: if sorting recorded A and then B, B is
        // restored before A.
        model.restoreChildOrder(NotebookModel::ChildOrders(orders.rbegin(), orders.rend()));
        settle();
        t.renameUndo.push_back(nowMs() - start);

        // A drop of a node of another group before one of the large group, and its undo.
        const QPersistentModelIndex moving = model.index(randomRow(model.rowCount(other)), 0, other);
        // Read before the move, because the persistent index follows the node and would afterwards
        // report its row in the large group.
        const int oldRow = moving.row();
        const QModelIndex target = model.index(randomRow(model.rowCount(big)), 0, big);
        // Drops the rename's orders, which the move's undo would otherwise restore as well.
        orders.clear();
        start = nowMs();
        model.moveNode(moving, target, NotebookModel::AttachMode::Insert, &orders);
        t.moveModel.push_back(nowMs() - start);
        settle();
        t.move.push_back(nowMs() - start);
        start = nowMs();
        // The sibling order goes back while the moved node is still in the large group; only then
        // does the node return to its old row.
        model.restoreChildOrder(NotebookModel::ChildOrders(orders.rbegin(), orders.rend()));
        model.moveNodeTo(moving, other, oldRow);
        settle();
        t.moveUndo.push_back(nowMs() - start);
    }
    auto report = [&](const char *key, const std::vector<double> &v, const QString &label) {
        row(QStringLiteral("edit.%1.%2").arg(QLatin1String(key)).arg(items), median(v), "ms",
            what + QStringLiteral(": ") + label);
    };
    report("rename", t.rename, QStringLiteral("rename, sorted, repainted"));
    report("renameundo", t.renameUndo, QStringLiteral("undo of the rename"));
    report("move", t.move, QStringLiteral("move in, sorted, repainted"));
    report("moveundo", t.moveUndo, QStringLiteral("undo of the move"));
    row(QStringLiteral("edit.renamemodel.%1").arg(items), median(t.renameModel), "ms",
        what + QStringLiteral(": rename, the model alone (the rest is the view's relayout)"));
    row(QStringLiteral("edit.movemodel.%1").arg(items), median(t.moveModel), "ms",
        what + QStringLiteral(": move, the model alone"));
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Points the standard paths at test locations before any window exists, keeping the run away
    // from the user's own files there.
    QStandardPaths::setTestModeEnabled(true);
    const QByteArray sizes =
        qEnvironmentVariableIsEmpty("BENCH_SIZES") ? QByteArray("100000,1000000") : qgetenv("BENCH_SIZES");
    for (const QByteArray &s : sizes.split(',')) {
        const int items = s.toInt();
        // toInt gives 0 for text that is not a number, so a malformed entry is skipped just like a
        // size of 50000.
        if (items < 100'000)
            continue;
        // Odd counts leave one middle sample for the median; the largest sizes get fewer passes
        // because each takes longer.
        const int reps = items >= 1'000'000 ? 5 : 11;
        benchWindow(items, reps);
        benchGroup(items, reps);
    }
    return 0;
}
