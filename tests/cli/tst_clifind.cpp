// `linquary-cli find`: the lines and the JSON it prints for a query, its exit status, and where it
// says a query goes wrong.
#include "NotebookIO.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The defaults double as the result of a run that never completed: exit status -1 and no output,
// which no row in this class expects.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Blocks until the program ends, then reads stdout and stderr separately. A program that cannot
// start or is still running after 120 seconds yields a default Run, and a crash gives -1 with
// whatever was printed, so both show up as a wrong exit status. Arguments reach the program
// without a shell, so quotes, # and spaces in a query arrive as written.
Run run(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(LINQUARY_BINARY_DIR "/cli/linquary-cli"), args);
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// In milliseconds, to match toMSecsSinceEpoch(). The LL keeps the arithmetic 64-bit: 30 * Day is
// 2,592,000,000, too large for a 32-bit int.
constexpr qint64 Day = 24 * 3600 * 1000LL;

} // namespace

// Every test starts the real program on one notebook, which initTestCase() writes to disk and the
// tests only read. Changing a title, tag or address there changes the expected output of several
// rows.
class TestCliFind : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Path of the notebook written by initTestCase(). The file lasts as long as m_dir, which
    // deletes its directory when destroyed.
    QString m_file;

private Q_SLOTS:
    // Web
    //   Rust book    https://doc.rust-lang.org/book/  #rust #book, added 2024-05-01, dead
    //   Rust video   https://www.youtube.com/watch?v=rust  #rust #video
    //   Python docs  https://docs.python.org/3/
    // Tools
    //   Python again https://DOCS.python.org/3/ (the same address)
    void initTestCase()
    {
        // Qt Test calls initTestCase() before the other slots and skips them if a check in it
        // fails, so no test runs without the notebook.
        QVERIFY(m_dir.isValid());
        auto root = std::make_unique<NotebookNode>();
        NotebookNode *web = root->appendChild(std::make_unique<NotebookNode>(QStringLiteral("Web")));
        NotebookNode *tools = root->appendChild(std::make_unique<NotebookNode>(QStringLiteral("Tools")));
        // The four strings come back in the JSON as title, address, kind and comments. The
        // returned node lets a caller attach a record; the two Python entries go without one.
        const auto add = [](NotebookNode *parent, const QString &title, const QString &address) {
            return parent->appendChild(std::make_unique<NotebookNode>(
                title, QStringList{title, address, QStringLiteral("Https"), QStringLiteral("a comment")}));
        };
        // Four failures in a row, with 30 days between the first and the last check, are what the
        // status:dead row and the JSON status "dead" rest on.
        NodeRecord r;
        // Fixed in UTC so that the JSON date is exactly 2024-05-01T10:00:00Z on any machine.
        r.added = QDateTime(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc()).toMSecsSinceEpoch();
        r.tags = QStringList{QStringLiteral("rust"), QStringLiteral("book")};
        r.check.lastChecked = r.added + 30 * Day;
        r.check.outcome = CheckHistory::Outcome::Failed;
        r.check.firstFailure = r.added;
        r.check.failuresInRow = 4;
        add(web, QStringLiteral("Rust book"), QStringLiteral("https://doc.rust-lang.org/book/"))
            ->setRecord(r);
        // Clears the date and the failed checks, which would otherwise carry over to the video: it
        // has to report "unchecked" and stay out of the added: and status:dead results.
        r = {};
        r.tags = QStringList{QStringLiteral("rust"), QStringLiteral("video")};
        add(web, QStringLiteral("Rust video"), QStringLiteral("https://www.youtube.com/watch?v=rust"))
            ->setRecord(r);
        add(web, QStringLiteral("Python docs"), QStringLiteral("https://docs.python.org/3/"));
        add(tools, QStringLiteral("Python again"), QStringLiteral("https://DOCS.python.org/3/"));
        m_file = m_dir.filePath(QStringLiteral("find.lqy"));
        // The tree is gone once this function returns; the tests see only what was saved here.
        QVERIFY(NotebookIO().WriteNotebook(*root, m_file));
    }

    // A matching entry prints its path, joined by U+203A, then a tab and its address as stored.
    // Results follow notebook order.
    void lines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::newRow("words") << QStringList{"rust"} << 0
                               << "Web \u203a Rust book\thttps://doc.rust-lang.org/book/\n"
                                  "Web \u203a Rust video\thttps://www.youtube.com/watch?v=rust\n";
        // The -- ends the options, so what follows is taken as the query even where a minus occurs
        // in it.
        QTest::newRow("tag and not") << QStringList{"--", "#rust -#video"} << 0
                                     << "Web \u203a Rust book\thttps://doc.rust-lang.org/book/\n";
        // A node without an address prints its path alone, with no tab.
        QTest::newRow("a model") << QStringList{"tools"} << 0 << "Tools\n";
        QTest::newRow("host") << QStringList{"host:python.org"} << 0
                              << "Web \u203a Python docs\thttps://docs.python.org/3/\n"
                                 "Tools \u203a Python again\thttps://DOCS.python.org/3/\n";
        // Both Python entries count as duplicates although their hosts differ in case; title:again
        // then leaves one of them.
        QTest::newRow("duplicates") << QStringList{"is:duplicate title:again"} << 0
                                    << "Tools \u203a Python again\thttps://DOCS.python.org/3/\n";
        QTest::newRow("dead") << QStringList{"status:dead"} << 0
                              << "Web \u203a Rust book\thttps://doc.rust-lang.org/book/\n";
        QTest::newRow("date") << QStringList{"added:2024-05"} << 0
                              << "Web \u203a Rust book\thttps://doc.rust-lang.org/book/\n";
        // No match is status 1 with both streams empty, distinct from the 2 and 64 of the
        // failures.
        QTest::newRow("nothing matches") << QStringList{"nowhere"} << 1 << "";
    }
    void lines()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        const Run r = run(QStringList{"find", m_file} + args);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(QString::fromUtf8(r.out), out);
        QCOMPARE(r.err, QByteArray());
    }

    void json()
    {
        // Two tagged entries and the Tools node match, in notebook order, which the indexes below
        // depend on.
        const Run r = run({"find", m_file, "#rust OR tools", "--json"});
        QCOMPARE(r.exitCode, 0);
        const QJsonArray matches = QJsonDocument::fromJson(r.out).object().value("matches").toArray();
        QCOMPARE(matches.size(), 3);
        const QJsonObject book = matches.at(0).toObject();
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        QCOMPARE(book.value("path").toArray(), (QJsonArray{"Web", "Rust book"}));
        QCOMPARE(book.value("title").toString(), QStringLiteral("Rust book"));
        QCOMPARE(book.value("address").toString(), QStringLiteral("https://doc.rust-lang.org/book/"));
        QCOMPARE(book.value("kind").toString(), QStringLiteral("Https"));
        QCOMPARE(book.value("comments").toArray(), QJsonArray{"a comment"});
        QCOMPARE(book.value("tags").toArray(), (QJsonArray{"rust", "book"}));
        QCOMPARE(book.value("added").toString(), QStringLiteral("2024-05-01T10:00:00Z"));
        QCOMPARE(book.value("status").toString(), QStringLiteral("dead"));
        QCOMPARE(matches.at(1).toObject().value("status").toString(), QStringLiteral("unchecked"));
        const QJsonObject model = matches.at(2).toObject();
        QCOMPARE(model.value("path").toArray(), QJsonArray{"Tools"});
        // For a node without an address these keys are left out, not written as empty values.
        QVERIFY(!model.contains("address"));
        QVERIFY(!model.contains("status"));

        const Run none = run({"find", m_file, "nowhere", "--json"});
        QCOMPARE(none.exitCode, 1);
        QCOMPARE(QJsonDocument::fromJson(none.out).object().value("matches").toArray(), QJsonArray());
    }

    // FILE and MISSING are placeholders, since the temporary paths are unknown until the run.
    // Columns count from 1: in "title:rust OR" the OR starts at 12, so its carets follow 13
    // spaces, two of indent and 11 of query.
    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        QTest::newRow("or at the end")
            << QStringList{"find", "FILE", "title:rust OR"} << 64
            << "linquary-cli: the query does not parse at column 12: a term is missing here (OR needs one on "
               "each side, - one after it)\n  title:rust OR\n             ^^\n";
        QTest::newRow("bad date")
            << QStringList{"find", "FILE", "added:soon"} << 64
            << "linquary-cli: the query does not parse at column 7: 'soon' is neither a "
               "date (2024-01-31, 2024-01, 2024) nor an age (12h, 30d, 2w, 6m, 1y), "
               "with < or > before it if wanted\n  added:soon\n        ^^^^\n";
        QTest::newRow("bad regex") << QStringList{"find", "FILE", "/a(/"} << 64
                                   << "linquary-cli: the query does not parse at column 3: the regular "
                                      "expression is not valid: missing closing parenthesis\n  /a(/\n    ^\n";
        QTest::newRow("open quote")
            << QStringList{"find", "FILE", "\"rust"} << 64
            << "linquary-cli: the query does not parse at column 1: the quotation mark "
               "is not closed\n  \"rust\n  ^\n";
        QTest::newRow("not a notebook") << QStringList{"find", "MISSING", "rust"} << 2 << "MISSING";
        QTest::newRow("no query") << QStringList{"find", "FILE"} << 64 << "'find' needs two operands";
        // Without a preceding --, the leading minus makes this an option. The empty text is
        // contained in any message, so the row fixes only the status and the empty stdout.
        QTest::newRow("minus read as an option") << QStringList{"find", "FILE", "-rust"} << 64 << "";
    }
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        const QString missing = m_dir.filePath(QStringLiteral("missing.lqy"));
        args.replaceInStrings(QStringLiteral("MISSING"), missing);
        args.replaceInStrings(QStringLiteral("FILE"), m_file);
        err.replace(QStringLiteral("MISSING"), missing);
        const Run r = run(args);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, QByteArray());
        // Query errors are compared whole, so that the column and the carets count too; for the
        // rest a fragment is enough, and the full message is shown on failure.
        if (err.startsWith(QStringLiteral("linquary-cli: the query")))
            QCOMPARE(QString::fromUtf8(r.err), err);
        else
            QVERIFY2(QString::fromUtf8(r.err).contains(err), r.err.constData());
    }
};

// Runs without a GUI application, so no display is needed. The class is defined in a .cpp file, so
// its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestCliFind)
#include "tst_clifind.moc"
