// Refused and failing saves: no write permission, a read-only file, a file-size
// limit (as a full disk behaves), a directory in the way, a missing folder.
// Each fails naming the file and the reason and leaves the old file as it was.
#include "NotebookIO.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Checks that a save which can't be completed returns an error with a fitting reason and does no
// harm to what was on disk. refused() builds one obstacle per data row and saves in this process,
// while fileSizeLimit() leaves the save to a helper process, so that the limit doesn't bind the
// test itself. Both then look at the target and list its folder, where a leftover temporary file
// would show up.
const QString Helper = QStringLiteral(LINQUARY_BINARY_DIR "/tests/lq_reliability_helper");

// The tag goes into every title, so "Old" and "New" differ in bytes even with the same number of
// items. The item count sets the file's size.
std::unique_ptr<NotebookNode> notebook(int items, const QString &tag)
{
    auto root = std::make_unique<NotebookNode>();
    NotebookNode *model = root->appendChild(std::make_unique<NotebookNode>(tag));
    for (int i = 0; i < items; ++i) {
        const QString t = QStringLiteral("%1 item %2").arg(tag).arg(i);
        model->appendChild(std::make_unique<NotebookNode>(
            t, QStringList{t, QStringLiteral("www.example.org/%1").arg(i), QStringLiteral("Http"),
                           QStringLiteral("a comment line long enough to take some room %1").arg(i)}));
    }
    return root;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    // The marker stands in for a file that can't be opened, so a lost file fails the comparison
    // with the old bytes instead of passing as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // The writer's message says why (the window puts the file's name in front of it).
    static void checkReason(const QString &message, const QStringList &anyOf)
    {
        qInfo("%s", qPrintable(message));
        bool found = false;
        for (const QString &reason : anyOf)
            found = found || message.contains(reason, Qt::CaseInsensitive);
        QVERIFY2(found, qPrintable(message));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    void refused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder without write permission") << "folder";
        QTest::newRow("read-only file") << "readonly";
        QTest::newRow("target is a directory") << "directory";
        QTest::newRow("folder does not exist") << "missing";
    }

    void refused()
    {
        QFETCH(QString, kind);
        const bool permissions = kind == QLatin1String("folder") || kind == QLatin1String("readonly");
        if (permissions && geteuid() == 0)
            QSKIP("running as root, which ignores permission bits");
        // Named after the row, so permissions changed for one kind don't affect another.
        const QString folder = m_dir.filePath(kind);
        QVERIFY(QDir().mkpath(folder));
        QString path = folder + QStringLiteral("/old.lqy");
        QByteArray old;
        if (kind == QLatin1String("directory")) {
            // The target path itself becomes a directory, and the file put inside it shows later
            // that its content survived.
            QVERIFY(QDir().mkpath(path));
            QVERIFY(QFile::copy(QStringLiteral(LINQUARY_FIXTURES "/worked-example-winapi.lqy"),
                                path + QStringLiteral("/inside.lqy")));
        } else if (kind == QLatin1String("missing")) {
            // Only the outer folder exists; the checks below also require that the writer didn't
            // create the inner one.
            path = folder + QStringLiteral("/no such folder/new.lqy");
        } else {
            QVERIFY(NotebookIO().WriteNotebook(*notebook(10, QStringLiteral("Old")), path));
            // Saved and read while permissions are still normal, as the setup would otherwise be
            // refused itself.
            old = contents(path);
            // Without write permission on the folder no file can be created or renamed in it. In
            // the other row the folder stays writable, where a rename could replace even a
            // read-only file, so the refusal has to come from the file's own permissions.
            if (kind == QLatin1String("folder"))
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            else
                QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        }

        NotebookIO io;
        const bool saved = io.WriteNotebook(*notebook(10, QStringLiteral("New")), path);
        // Restored before the first check, because a failing QVERIFY returns at once and the
        // temporary folder could then not be emptied.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(!saved, "the save was reported as done");
        QVERIFY(Failed(io.lastError().code));
        const QStringList reasons = kind == QLatin1String("directory")
                                        ? QStringList{QStringLiteral("directory")}
                                    : kind == QLatin1String("missing")
                                        ? QStringList{QStringLiteral("not exist"), QStringLiteral("no such")}
                                        : QStringList{QStringLiteral("denied"), QStringLiteral("permission"),
                                                      QStringLiteral("read-only")};
        // What the code means, and the system's own words.
        const NotebookError &error = io.lastError();
        checkReason(QLatin1String(resultText(error.code)) + u' ' + error.reason, reasons);
        if (kind == QLatin1String("directory")) {
            QVERIFY(QFileInfo(path).isDir());
            QVERIFY(QFileInfo::exists(path + QStringLiteral("/inside.lqy")));
        } else if (kind == QLatin1String("missing")) {
            QVERIFY(!QFileInfo::exists(path));
            QVERIFY(!QFileInfo::exists(QFileInfo(path).path()));
        } else {
            QCOMPARE(contents(path), old);
        }
        // Nothing left beside the target.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), permissions ? 1 : 0);
    }

    // The file size limited below the new notebook's size: the save fails like on
    // a full disk.
    void fileSizeLimit()
    {
        QVERIFY2(QFileInfo(Helper).isExecutable(), qPrintable(Helper));
        const QString folder = m_dir.filePath(QStringLiteral("limited"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/notebook.lqy");
        // Kept outside the limited folder, whose listing at the end must show the notebook alone.
        const QString source = m_dir.filePath(QStringLiteral("large.lqy"));
        QVERIFY(NotebookIO().WriteNotebook(*notebook(20, QStringLiteral("Old")), path));
        QVERIFY(NotebookIO().WriteNotebook(*notebook(5000, QStringLiteral("New")), source));
        const QByteArray old = contents(path);
        // Keeps the limit well above the old file: with 10,000 old bytes the source exceeds 40,000
        // and the limit, half of it, exceeds 20,000. The save thus fails part way through the new
        // data.
        QVERIFY(QFileInfo(source).size() > 4 * old.size());

        QProcess child;
        child.start(Helper, {QStringLiteral("save-fsize"), source, path,
                             QString::number(QFileInfo(source).size() / 2)});
        QVERIFY(child.waitForFinished(60000));
        // Writing past a file-size limit raises SIGXFSZ, which ends a process by default, so a
        // normal exit shows that the helper lived to report the error.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(child.exitCode(), 3);
        // value() gives an empty array for a line that isn't there, so short output fails the
        // checks rather than reading out of range.
        QCOMPARE(out.value(0), QByteArray("ready"));
        checkReason(QString::fromUtf8(out.value(1)),
                    {QStringLiteral("space"), QStringLiteral("too large"), QStringLiteral("full")});
        QCOMPARE(contents(path), old);
        // Hidden files are listed too, so a partly written temporary file with a leading dot would
        // be found.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("notebook.lqy")});
    }
};

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
