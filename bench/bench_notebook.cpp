// bench_notebook: times the notebook writer and reader, the window's open, the sibling sort and the peak
// memory of a save and of `linquary-cli check`, on generated notebooks; prints ROW lines for the table.
#include "BenchNotebooks.h"
#include "NotebookIO.h"
#include "NotebookModel.h"
#include "TMainForm.h"
#include "TreeSelection.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTreeView>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

using namespace bench;

namespace {

// benchWriteLoad leaves its file under this name, and benchWindow and benchCheckMemory build the
// same name again to find it, so shape and item count must both stay in it.
QString filePath(const QString &dir, Shape s, int items)
{
    return QDir(dir).filePath(QStringLiteral("%1-%2.lqy").arg(QLatin1String(shapeName(s))).arg(items));
}

// Joins the parts with dots, so "save" at 100,000 items gives save.SHAPE.100000 with the shape's
// name in the middle.
QString key(const char *what, Shape s, int items)
{
    return QStringLiteral("%1.%2.%3").arg(QLatin1String(what), QLatin1String(shapeName(s))).arg(items);
}

// Fewer repetitions as runs get longer: 1,000,000 items give 3, 100,000 give 7 and 10,000 give 9.
// The counts are odd, so a median has one middle value.
int repsFor(int items)
{
    return items >= 1'000'000 ? 3 : items >= 100'000 ? 7 : 9;
}

// Runs a program with its output thrown away; returns its exit status and peak memory (KiB).
int runChild(const std::vector<std::string> &args, long &maxRssKb, std::string *output = nullptr)
{
    // Without an output string no pipe is made and the child writes to /dev/null.
    int pipeFds[2] = {-1, -1};
    if (output && pipe(pipeFds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        // Only stdout is redirected; stderr stays shared, so a child's error messages still reach
        // the terminal.
        dup2(output ? pipeFds[1] : devNull, STDOUT_FILENO);
        if (output) {
            // Once stdout is the duplicate, both original ends are closed so that the program's
            // exit really ends the stream.
            close(pipeFds[0]);
            close(pipeFds[1]);
        }
        // execv wants a null-terminated array of pointers. They point into args, which stays alive
        // in the child until the program is replaced.
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and stdio buffers copied
        // from the parent, which would otherwise run or be written twice; 127 is the shell's
        // status for a command that could not be run.
        _exit(127);
    }
    if (output) {
        // The parent must drop its own write end first, or read would never report the end of the
        // stream and the loop would hang.
        close(pipeFds[1]);
        char buf[4096];
        ssize_t n;
        // The pipe is drained before the wait: a child that fills it blocks until someone reads,
        // so waiting first could lock both processes.
        while ((n = read(pipeFds[0], buf, sizeof buf)) > 0)
            output->append(buf, size_t(n));
        close(pipeFds[0]);
    }
    int status = 0;
    struct rusage usage
    {};
    // wait4 reaps exactly this child and gives its own usage, where Linux counts ru_maxrss in KiB.
    // An exit status is passed on as it is; death by a signal becomes 128 plus its number, so
    // signal 9 gives 137.
    wait4(pid, &status, 0, &usage);
    maxRssKb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs a program through rss_run for its own peak memory (KiB); its output without rss_run's line.
int runMeasured(std::vector<std::string> args, long &maxRssKb, std::string &output)
{
    // The wrapper goes in front, and the program becomes its first argument. On Linux the peak in
    // ru_maxrss survives exec, so the figure from runChild can include the size of this process as
    // it was forked; hence it is ignored here.
    args.insert(args.begin(), QStringLiteral(LINQUARY_BUILD_DIR "/bench/rss_run").toStdString());
    long ignored = 0;
    const int rc = runChild(args, ignored, &output);
    // The last marker is taken, so the same text earlier in the program's own output does no harm.
    // The marker is 7 characters long, which is where the number starts; without a marker the peak
    // is -1.
    const size_t at = output.rfind("RSS_KB ");
    maxRssKb = at == std::string::npos ? -1 : std::atol(output.c_str() + at + 7);
    if (at != std::string::npos)
        output.erase(at);
    return rc;
}

// For a line such as "VmRSS:   1234 kB" the name is cut off, the rest trimmed to "1234 kB" and the
// first word returned as 1234. An unreadable file or an absent field gives -1.
long procStatusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the match cover the whole field name and not just the start of a longer one.
    const QByteArray want = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(want))
            return line.mid(want.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The child of the save-memory figure: builds the notebook, then saves it with the peak reset just before.
int saveRssChild(Shape shape, int items, const QString &out)
{
    std::unique_ptr<NotebookNode> root = generate(shape, items);
    // Taken with the finished tree in memory, so that subtracting it from the later peak leaves
    // what the save itself added.
    const long before = procStatusKb("VmRSS");
    {
        // Writing 5 to clear_refs sets VmHWM back to the present resident size. The inner block
        // matters: QFile buffers, and closing it at the brace makes the write happen before the
        // save starts.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    NotebookIO io;
    if (!io.WriteNotebook(*root, out)) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(io.lastError().reason));
        return 1;
    }
    // benchSaveMemory parses this pair, in KiB and in this order: size before the save, then the
    // peak.
    std::printf("%ld %ld\n", before, procStatusKb("VmHWM"));
    return 0;
}

// Writes the file, loads it in a child process and reads it with cat as the floor. The file stays
// on disk, because benchWindow and benchCheckMemory use it afterwards.
void benchWriteLoad(const QString &dir, Shape shape, int items)
{
    const QString path = filePath(dir, shape, items);
    const int reps = repsFor(items);
    double saveMs = 0;
    {
        // The tree lives only in this block, so it is freed before the load and cat figures are
        // taken.
        std::unique_ptr<NotebookNode> root = generate(shape, items);
        bool ok = true;
        // The write stands left of && so that it runs in every repetition even after a failure,
        // while one failure keeps ok false to the end.
        saveMs = medianMs(reps, [&] { ok = NotebookIO().WriteNotebook(*root, path) && ok; });
        if (!ok) {
            std::fprintf(stderr, "bench_notebook: cannot write %s\n", qPrintable(path));
            return;
        }
    }
    // Loads run in a fresh process, so the heap left by generating and saving does not weigh on them.
    std::string output;
    long ignored = 0;
    // Starts this same program in its "load" mode. Its exit status is not used; the result is read
    // from the printed text.
    runChild({QCoreApplication::applicationFilePath().toStdString(), "load", path.toStdString(),
              std::to_string(reps)},
             ignored, &output);
    // "median " is 7 characters, so "median 123.456" is read from its first digit as 123.456. If
    // the line is absent, the load time is shown as -1.
    const size_t at = output.find("median ");
    const double loadMs = at == std::string::npos ? -1 : std::atof(output.c_str() + at + 7);
    // The child prints a status for each load. The row counts as complete only if a 0 appears and
    // neither 1 nor 2 does, so one bad load among several marks it.
    const bool complete = output.find("status 0") != std::string::npos &&
                          output.find("status 1") == std::string::npos &&
                          output.find("status 2") == std::string::npos;
    long rss = 0;
    // The floor includes starting a process, as each repetition forks and runs cat with its output
    // going to /dev/null.
    const double catMs = medianMs(reps, [&] { runChild({"/bin/cat", path.toStdString()}, rss); });
    const QString what = QStringLiteral("%1 %2").arg(QLatin1String(shapeName(shape))).arg(items);
    row(key("size", shape, items), double(QFileInfo(path).size()), "B", what + QStringLiteral(" file size"));
    row(key("save", shape, items), saveMs, "ms", what + QStringLiteral(" WriteNotebook"));
    row(key("load", shape, items), loadMs, "ms",
        what + QStringLiteral(" LoadNotebook") + (complete ? QString() : QStringLiteral(" (NOT COMPLETE)")));
    row(key("cat", shape, items), catMs, "ms", what + QStringLiteral(" cat floor"));
}

// Opening in the real window until the first model is selected and expanded, against LoadNotebook alone.
void benchWindow(const QString &dir, int items)
{
    // The wide notebook of this size must already have been written by benchWriteLoad.
    const QString path = filePath(dir, Shape::Wide, items);
    TMainForm form;
    form.resize(800, 600);
    form.show();
    QCoreApplication::processEvents();
    bool usedWindowOpen = true;
    // The end of an open as the timing sees it: the first model is the current one and its view
    // index, mapped through the selection, is expanded. An empty notebook counts as not opened.
    auto opened = [&] {
        NotebookModel *m = form.notebook();
        if (m->rowCount() == 0)
            return false;
        const QModelIndex first = m->index(0, 0);
        return form.selection()->current() == first &&
               form.treeView()->isExpanded(form.selection()->toView(first));
    };
    auto open = [&] {
        if (usedWindowOpen) {
            form.openNotebookFromCommandLine(path);
        } else {
            NotebookLoadResult r = NotebookIO().LoadNotebook(path);
            form.notebook()->resetRoot(std::move(r.root));
            const QModelIndex first = form.notebook()->index(0, 0);
            form.selection()->select(first);
            form.treeView()->expand(form.selection()->toView(first));
        }
        // Opening may finish in later events, so the loop spins until opened() holds. The bound
        // ends it when that never happens, and the extra round afterwards handles events still
        // queued.
        for (int spins = 0; spins < 100000 && !opened(); ++spins)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    // An untimed trial that settles which way of opening the timed rounds use.
    open();
    if (!opened()) {
        usedWindowOpen = false; // the window's open path is not there yet
        open();
    }
    // Each open starts from an empty window, and the trees are released outside the timed parts.
    const int reps = 5;
    std::vector<double> windowTimes, loadTimes;
    for (int i = 0; i < reps; ++i) {
        // Emptying the notebook also makes opened() false again; with the previous tree still
        // shown, the wait in open() could end at once.
        form.notebook()->resetRoot(std::make_unique<NotebookNode>());
        QCoreApplication::processEvents();
        double start = nowMs();
        open();
        windowTimes.push_back(nowMs() - start);
        start = nowMs();
        // Held by pointer so that the tree is released by reset(), after the clock has been read.
        auto r = std::make_unique<NotebookLoadResult>(NotebookIO().LoadNotebook(path));
        loadTimes.push_back(nowMs() - start);
        r.reset();
    }
    row(QStringLiteral("window.wide.%1").arg(items), median(windowTimes), "ms",
        QStringLiteral("wide %1 open in the window%2")
            .arg(items)
            .arg(usedWindowOpen ? QString() : QStringLiteral(" (LoadNotebook+resetRoot)")));
    row(QStringLiteral("windowload.wide.%1").arg(items), median(loadTimes), "ms",
        QStringLiteral("wide %1 LoadNotebook beside the window").arg(items));
}

// A 100,000-sibling group sorted by the model's collation, against std::sort by bytes.
void benchSort(int items)
{
    NotebookModel model;
    model.resetRoot(generate(Shape::Flat, items));
    NotebookNode *group = model.root()->child(0);
    const QModelIndex groupIndex = model.index(0, 0);
    // A copy of the group's child pointers, shuffled and put back before each run.
    std::vector<NotebookNode *> order = group->childOrder();
    std::mt19937 rng(7);
    // The second function runs untimed before each run, so each sort starts from a shuffled group
    // and not from the last run's sorted one. The generator's fixed seed repeats the same sequence
    // from one start of the benchmark to the next.
    const double collateMs = medianMs(
        5, [&] { model.sortChildren(groupIndex, false); },
        [&] {
            std::shuffle(order.begin(), order.end(), rng);
            group->setChildOrder(order);
        });
    std::vector<std::string> texts;
    for (NotebookNode *n : order)
        texts.push_back(n->text().toStdString());
    // Only this copy is sorted; it is refilled from the shuffled texts in the untimed step, so
    // copying the strings does not count.
    std::vector<std::string> work;
    const double bytesMs = medianMs(
        5, [&] { std::sort(work.begin(), work.end()); },
        [&] {
            std::shuffle(texts.begin(), texts.end(), rng);
            work = texts;
        });
    row(QStringLiteral("sort.collate.%1").arg(items), collateMs, "ms",
        QStringLiteral("sort %1 siblings, NotebookModel::sortChildren").arg(items));
    row(QStringLiteral("sort.bytes.%1").arg(items), bytesMs, "ms",
        QStringLiteral("sort %1 siblings, std::sort by bytes").arg(items));
}

void benchSaveMemory(const QString &dir, Shape shape, int items)
{
    const QString out = QDir(dir).filePath(QStringLiteral("rss-save.lqy"));
    long rss = 0;
    std::string output;
    // The order after the program's path is what main() expects for this mode: mode, shape, items,
    // output file.
    const int rc = runMeasured({QCoreApplication::applicationFilePath().toStdString(), "save-rss",
                                shapeName(shape), std::to_string(items), out.toStdString()},
                               rss, output);
    long before = 0, hwm = 0;
    // The child prints its two numbers only after a successful save, so a failed exit or anything
    // but two numbers gives no rows.
    if (rc != 0 || std::sscanf(output.c_str(), "%ld %ld", &before, &hwm) != 2) {
        std::fprintf(stderr, "bench_notebook: the save child failed (%d)\n", rc);
        return;
    }
    const QString what = QStringLiteral("%1 %2").arg(QLatin1String(shapeName(shape))).arg(items);
    row(key("rss.saveprocess", shape, items), double(rss) * 1024, "B",
        what + QStringLiteral(" save process peak"));
    // With 300,000 KiB before and a peak of 340,000 KiB, the save's own share is 40,000 KiB, shown
    // as 40,960,000 B. The row above shows the peak of the whole process, tree included.
    row(key("rss.save", shape, items), double(hwm - before) * 1024, "B",
        what + QStringLiteral(" save's own peak (above the tree)"));
    QFile::remove(out);
}

void benchCheckMemory(const QString &dir, Shape shape, int items)
{
    const QString cli = QStringLiteral(LINQUARY_BUILD_DIR "/cli/linquary-cli");
    const QString path = filePath(dir, shape, items);
    // Needs both the built command-line program and the file left by benchWriteLoad; without
    // either the figure is skipped with a note and the rest goes on.
    if (!QFileInfo(cli).isExecutable() || !QFileInfo::exists(path)) {
        std::fprintf(stderr, "bench_notebook: no %s or %s: check memory not measured\n", qPrintable(cli),
                     qPrintable(path));
        return;
    }
    long rss = 0;
    std::string output;
    // This time covers the whole process, including the start of rss_run around it.
    const double start = nowMs();
    const int rc = runMeasured({cli.toStdString(), "check", path.toStdString()}, rss, output);
    const double ms = nowMs() - start;
    const QString what = QStringLiteral("%1 %2").arg(QLatin1String(shapeName(shape))).arg(items);
    // A non-zero exit still gives a row, with the status in its label.
    row(key("rss.check", shape, items), double(rss) * 1024, "B",
        what + QStringLiteral(" linquary-cli check peak") +
            (rc ? QStringLiteral(" (exit %1)").arg(rc) : QString()));
    row(key("check", shape, items), ms, "ms", what + QStringLiteral(" linquary-cli check"));
}

// Unset or empty, BENCH_SIZES means the three default sizes. Entries that are not positive numbers
// are dropped, since toInt gives 0 for text: "100000,x,-5" leaves just 100000.
std::vector<int> sizesFromEnv()
{
    std::vector<int> sizes;
    const QByteArray env = qgetenv("BENCH_SIZES");
    for (const QByteArray &s : (env.isEmpty() ? QByteArray("10000,100000,1000000") : env).split(','))
        if (s.toInt() > 0)
            sizes.push_back(s.toInt());
    return sizes;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program and linquary-cli start (their main()).
    mallopt(M_TOP_PAD, 16 << 20), mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // The child modes are told apart by their first word and must be tested before the plain form,
    // which would take that word as the data directory.
    if (argc >= 5 && !std::strcmp(argv[1], "save-rss")) {
        QCoreApplication app(argc, argv);
        Shape shape;
        if (!parseShape(QString::fromLocal8Bit(argv[2]), shape))
            return 64;
        return saveRssChild(shape, std::atoi(argv[3]), QString::fromLocal8Bit(argv[4]));
    }
    if (argc >= 3 && !std::strcmp(argv[1], "loadonce")) {
        // One load in a fresh process, as a user's open is: the time of the load. The tree is then
        // left to the system as the program leaves it (NotebookNode::endingProcess); the caller's
        // whole-process time includes the exit.
        QCoreApplication app(argc, argv);
        NotebookNode::endingProcess();
        const double start = nowMs();
        NotebookLoadResult r = NotebookIO().LoadNotebook(QString::fromLocal8Bit(argv[2]));
        std::printf("%.3f %d\n", nowMs() - start, int(r.status));
        std::fflush(stdout);
        return r.status == NotebookLoadResult::Status::Complete ? 0 : 1;
    }
    if (argc >= 4 && !std::strcmp(argv[1], "saveonce")) {
        // Loads a notebook (not timed) and writes it once: the time of the write.
        QCoreApplication app(argc, argv);
        NotebookNode::endingProcess();
        NotebookLoadResult r = NotebookIO().LoadNotebook(QString::fromLocal8Bit(argv[2]));
        const double start = nowMs();
        const bool ok = NotebookIO().WriteNotebook(*r.root, QString::fromLocal8Bit(argv[3]));
        // Only the time goes to stdout; whether the write succeeded is told by the exit status.
        std::printf("%.3f\n", nowMs() - start);
        std::fflush(stdout);
        return ok ? 0 : 1;
    }
    if (argc >= 4 && !std::strcmp(argv[1], "load")) {
        // The times of repeated loads of one file, and their median; each tree is released untimed.
        QCoreApplication app(argc, argv);
        std::vector<double> times;
        for (int i = 0; i < std::atoi(argv[3]); ++i) {
            const double start = nowMs();
            auto r = std::make_unique<NotebookLoadResult>(
                NotebookIO().LoadNotebook(QString::fromLocal8Bit(argv[2])));
            times.push_back(nowMs() - start);
            // benchWriteLoad searches this output for "status N" and for the "median " line below,
            // so the wording has to change in both places together.
            std::printf("load %d: %.1f ms, status %d\n", i, times.back(), int(r->status));
        }
        std::printf("median %.3f\n", median(times));
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_notebook DATA-DIR | bench_notebook save-rss SHAPE ITEMS OUT | "
                             "bench_notebook load FILE REPS\n");
        return 64;
    }
    // Qt reads the platform when the application object is made, so this must come before it. A
    // value set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Test mode moves Qt's standard locations to separate directories, away from the user's own
    // settings and data; it is set before any window is made.
    QStandardPaths::setTestModeEnabled(true);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    const std::vector<int> sizes = sizesFromEnv();
    auto has = [&](int n) {
        return std::find(sizes.begin(), sizes.end(), n) != sizes.end();
    };

    // Goes first, because the window and check figures below read the files written here.
    for (int items : sizes)
        for (Shape s : {Shape::Wide, Shape::Flat, Shape::Deep10, Shape::Deep50})
            benchWriteLoad(dir, s, items);
    // These figures have fixed sizes and are left out when BENCH_SIZES does not include them.
    if (has(100'000)) {
        benchWindow(dir, 100'000);
        benchSort(100'000);
        benchSaveMemory(dir, Shape::Wide, 100'000);
        benchCheckMemory(dir, Shape::Wide, 100'000);
    }
    if (has(1'000'000))
        benchCheckMemory(dir, Shape::Wide, 1'000'000);
    return 0;
}
