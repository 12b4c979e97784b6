// Tests of the exports for other tools: Markdown, CSV and JSON of a small notebook against the files
// expected, the CSV read back by Python's csv module, Markdown's escapes, the choice of format by name
// and a write that fails.
#include "NotebookExport.h"
#include "NotebookJson.h"
#include "NotebookWalk.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives an empty array when the file can't be opened, so a missing file looks the same as an empty
// one. A test that compares against a file read here must first check that it isn't empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The macro has to be a string literal, because the compiler joins it with the path that follows.
QString fixture(const char *name)
{
    return QStringLiteral(LINQUARY_FIXTURES "/exports/") + QLatin1String(name);
}

// The parent takes ownership, and the pointer returned serves only to fill the node or hang
// children on it. Set the parent's id before calling this, since the child's id is derived from
// it. The two models leave out the lines.
NotebookNode *add(NotebookNode *parent, const QString &text, std::optional<QStringList> lines = std::nullopt)
{
    auto *node = parent->appendChild(std::make_unique<NotebookNode>(text, std::move(lines)));
    // The child is already appended, so the count starts at 1. Below the root, whose id is 1, Work
    // gets 0x1000 + 1 + 0x10 = 0x1011 and its first child 0x1000 + 1 + 0x10110 = 0x11111. The ids
    // are thus the same in every run, which the expected JSON relies on.
    node->setId(0x1000 + quint64(parent->childCount()) + (parent->id() << 4));
    return node;
}

// Two models; what each export must carry: Markdown's marks in texts, spaces and parentheses in
// addresses, commas, quotes, line breaks and non-ASCII in comments, a kind Connect does not know, a
// folder with its own link, a text that starts like a formula, records with and without milliseconds.
std::unique_ptr<NotebookNode> sampleNotebook()
{
    auto root = std::make_unique<NotebookNode>(QString());
    root->setId(1);
    NotebookNode *work = add(root.get(), QStringLiteral("Work"));
    NodeRecord workRecord;
    workRecord.added = 1'714'557'600'000; // 2024-05-01T10:00:00Z
    work->setRecord(workRecord);
    // The lines are title, address, kind, then comments; a single blank stands for no comment. The
    // title differs from the node's text and the address has no scheme, and markdownOfASubtree()
    // checks what becomes of both.
    NotebookNode *tools = add(work, QStringLiteral("Tools (beta)"),
                              QStringList{"Tools", "example.org/tools dir/(v2)", "Http", " "});
    NotebookNode *cpp = add(
        tools, QStringLiteral("C++ [draft] *new* _x_ `c` <b> | a!"),
        QStringList{"C++ [draft] *new* _x_ `c` <b> | a!", "https://en.cppreference.com/w/cpp", "Https",
                    "First line, with a comma", "He said \"hi\"", "", "Zürich — naïve ✓", "# not a heading"});
    NodeRecord cppRecord;
    cppRecord.added = 1'714'557'600'000;
    // The 250 ms make this the time with a fraction, while the added time falls on a whole second.
    cppRecord.modified = 1'714'557'600'250;
    cppRecord.tags = QStringList{QStringLiteral("c++"), QStringLiteral("reference")};
    cpp->setRecord(cppRecord);
    add(work, QStringLiteral("Mail me"), QStringList{"Mail me", "me@example.org", "Email", " "});
    // In CSV both comment lines share one cell, so only the first line's "-" stands at the start
    // of the cell. csvReadsBackInPython() finds this node by its position, so adding nodes before
    // it shifts the index used there.
    add(work, QStringLiteral("1. Notes #"), QStringList{"1. Notes #", "", "", "- a list? no", "=SUM(A1:A2)"});
    add(work, QStringLiteral("Old reader"), QStringList{"Old reader", "x-reader:feed", "Reader", " "});
    NotebookNode *home = add(root.get(), QStringLiteral("Home & Garden"));
    add(home, QStringLiteral("Soup &amp; salt"),
        QStringList{"Soups", "http://soup.example/a b?x=1&lt;2&y=(3)", "Http", "\\ends in a backslash\\"});
    // This must stay the last node of the walk, because csvReadsBackInPython() expects the
    // apostrophe in the last row.
    add(home, QStringLiteral("=cmd|' /C calc'!A0"), QStringList{"=cmd|' /C calc'!A0", "", "", " "});
    return root;
}

} // namespace

