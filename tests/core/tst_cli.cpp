// Tests of linquary-cli, run as a separate process: dump, create, check, exit codes and messages.
#include "CfbBuilder.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Default values stand for a process that did not start, ran too long or crashed. No test here
// expects -1, so such a run fails at the exit code comparison.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the built command-line program to its end, with input as its standard input, and collects
// both output streams. With the default empty input, a child that reads standard input meets the
// end of it straight away.
Run run(const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(QStringLiteral(LINQUARY_BINARY_DIR "/cli/linquary-cli"), args);
    if (!p.waitForStarted(30000))
        return {};
    p.write(input);
    // Marks the end of the input. Without it a child that reads standard input to the end, as
    // "create -" does, would keep waiting until the time limit below.
    p.closeWriteChannel();
    // A child still running after two minutes gives the default Run. The QProcess destructor then
    // kills it, so a hanging child does not outlive the test.
    if (!p.waitForFinished(120000))
        return {};
    // After a crash exitCode() carries no meaning, so -1 takes its place. The output written until
    // then is still handed back and can appear in the failure message.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening with WriteOnly truncates, so a name used again by the next data row, such as in.json,
// keeps nothing of a longer earlier text. A failure to open is not reported here.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Escapes read as JSON gives them; written back with only the escapes that JSON needs.
const char NonLatinIn[] = "{\"models\":[{\"text\":\"\u0416\u65e5\\ud83d\\ude00\",\"children\":[{\"text\":"
                          "\"q\\\"\\\\\\/\\n\\t\\u0001\\u0000\\u001f\",\"lines\":[\"R\u00e9sum\u00e9\","
                          "\"\u201cx\u201d\"],\"children\":[]}]}]}";
const char NonLatinOut[] = "{\"models\":[{\"text\":\"\u0416\u65e5\U0001F600\",\"children\":[{\"text\":"
                           "\"q\\\"\\\\/\\n\\t\\u0001\\u0000\\u001f\",\"lines\":[\"R\u00e9sum\u00e9\","
                           "\"\u201cx\u201d\"],\"children\":[]}]}]}";

// Kept as a char array because it serves both as a program argument and, as bytes, in the expected
// output of "check", which starts with the path as it was given.
const char WorkedExampleFile[] = LINQUARY_FIXTURES "/worked-example-winapi.lqy";

} // namespace

