// bench_bookmarks: times the export of the wide 100k notebook as a bookmark file and the import of
// that file and of a file shaped like a browser's (icons, dates, descriptions); prints ROW and TARGET
// lines for the table.
#include "BenchNotebooks.h"
#include "BookmarkFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace bench;

namespace {

constexpr int Links = 100'000;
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
            if (i % 4 == 0)
                out += "        <DD>" + src.comment().toUtf8() + "\n";
        }
        out += "    </DL><p>\n";
    }
    out += "</DL><p>\n";
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dataDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(dataDir);

    const std::unique_ptr<NotebookNode> notebook = generate(Shape::Wide, Links);
    const QString exported = dataDir + QStringLiteral("/bookmarks-wide-100000.html");
    const double exportMs = medianMs(Rounds, [&] {
        if (!BookmarkFile::exportFile(*notebook, exported).ok)
            std::fprintf(stderr, "export failed\n");
    });
    row(QStringLiteral("bookmarks.export"), exportMs, "ms",
        QStringLiteral("bookmarks: export wide 100k, median ms"));
    row(QStringLiteral("bookmarks.export.size"), double(QFileInfo(exported).size()), "B",
        QStringLiteral("bookmarks: exported file of wide 100k"));

    int imported = 0;
    const double importMs = medianMs(Rounds, [&] { imported = BookmarkFile::importFile(exported).links; });
    if (imported != Links)
        std::fprintf(stderr, "import of the exported file gave %d links\n", imported);
    row(QStringLiteral("bookmarks.import"), importMs, "ms",
        QStringLiteral("bookmarks: import of the exported wide 100k, median ms"));

    TextSource src(20240611u);
    const QString browser = dataDir + QStringLiteral("/bookmarks-browser-100000.html");
    {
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

    std::printf("TARGET\tbookmarks: import of 100k links, median ms\t%.3f\t<=\t1000\n",
                std::max(importMs, browserMs));
    return 0;
}
