// linquary-cli and the nodes' record of a notebook whose tree another program rewrote: `dump` never
// shows a date or a tag on an item it did not belong to.
#include "CfbBuilder.h"
#include "NodeRecordFile.h"
#include "NotebookIO.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using cfbtest::putInt;
using cfbtest::putString;

namespace {

// Returns what the program printed, or nothing if it did not finish within a minute or ended with
// another code than 0. Nothing parses to an empty item list, which the count of 3 further down
// then catches.
QByteArray dump(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral(LINQUARY_BINARY_DIR "/cli/linquary-cli"), {QStringLiteral("dump"), file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// Builds the bytes of one item's DATA stream by hand, so the notebook can be made without
// NotebookIO. The 3 has to agree with the number of strings after it.
QByteArray itemData(const QString &text, const QString &address)
{
    QByteArray d;
    putString(d, text.toUtf8());
    putInt(d, 0);
    putInt(d, 3);
    putString(d, text.toUtf8());
    putString(d, address.toUtf8());
    putString(d, "Http");
    return d;
}

} // namespace

// The test writes a proper notebook, takes the record out of it, and builds a second notebook
// around that same record with two items exchanged. The program's dump of the second one is then
// compared with the dates and tags first given to each title.
class TestCliRecord : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rewrittenTreeShowsNoDateOnAWrongItem()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Items A, B, C, each added on a day of its own and tagged with its own name.
        auto root = std::make_unique<NotebookNode>();
        NotebookNode *model = root->appendChild(std::make_unique<NotebookNode>(QStringLiteral("M")));
        QMap<QString, QString> addedOf;
        const QStringList names{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        for (int i = 0; i < names.size(); ++i) {
            const QString &t = names[i];
            NotebookNode *n = model->appendChild(std::make_unique<NotebookNode>(
                t, QStringList{t, t.toLower() + QStringLiteral(".org"), QStringLiteral("Http")}));
            NodeRecord r;
            // 86'400'000 milliseconds are one day, so A, B and C get dates a day apart, and a date
            // on the wrong item cannot look right by chance.
            r.added = r.modified = 1'700'000'000'000 + i * 86'400'000LL;
            r.tags = {t};
            n->setRecord(r);
            // The expected text is made in UTC, so it does not depend on the time zone of the
            // machine.
            addedOf.insert(t, QDateTime::fromMSecsSinceEpoch(r.added, QTimeZone::utc())
                                  .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
        }
        const QString original = dir.filePath(QStringLiteral("original.lqy"));
        QVERIFY(NotebookIO().WriteNotebook(*root, original));
        QByteArray record;
        {
            // The storage objects live only in this block. The record is read as raw bytes and
            // never interpreted, so it can be carried over unchanged.
            TStructuredStorage stg;
            StorageRef storage;
            StreamRef stream;
            QVERIFY(stg.OpenStorageFile(original, ModeOpenFile));
            QVERIFY(stg.OpenSubStorage(NodeRecordStorageName, ModeOpenElement, stg.RootStorage, storage));
            QVERIFY(stg.OpenStream(storage, NodeRecordStreamName, ModeOpenElement, stream));
            QVERIFY(stg.ReadString(stream, record));
        }

        // Another program swapped A's and C's streams and kept the record as it was.
        cfbtest::Builder b;
        QByteArray models;
        putInt(models, 1);
        putString(models, "M");
        b.addStream(0, QStringLiteral("MODELS"), models);
        // The number returned stands for the new storage and serves as parent for what goes inside
        // it; 0 is the root.
        const int m = b.addStorage(0, QStringLiteral("MODEL0"));
        QByteArray modelData;
        putString(modelData, "M");
        putInt(modelData, 3);
        b.addStream(m, QStringLiteral("DATA"), modelData);
        // NODE0 now holds C and NODE2 holds A, while the record still describes A, B, C in that
        // order. A reader going by position alone would give A's date and tag to C; B stays where
        // it was.
        const QStringList order{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")};
        for (int i = 0; i < order.size(); ++i)
            b.addStream(b.addStorage(m, QStringLiteral("NODE%1").arg(i)), QStringLiteral("DATA"),
                        itemData(order[i], order[i].toLower() + QStringLiteral(".org")));
        QByteArray kept;
        // ReadString returned the content alone, so putString has to frame it again as a string.
        putString(kept, record);
        b.addStream(b.addStorage(0, NodeRecordStorageName), NodeRecordStreamName, kept);
        const QString swapped = dir.filePath(QStringLiteral("swapped.lqy"));
        QFile f(swapped);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(b.build().bytes) > 0);
        // Closing flushes the bytes to disk before the other process opens the file.
        f.close();

        const QJsonArray items = QJsonDocument::fromJson(dump(swapped))
                                     .object()
                                     .value(QLatin1String("models"))
                                     .toArray()
                                     .at(0)
                                     .toObject()
                                     .value(QLatin1String("children"))
                                     .toArray();
        // Without this count an empty list would skip the loop and the test would pass without
        // checking anything.
        QCOMPARE(items.size(), 3);
        for (const QJsonValue &v : items) {
            const QString text = v.toObject().value(QLatin1String("text")).toString();
            // An item without this entry gives an empty object, so neither check below runs for
            // it, which is the permitted case of showing nothing.
            const QJsonObject meta = v.toObject().value(QLatin1String("meta")).toObject();
            // Each item shows its own date and tag or none at all.
            if (meta.contains(QLatin1String("added")))
                QCOMPARE(meta.value(QLatin1String("added")).toString(), addedOf.value(text));
            if (meta.contains(QLatin1String("tags")))
                QCOMPARE(meta.value(QLatin1String("tags")).toArray(), QJsonArray{text});
        }
    }
};

// The program under test is a process of its own, so this side needs only a core application and
// no display.
QTEST_GUILESS_MAIN(TestCliRecord)
#include "tst_clirecord.moc"
