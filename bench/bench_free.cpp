// bench_free: how long File › New holds up the window's thread when a wide 1M notebook is open, the old
// tree freed on that thread (as before) or handed to TreeDisposal's thread. The two ways alternate in
// one process (A B A B ...), each round on a freshly generated notebook shown in a tree view, and the
// medians are compared; prints ROW and TARGET lines for the table.
#include "BenchNotebooks.h"
#include "NotebookDocument.h"
#include "NotebookModel.h"
#include "TreeDisposal.h"

#include <QApplication>
#include <QTreeView>

using namespace bench;

namespace {

constexpr int Rounds = 5;
constexpr int Items = 1'000'000;

struct Round
{
    double blocked = 0; // File › New on the calling thread
    double freed = 0;   // until the old tree is freed, wherever that is
};

Round replaceOnce(bool inBackground)
{
    NotebookDocument document;
    QTreeView view;
    view.setModel(document.model());
    document.adoptTree(generate(Shape::Wide, Items), QString(), QString());
    TreeDisposal::setInBackground(inBackground);
    Round round;
    const double start = nowMs();
    document.newNotebook();
    round.blocked = nowMs() - start;
    TreeDisposal::waitIdle();
    round.freed = nowMs() - start;
    TreeDisposal::setInBackground(true);
    return round;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::vector<double> beforeBlocked, afterBlocked, afterFreed;
    for (int i = 0; i < Rounds; ++i) {
        beforeBlocked.push_back(replaceOnce(false).blocked);
        const Round after = replaceOnce(true);
        afterBlocked.push_back(after.blocked);
        afterFreed.push_back(after.freed);
    }
    const double before = median(beforeBlocked), now = median(afterBlocked);
    row(QStringLiteral("free.new.before.wide.1000000"), before, "ms",
        QStringLiteral("File › New with wide 1M open: GUI thread blocked, old tree freed on it (before)"));
    row(QStringLiteral("free.new.after.wide.1000000"), now, "ms",
        QStringLiteral("File › New with wide 1M open: GUI thread blocked, old tree freed elsewhere"));
    row(QStringLiteral("free.done.after.wide.1000000"), median(afterFreed), "ms",
        QStringLiteral("File › New with wide 1M open: until the other thread has freed the old tree"));
    std::printf("TARGET\t%s\t%.3f\t%s\t%g\n", "File › New with wide 1M open: GUI thread blocked (ms), paired",
                now, "<=", 50.0);
    return NotebookNode::endingProcess(0);
}
