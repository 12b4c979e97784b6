// Locks between two processes: a notebook being written cannot be written by
// another process, and a reader waits a moment for the save, then reads whichever
// whole file is there; one being read cannot be written meanwhile, but can be read.
#include "NotebookIO.h"
#include "TStructuredStorage.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Helper = QStringLiteral(LINQUARY_BINARY_DIR "/tests/lq_reliability_helper");

std::unique_ptr<NotebookNode> notebook(const QString &modelText)
{
    auto root = std::make_unique<NotebookNode>();
    NotebookNode *model = root->appendChild(std::make_unique<NotebookNode>(modelText));
    model->appendChild(std::make_unique<NotebookNode>(
        QStringLiteral("Item"),
        QStringList{QStringLiteral("Item"), QStringLiteral("www.example.org"), QStringLiteral("Http")}));
    return root;
}

// What a result code means, for a failure's message.
const char *meaning(HRESULT hr)
{
    const char *text = resultText(hr);
    return text ? text : "an unknown result";
}

bool isLockRefusal(HRESULT hr)
{
    return hr == STG_E_SHAREVIOLATION || hr == STG_E_LOCKVIOLATION || hr == STG_E_ACCESSDENIED;
}

} // namespace

class TestLocks : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // Starts the helper holding path and waits until it says so.
    static bool startHolder(QProcess &p, const char *how, const QString &path)
    {
        p.start(Helper, {QLatin1String(how), path});
        if (!p.waitForReadyRead(30000))
            return false;
        return p.readLine().trimmed() == "holding";
    }
    static void release(QProcess &p)
    {
        p.write("\n");
        p.closeWriteChannel();
        p.waitForFinished(30000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFileInfo(Helper).isExecutable(), qPrintable(Helper));
    }

    void whileWrittenNobodyElseWritesIt()
    {
        const QString path = m_dir.filePath(QStringLiteral("written.lqy"));
        NotebookIO io;
        QVERIFY(io.WriteNotebook(*notebook(QStringLiteral("Old")), path));

        QProcess writer;
        QVERIFY2(startHolder(writer, "hold-write", path), writer.readAllStandardError().constData());
        auto releaseWriter = qScopeGuard([&] { release(writer); });

        // The save goes on longer than a reader waits: the reader then reads the old file, whole, since
        // a save writes a new file and only renames it into place.
        TStructuredStorage reader;
        QVERIFY2(reader.OpenStorageFile(path, ModeOpenFile), meaning(reader.LastResult));
        QVERIFY(reader.closeStorageFile());
        const NotebookLoadResult loaded = NotebookIO().LoadNotebook(path);
        QCOMPARE(int(loaded.status), int(NotebookLoadResult::Status::Complete));
        QCOMPARE(loaded.root->child(0)->text(), QStringLiteral("Old"));

        TStructuredStorage second;
        const bool created = second.CreateStorageFile(path, ModeCreate);
        QVERIFY2(!created || !second.closeStorageFile(), "wrote a file another process is writing");
        QVERIFY2(isLockRefusal(second.LastResult), meaning(second.LastResult));

        NotebookIO other;
        QVERIFY(!other.WriteNotebook(*notebook(QStringLiteral("Other")), path));
        QVERIFY2(isLockRefusal(other.lastError().code), qPrintable(other.lastError().reason));
        qInfo("writing while written: %s", meaning(other.lastError().code));

        releaseWriter.dismiss();
        release(writer);
        QCOMPARE(writer.exitCode(), 0);
        // The writer's file is what is there now: a notebook with no models.
        const NotebookLoadResult after = NotebookIO().LoadNotebook(path);
        QCOMPARE(int(after.status), int(NotebookLoadResult::Status::Complete));
        QCOMPARE(after.root->childCount(), 0);
    }

    // Another process saves the notebook again and again: every read sees a whole notebook, the old or
    // the new one, and none is turned away as "in use".
    void readersDuringSaves()
    {
        const QString path = m_dir.filePath(QStringLiteral("saved-in-a-loop.lqy"));
        auto root = std::make_unique<NotebookNode>();
        for (int m = 0; m < 3; ++m) {
            NotebookNode *model =
                root->appendChild(std::make_unique<NotebookNode>(QStringLiteral("Model %1").arg(m)));
            for (int i = 0; i < 1500; ++i)
                model->appendChild(std::make_unique<NotebookNode>(
                    QStringLiteral("Item %1").arg(i),
                    QStringList{QStringLiteral("Item %1").arg(i), QStringLiteral("www.example.org/%1").arg(i),
                                QStringLiteral("Http")}));
        }
        QVERIFY(NotebookIO().WriteNotebook(*root, path));

        QProcess saver;
        saver.start(Helper, {QStringLiteral("save-loop"), path, path, QStringLiteral("4000")});
        QVERIFY2(saver.waitForReadyRead(30000) && saver.readLine().trimmed() == "ready",
                 saver.readAllStandardError().constData());
        QElapsedTimer timer;
        timer.start();
        int reads = 0;
        while (timer.elapsed() < 3000) {
            const NotebookLoadResult r = NotebookIO().LoadNotebook(path);
            QVERIFY2(r.status == NotebookLoadResult::Status::Complete, qPrintable(r.error.damage.element));
            QCOMPARE(r.root->childCount(), 3);
            QCOMPARE(r.root->child(2)->childCount(), 1500);
            ++reads;
        }
        QVERIFY(saver.waitForFinished(60000));
        const QByteArray report = saver.readAll().trimmed();
        qInfo("%d reads during saves; the saver: %s", reads, report.constData());
        QCOMPARE(saver.exitCode(), 0);
    }

    void whileReadNobodyWritesIt()
    {
        const QString path = m_dir.filePath(QStringLiteral("read.lqy"));
        QVERIFY(NotebookIO().WriteNotebook(*notebook(QStringLiteral("Kept")), path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        QProcess holder;
        QVERIFY2(startHolder(holder, "hold-read", path), holder.readAllStandardError().constData());
        auto releaseHolder = qScopeGuard([&] { release(holder); });

        NotebookIO io;
        QVERIFY2(!io.WriteNotebook(*notebook(QStringLiteral("Lost")), path), "overwrote a file being read");
        QVERIFY(io.lastError().isError());
        QVERIFY2(isLockRefusal(io.lastError().code), meaning(io.lastError().code));
        qInfo("writing while read: %s", meaning(io.lastError().code));

        // Reading alongside is allowed.
        const NotebookLoadResult loaded = NotebookIO().LoadNotebook(path);
        QCOMPARE(int(loaded.status), int(NotebookLoadResult::Status::Complete));
        QCOMPARE(loaded.root->child(0)->text(), QStringLiteral("Kept"));

        releaseHolder.dismiss();
        release(holder);
        QCOMPARE(holder.exitCode(), 0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        QVERIFY2(NotebookIO().WriteNotebook(*notebook(QStringLiteral("Now")), path),
                 "the lock outlived its reader");
    }
};

QTEST_GUILESS_MAIN(TestLocks)
#include "tst_locks.moc"
