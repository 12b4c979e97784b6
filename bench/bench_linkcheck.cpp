// bench_linkcheck: 5,000 links over 50 loopback hosts, a server (in its own thread) answering each request
// after 20 ms. Prints the time against the ideal with 16 requests at once, the longest stall of the event
// loop (a 10 ms timer's largest gap beyond its interval) and the resident memory before and after; then
// the same for the items of a notebook with each link's check history (a run of failures), kept in the
// items' records as one undo step once the check ends, as the window does, that step counted as a stall.
#include "LinkChecker.h"
#include "NodeRecord.h"
#include "NotebookDocument.h"

#include "../tests/support/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int Links = 5000;
constexpr int Hosts = 50;
constexpr int DelayMs = 20;
constexpr int InFlight = 16;

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

struct Run
{
    double ms = 0;
    double stallMs = 0;
    int ok = 0;
};

Run checkOnce(const std::vector<LinkTarget> &targets, NotebookDocument *document = nullptr)
{
    LinkChecker checker;
    LinkChecker::Options options;
    options.maxInFlight = InFlight;
    options.maxPerHost = 2;
    checker.setOptions(options);

    QElapsedTimer sinceTick;
    double worstGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        worstGap = std::max(worstGap, sinceTick.nsecsElapsed() / 1e6 - 10);
        sinceTick.restart();
    });

    QEventLoop loop;
    double historyMs = 0;
    if (document)
        checker.watch(document->model());
    QObject::connect(&checker, &LinkChecker::finished, &loop, [&] {
        if (document) {
            QElapsedTimer building;
            building.start();
            std::vector<NotebookDocument::RecordChange> changes;
            changes.reserve(checker.results().size());
            for (const LinkCheckResult &r : checker.results()) {
                if (const std::optional<CheckHistory> history = LinkChecker::historyAfter(r)) {
                    NodeRecord record = r.target.node->record();
                    record.check = *history;
                    changes.push_back({document->model()->indexFromNode(r.target.node),
                                       std::make_shared<const NodeRecord>(std::move(record))});
                }
            }
            document->setRecords(changes, StepKind::CheckLinks);
            historyMs = building.nsecsElapsed() / 1e6;
        }
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    ticker.start();
    checker.start(targets);
    loop.exec();
    Run run;
    run.ms = clock.nsecsElapsed() / 1e6;
    run.stallMs = std::max(worstGap, historyMs);
    for (const LinkCheckResult &r : checker.results())
        run.ok += r.status == LinkStatus::Ok ? 1 : 0;
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    LoopbackHttpServer server;
    server.startThread();
    server.setDelay(DelayMs);
    std::vector<QString> bases;
    for (int h = 0; h < Hosts; ++h) {
        const QString address = QStringLiteral("127.0.0.%1").arg(h + 2);
        const quint16 port = server.listen(address);
        if (!port) {
            std::fprintf(stderr, "bench_linkcheck: cannot listen on %s\n", qPrintable(address));
            return 1;
        }
        bases.push_back(QStringLiteral("http://%1:%2/page/").arg(address).arg(port));
    }
    std::vector<LinkTarget> targets;
    for (int i = 0; i < Links; ++i) {
        LinkTarget t;
        t.url = bases[size_t(i % Hosts)] + QString::number(i);
        t.address = t.url;
        t.kind = QStringLiteral("Http");
        t.path = QStringLiteral("Bench / %1").arg(i);
        targets.push_back(std::move(t));
    }

    // A first run warms up the connections' code paths and the allocator; the figures are the median of
    // the runs after it, and memory is compared between the end of the first and of the last.
    auto settle = [&] {
        server.clearCounts();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    checkOnce(targets);
    settle();
    const qint64 rssBefore = residentBytes();
    std::vector<Run> runs;
    qint64 rssFirst = 0;
    for (int i = 0; i < 5; ++i) {
        runs.push_back(checkOnce(targets));
        settle();
        if (i == 0)
            rssFirst = residentBytes();
        std::printf("run %d: %.0f ms, resident %.1f MiB\n", i + 1, runs.back().ms,
                    residentBytes() / 1048576.0);
    }
    const qint64 rssAfter = residentBytes();
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.ms < b.ms; });
    const Run median = runs[runs.size() / 2];
    double worstStall = 0;
    for (const Run &r : runs)
        worstStall = std::max(worstStall, r.stallMs);
    const double ideal = double(Links) * DelayMs / InFlight;

    std::printf("ROW\tlinkcheck.5000\t%.1f\tms\tcheck 5000 links, 50 hosts, 20 ms answers, 16 at once "
                "(median of 5)\n",
                median.ms);
    std::printf("ROW\tlinkcheck.ideal\t%.1f\tms\tideal: 5000 x 20 ms / 16\n", ideal);
    std::printf("ROW\tlinkcheck.stall\t%.1f\tms\tlongest event-loop stall during the checks (10 ms timer)\n",
                worstStall);
    std::printf("ROW\tlinkcheck.rss.before\t%lld\tB\tresident memory after a warm-up check\n",
                static_cast<long long>(rssBefore));
    std::printf("ROW\tlinkcheck.rss.first\t%lld\tB\tresident memory after the first measured check\n",
                static_cast<long long>(rssFirst));
    std::printf("ROW\tlinkcheck.rss.after\t%lld\tB\tresident memory after the fifth measured check\n",
                static_cast<long long>(rssAfter));
    std::printf("TARGET\tlink check 5000: time / ideal\t%.3f\t<=\t1.5\n", median.ms / ideal);
    std::printf("TARGET\tlink check 5000: longest stall (ms)\t%.1f\t<=\t50\n", worstStall);
    // Flat: four more checks of 5,000 links add no more than 5 % to what one check leaves.
    std::printf("TARGET\tlink check 5000: memory after 5 checks / after 1\t%.3f\t<=\t1.05\n",
                rssFirst ? double(rssAfter) / double(rssFirst) : 0.0);
    if (median.ok != Links)
        std::printf("note: only %d of %d links OK\n", median.ok, Links);

    // With history: the same links as items of a notebook, every one failed twice before, a day apart;
    // each check ends the run and goes into the records as one step.
    NotebookDocument document;
    const QModelIndex model = document.addModel(QStringLiteral("Bench"));
    for (const LinkTarget &t : targets) {
        const QModelIndex item =
            document.addItemNode(t.path, model, QStringList{t.path, t.address, QStringLiteral("Http")});
        NodeRecord record = document.model()->nodeFromIndex(item)->record();
        record.check.outcome = CheckHistory::Outcome::Failed;
        record.check.lastChecked = recordNow() - 86'400'000;
        record.check.firstFailure = record.check.lastChecked - 86'400'000;
        record.check.failuresInRow = 2;
        record.check.code = 404;
        document.model()->setNodeRecord(item, std::make_shared<const NodeRecord>(std::move(record)));
    }
    std::vector<Run> withHistory;
    for (int i = 0; i < 3; ++i) {
        withHistory.push_back(checkOnce(LinkChecker::snapshot(*document.model(), {}), &document));
        settle();
    }
    std::sort(withHistory.begin(), withHistory.end(), [](const Run &a, const Run &b) { return a.ms < b.ms; });
    const Run historyMedian = withHistory[withHistory.size() / 2];
    double historyStall = 0;
    for (const Run &r : withHistory)
        historyStall = std::max(historyStall, r.stallMs);
    std::printf("ROW\tlinkcheck.history.5000\t%.1f\tms\tthe same for 5000 items, each one's history kept "
                "in its record as one step (median of 3)\n",
                historyMedian.ms);
    std::printf("ROW\tlinkcheck.history.stall\t%.1f\tms\tlongest stall with history, the records' step "
                "included\n",
                historyStall);
    std::printf("TARGET\tlink check 5000 with history: time / ideal\t%.3f\t<=\t1.5\n",
                historyMedian.ms / ideal);
    std::printf("TARGET\tlink check 5000 with history: longest stall (ms)\t%.1f\t<=\t50\n", historyStall);
    return median.ok == Links && historyMedian.ok == Links ? 0 : 1;
}
