// linquary-cli merge as a process: its exit codes with the messages that name the file, the merged
// notebook it writes (and that it writes nothing on a failure), and the shape of --json.
#include "CfbBuilder.h"
#include "NotebookIO.h"
#include "NotebookSnapshot.h"
#include "NotebookWalk.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What one run of the program left behind. The exit code stays -1 unless the process ended
// normally, and since no test expects -1, a program that did not start, hung or crashed fails the
// check of its code. The two streams are kept apart because the tests check which one a message
// went to, and parse standard output as JSON.
struct Run
{
    int exitCode = -1;
    QByteArray out, err;
};

// Runs the program with these arguments and waits up to two minutes. If it does not start or
// finish in that time, the untouched Run is returned, and the process object kills what is still
// running as it goes out of scope.
Run run(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(LINQUARY_BINARY_DIR "/cli/linquary-cli"), args);
    Run r;
    if (!p.waitForFinished(120000))
        return r;
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is turned into
    // -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// The three detail lines are title, address and kind, in this order; setAddress and the JSON
// checks rely on the address being at index 1. The parent owns the node, and the pointer returned
// is only for further use while the tree lives.
NotebookNode *addItem(NotebookNode *parent, quint64 id, const QString &title, const QString &address)
{
    NotebookNode *node = parent->appendChild(
        std::make_unique<NotebookNode>(title, QStringList{title, address, QStringLiteral("Http")}));
    node->setId(id);
    return node;
}

// Model M with items A and B.
std::unique_ptr<NotebookNode> base()
{
    // The root has no text and only holds the models. The ids 1, 2 and 3 are set by hand so that
    // all versions made from this tree can be matched by id.
    auto root = std::make_unique<NotebookNode>();
    NotebookNode *m = root->appendChild(std::make_unique<NotebookNode>(QStringLiteral("M")));
    m->setId(1);
    addItem(m, 2, QStringLiteral("A"), QStringLiteral("a.example"));
    addItem(m, 3, QStringLiteral("B"), QStringLiteral("b.example"));
    return root;
}

// Changes the address of one item of the first model. The lines are copied, changed and set again
// as a whole; the node must have a detail list of at least two lines, which addItem provides.
void setAddress(NotebookNode &root, int row, const QString &address)
{
    NotebookNode *node = root.child(0)->child(row);
    QStringList lines = *node->detailList();
    lines[1] = address;
    node->setDetailList(lines);
}

// Writes each node as one line, indented by its level, with the detail lines joined by slashes
// after a bar. A model is at level 1 and has no details here, so M becomes " M|", and its item A
// becomes "  A|A/a.example/Http".
QStringList treeLines(const NotebookNode &root)
{
    QStringList out;
    walkNotebook(root, [&out](const NotebookNode &n, int level) {
        out << QString(level, u' ') + n.text() + u'|' + n.detailList().value_or(QStringList()).join(u'/');
    });
    return out;
}

} // namespace