// Qt Test finds the tests as private slots. A slot ending in _data runs before its namesake, which
// is then called once for each row; the names and types in QFETCH must match the columns added
// there.
class TstExports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each format written through the atomic writer, byte for byte as expected; the counts as the
    // bookmark file counts (models and folders, links and folders' own links).
    void exportsMatchTheExpectedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("otherKinds");
        QTest::newRow("markdown") << "notebook.md" << fixture("notebook.md") << 1;
        QTest::newRow("csv") << "notebook.csv" << fixture("notebook.csv") << 0;
        QTest::newRow("json") << "notebook.json" << fixture("notebook.json") << 0;
    }
    void exportsMatchTheExpectedFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QFETCH(int, otherKinds);
        const auto root = sampleNotebook();
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // The format comes from the file name's extension, so this also ties formatForName() to
        // the writer chosen.
        const BookmarkExport result = NotebookExport::exportFile(
            *root, path, NotebookExport::formatForName(path), QStringLiteral("My *links*"));
        QVERIFY(result.ok);
        // Six items and the link of Tools itself make 7; entries with an empty address count too.
        // The folders are Work, Tools and Home & Garden.
        QCOMPARE(result.links, 7);
        QCOMPARE(result.folders, 3);
        QCOMPARE(result.otherKinds, otherKinds);
        const QByteArray want = readAll(expected);
        // Without this, an unreadable expected file would show up only as a confusing difference
        // from an empty text.
        QVERIFY2(!want.isEmpty(), qPrintable(expected));
        QCOMPARE(QString::fromUtf8(readAll(path)), QString::fromUtf8(want));
        // Nothing else was left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    // The JSON is the dump's: read back, it is the same tree with the same ids and records.
    void jsonReadsBackAsTheSameTree()
    {
        const auto root = sampleNotebook();
        const QByteArray json = NotebookExport::json(*root);
        QCOMPARE(json, notebookToJson(*root, JsonIds::Always));
        QString error;
        const auto back = notebookFromJson(json, error);
        QVERIFY2(back, qPrintable(error));
        // Comparing the second dump with the first covers all that the dump writes, ids included,
        // without a walk over both trees.
        QCOMPARE(notebookToJson(*back, JsonIds::Always), json);
    }

    // Python's csv module reads every field as it is in the notebook.
    void csvReadsBackInPython()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        const auto root = sampleNotebook();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("n.csv"));
        QVERIFY(NotebookExport::exportFile(*root, path, ExportFormat::Csv).ok);
        QProcess p;
        // After -c, sys.argv[1] is the path. newline='' leaves line breaks inside quoted fields to
        // the csv module, strict=True turns malformed input into an exception and so a non-zero
        // exit code, and json.dumps writes plain ASCII, so the console's encoding can't damage the
        // text.
        p.start(python, {QStringLiteral("-c"),
                         QStringLiteral("import csv, json, sys\n"
                                        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                        "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
                         path});
        QVERIFY(p.waitForFinished(120'000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QJsonArray rows = QJsonDocument::fromJson(p.readAllStandardOutput()).array();

        // The header is row 0, so want[n] is the nth node of the walk.
        QList<QStringList> want{{"path", "title", "address", "kind", "comments", "tags", "added", "changed"}};
        QStringList above;
        walkNotebook(*root, [&](const NotebookNode &node, int level) {
            // Drops what is left from deeper or sibling branches and keeps the ancestors. At level
            // 3, "C++ ..." has the path "Work / Tools (beta)"; "Mail me" follows at level 2, the
            // list shrinks to one entry and the path is "Work". This needs parents to be visited
            // before their children.
            above.resize(level - 1);
            QStringList comments =
                node.hasDetailList() ? node.detailList()->mid(LineFirstComment) : QStringList();
            // The lone blank that stands for no comment is expected as an empty cell.
            if (comments == QStringList{QStringLiteral(" ")})
                comments.clear();
            const NodeRecord &r = node.record();
            // A time of 0 means none was recorded and gives an empty cell.
            want.append({above.join(QStringLiteral(" / ")), node.text(), node.line(LineAddress),
                         node.line(LineType), comments.join(u'\n'), r.tags.join(QStringLiteral(", ")),
                         r.added ? jsonTime(r.added) : "", r.modified ? jsonTime(r.modified) : ""});
            above << node.text();
        });
        // A text that a spreadsheet would run as a formula is shown, not run.
        want[want.size() - 1][1].prepend(u'\'');
        // Row 5 is "1. Notes #" and column 4 its comments. The second line, "=SUM(A1:A2)", gets no
        // apostrophe because it doesn't begin the cell.
        want[5][4].prepend(u'\''); // "- a list? no"
        QCOMPARE(rows.size(), want.size());
        for (qsizetype i = 0; i < want.size(); ++i) {
            QStringList got;
            for (const QJsonValue &cell : rows.at(i).toArray())
                got << cell.toString();
            QCOMPARE(got, want.at(i));
        }
    }

    void markdownText_data()
    {
        QTest::addColumn<QString>("text");
        // Marks such as "#", "-", "+" and "2024." have a meaning only at the start of a line, so
        // they are escaped only when this is true.
        QTest::addColumn<bool>("atLineStart");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "Qt 6.4 - docs: a.b" << true << "Qt 6.4 - docs: a.b";
        QTest::newRow("emphasis and code") << "*a* _b_ `c` ~d~" << false << "\\*a\\* \\_b\\_ \\`c\\` \\~d\\~";
        QTest::newRow("brackets and html") << "[x] <i>" << false << "\\[x\\] \\<i\\>";
        // "!" is escaped only directly before "[", where the two would open an image.
        QTest::newRow("image, not an exclamation") << "Hi! ![a]" << false << "Hi! \\!\\[a\\]";
        QTest::newRow("backslash") << "a\\b" << false << "a\\\\b";
        QTest::newRow("table cell") << "a | b" << false << "a \\| b";
        // "&" is escaped only where it begins a complete entity; "& " and "&x" stay as they are.
        QTest::newRow("entity") << "&amp; &#38; &#x26; & &x" << false << "\\&amp; \\&#38; \\&#x26; & &x";
        QTest::newRow("heading") << "# h" << true << "\\# h";
        QTest::newRow("heading mid-line") << "a # h" << true << "a # h";
        QTest::newRow("list") << "- a" << true << "\\- a";
        QTest::newRow("plus list") << "+ a" << true << "\\+ a";
        QTest::newRow("setext") << "===" << true << "\\===";
        // A backslash before a digit would show as a backslash, so it goes before the dot or
        // parenthesis that makes the number a list mark.
        QTest::newRow("ordered list") << "2024. year" << true << "2024\\. year";
        QTest::newRow("ordered list, paren") << "3) x" << true << "3\\) x";
        QTest::newRow("not at line start") << "# - 1." << false << "# - 1.";
        QTest::newRow("quote") << "> q" << true << "\\> q";
        // Four or more leading blanks would make a code block, so they are removed.
        QTest::newRow("leading blanks, code") << "     code" << true << "code";
        // Each control character becomes a space, and the one from the final "\r" is then trimmed.
        QTest::newRow("line breaks and tabs") << "a\nb\tc\r" << false << "a b c";
        QTest::newRow("trailing hard break") << "a  " << true << "a";
        QTest::newRow("non-ASCII") << "Zürich — ✓" << true << "Zürich — ✓";
    }
    void markdownText()
    {
        QFETCH(QString, text);
        QFETCH(bool, atLineStart);
        QFETCH(QString, escaped);
        QCOMPARE(NotebookExport::markdownText(text, atLineStart), escaped);
    }

    void markdownAddress_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "https://example.org/a?b=1&c=2#d"
                               << "https://example.org/a?b=1&c=2#d";
        // A bare space would end the link's destination, so it is percent-encoded.
        QTest::newRow("spaces") << "http://x/a b c"
                                << "http://x/a%20b%20c";
        // Parentheses are escaped even when they balance.
        QTest::newRow("parentheses") << "https://en.wikipedia.org/wiki/C_(language)"
                                     << "https://en.wikipedia.org/wiki/C_\\(language\\)";
        QTest::newRow("unbalanced") << "http://x/a)b"
                                    << "http://x/a\\)b";
        QTest::newRow("angle brackets") << "<http://x/>"
                                        << "\\<http://x/\\>";
        QTest::newRow("backslash") << "file:///c:\\dir"
                                   << "file:///c:\\\\dir";
        // A reader would decode "&lt;" to "<" and change the address; "&c=2" in the first row is
        // no entity and stays.
        QTest::newRow("entity") << "http://x/?a&lt;b"
                                << "http://x/?a\\&lt;b";
        QTest::newRow("control characters") << "http://x/\t\n\x7f"
                                            << "http://x/%09%0A%7F";
        QTest::newRow("non-ASCII") << "https://münchen.example/ü"
                                   << "https://münchen.example/ü";
    }
    void markdownAddress()
    {
        QFETCH(QString, href);
        QFETCH(QString, escaped);
        QCOMPARE(NotebookExport::markdownAddress(href), escaped);
    }

    // Copy As Markdown: the node itself at the margin, its subtree below it, no heading.
    void markdownOfASubtree()
    {
        const auto root = sampleNotebook();
        const NotebookNode *tools = root->child(0)->child(0);
        const QByteArray md = NotebookExport::markdownOf(*tools);
        QVERIFY2(
            md.startsWith("- [Tools (beta)](http://example.org/tools%20dir/\\(v2\\) \"Tools\")\n  - [C++"),
            md.constData());
        QCOMPARE(md.count('\n'), 7); // the two entries, the second with five comment lines
        QVERIFY(!md.contains("Mail me"));
        // A model: its name, then its items.
        const QByteArray home = NotebookExport::markdownOf(*root->child(1));
        // A model has no address, so its name is plain text and not a link.
        QVERIFY2(home.startsWith("- Home & Garden\n  - [Soup \\&amp; salt]("), home.constData());
    }

    void formatForName_data()
    {
        QTest::addColumn<QString>("path");
        // The enum travels as an int, a type Qt Test can store and print as it is.
        QTest::addColumn<int>("format");
        QTest::newRow("html") << "/t/a.html" << int(ExportFormat::BookmarkFile);
        QTest::newRow("htm") << "/t/a.HTM" << int(ExportFormat::BookmarkFile);
        QTest::newRow("xbel") << "/t/a.Xbel" << int(ExportFormat::Xbel);
        QTest::newRow("md") << "/t/a.md" << int(ExportFormat::Markdown);
        QTest::newRow("markdown") << "/t/a.MARKDOWN" << int(ExportFormat::Markdown);
        QTest::newRow("csv") << "/t/a.csv" << int(ExportFormat::Csv);
        // Only the last extension counts, in any case.
        QTest::newRow("json") << "/t/a.b.JSON" << int(ExportFormat::Json);
        QTest::newRow("other extension") << "/t/a.txt" << int(ExportFormat::BookmarkFile);
        QTest::newRow("none") << "/t/plain" << int(ExportFormat::BookmarkFile);
        // A dot in a folder's name doesn't count, and a name without a known extension falls back
        // to the bookmark file.
        QTest::newRow("folder's extension only") << "/t/x.csv/plain" << int(ExportFormat::BookmarkFile);
    }
    void formatForName()
    {
        QFETCH(QString, path);
        QFETCH(int, format);
        QCOMPARE(int(NotebookExport::formatForName(path)), format);
    }

    // A file that cannot be written names itself, and nothing is left where it was to go.
    void failedWriteNamesTheFile_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("markdown") << int(ExportFormat::Markdown);
        QTest::newRow("csv") << int(ExportFormat::Csv);
        QTest::newRow("json") << int(ExportFormat::Json);
    }
    void failedWriteNamesTheFile()
    {
        QFETCH(int, format);
        const auto root = sampleNotebook();
        QTemporaryDir dir;
        // The folder "missing" is never created, so the file can't be opened for writing. The name
        // has no extension, which is why the format is passed explicitly.
        const QString path = dir.filePath(QStringLiteral("missing/out"));
        const BookmarkExport result = NotebookExport::exportFile(*root, path, ExportFormat(format));
        QVERIFY(!result.ok);
        QCOMPARE(result.error.kind, BookmarkErrorKind::WriteFailed);
        QCOMPARE(result.error.fileName, path);
        QVERIFY(!result.error.reason.isEmpty());
        // Hidden entries and folders are listed too, so a leftover temporary file or a newly made
        // "missing" folder would fail the test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }
};

// A core application without a GUI is enough here, so the tests run without a display. The moc
// file has to be included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstExports)
#include "tst_exports.moc"
