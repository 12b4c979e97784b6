// bench_record: what the nodes' record costs. The wide notebook at 100k and 1M items is written twice:
// without the record (the file every other writer of the format makes) and with full records (identity,
// dates, one tag, a site icon on every tenth item from 500 distinct pictures). Loads and saves run in
// fresh processes, the two files alternating (A B A B ...), and the medians are compared; prints ROW and
// TARGET lines for the table.
#include "BenchNotebooks.h"
#include "NotebookIO.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <cstring>

using namespace bench;

namespace {

constexpr int Rounds = 7;

// 500 small pictures, each different, as PNG (a few hundred bytes, like real site icons).
QList<QByteArray> pictures()
{
    QList<QByteArray> out;
    std::mt19937 rng(7);
    for (int i = 0; i < 500; ++i) {
        QImage image(16, 16, QImage::Format_ARGB32);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                image.setPixel(x, y,
                               (x + y) % 4 ? qRgba(i % 256, (i * 7) % 256, int(rng() % 4) * 60, 255)
                                           : qRgba(255, 255, 255, 0));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        out.append(png);
    }
    return out;
}

// Full records on every node; returns the bytes of the distinct pictures used.
qint64 addRecords(NotebookNode &root)
{
    const QList<QByteArray> icons = pictures();
    qint64 iconBytes = 0;
    for (const QByteArray &icon : icons)
        iconBytes += icon.size();
    const QStringList tags{"news", "rust", "video", "docs", "shop", "work", "home", "music", "read", "later"};
    qint64 n = 0;
    std::vector<NotebookNode *> pending{&root};
    while (!pending.empty()) {
        NotebookNode *node = pending.back();
        pending.pop_back();
        for (int i = 0; i < node->childCount(); ++i)
            pending.push_back(node->child(i));
        if (node == &root)
            continue;
        NodeRecord r;
        r.added = 1'600'000'000'000 + n * 60'000;
        r.modified = r.added + (n % 3) * 86'400'000;
        r.tags = {tags[int(n % tags.size())]};
        if (n % 10 == 0)
            r.icon = icons[int((n / 10) % icons.size())];
        node->setRecord(r);
        ++n;
    }
    return iconBytes;
}

double runOnce(const QStringList &args)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForFinished(600'000) || p.exitCode() != 0)
        return -1;
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble();
}

// Alternating fresh processes of the two argument lists; the medians.
std::pair<double, double> paired(const QStringList &a, const QStringList &b)
{
    std::vector<double> ta, tb;
    for (int i = 0; i < Rounds; ++i) {
        ta.push_back(runOnce(a));
        tb.push_back(runOnce(b));
    }
    return {median(ta), median(tb)};
}

void target(const char *label, double value, const char *op, double limit)
{
    std::printf("TARGET\t%s\t%.3f\t%s\t%g\n", label, value, op, limit);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && !std::strcmp(argv[1], "loadonce")) {
        NotebookNode::endingProcess();
        const double start = nowMs();
        const NotebookLoadResult r = NotebookIO().LoadNotebook(QString::fromLocal8Bit(argv[2]));
        std::printf("%.3f\n", nowMs() - start);
        return r.status == NotebookLoadResult::Status::Complete ? 0 : 1;
    }
    if (argc >= 5 && !std::strcmp(argv[1], "saveonce")) {
        // Loads (not timed) and writes once, with the record or without: the time of the write.
        NotebookNode::endingProcess();
        const NotebookLoadResult r = NotebookIO().LoadNotebook(QString::fromLocal8Bit(argv[2]));
        NotebookIO io;
        io.setWritesRecord(!std::strcmp(argv[4], "record"));
        const double start = nowMs();
        const bool ok = io.WriteNotebook(*r.root, QString::fromLocal8Bit(argv[3]));
        std::printf("%.3f\n", nowMs() - start);
        return ok ? 0 : 1;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_record DATA-DIR\n");
        return 64;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    const QString out = QDir(dir).filePath(QStringLiteral("record-save.lqy"));
    double loadFull[2] = {0, 0};
    int index = 0;
    for (const int items : {100'000, 1'000'000}) {
        const QString plain = QDir(dir).filePath(QStringLiteral("record-plain-%1.lqy").arg(items));
        const QString full = QDir(dir).filePath(QStringLiteral("record-full-%1.lqy").arg(items));
        qint64 iconBytes = 0;
        {
            std::unique_ptr<NotebookNode> root = generate(Shape::Wide, items);
            NotebookIO io;
            io.setWritesRecord(false);
            if (!io.WriteNotebook(*root, plain))
                return 1;
            iconBytes = addRecords(*root);
            if (!NotebookIO().WriteNotebook(*root, full))
                return 1;
            NotebookNode::release(std::move(root));
        }
        const QString what = QStringLiteral("wide %1").arg(items);
        const double grown = double(QFileInfo(full).size() - QFileInfo(plain).size() - iconBytes) / items;
        row(QStringLiteral("record.size.%1").arg(items), grown, "B",
            what + QStringLiteral(" record: bytes an item beyond the icons"));
        const auto [loadPlain, loadRecord] =
            paired({QStringLiteral("loadonce"), plain}, {QStringLiteral("loadonce"), full});
        row(QStringLiteral("record.loadplain.%1").arg(items), loadPlain, "ms",
            what + QStringLiteral(" load without the record, fresh process"));
        row(QStringLiteral("record.loadfull.%1").arg(items), loadRecord, "ms",
            what + QStringLiteral(" load with full records, fresh process"));
        loadFull[index++] = loadRecord;
        if (items == 100'000) {
            const auto [savePlain, saveRecord] =
                paired({QStringLiteral("saveonce"), plain, out, QStringLiteral("plain")},
                       {QStringLiteral("saveonce"), full, out, QStringLiteral("record")});
            row(QStringLiteral("record.saveplain.%1").arg(items), savePlain, "ms",
                what + QStringLiteral(" save without the record"));
            row(QStringLiteral("record.savefull.%1").arg(items), saveRecord, "ms",
                what + QStringLiteral(" save with full records"));
            target("record: load 100k with full records / without, fresh processes paired",
                   loadRecord / loadPlain, "<=", 1.15);
            target("record: save 100k with full records / without, paired", saveRecord / savePlain,
                   "<=", 1.2);
            target("record: file growth a 100k item beyond the icons, bytes", grown, "<=", 48);
        }
        QFile::remove(plain);
    }
    target("record: growth of the load with full records, 1M / 100k", loadFull[1] / loadFull[0], "<=", 11);
    return 0;
}
