// bench_filter: times the find filter on the wide 100k notebook, one keystroke at a time, against a plain
// linear scan of the same strings; prints ROW and TARGET lines for the table.
#include "BenchNotebooks.h"
#include "NotebookFilterModel.h"
#include "NotebookModel.h"
#include "TMainForm.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>

using namespace bench;

namespace {

constexpr int Items = 100'000;
constexpr int Rounds = 3;

// What a user types: prefixes of a word taken from the notebook, then a second word that narrows
// it, a word with an accent, and one that matches nothing.
QStringList keystrokes(const NotebookNode *root)
{
    const NotebookNode *sample = root->child(42)->child(17);
    const QString first =
        sample->text().section(u' ', 0, 0).toLower().remove(QRegularExpression(QStringLiteral("\\W")));
    const QString second = sample->line(LineFirstComment).section(u' ', 1, 1);
    QStringList typed;
    for (const QString &query : {first + u' ' + second, QStringLiteral("café"), QStringLiteral("zzqx")}) {
        for (int i = 1; i <= query.size(); ++i)
            if (query.at(i - 1) != u' ')
                typed << query.left(i);
        typed << QString();
    }
    return typed;
}

// The simplest search that could work: every string of every node, case-insensitive, no folding.
int linearScan(const NotebookNode *root, const QString &text)
{
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return 0;
    auto holds = [&words](const QString &s) {
        for (const QString &w : words)
            if (!s.contains(w, Qt::CaseInsensitive))
                return false;
        return true;
    };
    int count = 0;
    std::vector<const NotebookNode *> pending{root};
    while (!pending.empty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        for (int i = 0; i < node->childCount(); ++i) {
            const NotebookNode *child = node->child(i);
            bool match = holds(child->text());
            if (!match && child->detailList())
                match = std::any_of(child->detailList()->begin(), child->detailList()->end(), holds);
            count += match;
            pending.push_back(child);
        }
    }
    return count;
}

// Every row the filter keeps, mapped as a view that expanded all of them would map it.
int keptRows(const QAbstractItemModel &model, const QModelIndex &parent = {})
{
    int n = model.rowCount(parent);
    for (int i = 0, rows = n; i < rows; ++i)
        n += keptRows(model, model.index(i, 0, parent));
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);

    std::unique_ptr<NotebookNode> generated = generate(Shape::Wide, Items);
    const QStringList typed = keystrokes(generated.get());

    // The proxy alone.
    NotebookModel notebook;
    notebook.resetRoot(std::move(generated));
    const NotebookNode *root = notebook.root();
    NotebookFilterModel proxy;
    proxy.setDynamicSortFilter(false);
    proxy.setSourceModel(&notebook);

    double start = nowMs();
    proxy.setFindText(typed.first());
    proxy.matchCount();
    const double cold = nowMs() - start;

    std::vector<double> proxyTimes, scanTimes, windowTimes, clearTimes;
    long checksum = 0;
    for (int round = 0; round < Rounds; ++round) {
        for (const QString &text : typed) {
            if (text.isEmpty()) {
                proxy.setFindText(text);
                continue;
            }
            start = nowMs();
            proxy.setFindText(text);
            checksum += proxy.matchCount() + keptRows(proxy);
            proxyTimes.push_back(nowMs() - start);

            start = nowMs();
            checksum += linearScan(root, text);
            scanTimes.push_back(nowMs() - start);
        }
    }

    // The window: field, filter, expansion of the matches, count, and the tree laid out and painted.
    {
        TMainForm form;
        form.notebook()->resetRoot(generate(Shape::Wide, Items));
        form.show();
        auto *field = form.findChild<QLineEdit *>(QStringLiteral("FindEdit"));
        auto *timer = form.findChild<QTimer *>(QStringLiteral("FindTimer"));
        auto *filter = qobject_cast<NotebookFilterModel *>(form.treeView()->model());
        if (!field || !timer || !filter) {
            std::fprintf(stderr, "the window has no find field\n");
            return 1;
        }
        timer->setInterval(0); // the typing pause is a choice, not work
        // Some models open, as a user leaves them; clearing the field gives them back.
        for (int m = 0; m < 100; m += 10)
            form.treeView()->expand(form.treeView()->model()->index(m, 0));
        QCoreApplication::processEvents();
        for (int round = 0; round < Rounds; ++round) {
            for (const QString &text : typed) {
                start = nowMs();
                field->setText(text);
                while (filter->findText() != text)
                    QCoreApplication::processEvents();
                form.treeView()->viewport()->repaint();
                (text.isEmpty() ? clearTimes : windowTimes).push_back(nowMs() - start);
            }
        }
    }

    const double proxyMs = median(proxyTimes);
    const double scanMs = median(scanTimes);
    const double windowMs = median(windowTimes);
    row(QStringLiteral("find.cold.wide.100000"), cold, "ms",
        QStringLiteral("find wide 100k: first keystroke, texts folded"));
    row(QStringLiteral("find.proxy.wide.100000"), proxyMs, "ms",
        QStringLiteral("find wide 100k: filter per keystroke (count, every kept row)"));
    row(QStringLiteral("find.window.wide.100000"), windowMs, "ms",
        QStringLiteral("find wide 100k: window per keystroke (filter, expand, count, paint)"));
    row(QStringLiteral("find.clear.wide.100000"), median(clearTimes), "ms",
        QStringLiteral("find wide 100k: clearing the field, expansion given back"));
    row(QStringLiteral("find.scan.wide.100000"), scanMs, "ms",
        QStringLiteral("find wide 100k: plain linear scan of the same strings"));
    row(QStringLiteral("find.ratio.wide.100000"), scanMs > 0 ? proxyMs / scanMs : 0, "x",
        QStringLiteral("find wide 100k: filter / plain linear scan"));
    std::printf("TARGET\tfind wide 100k: window per keystroke, median ms\t%.3f\t<=\t100\n", windowMs);
    std::printf("TARGET\tfind wide 100k: filter per keystroke, median ms\t%.3f\t<=\t100\n", proxyMs);
    // The cached folding should keep the filter, with every kept row mapped, near one naive pass.
    std::printf("TARGET\tfind wide 100k: filter / plain linear scan\t%.3f\t<=\t2\n",
                scanMs > 0 ? proxyMs / scanMs : 0);
    std::printf("keystrokes: %lld per round, %d rounds; checksum %ld\n", qlonglong(typed.size()), Rounds,
                checksum);
    return 0;
}
