// bench_bookmarks: times the export of the wide 100k notebook as a bookmark file and the import of
// that file, of a file shaped like a browser's (icons, dates, descriptions) and of files (HTML and
// XBEL) with one tag of very many attributes; prints ROW and TARGET lines for the table.
#include "BenchNotebooks.h"
#include "BookmarkFile.h"
#include "Xbel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

using namespace bench;

namespace {

// Keep this a multiple of 100: browserFile spreads the links over 100 folders by integer division,
// and the count check after the import expects exactly this many.
constexpr int Links = 100'000;
// Odd, so that the sorted times have one middle value: with 5 rounds, index 5 / 2 = 2.
constexpr int Rounds = 5;

// 100 folders of 1,000 links each, written the way browsers write them.
QByteArray browserFile(TextSource &src)
{
    QByteArray out = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                     "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                     "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks Menu</H1>\n<DL><p>\n";
    for (int f = 0; f < 100; ++f) {
        out += "    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000001\">" + src.title().toUtf8() +
               "</H3>\n";
        out += "    <DL><p>\n";
        for (int i = 0; i < Links / 100; ++i) {
            out += "        <DT><A HREF=\"https://" + src.address().toUtf8() +
                   "\" ADD_DATE=\"1700000000\" "
                   "ICON=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/"
                   "9hAAAAGklEQVQ4jWNgGAWjYBSMglEwCkbBKBgFQwAAAP//AwAI/AL+XJ/PCAAAAABJRU5ErkJggg==\">" +
                   src.title().toUtf8() + "</A>\n";
            // Every fourth link gets a description, 250 in each folder of 1,000 and 25,000 in the
            // whole file. The DD line has no closing tag, as is usual in this format.
            if (i % 4 == 0)
                out += "        <DD>" + src.comment().toUtf8() + "\n";
        }
        out += "    </DL><p>\n";
    }
    out += "</DL><p>\n";
    return out;
}

// One link whose tag holds `attributes` attributes before its HREF (200,000 make 2.2 MB), then
// a second, ordinary link.
QByteArray manyAttributes(int attributes)
{
    // The numbered names a0, a1, ... are all different, and HREF comes last, so the address is
    // found only after the other attributes have been passed.
    QByteArray out = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A";
    for (int i = 0; i < attributes; ++i)
        out += " a" + QByteArray::number(i) + "=1";
    return out + " HREF=\"http://x.example/\">x</A>\n<DT><A HREF=\"http://y.example/\">y</A>\n</DL><p>\n";
}

// The same in XBEL: one bookmark element of `attributes` attributes before its href, and a second.
QByteArray manyXbelAttributes(int attributes)
{
    // XML forbids a repeated attribute name in one element and requires quoted values, hence the
    // number in each name and the quotes. With 200,000 attributes these take about 2.3 MB.
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n<bookmark";
    for (int i = 0; i < attributes; ++i)
        out += " a" + QByteArray::number(i) + "=\"1\"";
    return out + " href=\"http://x.example/\"><title>x</title></bookmark>\n"
                 "<bookmark href=\"http://y.example/\"><title>y</title></bookmark>\n</xbel>\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The first argument names the directory for the generated files, which are left there after
    // the run; without it they go to the temporary directory.
    const QString dataDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(dataDir);

    const std::unique_ptr<NotebookNode> notebook = generate(Shape::Wide, Links);
    const QString exported = dataDir + QStringLiteral("/bookmarks-wide-100000.html");
    // A failed export is reported on stderr and does not end the run.
    const double exportMs = medianMs(Rounds, [&] {
        if (!BookmarkFile::exportFile(*notebook, exported).ok)
            std::fprintf(stderr, "export failed\n");
    });
    row(QStringLiteral("bookmarks.export"), exportMs, "ms",
        QStringLiteral("bookmarks: export wide 100k, median ms"));
    row(QStringLiteral("bookmarks.export.size"), double(QFileInfo(exported).size()), "B",
        QStringLiteral("bookmarks: exported file of wide 100k"));

    // Holds the link count of the latest round; the browser import below reuses it, so each check
    // must follow its own timing.
    int imported = 0;
    const double importMs = medianMs(Rounds, [&] { imported = BookmarkFile::importFile(exported).links; });
    if (imported != Links)
        std::fprintf(stderr, "import of the exported file gave %d links\n", imported);
    row(QStringLiteral("bookmarks.import"), importMs, "ms",
        QStringLiteral("bookmarks: import of the exported wide 100k, median ms"));

    // The seed is a constant, so the text does not depend on when the benchmark is run.
    TextSource src(20240611u);
    const QString browser = dataDir + QStringLiteral("/bookmarks-browser-100000.html");
    {
        // The inner block closes the file, and so flushes it, before the import below opens it by
        // name.
        QFile file(browser);
        if (!file.open(QIODevice::WriteOnly) || file.write(browserFile(src)) < 0)
            std::fprintf(stderr, "cannot write %s\n", qPrintable(browser));
    }
    const double browserMs = medianMs(Rounds, [&] { imported = BookmarkFile::importFile(browser).links; });
    if (imported != Links)
        std::fprintf(stderr, "import of the browser file gave %d links\n", imported);
    row(QStringLiteral("bookmarks.import.browser"), browserMs, "ms",
        QStringLiteral("bookmarks: import of a browser's 100k file, median ms"));
    row(QStringLiteral("bookmarks.import.browser.size"), double(QFileInfo(browser).size()), "B",
        QStringLiteral("bookmarks: browser's 100k file"));

    // One target covers both imports by taking the slower median: 400 ms and 650 ms would be held
    // against the limit as 650.
    std::printf("TARGET\tbookmarks: import of 100k links, median ms\t%.3f\t<=\t1000\n",
                std::max(importMs, browserMs));

    // One tag of many attributes: the time per MB against the browser's file, imported in turns
    // (browser, attributes, browser, ...) in this run, medians of each.
    const QByteArray browserData = [&] {
        // Read once, outside the timing, so that the paired rounds below import from memory and
        // leave disk reads out of the comparison.
        QFile file(browser);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // Two sizes show how the cost grows: work in proportion to the size keeps the time per MB
    // level, while comparing each attribute with all before it would make it about five times
    // higher at 200,000 than at 40,000.
    for (int attributes : {40'000, 200'000}) {
        const QByteArray wide = manyAttributes(attributes);
        std::vector<double> browserTimes, wideTimes;
        // Taking turns lets a change in the machine's speed during the run fall on both series
        // alike.
        for (int round = 0; round < Rounds; ++round) {
            double start = nowMs();
            BookmarkFile::importData(browserData, browser);
            browserTimes.push_back(nowMs() - start);
            start = nowMs();
            // Two links are expected: the one whose tag carries the attributes and the ordinary
            // one after it, which shows that reading went on past the long tag.
            if (BookmarkFile::importData(wide, QStringLiteral("attributes.html")).links != 2)
                std::fprintf(stderr, "import of %d attributes lost its links\n", attributes);
            wideTimes.push_back(nowMs() - start);
        }
        // Sorted so that the middle element is the median; one slow round then does not shift the
        // result.
        std::sort(browserTimes.begin(), browserTimes.end());
        std::sort(wideTimes.begin(), wideTimes.end());
        const double wideMs = wideTimes[wideTimes.size() / 2];
        // Dividing by the size makes files of different lengths comparable. For example, 30 ms for
        // 2 MB is 15 ms per MB; against 10 ms per MB for the browser's file the ratio is 1.5,
        // within the limit of 3.
        const double perMb = wideMs / (double(wide.size()) / (1 << 20));
        const double browserPerMb =
            browserTimes[browserTimes.size() / 2] / (double(browserData.size()) / (1 << 20));
        // Only %1 is replaced and the k stays, so 40,000 attributes give a key ending in "40k".
        const QString key = QStringLiteral("bookmarks.import.attributes.%1k").arg(attributes / 1000);
        row(key, wideMs, "ms",
            QStringLiteral("bookmarks: one tag of %1k attributes, median ms").arg(attributes / 1000));
        row(key + QStringLiteral(".size"), double(wide.size()), "B",
            QStringLiteral("bookmarks: file with one tag of %1k attributes").arg(attributes / 1000));
        std::printf("TARGET\tbookmarks: %dk attributes on one tag, ms per MB / browser file's "
                    "(paired)\t%.3f\t<=\t3\n",
                    attributes / 1000, perMb / browserPerMb);
    }

    // XBEL's reader compares each attribute with all before it too; the import cuts elements first.
    const QByteArray xbel = manyXbelAttributes(200'000);
    // Unlike the HTML case this is held to a fixed time, not to a ratio, so its result depends on
    // the speed of the machine.
    const double xbelMs = medianMs(Rounds, [&] {
        if (Xbel::importData(xbel, QStringLiteral("attributes.xbel")).links != 2)
            std::fprintf(stderr, "import of XBEL with 200k attributes lost its links\n");
    });
    row(QStringLiteral("bookmarks.import.xbel.attributes.200k"), xbelMs, "ms",
        QStringLiteral("bookmarks: XBEL, one element of 200k attributes, median ms"));
    row(QStringLiteral("bookmarks.import.xbel.attributes.200k.size"), double(xbel.size()), "B",
        QStringLiteral("bookmarks: XBEL with one element of 200k attributes"));
    std::printf("TARGET\tbookmarks: XBEL with 200k attributes on one element, median ms\t%.3f\t<=\t2000\n",
                xbelMs);
    // The exit status is 0 even when a count was wrong or a target was missed; those show only in
    // the printed lines.
    return 0;
}
