// Tests of linquary-cli, run as a separate process: dump, create, check, exit codes and messages.
#include "BookmarkFile.h"
#include "CfbBuilder.h"
#include "CliMessages.h"
#include "MessageText.h"
#include "NotebookExport.h"
#include "NotebookIO.h"
#include "NotebookWalk.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

// What is left of one finished run of the tool: its exit status and everything it wrote to the two
// output channels. A default Run stands for a process that did not start or did not finish in
// time.
struct Run
{
    // No row or test here expects -1, so a run that timed out or crashed fails the comparison of
    // its exit code.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The address space the sanitizers reserve does not fit under a memory limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature. The test is nested in its own #if because a
// preprocessor without __has_feature could not parse the call, even behind a defined() in the same
// expression.
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

// Runs linquary-cli to its end and returns what it printed. With the default input the child finds
// its standard input at the end at once. inChild is for limits and signal settings that must hold
// for the child and not for this test process.
Run run(const QStringList &args, const QByteArray &input = {}, const std::function<void()> &inChild = {})
{
    QProcess p;
    // Qt calls the modifier in the child between fork and exec, so a limit set there binds the
    // tool alone. Code passed in should keep to plain system calls, since other threads' locks may
    // be held in the forked copy.
    if (inChild)
        p.setChildProcessModifier(inChild);
    p.start(QStringLiteral(LINQUARY_BINARY_DIR "/cli/linquary-cli"), args);
    // Returning an empty Run leaves exitCode at -1. If the wait for the end gives up after two
    // minutes, the destructor of p kills the child, so a hung tool does not outlive its test.
    if (!p.waitForStarted(30000))
        return {};
    p.write(input);
    // Closing takes effect once the input has been written out. Without it "create -" would wait
    // for more input and the run would end in the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        return {};
    // After a crash exitCode() has no meaning, so -1 stands in for it. An abort for lack of memory
    // thus shows as -1 and cannot pass for the 71 that outOfMemory expects.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// A PNG of one colour, size pixels each way.
QByteArray png(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(qRgb(20, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into bytes, and has to be open before save() can use it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A bookmark file whose icons are damaged PNGs: one cut short, one of the two inside an ICO with a
// wrong checksum.
QByteArray damagedIconsBookmarks()
{
    // Both pictures are complete at this point, whatever the name says. The 32 pixel one is
    // shortened further down for the first link, and goes into the ICO at full length.
    const QByteArray whole = png(16), cut = png(32);
    // The length 6 has to be given, because the literal begins with a zero byte and would
    // otherwise be taken as empty. The header marks an icon file that holds two pictures.
    QByteArray ico("\0\0\1\0\2\0", 6), data;
    for (const QByteArray &picture : {whole, cut}) {
        QByteArray entry(16, '\0');
        // Width and height of the entry. data is empty in the first pass only, so the first entry
        // says 16 and the second 32, in step with the order of whole and cut in the loop.
        entry[0] = entry[1] = char(data.isEmpty() ? 16 : 32);
        qToLittleEndian<quint32>(quint32(picture.size()), entry.data() + 8);
        // Where the picture starts in the file: after the 6 byte header, the two 16 byte entries
        // and the pictures before it. The first is at 6 + 32 + 0 = 38, the second at 38 plus the
        // size of the first. Both this and the size are little-endian whatever the host.
        qToLittleEndian<quint32>(quint32(6 + 2 * 16 + data.size()), entry.data() + 12);
        ico += entry;
        data += picture;
    }
    ico += data;
    // A PNG ends with a chunk of 12 bytes that has no data (length, type, checksum), so the 13th
    // byte from the end is the last byte of the checksum before it. Flipping one bit is sure to
    // change it, and leaves all lengths and offsets right.
    ico[ico.size() - 13] = char(ico.at(ico.size() - 13) ^ 1); // the checksum of its last data chunk
    // Builds one bookmark entry whose icon is a data URL with the given type and the bytes in
    // base64, so that damaged pictures reach the importer inside well-formed HTML.
    const auto link = [](const char *href, const QByteArray &type, const QByteArray &icon) {
        return "<DT><A HREF=\"" + QByteArray(href) + "\" ICON=\"data:" + type + ";base64," + icon.toBase64() +
               "\">x</A>\n";
    };
    // Taking 20 bytes off the PNG removes its closing chunk of 12 bytes and the 8 bytes before
    // that, so the picture breaks off inside its last data chunk.
    return "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n" +
           link("http://one.example/", "image/png", cut.left(cut.size() - 20)) +
           link("http://two.example/", "image/x-icon", ico) + "</DL><p>\n";
}

// Gives the whole file, or an empty array if it cannot be opened. An absent file and an empty one
// look the same to the caller, so tests that care about absence ask QFile::exists.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening with WriteOnly empties a file that exists already, so tests can use the same name again
// for each row and find nothing of the row before.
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
// What differs from the input: the surrogate pair comes back as the one character U+1F600, and the
// escaped slash as a bare slash. The quote, the backslash, newline, tab and the other control
// characters keep an escape, the null character among them.
const char NonLatinOut[] = "{\"models\":[{\"text\":\"\u0416\u65e5\U0001F600\",\"children\":[{\"text\":"
                           "\"q\\\"\\\\/\\n\\t\\u0001\\u0000\\u001f\",\"lines\":[\"R\u00e9sum\u00e9\","
                           "\"\u201cx\u201d\"],\"children\":[]}]}]}";

// A 1 x 1 PNG.
QByteArray tinyPng()
{
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/"
                                  "q842iQAAAABJRU5ErkJggg==");
}

// A notebook of 2 models and 3 items, 3 levels deep, as the "check complete" row states. The
// fixture macro is a quoted literal that the compiler joins with the name, so the array can be
// used as a command argument as it is.
const char WorkedExampleFile[] = LINQUARY_FIXTURES "/worked-example-winapi.lqy";

// Every node below node with its level and lines, in tree order.
QStringList treeLines(const NotebookNode &node)
{
    QStringList out;
    walkNotebook(node, [&out](const NotebookNode &n, int level) {
        out << QString(level, u' ') + n.text() + u'|' +
                   (n.hasDetailList() ? n.detailList()->join(u'/') : QStringLiteral("<none>"));
    });
    return out;
}

} // namespace

// The tests share one temporary folder, where initTestCase lays down the damaged and foreign files
// that later tables refer to by name. Most tests start the real program through run(); the last
// ones call CliMessages directly. Qt Test finds the tests as private slots and pairs each with the
// slot of the same name ending in _data, so the names must stay in step.
class TestCli : public QObject
{
    Q_OBJECT
private:
    // The folder and what is left in it are removed when the test object is destroyed.
    QTemporaryDir m_dir;
    // Forms a name inside the folder without creating anything. path("no/i3.lqy") therefore lies
    // in a folder that does not exist, which the rows about unwritable output depend on.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // Runs before the other tests. If a check in here fails, Qt Test runs none of them, so a tool
    // that was not built gives one clear message and not a failure in every test.
    void initTestCase()
    {
        // Points the standard folders of this process at test locations, away from the user's own.
        // It is a switch inside the process, so the tool started by run() does not inherit it.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFile::exists(QStringLiteral(LINQUARY_BINARY_DIR "/cli/linquary-cli")),
                 "linquary-cli not built");
        writeFile(path("damaged.lqy"), cfbtest::damagedTwoModelNotebook());
        writeFile(path("text.lqy"), "not a notebook");
        // With false the builder puts a count of -1 on the children of an item, with true on the
        // lines of an item. The two "check negative" rows show what is read in each case.
        writeFile(path("negative-children.lqy"), cfbtest::negativeCountNotebook(false));
        writeFile(path("negative-lines.lqy"), cfbtest::negativeCountNotebook(true));
        // The eight byte signature of a compound file followed by filler. It gets past the test
        // for the file type and fails at the structure behind it, unlike text.lqy, which is
        // refused as no notebook at all.
        writeFile(path("structure.lqy"),
                  QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + QByteArray(600, 'x'));
        writeFile(path("damaged-icons.html"), damagedIconsBookmarks());
    }

    void dumpWorkedExample()
    {
        const Run r = run({"dump", WorkedExampleFile});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QByteArray());
        // The fixture is compared untrimmed, so the newline at the end of the output counts too.
        // roundTrip trims the same fixture and adds the newline itself.
        QCOMPARE(r.out, readAll(QStringLiteral(LINQUARY_FIXTURES "/notebook/worked-example.json")));
    }

    void dumpDecodesWindowsText()
    {
        const Run r = run({"dump", LINQUARY_FIXTURES "/ansi-text-winapi.lqy"});
        QCOMPARE(r.exitCode, 0);
        // Only the start of the output is compared. Accented letters and curly quotes have to
        // arrive as UTF-8, neither escaped nor as the single bytes of a Windows code page.
        QVERIFY(r.out.startsWith(
            QStringLiteral("{\"models\":[{\"text\":\"Café links\",\"children\":[{\"text\":\"Résumé\","
                           "\"lines\":[\"Résumé\",\"example.org/cv\",\"Http\",\"“quick” à lire.\"]")
                .toUtf8()));
    }

    // Each row gives the JSON for create and the JSON that dump must print for the resulting file,
    // without the newline at its end. Where the two differ, the row shows how the tool normalises
    // its input.
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("dumped");
        // roundTrip adds the final newline to what it expects, so the one in the fixture has to
        // go, or the comparison would ask for two.
        const QByteArray worked =
            readAll(QStringLiteral(LINQUARY_FIXTURES "/notebook/worked-example.json")).trimmed();
        QTest::newRow("worked example") << worked << worked;
        QTest::newRow("no models") << QByteArray(R"({"models":[]})") << QByteArray(R"({"models":[]})");
        // Three empty lines must come back as three. They may not shrink to null as the list
        // without lines does in the next row.
        QTest::newRow("empty texts")
            << QByteArray(
                   R"({"models":[{"text":"","children":[{"text":"","lines":["","",""],"children":[]}]}]})")
            << QByteArray(
                   R"({"models":[{"text":"","children":[{"text":"","lines":["","",""],"children":[]}]}]})");
        // Null, an absent key and an empty list all come back as null, and a missing "children" as
        // an empty array. The notebook file keeps no difference between them.
        QTest::newRow("null, absent and empty lines")
            << QByteArray(R"({"models":[{"text":"M","children":[{"text":"a","lines":null,"children":[]},)"
                          R"({"text":"b"},{"text":"c","lines":[],"children":[]}]}]})")
            << QByteArray(
                   R"({"models":[{"text":"M","children":[{"text":"a","lines":null,"children":[]},)"
                   R"({"text":"b","lines":null,"children":[]},{"text":"c","lines":null,"children":[]}]}]})");
        QTest::newRow("non-Latin and escapes") << QByteArray(NonLatinIn) << QByteArray(NonLatinOut);
        // Twelve models bring in numbers of two digits. An order by name as plain text would put
        // m10 and m11 between m1 and m2, and the comparison would show it.
        QByteArray many = "{\"models\":[";
        for (int k = 0; k < 12; ++k)
            many += (k ? "," : "") + QStringLiteral(R"({"text":"m%1","children":[]})").arg(k).toUtf8();
        many += "]}";
        QTest::newRow("more than ten models") << many << many;
        QByteArray deep = R"({"models":[{"text":"deep","children":[)";
        const int depth = 200;
        for (int i = 0; i < depth; ++i)
            deep += QStringLiteral(R"({"text":"%1","lines":null,"children":[)").arg(i).toUtf8();
        // Each of the 200 items left an array and an object open, and replacing every "]" by "]}"
        // closes both. The last "]}]}" closes the model and then the document. The nesting reaches
        // 4 + 2 * 200 = 404 brackets, under the 1024 that the "too deep" row shows to be allowed.
        deep += QByteArray(depth, ']').replace("]", "]}") + "]}]}";
        QTest::newRow("deep nesting") << deep << deep;
        // A model that has lines prints them, and one without prints no "lines" key at all, where
        // an item would print null.
        const QByteArray withLines = R"({"models":[{"text":"Moved","lines":["Moved","example.org","Http"],)"
                                     R"("children":[{"text":"x","lines":["x"],"children":[]}]},)"
                                     R"({"text":"Plain","children":[]}]})";
        QTest::newRow("model with lines") << withLines << withLines;
        // Written node by node as they are read: each group keeps its own count.
        const QByteArray groups =
            R"({"models":[{"text":"M","children":[)"
            R"({"text":"a","lines":["a"],"children":[{"text":"a1","lines":null,"children":[]},)"
            R"({"text":"a2","lines":null,"children":[]}]},{"text":"b","lines":null,"children":[]},)"
            R"({"text":"c","lines":null,"children":[{"text":"c1","lines":null,"children":[)"
            R"({"text":"c11","lines":null,"children":[]}]}]}]},{"text":"N","children":[]}]})";
        QTest::newRow("groups at several levels") << groups << groups;
        // The children come before the text of their own node here, so create cannot count on
        // knowing a node's text when its children arrive. dump prints its own fixed order: text,
        // lines, children.
        QTest::newRow("keys in another order")
            << QByteArray(
                   R"({"models":[{"children":[{"children":[],"lines":["b","x.org"],"text":"b"}],"text":"M"}]})")
            << QByteArray(
                   R"({"models":[{"text":"M","children":[{"text":"b","lines":["b","x.org"],"children":[]}]}]})");
        // Escapes, also of a surrogate pair, come back as the characters they stand for.
        QTest::newRow("escapes")
            << QByteArray(R"({"models":[{"text":"\u00e9t\u00e9 \ud83d\ude00","children":[]}]})")
            << QByteArray("{\"models\":[{\"text\":\"\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80\",\"children\":[]}]}");
    }
    // Records: every field, times given with other offsets or precision, and what prints none.
    void roundTripMeta_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("dumped");
        const QByteArray icon = "data:image/png;base64," + tinyPng().toBase64();
        const QByteArray full =
            R"({"models":[{"text":"M","meta":{"id":"00000000000000ab","tags":["x"]},)"
            R"("children":[{"text":"a","lines":["a","example.org","Http"],"meta":{)"
            R"("id":"0123456789abcdef","added":"2024-05-01T10:00:00Z",)"
            R"("modified":"2024-05-01T10:00:00.250Z","opened":"1969-07-20T20:17:40Z",)"
            R"("tags":["t1","t\u00e9"],"keyword":"kw","browserId":"firefox:abc","icon":)" +
            ("\"" + icon + "\"") + R"(},"children":[]}]}]})";
        // The output differs from the input in one place, the second tag, whose escape comes back
        // as the two UTF-8 bytes of the letter. The raw literal keeps the backslash, so the tool
        // does get an escape to decode.
        QTest::newRow("every field") << full << QByteArray(full).replace("\\u00e9", "\xc3\xa9");
        // Times are turned to UTC, so 12:00 at +02:00 becomes 10:00Z. A fraction is printed with
        // three digits, .5 as .500, and a whole second with none. The id "1" is padded to 16
        // digits, and the fields come out in fixed order although the input has the id last.
        QTest::newRow("offsets and fractions")
            << QByteArray(R"({"models":[{"text":"M","children":[{"text":"a","lines":null,"meta":{)"
                          R"("added":"2024-05-01T12:00:00+02:00","modified":"2024-05-01T10:00:00.5Z",)"
                          R"("id":"1"},"children":[]}]}]})")
            << QByteArray(R"({"models":[{"text":"M","children":[{"text":"a","lines":null,"meta":{)"
                          R"("id":"0000000000000001","added":"2024-05-01T10:00:00Z",)"
                          R"("modified":"2024-05-01T10:00:00.500Z"},"children":[]}]}]})");
        // The link checks' history: outcome, status, code, last check, first failure (or -), failures.
        const QByteArray checked =
            R"({"models":[{"text":"M","children":[{"text":"a","lines":["a","example.org","Http"],"meta":{)"
            R"("id":"0000000000000002","check":"failed 4 404 2024-05-02T10:00:00Z 2024-05-01T10:00:00Z 2"},)"
            R"("children":[]},{"text":"b","lines":null,"meta":{"id":"0000000000000003",)"
            R"("check":"moved 2 200 2024-05-02T10:00:00.500Z - 0"},"children":[]}]}]})";
        QTest::newRow("link check") << checked << checked;
        // Without a field besides the id there is nothing to show but the id (see --ids).
        QTest::newRow("only an id, null, empty")
            << QByteArray(R"({"models":[{"text":"M","meta":{"id":"AB"},"children":[{"text":"a","meta":null},)"
                          R"({"text":"b","meta":{},"children":[]}]}]})")
            << QByteArray(R"({"models":[{"text":"M","children":[{"text":"a","lines":null,"children":[]},)"
                          R"({"text":"b","lines":null,"children":[]}]}]})");
    }
    // Runs the same body over the table of records. QFETCH looks the columns up by name in the
    // table of the running test, so both tables need "input" and "dumped".
    void roundTripMeta() { roundTrip(); }

    // --ids: every node's id, those the document gave kept; without it, only records show.
    void dumpIds()
    {
        const QString in = path("ids.json"), out = path("ids.lqy");
        // The model brings its own id and the item has none, so the output shows a kept id next to
        // one that was made on creation.
        writeFile(in,
                  R"({"models":[{"text":"M","meta":{"id":"fedcba9876543210"},"children":[{"text":"a"}]}]})");
        QCOMPARE(run({"create", in, out}).exitCode, 0);
        const Run plain = run({"dump", out});
        QCOMPARE(plain.out, QByteArray(R"({"models":[{"text":"M","children":[{"text":"a","lines":null,)"
                                       R"("children":[]}]}]})") +
                                '\n');
        const Run ids = run({"dump", "--ids", out});
        QCOMPARE(ids.exitCode, 0);
        // The model's id must be the given one, while the item's may be any 16 lower-case hex
        // digits, as its value is not known beforehand. The anchors make the pattern cover the
        // whole output with its newline.
        const QRegularExpression form(QString::fromLatin1(
            R"(^\{"models":\[\{"text":"M","meta":\{"id":"fedcba9876543210"\},"children":\[\{"text":"a",)"
            R"("lines":null,"meta":\{"id":"[0-9a-f]{16}"\},"children":\[\]\}\]\}\]\}\n$)"));
        const QRegularExpressionMatch match = form.match(QString::fromUtf8(ids.out));
        QVERIFY2(match.hasMatch(), ids.out.constData());
        // The id given to the item on creation stays with the file.
        QCOMPARE(run({"dump", "--ids", out}).out, ids.out);
        // The option belongs to dump. With check it is a usage error and not silently ignored.
        QCOMPARE(run({"check", "--ids", out}).exitCode, 64);
    }

    // Takes one document through create and dump, compares the file with one saved by NotebookIO,
    // and then creates it again from standard input. roundTripMeta calls it as well, so a change
    // here affects both tables.
    void roundTrip()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, dumped);
        const QString in = path("in.json"), out = path("out.lqy");
        writeFile(in, input);
        // The previous row left a file under this name. With it gone, what dump reads can only
        // come from this run of create.
        QFile::remove(out);
        const Run created = run({"create", in, out});
        QVERIFY2(created.exitCode == 0, created.err.constData());
        QCOMPARE(created.out, QByteArray());
        const Run d = run({"dump", out});
        QCOMPARE(d.exitCode, 0);
        QCOMPARE(d.out, dumped + '\n');
        // The file is the one a save of the same tree makes, byte for byte.
        const QString resaved = path("resaved.lqy");
        NotebookLoadResult loaded = NotebookIO().LoadNotebook(out);
        QVERIFY(NotebookIO().WriteNotebook(*loaded.root, resaved));
        // Loading and saving must keep the ids that create gave out, since another id for a single
        // node would make the bytes differ.
        QCOMPARE(readAll(out), readAll(resaved));
        // From standard input too.
        const Run piped = run({"create", "-", out}, input);
        // This run writes over the file of the first one. The dump is compared afterwards and not
        // the bytes, because nodes without an id in the JSON get one on creation, and two runs
        // need not choose the same.
        QCOMPARE(piped.exitCode, 0);
        QCOMPARE(run({"dump", out}).out, dumped + '\n');
    }

    // The statuses in these rows: 0 for success, 1 for a notebook read in part, 2 for one that
    // cannot be read, 64 for wrong usage, 65 for input of the wrong form, 66 for input that cannot
    // be opened and 73 for output that cannot be written. An empty out or err means that nothing
    // may be printed there.
    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out"); // start of standard output
        QTest::addColumn<QByteArray>("err"); // part of standard error
        const QString damaged = path("damaged.lqy"), text = path("text.lqy"), missing = path("missing.lqy");
        // The first model is still printed although the second is lost. The JSON on standard
        // output stays valid, and the damage is told on standard error together with status 1.
        QTest::newRow("dump damaged") << QStringList{"dump", damaged} << 1
                                      << QByteArray(R"({"models":[{"text":"Kept","children":[]}]})")
                                      << QByteArray("is damaged: model 2 (MODEL1/DATA) could not be read");
        // The expected text stops after the colon, so the reason that follows it is not tied to
        // the wording of one system.
        QTest::newRow("dump missing file") << QStringList{"dump", missing} << 2 << QByteArray()
                                           << ("cannot read " + missing.toUtf8() + ": ");
        QTest::newRow("dump not a compound file")
            << QStringList{"dump", text} << 2 << QByteArray() << QByteArray("not a Linquary notebook");
        // What is damaged is said once.
        QTest::newRow("dump damaged structure")
            << QStringList{"dump", path("structure.lqy")} << 2 << QByteArray()
            << (path("structure.lqy").toUtf8() + ": the file's structure is damaged\n");
        QTest::newRow("check complete")
            << QStringList{"check", WorkedExampleFile} << 0
            << QByteArray(WorkedExampleFile) + ": 2 models, 3 items, deepest level 3\n"
            << QByteArray();
        // For check the finding is the result, so damage goes to standard output and standard
        // error stays empty. dump has to use standard error for it, as its standard output carries
        // the JSON.
        QTest::newRow("check damaged")
            << QStringList{"check", damaged} << 1 << (damaged.toUtf8() + ": damaged: model 2 (MODEL1/DATA)")
            << QByteArray();
        // A negative count reads as none: everything after it is still read, and the file is damaged.
        QTest::newRow("check negative child count")
            << QStringList{"check", path("negative-children.lqy")} << 1
            << (path("negative-children.lqy").toUtf8() +
                ": damaged: item 1 of \"M0\" (MODEL0/NODE0/DATA) is damaged: it counts -1 children; read 2 "
                "models, 4 items, deepest level 2\n")
            << QByteArray();
        // Here 5 items down to level 3 are read, against 4 down to level 2 in the row above. A bad
        // line count costs the item its lines and not its children, while a bad child count hides
        // what lies below the item.
        QTest::newRow("check negative line count")
            << QStringList{"check", path("negative-lines.lqy")} << 1
            << (path("negative-lines.lqy").toUtf8() +
                ": damaged: the lines of item \"i0\" (MODEL0/NODE0/DATA) could not be read: it counts -1 "
                "lines; read 2 models, 5 items, deepest level 3\n")
            << QByteArray();
        QTest::newRow("check not a notebook")
            << QStringList{"check", text} << 2 << QByteArray() << QByteArray("not a Linquary notebook");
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
        const QString bookmarks = QStringLiteral(LINQUARY_FIXTURES "/bookmarks/browser.html");
        const QString missingHtml = QStringLiteral(LINQUARY_FIXTURES "/bookmarks/missing.html");
        // A bookmark file that cannot be opened gives 66, while a notebook that cannot be opened
        // gives 2, as in the "dump missing file" row. Scripts can tell the two kinds of input
        // apart by this.
        QTest::newRow("import: unreadable") << QStringList{"import", missingHtml, path("i1.lqy")} << 66
                                            << QByteArray() << ("cannot read " + missingHtml.toUtf8());
        QTest::newRow("import: not a bookmark file")
            << QStringList{"import", WorkedExampleFile, path("i2.lqy")} << 65 << QByteArray()
            << (QByteArray(WorkedExampleFile) + " is not a bookmark file");
        QTest::newRow("import: output not writable")
            << QStringList{"import", bookmarks, path("no/i3.lqy")} << 73 << QByteArray()
            << ("cannot write " + path("no/i3.lqy").toUtf8());
        // libpng tells of a damaged PNG on standard error unless it never sees one.
        QTest::newRow("import: damaged icons, nothing from the decoder")
            << QStringList{"import", path("damaged-icons.html"), path("i4.lqy")} << 0
            << QByteArray("Imported 2 links and 0 folders") << QByteArray();
        QTest::newRow("export: not a notebook") << QStringList{"export", bookmarks, path("e1.html")} << 2
                                                << QByteArray() << ("cannot read " + bookmarks.toUtf8());
        QTest::newRow("export: output not writable")
            << QStringList{"export", WorkedExampleFile, path("no/e2.html")} << 73 << QByteArray()
            << ("cannot write " + path("no/e2.html").toUtf8());
        // The notebook is readable in part, so export ends with 1 and not with a failure. The
        // check for a left-over output file in exitCodes leaves status 1 out for that reason.
        QTest::newRow("export: damaged notebook")
            << QStringList{"export", damaged, path("e3.html")} << 1 << QByteArray()
            << (damaged.toUtf8() + " is damaged (model 2 (MODEL1/DATA) could not be read");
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
        // Every text starts with an empty one, so startsWith() would accept whatever was printed.
        // An empty expectation is therefore compared exactly, here and for standard error.
        if (out.isEmpty())
            QCOMPARE(r.out, QByteArray());
        else
            QVERIFY2(r.out.startsWith(out), r.out.constData());
        if (err.isEmpty())
            QCOMPARE(r.err, QByteArray());
        else
            QVERIFY2(r.err.startsWith("linquary-cli: ") && r.err.contains(err), r.err.constData());
        // A failure is told on one line (a usage error adds the usage); a failed conversion leaves
        // no output file behind.
        if (!err.isEmpty() && exitCode != 64)
            QCOMPARE(r.err.count('\n'), 1);
        // With three arguments the last one is the output of import or export. Status 1 is left
        // out because it goes with a result that was read in part, and create because
        // badJsonRejected and createWriteFailureNamesFile look at its output.
        if (exitCode != 0 && exitCode != 1 && args.size() == 3 && args.first() != u"create")
            QVERIFY(!QFile::exists(args.at(2)));
    }

    // Import and export go through the notebook file: what comes back is what the importer read.
    void bookmarksRoundTrip()
    {
        const QString html = QStringLiteral(LINQUARY_FIXTURES "/bookmarks/browser.html");
        const QString notebook = path("imported.lqy");
        Run r = run({"import", html, notebook});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QByteArray());
        // Counted on purpose as well as compared: the tree comparisons below would also hold if
        // the importer dropped the same links both times.
        QVERIFY2(r.out.contains("8 links and 3 folders"), r.out.constData());

        const NotebookLoadResult loaded = NotebookIO().LoadNotebook(notebook);
        QCOMPARE(loaded.status, NotebookLoadResult::Status::Complete);
        QCOMPARE(loaded.root->childCount(), 1);
        const BookmarkImport direct = BookmarkFile::importFile(html);
        // The same HTML is read in this process without the detour through a notebook, so a
        // difference points to the saving or loading of the file and not to the parsing of
        // bookmarks.
        QCOMPARE(treeLines(*loaded.root->child(0)), treeLines(*direct.model));

        const QString exported = path("exported.html");
        r = run({"export", notebook, exported});
        QCOMPARE(r.exitCode, 0);
        const BookmarkImport back = BookmarkFile::importFile(exported);
        QVERIFY(back.ok);
        // The export takes its title from the notebook's file name, imported.lqy, and the importer
        // makes that title the name of the model. The model that was exported comes back as the
        // single folder below it.
        QCOMPARE(back.model->text(), QStringLiteral("imported"));
        QCOMPARE(back.model->childCount(), 1);
        // Compared from the child down, because the title added a level. Starting there, the
        // levels and so the leading spaces agree with those of the direct import.
        QCOMPARE(treeLines(*back.model->child(0)), treeLines(*direct.model));
    }

    // export picks the format by the output's extension; the JSON is what dump --ids prints, and each
    // file is the exporter's for the notebook as read.
    void exportPicksTheFormatByExtension_data()
    {
        // A row gives the name of the output and how the file must begin. The heading "# with-ids"
        // is the notebook's file name without its extension, and the upper-case row shows that the
        // case of the extension does not matter.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("markdown") << "out.md" << QByteArray("# with-ids\n\n- ");
        QTest::newRow("markdown, upper case") << "out.MARKDOWN" << QByteArray("# with-ids\n\n- ");
        QTest::newRow("csv") << "out.csv"
                             << QByteArray("path,title,address,kind,comments,tags,added,changed\r\n");
        QTest::newRow("json") << "out.json" << QByteArray("{\"models\":[");
        QTest::newRow("xbel") << "out.xbel" << QByteArray("<?xml");
        // An extension that stands for no format is not an error. The export falls back to the
        // HTML bookmark file.
        QTest::newRow("another extension") << "out.txt" << QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1>");
    }
    void exportPicksTheFormatByExtension()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, start);
        // A notebook that keeps its nodes' ids, so that each reading gives the same JSON.
        const QString notebook = path("with-ids.lqy");
        NotebookLoadResult loaded = NotebookIO().LoadNotebook(QString::fromLatin1(WorkedExampleFile));
        QCOMPARE(loaded.status, NotebookLoadResult::Status::Complete);
        QVERIFY(NotebookIO().WriteNotebook(*loaded.root, notebook));
        // Reading the written file again gives this process the same stored ids that the tool
        // finds there, so the two exports start from equal trees.
        loaded = NotebookIO().LoadNotebook(notebook);
        const QString out = path(name);
        const Run r = run({"export", notebook, out});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QByteArray());
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QVERIFY2(written.startsWith(start), written.left(200).constData());
        const QString title = QStringLiteral("with-ids");
        // Markdown, CSV and JSON are compared in full with what this process or dump makes of the
        // notebook. The HTML and XBEL cases rest on the start checked above. There is no default,
        // so the compiler can warn when a format is added.
        switch (NotebookExport::formatForName(out)) {
        case ExportFormat::Markdown:
            QCOMPARE(written, NotebookExport::markdown(*loaded.root, title));
            break;
        case ExportFormat::Csv:
            QCOMPARE(written, NotebookExport::csv(*loaded.root));
            break;
        case ExportFormat::Json:
            QCOMPARE(written, run({"dump", "--ids", notebook}).out);
            break;
        case ExportFormat::BookmarkFile:
        case ExportFormat::Xbel:
            break;
        }
    }

    // Out of memory anywhere: a message naming the file, status 71, no abort and nothing written.
    void outOfMemory_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("unwritten");
        // Just names at this point. The files are made in outOfMemory by the first row that runs,
        // so a skipped test does not pay for them.
        const QString json = path("huge.json"), html = path("huge.html"), notebook = path("huge.lqy");
        QTest::newRow("create from 125 MB of JSON")
            << QStringList{"create", json, path("oom.lqy")} << json << path("oom.lqy");
        QTest::newRow("import of a 100 MB title")
            << QStringList{"import", html, path("oom.lqy")} << html << path("oom.lqy");
        // dump and check write no file, so the empty last column turns the check for one off.
        QTest::newRow("dump of a 100 MB title") << QStringList{"dump", notebook} << notebook << QString();
        QTest::newRow("check of a 100 MB title") << QStringList{"check", notebook} << notebook << QString();
        QTest::newRow("export of a 100 MB title")
            << QStringList{"export", notebook, path("oom.html")} << notebook << path("oom.html");
    }
    void outOfMemory()
    {
        if (Sanitized)
            QSKIP("the sanitizers cannot run under a limit of the address space");
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        QFETCH(QString, unwritten);
        const QString json = path("huge.json"), html = path("huge.html"), notebook = path("huge.lqy");
        // huge.lqy is made last, from huge.html, so its presence means that the other two are
        // there as well. Later rows use them again.
        if (!QFile::exists(notebook)) {
            writeFile(json,
                      "{\"models\":[{\"text\":\"" + QByteArray(125 << 20, 'x') + "\",\"children\":[]}]}");
            // The title has 100 << 20 characters. As a QString, at two bytes each, it needs 200
            // MiB, which is more than the whole limit of 192 MiB below.
            writeFile(html, "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A HREF=\"http://x.example\">" +
                                QByteArray(100 << 20, 't') + "</A></DL>");
            // Run without a limit, since the import itself has to succeed to give the other rows
            // their notebook.
            const Run made = run({"import", html, notebook});
            QVERIFY2(made.exitCode == 0, made.err.constData());
        }
        const auto limited = [] {
            // Soft and hard limit of the address space, 192 MiB each, set in the child before the
            // tool is loaded. It has to cover program and libraries too, so a much lower value
            // would stop the tool from starting, which the run of the small notebook would show.
            const rlimit limit{rlim_t(192) << 20, rlim_t(192) << 20};
            ::setrlimit(RLIMIT_AS, &limit);
        };
        // The same limit leaves room for an ordinary notebook.
        const Run small = run({"check", WorkedExampleFile}, {}, limited);
        QVERIFY2(small.exitCode == 0, small.err.constData());

        const Run r = run(args, {}, limited);
        QCOMPARE(r.exitCode, 71);
        QVERIFY2(r.err.startsWith("linquary-cli: ") && r.err.contains(named.toUtf8()) &&
                     r.err.contains("memory") && r.err.count('\n') == 1,
                 r.err.constData());
        // dump may not print the beginning of a document before it fails, as a reader of the pipe
        // would take half a JSON text for the result.
        QCOMPARE(r.out, QByteArray());
        if (!unwritten.isEmpty())
            QVERIFY(!QFile::exists(unwritten));
        // Looks for temporary files of an interrupted save, by their ending. QDir::Hidden is
        // needed for the names that start with a dot, which a plain listing leaves out.
        QCOMPARE(QDir(m_dir.path()).entryList({"*.lqsave-*", ".*.lqsave-*"}, QDir::Files | QDir::Hidden),
                 QStringList());
    }
    // Qt Test calls this after the last test, wherever it stands in the class. The tests declared
    // below it can still find the files.
    void cleanupTestCase()
    {
        // If outOfMemory was skipped the files do not exist, and remove() just returns false.
        for (const char *name : {"huge.json", "huge.html", "huge.lqy"})
            QFile::remove(path(QLatin1String(name)));
    }

    // A file that cannot grow (as on a full disk): the old file stays, the reason is the system's.
    void exportToFullDisk()
    {
        const QString out = path("full.html");
        writeFile(out, "old contents");
        // By default the signal SIGXFSZ would kill a process that writes past the limit. Ignored,
        // it lets the write fail with an error that the tool can report. An ignored signal stays
        // ignored across exec, which a handler would not.
        const Run r = run({"export", WorkedExampleFile, out}, {}, [] {
            ::signal(SIGXFSZ, SIG_IGN);
            // No file written by the child can grow past 100 bytes, and the export needs more.
            // Pipes are not regular files, so the messages still come through whole.
            const rlimit limit{100, 100};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        QCOMPARE(r.exitCode, 73);
        QVERIFY2(r.err.startsWith("linquary-cli: cannot write " + out.toUtf8() + ": file too large"),
                 r.err.constData());
        QCOMPARE(readAll(out), QByteArray("old contents"));
        // The pattern also matches names built around full.html, so a temporary file left next to
        // the target would show up as a second entry.
        QCOMPARE(QDir(m_dir.path()).entryList({"*full.html*"}, QDir::Files | QDir::Hidden),
                 QStringList{"full.html"});
    }

    // Titles and file names are quoted with their control characters escaped: a file cannot clear
    // or retitle the terminal, or forge a line of its own.
    void controlCharactersEscaped()
    {
        // In order: a sequence that sets the window title, one that clears the screen, a newline
        // with a copy of the tool's own prefix, a carriage return, and the character U+202E, which
        // turns the direction of the text after it.
        const QByteArray evil = "\x1b]0;owned\x07\x1b[2J\nlinquary-cli: forged\r\xe2\x80\xae";
        cfbtest::Builder b;
        QByteArray models;
        cfbtest::putInt(models, 1);
        cfbtest::putString(models, evil);
        b.addStream(0, QStringLiteral("MODELS"), models);
        QByteArray data;
        cfbtest::putString(data, evil);
        // The model promises two children and only NODE0 is added below, so both commands have to
        // report damage and quote the model's name in doing so.
        cfbtest::putInt(data, 2); // the second child is missing
        const int model = b.addStorage(0, QStringLiteral("MODEL0"));
        b.addStream(model, QStringLiteral("DATA"), data);
        const int node = b.addStorage(model, QStringLiteral("NODE0"));
        b.addStream(node, QStringLiteral("DATA"),
                    cfbtest::dataStream({"item", {"item", "example.org", "Http"}, {}}, true));
        const QString damaged = path("evil.lqy");
        writeFile(damaged, b.build().bytes);
        // A newline and an escape character are allowed in Unix file names. The file exists and is
        // no notebook, so check ends with 2 and has to name it.
        const QString named = path("name\x1b[31m\n.lqy");
        writeFile(named, "not a notebook");

        const Run dumped = run({"dump", damaged});
        const Run checked = run({"check", damaged});
        const Run missing = run({"check", named});
        QCOMPARE(dumped.exitCode, 1);
        QCOMPARE(checked.exitCode, 1);
        QCOMPARE(missing.exitCode, 2);
        const QByteArray escaped = "\\x1b]0;owned\\x07\\x1b[2J\\nlinquary-cli: forged\\r\\u202e";
        QVERIFY2(dumped.err.contains(escaped), dumped.err.constData());
        QVERIFY2(checked.out.contains(escaped), checked.out.constData());
        QVERIFY2(missing.err.contains("name\\x1b[31m\\n.lqy"), missing.err.constData());
        for (const QByteArray &text : {dumped.err, checked.out, missing.err}) {
            // The single newline is the one that ends the tool's own message, so neither the title
            // nor the file name has started another line.
            QCOMPARE(text.count('\n'), 1);
            QVERIFY2(!text.contains('\x1b') && !text.contains('\x07') && !text.contains('\r') &&
                         !text.contains("\xe2\x80\xae"),
                     text.constData());
        }
        // The JSON escapes them in its own way.
        QVERIFY(dumped.out.contains("\\u001b]0;owned\\u0007"));
    }

    // The input is valid, so the failure comes from the missing folder alone. create does not make
    // folders on its way, and must name the output and not the input.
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
        // Each row is one document that create must refuse, with a part of its message. Syntax
        // errors are placed by line and column counted from 1, faults of content by a path with
        // indexes from 0.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("message");
        // The second line has two spaces, so its 15th character is the quote that opens
        // "children", the place where a comma was due.
        QTest::newRow("syntax") << QByteArray("{\"models\":[\n  {\"text\":\"a\" \"children\":[]}\n]}")
                                << QByteArray("bad.json: line 2, column 15: missing a comma or '}'");
        QTest::newRow("unterminated")
            << QByteArray("{\"models\":[{\"text\":\"a") << QByteArray("line 1, column ");
        // The first 1024 brackets are accepted, and the error stands at the next one. The reader
        // must stop there by itself and not go on until the stack runs out.
        QTest::newRow("too deep") << QByteArray(2000, '[')
                                  << QByteArray("line 1, column 1025: too deeply nested");
        QTest::newRow("not an object") << QByteArray("[]") << QByteArray("an object with a \"models\" array");
        QTest::newRow("no models") << QByteArray("{}")
                                   << QByteArray("models: expected an array, found nothing");
        QTest::newRow("text not a string")
            << QByteArray(R"({"models":[{"text":"a"},{"text":"b","children":[{"text":1}]}]})")
            << QByteArray("models[1].children[0].text: expected a string, found a number");
        QTest::newRow("line not a string")
            << QByteArray(R"({"models":[{"text":"a","children":[{"text":"x","lines":["t",null]}]}]})")
            << QByteArray("models[0].children[0].lines[1]: expected a string, found null");
        QTest::newRow("lines not an array")
            << QByteArray(R"({"models":[{"text":"a","lines":"x"}]})")
            << QByteArray("models[0].lines: expected an array of strings or null");
        // A key the reader does not know is an error. If it were passed over, a slip of spelling
        // like this one would lose all the children without a word.
        QTest::newRow("unknown key") << QByteArray(R"({"models":[{"text":"a","chlidren":[]}]})")
                                     << QByteArray("models[0]: unknown key \"chlidren\"");
        // Column 22 is the backslash of the escape, after 20 characters up to the opening quote
        // and the letter a.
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
        // The three bytes are a surrogate in the manner of UTF-8, which UTF-8 does not allow.
        // Column 21 is the first of them.
        QTest::newRow("bytes that are not UTF-8")
            << QByteArray("{\"models\":[{\"text\":\"\xed\xa0\x80\"}]}") << QByteArray("line 1, column 21: ");
        // The number in "text" comes first, yet the message is about the broken literal after it,
        // at the brace in column 33. Faults of syntax take precedence over faults of content,
        // wherever they stand.
        QTest::newRow("syntax error after a schema error")
            << QByteArray(R"({"models":[{"text":1}], "x": tru})")
            << QByteArray("line 1, column 33: invalid value");
        const QByteArray item = R"({"models":[{"text":"a","children":[{"text":"x","meta":)";
        // Puts a record into the first item of the first model and closes everything that item
        // opened, which is why the paths in the rows below start with models[0].children[0].meta.
        const auto meta = [&item](const QByteArray &object) {
            return item + object + "}]}]}";
        };
        QTest::newRow("meta not an object")
            << meta("[]")
            << QByteArray("models[0].children[0].meta: expected an object or null, found an array");
        QTest::newRow("meta unknown key") << meta(R"({"added":"2024-05-01T10:00:00Z","colour":"red"})")
                                          << QByteArray("models[0].children[0].meta: unknown key \"colour\"");
        QTest::newRow("bad date") << meta(R"({"added":"2024-13-01T10:00:00Z"})")
                                  << QByteArray(
                                         "models[0].children[0].meta.added: \"2024-13-01T10:00:00Z\" is "
                                         "not a time such as");
        QTest::newRow("date without a zone") << meta(R"({"modified":"2024-05-01T10:00:00"})")
                                             << QByteArray("models[0].children[0].meta.modified: ");
        QTest::newRow("date as a number")
            << meta(R"({"opened":1714557600})")
            << QByteArray("models[0].children[0].meta.opened: expected a string, found a number");
        // This moment is the value that stands for "no time", so a node given it would look as if
        // it had none. It is refused rather than lost.
        QTest::newRow("the epoch") << meta(R"({"added":"1970-01-01T00:00:00Z"})")
                                   << QByteArray("stands for no time");
        QTest::newRow("check not six parts")
            << meta(R"({"check":"failed 4 404"})")
            << QByteArray("models[0].children[0].meta.check: \"failed 4 404\" is "
                          "not a check such as");
        QTest::newRow("check outcome unknown") << meta(R"({"check":"dead 4 404 2024-05-02T10:00:00Z - 1"})")
                                               << QByteArray("is not a check such as");
        // The status has to fit into 8 bits. 255 is the largest such number, so 256 is the first
        // that would be cut off.
        QTest::newRow("check status beyond 8 bits")
            << meta(R"({"check":"failed 256 404 2024-05-02T10:00:00Z - 1"})")
            << QByteArray("is not a check such as");
        QTest::newRow("check code negative") << meta(R"({"check":"failed 4 -1 2024-05-02T10:00:00Z - 1"})")
                                             << QByteArray("is not a check such as");
        QTest::newRow("check time without a zone") << meta(R"({"check":"ok 1 200 2024-05-02T10:00:00 - 0"})")
                                                   << QByteArray("is not a check such as");
        QTest::newRow("check at the epoch") << meta(R"({"check":"ok 1 200 1970-01-01T00:00:00Z - 0"})")
                                            << QByteArray("is not a check such as");
        QTest::newRow("check as an object")
            << meta(R"({"check":{"outcome":"ok"}})")
            << QByteArray("models[0].children[0].meta.check: expected a string, found an object");
        QTest::newRow("id zero") << meta(R"({"id":"0000"})")
                                 << QByteArray("models[0].children[0].meta.id: \"0000\" is not an id");
        QTest::newRow("id not hex") << meta(R"({"id":"12g4"})") << QByteArray("\"12g4\" is not an id");
        // Seventeen digits, one more than the 16 in which ids are printed. The value is 2 to the
        // power of 64, the first that 64 bits cannot hold.
        QTest::newRow("id too long") << meta(R"({"id":"10000000000000000"})") << QByteArray("is not an id");
        QTest::newRow("id with a prefix") << meta(R"({"id":"0x12"})") << QByteArray("is not an id");
        // Ids must be unique in the whole document and not just among siblings: here a model and
        // its own child share one.
        QTest::newRow("id twice")
            << QByteArray(
                   R"({"models":[{"text":"a","meta":{"id":"7"},"children":[{"text":"x","meta":{"id":"7"}}]}]})")
            << QByteArray("models[0].children[0].meta.id: the id \"7\" belongs to another node already");
        QTest::newRow("tags not an array")
            << meta(R"({"tags":"a,b"})")
            << QByteArray("meta.tags: expected an array of strings, found a string");
        QTest::newRow("tag not a string")
            << meta(R"({"tags":["a",2]})")
            << QByteArray("models[0].children[0].meta.tags[1]: expected a string");
        QTest::newRow("empty tag") << meta(R"({"tags":[""]})") << QByteArray("meta.tags[0]: a tag must hold");
        QTest::newRow("icon not data") << meta("{\"icon\":\"http://example.org/favicon.ico\"}")
                                       << QByteArray("meta.icon: expected a PNG image as");
        QTest::newRow("icon bad base64") << meta(R"({"icon":"data:image/png;base64,iVBOR*w0K"})")
                                         << QByteArray("meta.icon: the image is not valid base64");
        QTest::newRow("icon not a png") << meta(R"({"icon":"data:image/png;base64,R0lGODlhAQABAAAAACw="})")
                                        << QByteArray("meta.icon: the image is not a PNG");
        // 1500000 base64 characters decode to 1125000 bytes, and 1024 KiB are 1048576. The content
        // is no PNG either, so the message also shows that the size is looked at first.
        QTest::newRow("icon too large")
            << meta("{\"icon\":\"data:image/png;base64," + QByteArray(1500000, 'A') + "\"}")
            << QByteArray("meta.icon: the image is larger than 1024 KiB");
        QTest::newRow("keyword too long") << meta("{\"keyword\":\"" + QByteArray(70000, 'k') + "\"}")
                                          << QByteArray("meta.keyword: longer than 65536 characters");
        QTest::newRow("item not an object")
            << QByteArray(R"({"models":[{"text":"a","children":["x"]}]})")
            << QByteArray("models[0].children[0]: expected an object, found a string");
    }
    void badJsonRejected()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, message);
        const QString in = path("bad.json"), fresh = path("fresh.lqy"), kept = path("kept.lqy");
        writeFile(in, input);
        QFile::remove(fresh);
        // Written anew for each row, so a row that damaged the file cannot affect the next.
        writeFile(kept, "old contents");
        const Run r = run({"create", in, fresh});
        QCOMPARE(r.exitCode, 65);
        QVERIFY2(r.err.startsWith("linquary-cli: ") && r.err.contains(message), r.err.constData());
        QVERIFY(!QFile::exists(fresh));
        // The same refusal with an output that exists. The old file must survive, so create may
        // not open its target for writing before the input has proved good.
        QCOMPARE(run({"create", in, kept}).exitCode, 65);
        QCOMPARE(readAll(kept), QByteArray("old contents"));
        QCOMPARE(QDir(m_dir.path()).entryList({"*.lqy.*", ".*.lqy*"}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // The sentence the tool gives for what a read found wrong, from the reader's kinds and arguments.
    void notebookReasonWords_data()
    {
        // The enums travel as int, a type that QTest columns take without registration, and are
        // cast back in the test. The last column is the complete sentence that must come out.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("damage");
        QTest::addColumn<int>("part");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("element");
        QTest::addColumn<int>("counted");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("sentence");
        const int damaged = int(NotebookErrorKind::Damaged);
        const int model = int(NotebookPart::Model);
        const int item = int(NotebookPart::Item);
        const int lines = int(NotebookPart::ItemLines);
        const int stream = int(NotebookPart::ModelsStream);
        const int missing = int(NotebookDamageKind::Missing);
        const int negative = int(NotebookDamageKind::NegativeCount);
        const int models = int(NotebookCount::Models);
        const int children = int(NotebookCount::Children);
        const int lineCount = int(NotebookCount::Lines);
        // Numbers in sentences start at 1 and names in the file at 0, so model 2 is MODEL1.
        // "models" and the zeros after it merely fill the columns where the sentence mentions no
        // count.
        QTest::newRow("model missing") << damaged << missing << model << qint64(2) << QString() << "MODEL1"
                                       << models << qint64(0) << qint64(0) << "Model 2 (MODEL1) is missing.";
        QTest::newRow("model DATA cut") << damaged << int(NotebookDamageKind::Truncated) << model << qint64(2)
                                        << QString() << "MODEL1/DATA" << models << qint64(0) << qint64(0)
                                        << "Model 2 (MODEL1/DATA) could not be read: the file is damaged.";
        QTest::newRow("item missing") << damaged << missing << item << qint64(2) << "B"
                                      << "MODEL1/NODE1" << models << qint64(0) << qint64(0)
                                      << "Item 2 of \"B\" (MODEL1/NODE1) is missing.";
        // The sentence takes both numbers: value is the count that was found, 4, and limit the
        // bytes that were left, 13. The owner names the item, as its lines have no index of their
        // own.
        QTest::newRow("item DATA ends among its lines")
            << damaged << int(NotebookDamageKind::CountBeyondBytes) << lines << qint64(0) << "b"
            << "MODEL0/NODE1/DATA" << lineCount << qint64(4) << qint64(13)
            << "The lines of item \"b\" (MODEL0/NODE1/DATA) could not be read: it counts 4 lines, more than "
               "its remaining 13 bytes can hold.";
        QTest::newRow("negative model count")
            << damaged << negative << stream << qint64(0) << QString() << "MODELS" << models << qint64(-1)
            << qint64(0) << "The \"MODELS\" stream is damaged: it counts -1 models.";
        QTest::newRow("negative child count of a model")
            << damaged << negative << model << qint64(1) << QString() << "MODEL0/DATA" << children
            << qint64(-3) << qint64(0) << "Model 1 (MODEL0/DATA) is damaged: it counts -3 children.";
        QTest::newRow("negative child count of an item")
            << damaged << negative << item << qint64(2) << "Work"
            << "MODEL0/NODE1/DATA" << children << qint64(-5) << qint64(0)
            << "Item 2 of \"Work\" (MODEL0/NODE1/DATA) is damaged: it counts -5 children.";
        QTest::newRow("negative line count")
            << damaged << negative << lines << qint64(0) << "x"
            << "MODEL0/NODE0/DATA" << lineCount << qint64(-2) << qint64(0)
            << "The lines of item \"x\" (MODEL0/NODE0/DATA) could not be read: it counts -2 lines.";
        // The damage columns are filler here and in the rows below, since for these kinds the
        // sentence depends on the kind of the error alone.
        QTest::newRow("not a compound file")
            << int(NotebookErrorKind::NotCompound) << 0 << 0 << qint64(0) << QString() << QString() << models
            << qint64(0) << qint64(0) << "The file is not a Linquary notebook.";
        QTest::newRow("no MODELS stream")
            << int(NotebookErrorKind::NotANotebook) << 0 << 0 << qint64(0) << QString() << QString() << models
            << qint64(0) << qint64(0) << "The file has no \"MODELS\" stream, so it is not a notebook.";
        QTest::newRow("missing file")
            << int(NotebookErrorKind::FileMissing) << 0 << 0 << qint64(0) << QString() << QString() << models
            << qint64(0) << qint64(0) << "The file does not exist.";
    }
    // Builds the error by hand and compares the words, without a file and without starting the
    // tool. exitCodes meets the same reasons inside a line, where they begin in lower case.
    void notebookReasonWords()
    {
        QFETCH(int, kind);
        QFETCH(int, damage);
        QFETCH(int, part);
        QFETCH(qint64, index);
        QFETCH(QString, owner);
        QFETCH(QString, element);
        QFETCH(int, counted);
        QFETCH(qint64, value);
        QFETCH(qint64, limit);
        QFETCH(QString, sentence);
        NotebookDamage found;
        found.kind = NotebookDamageKind(damage);
        found.part = NotebookPart(part);
        found.index = index;
        found.owner = owner;
        found.element = element;
        found.counted = NotebookCount(counted);
        found.value = value;
        found.limit = limit;
        const NotebookError error(NotebookErrorKind(kind), QStringLiteral("/tmp/n.lqy"), element, QString(),
                                  S_OK, found);
        QCOMPARE(reasonSentence(CliMessages::notebookReason(error)), sentence);
    }

    // A "MODELS" stream that promises more models than the file can hold, beside what was read.
    void notebookModelsBeyondFileWords()
    {
        // Only these two fields are set. The flag has to be enough to choose this sentence while
        // kind, part and counts keep their defaults.
        NotebookDamage found;
        found.modelsBeyondFile = true;
        // The largest signed 32 bit number, so the count also has to pass through to the text
        // without overflowing.
        found.modelCount = 2147483647;
        const NotebookError error(NotebookErrorKind::Damaged, QStringLiteral("/tmp/n.lqy"), QString(),
                                  QString(), S_OK, found);
        QCOMPARE(
            reasonSentence(CliMessages::notebookReason(error)),
            QStringLiteral("The \"MODELS\" stream counts 2147483647 models, more than the file can hold."));
    }

    // The import's summary names the file, the counts, the links left out by scheme, the folders put
    // one level up and the site icons left out.
    void importSummaryWords()
    {
        // Filled in by hand without a model, as the summary is made from the counts. Each check
        // looks for a fragment, which leaves the rest of the wording free to change.
        BookmarkImport result;
        result.ok = true;
        result.links = 8;
        result.folders = 3;
        result.skipped = {{QStringLiteral("javascript"), 1}, {QStringLiteral("place"), 1}};
        const QString summary = CliMessages::importSummary(result, QStringLiteral("/tmp/browser.html"));
        QVERIFY2(summary.contains(QStringLiteral("8 links and 3 folders")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("javascript: 1")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("/tmp/browser.html")), qPrintable(summary));
        // flattened and badIcons are still zero, so the summary must leave out the sentences on
        // deep folders and site icons and not report none of them.
        QVERIFY2(!summary.contains(QLatin1String("levels deep")), qPrintable(summary));
        QVERIFY2(!summary.contains(QLatin1String("site icon")), qPrintable(summary));

        // The same result with the two counts set, so the added sentences can only come from these
        // fields.
        result.flattened = 5;
        result.badIcons = 2;
        const QString more = CliMessages::importSummary(result, QStringLiteral("deep.html"));
        QVERIFY2(more.contains(QLatin1String("levels deep")), qPrintable(more));
        QVERIFY2(more.contains(QLatin1String("site icon")), qPrintable(more));
    }
};

// Makes the main function with a QCoreApplication, so the tests run without a display. Drawing and
// saving a QImage, as png() does, needs no more than that.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