// Tests share one temporary directory. initTestCase puts two files there that the exitCodes rows
// read, and the other tests write under names of their own, overwriting them from row to row.
class TestCli : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        // Moves the standard locations of this process to test directories. The setting belongs to
        // the process and is not inherited by the children that run() starts.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // Checked once at the start, since otherwise every test would fail with exit code -1 and
        // no hint at the cause.
        QVERIFY2(QFile::exists(QStringLiteral(LINQUARY_BINARY_DIR "/cli/linquary-cli")),
                 "linquary-cli not built");
        // The first model in this file can be read and the second cannot, which is what the exit
        // code 1 rows need. text.lqy stands for a file of another kind altogether.
        writeFile(path("damaged.lqy"), cfbtest::damagedTwoModelNotebook());
        writeFile(path("text.lqy"), "not a notebook");
    }

    // Compares byte for byte, so the JSON fixture has to end with the newline that dump writes
    // after its output.
    void dumpWorkedExample()
    {
        const Run r = run({"dump", WorkedExampleFile});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.out, readAll(QStringLiteral(LINQUARY_FIXTURES "/notebook/worked-example.json")));
    }

    // Matches just the beginning of the output, up to the lines of the first item, so the rest of
    // the fixture is not pinned down here.
    void dumpDecodesWindowsText()
    {
        const Run r = run({"dump", LINQUARY_FIXTURES "/ansi-text-winapi.lqy"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith(
            QStringLiteral("{\"models\":[{\"text\":\"Café links\",\"children\":[{\"text\":\"Résumé\","
                           "\"lines\":[\"Résumé\",\"example.org/cv\",\"Http\",\"“quick” à lire.\"]")
                .toUtf8()));
    }

    // Columns are the JSON given to create and the JSON expected from dump, without its final
    // newline. Rows that repeat one value in both columns use input already in the form dump
    // writes.
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("dumped");
        // Trimmed because roundTrip() adds the newline itself.
        const QByteArray worked =
            readAll(QStringLiteral(LINQUARY_FIXTURES "/notebook/worked-example.json")).trimmed();
        QTest::newRow("worked example") << worked << worked;
        QTest::newRow("no models") << QByteArray(R"({"models":[]})") << QByteArray(R"({"models":[]})");
        QTest::newRow("empty texts")
            << QByteArray(
                   R"({"models":[{"text":"","children":[{"text":"","lines":["","",""],"children":[]}]}]})")
            << QByteArray(
                   R"({"models":[{"text":"","children":[{"text":"","lines":["","",""],"children":[]}]}]})");
        // Three ways to have no lines, null, a missing key and an empty array, come back as null,
        // and missing children come back as an empty array. An array of empty strings is
        // different: the row above expects it unchanged.
        QTest::newRow("null, absent and empty lines")
            << QByteArray(R"({"models":[{"text":"M","children":[{"text":"a","lines":null,"children":[]},)"
                          R"({"text":"b"},{"text":"c","lines":[],"children":[]}]}]})")
            << QByteArray(
                   R"({"models":[{"text":"M","children":[{"text":"a","lines":null,"children":[]},)"
                   R"({"text":"b","lines":null,"children":[]},{"text":"c","lines":null,"children":[]}]}]})");
        QTest::newRow("non-Latin and escapes") << QByteArray(NonLatinIn) << QByteArray(NonLatinOut);
        // Twelve models, m0 to m11, must come back in input order. Ordering by name as text would
        // put m10 and m11 before m2.
        QByteArray many = "{\"models\":[";
        for (int k = 0; k < 12; ++k)
            many += (k ? "," : "") + QStringLiteral(R"({"text":"m%1","children":[]})").arg(k).toUtf8();
        many += "]}";
        QTest::newRow("more than ten models") << many << many;
        QByteArray deep = R"({"models":[{"text":"deep","children":[)";
        // 200 items open 2 brackets each on top of the 4 of the frame, 404 in all, well below the
        // 1,024 that the "too deep" row shows to be accepted.
        const int depth = 200;
        for (int i = 0; i < depth; ++i)
            deep += QStringLiteral(R"({"text":"%1","lines":null,"children":[)").arg(i).toUtf8();
        // Closes what the loop opened: 200 times "]}" for the items, then "]}" for the model and
        // "]}" for the whole object.
        deep += QByteArray(depth, ']').replace("]", "]}") + "]}]}";
        QTest::newRow("deep nesting") << deep << deep;
        const QByteArray withLines = R"({"models":[{"text":"Moved","lines":["Moved","example.org","Http"],)"
                                     R"("children":[{"text":"x","lines":["x"],"children":[]}]},)"
                                     R"({"text":"Plain","children":[]}]})";
        // A model may carry lines itself. One without them is dumped with no "lines" key, whereas
        // an item without them gets "lines":null.
        QTest::newRow("model with lines") << withLines << withLines;
        // Escapes, also of a surrogate pair, come back as the characters they stand for.
        QTest::newRow("escapes")
            << QByteArray(R"({"models":[{"text":"\u00e9t\u00e9 \ud83d\ude00","children":[]}]})")
            << QByteArray("{\"models\":[{\"text\":\"\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80\",\"children\":[]}]}");
    }
    void roundTrip()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, dumped);
        const QString in = path("in.json"), out = path("out.lqy");
        writeFile(in, input);
        // Removes the file left by the previous row, so a create that wrote nothing could not pass
        // on old contents.
        QFile::remove(out);
        const Run created = run({"create", in, out});
        // Shows the program's own message when create fails, which tells more than the bare exit
        // code.
        QVERIFY2(created.exitCode == 0, created.err.constData());
        QCOMPARE(created.out, QByteArray());
        const Run d = run({"dump", out});
        QCOMPARE(d.exitCode, 0);
        QCOMPARE(d.out, dumped + '\n');
        // From standard input too.
        const Run piped = run({"create", "-", out}, input);
        // The output of the first create still exists here, so this run also covers replacing a
        // file. Its exit code has to be checked, because the older file would give the same dump.
        QCOMPARE(piped.exitCode, 0);
        QCOMPARE(run({"dump", out}).out, dumped + '\n');
    }

    // Codes in these rows: 0 for success, 1 for a notebook that is damaged but partly readable, 2
    // for a file that cannot be read as one. 64 for wrong usage and 66 for missing input follow
    // the sysexits convention, as do 65 and 73 in the tests below.
    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        // An empty value here or in err is a demand too: nothing at all may appear on that stream.
        QTest::addColumn<QByteArray>("out"); // start of standard output
        QTest::addColumn<QByteArray>("err"); // part of standard error
        const QString damaged = path("damaged.lqy"), text = path("text.lqy"), missing = path("missing.lqy");
        // What could be read still goes to standard output, and the damage is told on standard
        // error. The message counts models from 1 while the storages count from 0, so model 2 is
        // MODEL1.
        QTest::newRow("dump damaged") << QStringList{"dump", damaged} << 1
                                      << QByteArray(R"({"models":[{"text":"Kept","children":[]}]})")
                                      << QByteArray("is damaged: model 2 (MODEL1/DATA) could not be read");
        QTest::newRow("dump missing file") << QStringList{"dump", missing} << 2 << QByteArray()
                                           << ("cannot read " + missing.toUtf8() + ": ");
        QTest::newRow("dump not a compound file")
            << QStringList{"dump", text} << 2 << QByteArray() << QByteArray("not a compound file");
        QTest::newRow("check complete")
            << QStringList{"check", WorkedExampleFile} << 0
            << QByteArray(WorkedExampleFile) + ": 2 models, 3 items, deepest level 3\n"
            << QByteArray();
        // For check the damage is the result asked for, so it goes to standard output and standard
        // error stays empty, although the exit code is 1.
        QTest::newRow("check damaged")
            << QStringList{"check", damaged} << 1 << (damaged.toUtf8() + ": damaged: model 2 (MODEL1/DATA)")
            << QByteArray();
        QTest::newRow("check not a notebook")
            << QStringList{"check", text} << 2 << QByteArray() << QByteArray("not a compound file");
        // Holds the full version text, so it has to be changed together with the program's
        // version.
        QTest::newRow("version") << QStringList{"--version"} << 0 << QByteArray("linquary-cli 1.1.0.0\n")
                                 << QByteArray();
        QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("Usage: linquary-cli dump FILE")
                              << QByteArray();
        QTest::newRow("no command") << QStringList{} << 64 << QByteArray() << QByteArray("no command given");
        QTest::newRow("unknown command")
            << QStringList{"show", text} << 64 << QByteArray() << QByteArray("unknown command 'show'");
        QTest::newRow("missing operand")
            << QStringList{"dump"} << 64 << QByteArray() << QByteArray("'dump' needs one operand: FILE");
        QTest::newRow("extra operand") << QStringList{"create", "a.json"} << 64 << QByteArray()
                                       << QByteArray("'create' needs two operands");
        QTest::newRow("unknown option")
            << QStringList{"--frobnicate"} << 64 << QByteArray() << QByteArray("frobnicate");
        // A missing input of create gives 66, while a missing file for dump gives 2 in the row
        // above.
        QTest::newRow("create from missing input")
            << QStringList{"create", path("none.json"), path("x.lqy")} << 66 << QByteArray()
            << ("cannot read " + path("none.json").toUtf8());
    }
    void exitCodes()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        const Run r = run(args);
        QCOMPARE(r.exitCode, exitCode);
        if (out.isEmpty())
            QCOMPARE(r.out, QByteArray());
        else
            QVERIFY2(r.out.startsWith(out), r.out.constData());
        // Messages must start with the program's name; the expected text may stand anywhere after
        // it.
        if (err.isEmpty())
            QCOMPARE(r.err, QByteArray());
        else
            QVERIFY2(r.err.startsWith("linquary-cli: ") && r.err.contains(err), r.err.constData());
    }

    // The JSON is valid, so the missing folder is the one thing that can fail. create must report
    // it with 73 and not make the folder.
    void createWriteFailureNamesFile()
    {
        const QString in = path("ok.json"), out = path("no/such/folder/out.lqy");
        writeFile(in, R"({"models":[{"text":"M","children":[]}]})");
        const Run r = run({"create", in, out});
        QCOMPARE(r.exitCode, 73);
        QVERIFY2(r.err.startsWith("linquary-cli: cannot write " + out.toUtf8() + ": "), r.err.constData());
        QVERIFY(!QFile::exists(out));
    }

    void badJsonRejected_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("syntax") << QByteArray("{\"models\":[\n  {\"text\":\"a\" \"children\":[]}\n]}")
                                << QByteArray("bad.json: line 2, column 15: missing a comma or '}'");
        QTest::newRow("unterminated")
            << QByteArray("{\"models\":[{\"text\":\"a") << QByteArray("line 1, column ");
        // The first 1,024 open brackets are accepted and the next one is refused, hence column
        // 1025.
        QTest::newRow("too deep") << QByteArray(2000, '[')
                                  << QByteArray("line 1, column 1025: too deeply nested");
        QTest::newRow("not an object") << QByteArray("[]") << QByteArray("an object with a \"models\" array");
        QTest::newRow("no models") << QByteArray("{}")
                                   << QByteArray("models: expected an array, found nothing");
        // Paths count from 0. The first model is valid without children, so the fault must be
        // placed in the second one.
        QTest::newRow("text not a string")
            << QByteArray(R"({"models":[{"text":"a"},{"text":"b","children":[{"text":1}]}]})")
            << QByteArray("models[1].children[0].text: expected a string, found a number");
        QTest::newRow("line not a string")
            << QByteArray(R"({"models":[{"text":"a","children":[{"text":"x","lines":["t",null]}]}]})")
            << QByteArray("models[0].children[0].lines[1]: expected a string, found null");
        QTest::newRow("lines not an array")
            << QByteArray(R"({"models":[{"text":"a","lines":"x"}]})")
            << QByteArray("models[0].lines: expected an array of strings or null");
        QTest::newRow("unknown key") << QByteArray(R"({"models":[{"text":"a","chlidren":[]}]})")
                                     << QByteArray("models[0]: unknown key \"chlidren\"");
        // Column 22 is the backslash of the escape: the opening quote of the text is in column 20
        // and the letter a in 21.
        QTest::newRow("lone high surrogate")
            << QByteArray(R"({"models":[{"text":"a\ud800b","children":[]}]})")
            << QByteArray("line 1, column 22: models[0].text: a lone UTF-16 surrogate");
        QTest::newRow("high surrogate without its low half")
            << QByteArray(
                   R"({"models":[{"text":"a","children":[{"text":"x","lines":["t","\ud83d\u0041"]}]}]})")
            << QByteArray("models[0].children[0].lines[1]: a lone UTF-16 surrogate");
        QTest::newRow("lone low surrogate")
            << QByteArray(R"({"models":[{"text":"a","children":[{"text":"\udc00"}]}]})")
            << QByteArray("models[0].children[0].text: a lone UTF-16 surrogate");
        // ED A0 80 would encode the surrogate U+D800, which UTF-8 does not allow. Column 21 is the
        // first of these bytes, right after the opening quote.
        QTest::newRow("bytes that are not UTF-8")
            << QByteArray("{\"models\":[{\"text\":\"\xed\xa0\x80\"}]}") << QByteArray("line 1, column 21: ");
        // The number in models[0].text is wrong as well and comes first, yet the syntax error is
        // the one to be reported. Column 33 is the brace that cuts "tru" short.
        QTest::newRow("syntax error after a schema error")
            << QByteArray(R"({"models":[{"text":1}], "x": tru})")
            << QByteArray("line 1, column 33: invalid value");
        QTest::newRow("item not an object")
            << QByteArray(R"({"models":[{"text":"a","children":["x"]}]})")
            << QByteArray("models[0].children[0]: expected an object, found a string");
    }
    void badJsonRejected()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, message);
        // One target does not exist and one does: refused input must neither create the first nor
        // touch the second.
        const QString in = path("bad.json"), fresh = path("fresh.lqy"), kept = path("kept.lqy");
        writeFile(in, input);
        QFile::remove(fresh);
        writeFile(kept, "old contents");
        const Run r = run({"create", in, fresh});
        QCOMPARE(r.exitCode, 65);
        QVERIFY2(r.err.startsWith("linquary-cli: ") && r.err.contains(message), r.err.constData());
        QVERIFY(!QFile::exists(fresh));
        QCOMPARE(run({"create", in, kept}).exitCode, 65);
        QCOMPARE(readAll(kept), QByteArray("old contents"));
        // Looks for temporary files left beside the targets, with something added after the
        // extension or with a leading dot. Hidden is needed for the dotted names.
        QCOMPARE(QDir(m_dir.path()).entryList({"*.lqy.*", ".*.lqy*"}, QDir::Files | QDir::Hidden),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