// All slots share one temporary folder. initTestCase fills it with the input notebooks, which the
// other slots only read; each slot then runs the program and looks at its exit code, its output
// and the file it wrote.
class TestCliMerge : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // All versions come from one tree. Mine changes A and theirs changes B, so these two merge
        // without a conflict; other changes A as well, to a different address, so mine against
        // other gives exactly one.
        const auto b = base();
        auto mine = cloneTree(*b), theirs = cloneTree(*b), other = cloneTree(*b);
        setAddress(*mine, 0, QStringLiteral("mine.example"));
        setAddress(*theirs, 1, QStringLiteral("theirs.example"));
        setAddress(*other, 0, QStringLiteral("other.example"));
        QVERIFY(NotebookIO().WriteNotebook(*b, path("base.lqy")));
        QVERIFY(NotebookIO().WriteNotebook(*mine, path("mine.lqy")));
        QVERIFY(NotebookIO().WriteNotebook(*theirs, path("theirs.lqy")));
        QVERIFY(NotebookIO().WriteNotebook(*other, path("other.lqy")));
        writeFile(path("text.lqy"), "not a notebook");
        writeFile(path("damaged.lqy"), cfbtest::damagedTwoModelNotebook());
    }

    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message"); // on standard error, or standard output for 0 and 1
        QTest::addColumn<bool>("written");
        const QString b = path("base.lqy"), m = path("mine.lqy"), t = path("theirs.lqy"),
                      o = path("other.lqy");
        const QString out = path("out.lqy");
        QTest::newRow("no conflicts") << QStringList{"merge", b, m, t, "-o", out} << 0
                                      << QByteArray("1 change from mine, 1 from theirs, 0 conflicts") << true;
        // The three escaped bytes are the UTF-8 form of the character › between model and item.
        // The space after them also ends the last escape: a letter A directly behind it would be
        // read as one more hex digit.
        QTest::newRow("a conflict") << QStringList{"merge", b, m, o, "--output", out} << 1
                                    << QByteArray(
                                           "conflict: both changed the address of \"M \xe2\x80\xba A\": "
                                           "mine kept, theirs put after it")
                                    << true;
        // A file that is no notebook and a file that is missing both give 2, unlike a damaged
        // notebook, which gives 65.
        QTest::newRow("theirs not a notebook") << QStringList{"merge", b, m, path("text.lqy"), "-o", out} << 2
                                               << path("text.lqy").toUtf8() << false;
        QTest::newRow("base missing") << QStringList{"merge", path("none.lqy"), m, t, "-o", out} << 2
                                      << path("none.lqy").toUtf8() << false;
        // The message counts models from 1 while the storages count from 0, so MODEL1 is model 2.
        QTest::newRow("mine damaged")
            << QStringList{"merge", b, path("damaged.lqy"), t, "-o", out} << 65
            << QByteArray("is damaged: model 2 (MODEL1/DATA) could not be read") << false;
        QTest::newRow("two operands") << QStringList{"merge", b, m, "-o", out} << 64
                                      << QByteArray("'merge' needs three operands") << false;
        QTest::newRow("no output") << QStringList{"merge", b, m, t} << 64 << QByteArray("-o OUT") << false;
        QTest::newRow("unknown option") << QStringList{"merge", b, m, t, "-o", out, "--ids"} << 64
                                        << QByteArray("Unknown option 'ids'") << false;
        // The folder does not exist, so the merge itself can be made but not stored.
        QTest::newRow("output not writable")
            << QStringList{"merge", b, m, t, "-o", path("no-such-folder/out.lqy")} << 73
            << QByteArray("cannot write") << false;
    }
    void exitCodes()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        QFETCH(bool, written);
        // The rows share one output path, so a file left by an earlier row would pass for one
        // written by this row.
        QFile::remove(path("out.lqy"));
        const Run r = run(args);
        QCOMPARE(r.exitCode, exitCode);
        // Codes 0 and 1 both mean that a merge was written, so the words are then on standard
        // output; with a higher code they are on standard error.
        const QByteArray &said = exitCode <= 1 ? r.out : r.err;
        QVERIFY2(said.contains(message), said.constData());
        if (exitCode == 65)
            QVERIFY(said.contains("; nothing was merged"));
        QCOMPARE(QFile::exists(path("out.lqy")), written);
    }

    // The file written holds both sides' changes, theirs' version of a conflict right after mine.
    void writesTheMerge()
    {
        QVERIFY(
            run({"merge", path("base.lqy"), path("mine.lqy"), path("theirs.lqy"), "-o", path("merged.lqy")})
                .exitCode == 0);
        NotebookLoadResult merged = NotebookIO().LoadNotebook(path("merged.lqy"));
        QCOMPARE(treeLines(*merged.root),
                 (QStringList{" M|", "  A|A/mine.example/Http", "  B|B/theirs.example/Http"}));
        // The merged item must keep its id, or a later merge could not match it by id.
        QCOMPARE(merged.root->child(0)->child(0)->id(), quint64(2));

        QVERIFY(
            run({"merge", path("base.lqy"), path("mine.lqy"), path("other.lqy"), "-o", path("merged.lqy")})
                .exitCode == 1);
        merged = NotebookIO().LoadNotebook(path("merged.lqy"));
        // Both versions of A stand side by side: mine unchanged, then theirs with a fourth detail
        // line that marks it. B was changed by neither side and keeps its base address.
        QCOMPARE(
            treeLines(*merged.root),
            (QStringList{" M|", "  A|A/mine.example/Http",
                         "  A|A/other.example/Http/Conflict: their version of A", "  B|B/b.example/Http"}));
    }

    void json()
    {
        const Run r = run({"merge", path("base.lqy"), path("mine.lqy"), path("other.lqy"), "-o",
                           path("merged.lqy"), "--json"});
        QCOMPARE(r.exitCode, 1);
        QJsonParseError error;
        // A failed parse would give an empty object here, so the error is checked before any value
        // is read.
        const QJsonObject doc = QJsonDocument::fromJson(r.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc.value("output").toString(), path("merged.lqy"));
        QCOMPARE(doc.value("threeWay").toBool(), true);
        const QJsonObject counts = doc.value("counts").toObject();
        QCOMPARE(counts.value("conflicts").toInt(), 1);
        // M, A and B make three matches by id, which leaves none to be found by path.
        QCOMPARE(counts.value("matchedById").toInt(), 3);
        QCOMPARE(counts.value("matchedByPath").toInt(), 0);
        const QJsonArray conflicts = doc.value("conflicts").toArray();
        QCOMPARE(conflicts.size(), 1);
        const QJsonObject c = conflicts.at(0).toObject();
        QCOMPARE(c.value("kind").toString(), QStringLiteral("fields"));
        QCOMPARE(c.value("fields").toArray(), QJsonArray{"address"});
        // Ids are written as text, padded with zeros to 16 characters. The id of their added
        // version is not known in advance, so only its length is checked.
        QCOMPARE(c.value("keptId").toString(), QStringLiteral("0000000000000002"));
        QCOMPARE(c.value("theirVersionId").toString().size(), 16);
        QCOMPARE(c.value("path").toArray(), (QJsonArray{"M", "A"}));
        QCOMPARE(c.value("mine").toObject().value("lines").toArray().at(1).toString(),
                 QStringLiteral("mine.example"));
        QCOMPARE(c.value("theirs").toObject().value("lines").toArray().at(1).toString(),
                 QStringLiteral("other.example"));
        QCOMPARE(c.value("base").toObject().value("parentId").toString(), QStringLiteral("0000000000000001"));

        const Run clean = run({"merge", path("base.lqy"), path("mine.lqy"), path("theirs.lqy"), "-o",
                               path("merged.lqy"), "--json"});
        QCOMPARE(clean.exitCode, 0);
        const QJsonArray changes = QJsonDocument::fromJson(clean.out).object().value("changes").toArray();
        QCOMPARE(changes.size(), 2);
        const QJsonObject first = changes.at(0).toObject();
        // QJsonObject returns its keys sorted, so this list is in alphabetical order; comparing
        // the whole list also fails on a key too many.
        QCOMPARE(first.keys(), (QStringList{"field", "id", "kind", "path", "side"}));
        QCOMPARE(first.value("kind").toString(), QStringLiteral("changed"));
        QCOMPARE(first.value("field").toString(), QStringLiteral("address"));
        QCOMPARE(first.value("side").toString(), QStringLiteral("mine"));
        QCOMPARE(changes.at(1).toObject().value("side").toString(), QStringLiteral("theirs"));
    }
};

QTEST_GUILESS_MAIN(TestCliMerge)
#include "tst_climerge.moc"
