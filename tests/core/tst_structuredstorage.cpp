// TStructuredStorage: value encodings, short reads, result codes, names, share locks and atomic commits.
#include "CompoundFile.h"
#include "TStructuredStorage.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

// Writes compound files into a temporary folder through one TStructuredStorage object and reopens
// them with another to compare raw bytes, decoded values and the LastResult codes. Access runs
// from the file to its root storage and from there to a stream handle. A new file replaces the old
// one when CloseStorageFile succeeds, so new contents are read back after that call. The tests
// share the folder, but each creates the files it needs, so they do not depend on each other's
// order.
Q_DECLARE_METATYPE(HRESULT)

namespace {

enum Op { WriteInt, WriteStr };
// One step of an encoding test. The op selects which field counts: number for WriteInt, text for
// WriteStr; the other field is ignored.
struct Value
{
    Op op;
    std::int32_t number;
    QByteArray text;
};
using Values = QList<Value>;

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

// The raw bytes of a stream, read through the stream handle itself.
QByteArray streamBytes(const QString &file, const QString &name)
{
    TStructuredStorage s;
    StreamRef st;
    // The marker text makes a failed open show up as a byte mismatch in the caller's comparison,
    // where an empty array would look like an empty stream.
    if (!s.OpenStorageFile(file, ModeOpenFile) || !s.OpenStream(s.RootStorage, name, ModeOpenElement, st))
        return "<unreadable>";
    QByteArray b(qsizetype(st->size()), '\0');
    std::uint32_t done = 0;
    st->read(b.data(), std::uint32_t(b.size()), done);
    // The buffer was sized for the whole stream, so cutting it to the count actually read keeps
    // unread zero bytes out of the comparison.
    b.truncate(done);
    return b;
}

// A file whose one stream "S" holds exactly these bytes.
bool writeRawStream(const QString &file, const QByteArray &bytes)
{
    TStructuredStorage s;
    StreamRef st;
    if (!s.CreateStorageFile(file, ModeCreate) ||
        !s.CreateStream(s.RootStorage, QStringLiteral("S"), ModeCreate, st))
        return false;
    std::uint32_t done = 0;
    return Succeeded(st->write(bytes.constData(), std::uint32_t(bytes.size()), done)) && s.closeStorageFile();
}

// Hidden and system entries are listed too, so a temporary file left behind by a save would appear
// in the result.
QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// The macro specializes a Qt template and so has to stand at global scope, after the unnamed
// namespace that defines Values. It lets a whole list of steps be one column of test data.
Q_DECLARE_METATYPE(Values)

class TestStructuredStorage : public QObject
{
    Q_OBJECT

private:
    // The folder and its contents are deleted when the test object is destroyed. Rows of one test
    // reuse the same file name, which works because ModeCreate replaces an existing file.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode points the writable QStandardPaths locations at separate test folders, so
        // anything stored there stays out of the user's real settings and data.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    void encodings_data()
    {
        QTest::addColumn<Values>("values");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("1") << Values{{WriteInt, 1, {}}} << hex("01000000");
        QTest::newRow("-1") << Values{{WriteInt, -1, {}}} << hex("ffffffff");
        QTest::newRow("max") << Values{{WriteInt, std::numeric_limits<std::int32_t>::max(), {}}}
                             << hex("ffffff7f");
        QTest::newRow("min") << Values{{WriteInt, std::numeric_limits<std::int32_t>::min(), {}}}
                             << hex("00000080");
        QTest::newRow("0x12345678") << Values{{WriteInt, 0x12345678, {}}} << hex("78563412");
        QTest::newRow("empty string") << Values{{WriteStr, 0, ""}} << hex("00000000");
        QTest::newRow("abc") << Values{{WriteStr, 0, "abc"}} << hex("03000000616263");
        QTest::newRow("zero bytes kept")
            << Values{{WriteStr, 0, QByteArray("a\0b\0", 4)}} << hex("0400000061006200");
        QTest::newRow("high bytes") << Values{{WriteStr, 0, hex("e4f6fc80ff")}} << hex("05000000e4f6fc80ff");
        QTest::newRow("sequence") << Values{{WriteStr, 0, "Work"}, {WriteInt, 2, {}}, {WriteStr, 0, ""}}
                                  << hex("04000000576f726b0200000000000000");
        const QByteArray big(5000, 'z');
        QTest::newRow("beyond the mini stream") << Values{{WriteStr, 0, big}} << hex("88130000") + big;
    }
    void encodings()
    {
        QFETCH(Values, values);
        QFETCH(QByteArray, bytes);
        const QString file = path(QStringLiteral("enc.cfb"));
        {
            TStructuredStorage s;
            StreamRef st;
            QVERIFY(s.CreateStorageFile(file, ModeCreate));
            QVERIFY(s.CreateStream(s.RootStorage, QStringLiteral("S"), ModeCreate, st));
            for (const Value &v : values)
                QVERIFY(v.op == WriteInt ? s.WriteInteger(st, v.number) : s.WriteString(st, v.text));
            s.ReleaseStream(st);
            QVERIFY(s.closeStorageFile());
        }
        QCOMPARE(streamBytes(file, QStringLiteral("S")), bytes);

        TStructuredStorage s;
        StreamRef st;
        QVERIFY(s.OpenStorageFile(file, ModeOpenFile));
        QVERIFY(s.OpenStream(s.RootStorage, QStringLiteral("S"), ModeOpenElement, st));
        for (const Value &v : values) {
            if (v.op == WriteInt) {
                std::int32_t n = 0;
                QVERIFY(s.ReadInteger(st, n));
                QCOMPARE(n, v.number);
            } else {
                QByteArray t = "junk";
                QVERIFY(s.ReadString(st, t));
                QCOMPARE(t, v.text);
            }
            QCOMPARE(s.LastResult, S_OK);
        }
        std::int32_t n = 0;
        QVERIFY(!s.ReadInteger(st, n)); // nothing after the last value
    }

    // Streams that end before the value does. When readString is true, text is what ReadString
    // must leave in its output although it returns false; the integer rows do not use that column.
    void shortReads_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<bool>("readString");
        QTest::addColumn<QByteArray>("text");
        // The length promises 5 bytes but 3 follow, so the result is false and the output still
        // receives those 3.
        QTest::newRow("ends inside the text") << hex("05000000616263") << true << QByteArray("abc");
        QTest::newRow("ends right after the length") << hex("05000000") << true << QByteArray();
        QTest::newRow("ends inside the length") << hex("0500") << true << QByteArray();
        // The length decodes to -1. The read must fail with an empty result, even though three
        // more bytes follow.
        QTest::newRow("negative length") << hex("ffffffff616263") << true << QByteArray();
        // The largest positive length with 2 bytes behind it must yield just those 2, so the
        // stored length cannot be relied on as the amount of data present.
        QTest::newRow("length 2^31-1") << hex("ffffff7f6162") << true << QByteArray("ab");
        QTest::newRow("ends inside an integer") << hex("010203") << false << QByteArray();
        QTest::newRow("empty stream") << QByteArray() << false << QByteArray();
    }
    void shortReads()
    {
        QFETCH(QByteArray, stream);
        QFETCH(bool, readString);
        QFETCH(QByteArray, text);
        const QString file = path(QStringLiteral("short.cfb"));
        QVERIFY(writeRawStream(file, stream));
        TStructuredStorage s;
        StreamRef st;
        QVERIFY(s.OpenStorageFile(file, ModeOpenFile));
        QVERIFY(s.OpenStream(s.RootStorage, QStringLiteral("S"), ModeOpenElement, st));
        if (readString) {
            QByteArray t = "junk";
            QVERIFY(!s.ReadString(st, t));
            QCOMPARE(t, text);
        } else {
            std::int32_t n = 0;
            QVERIFY(!s.ReadInteger(st, n));
        }
        QVERIFY(Succeeded(s.LastResult)); // a short read is not an error of the file, only a false result
        // Even after a length far beyond the end, the position must not pass the stream's size.
        QVERIFY(st->position() <= st->size());
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<HRESULT>("result");
        QTest::newRow("31 units") << QString(31, u'x') << S_OK;
        QTest::newRow("32 units") << QString(32, u'x') << STG_E_INVALIDNAME;
        QTest::newRow("63 units") << QString(63, u'x') << STG_E_INVALIDNAME;
        QTest::newRow("31 outside ASCII") << QString(31, QChar(0x20AC)) << S_OK;
        QTest::newRow("slash") << QStringLiteral("a/b") << STG_E_INVALIDNAME;
        QTest::newRow("backslash") << QStringLiteral("a\\b") << STG_E_INVALIDNAME;
        QTest::newRow("colon") << QStringLiteral("a:b") << STG_E_INVALIDNAME;
        QTest::newRow("exclamation") << QStringLiteral("!") << STG_E_INVALIDNAME;
        QTest::newRow("empty") << QString() << STG_E_INVALIDNAME;
        QTest::newRow("spaces and dots") << QStringLiteral(" a.b ") << S_OK;
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(HRESULT, result);
        const QString file = path(QStringLiteral("names.cfb"));
        {
            TStructuredStorage s;
            QVERIFY(s.CreateStorageFile(file, ModeCreate));
            StreamRef st;
            StorageRef sub;
            QCOMPARE(s.CreateStream(s.RootStorage, name, ModeCreate, st), Succeeded(result));
            QCOMPARE(s.LastResult, result);
            QCOMPARE(s.CreateSubStorage(name + u'2', ModeCreate, s.RootStorage, sub),
                     Succeeded(cfb::checkName(name + u'2')));
            if (st)
                QVERIFY(s.WriteString(st, "v"));
            QVERIFY(s.closeStorageFile());
        }
        if (Succeeded(result)) {
            TStructuredStorage s;
            StreamRef st;
            QVERIFY(s.OpenStorageFile(file, ModeOpenFile));
            QVERIFY(s.OpenStream(s.RootStorage, name.toLower(), ModeOpenElement, st));
            QByteArray t;
            QVERIFY(s.ReadString(st, t));
            QCOMPARE(t, QByteArray("v"));
        }
    }

    void resultCodes()
    {
        TStructuredStorage s;
        const QString missing = path(QStringLiteral("missing.lqy"));
        QVERIFY(!s.IsStorageFile(missing));
        QCOMPARE(s.LastResult, STG_E_FILENOTFOUND);
        QVERIFY(!s.OpenStorageFile(missing, ModeOpenFile));
        QCOMPARE(s.LastResult, STG_E_FILENOTFOUND);
        QVERIFY(!s.LastErrorText.isEmpty());
        QVERIFY(!s.RootStorage);
        QVERIFY(!s.OpenStorageFile(path(QStringLiteral("nofolder/x.lqy")), ModeOpenFile));
        QCOMPARE(s.LastResult, STG_E_PATHNOTFOUND);
        QVERIFY(!s.CreateStorageFile(path(QStringLiteral("nofolder/x.lqy")), ModeCreate));
        QCOMPARE(s.LastResult, STG_E_PATHNOTFOUND);
        QVERIFY(!s.IsStorageFile(m_dir.path()));
        QCOMPARE(s.LastResult, STG_E_ACCESSDENIED);
        QVERIFY(!s.CreateStorageFile(m_dir.path(), ModeCreate));
        QCOMPARE(s.LastResult, STG_E_ACCESSDENIED);

        // A file that exists but is not a compound file.
        const QString text = path(QStringLiteral("plain.txt"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(600, 'a'));
        f.close();
        QVERIFY(s.IsStorageFile(text));
        QCOMPARE(s.LastResult, S_FALSE);
        QVERIFY(!s.OpenStorageFile(text, ModeOpenFile));
        QCOMPARE(s.LastResult, STG_E_FILEALREADYEXISTS);
        QVERIFY(!s.RootStorage);

        // Elements: missing names and the wrong kind.
        const QString file = path(QStringLiteral("codes.cfb"));
        {
            TStructuredStorage w;
            QVERIFY(w.CreateStorageFile(file, ModeCreate));
            StorageRef sub;
            StreamRef st;
            QVERIFY(w.CreateSubStorage(QStringLiteral("MODEL1"), ModeCreate, w.RootStorage, sub));
            QVERIFY(w.CreateStream(w.RootStorage, QStringLiteral("MODELS"), ModeCreate, st));
            QVERIFY(w.closeStorageFile());
        }
        TStructuredStorage r;
        QVERIFY(r.IsStorageFile(file));
        QCOMPARE(r.LastResult, S_OK);
        QVERIFY(r.OpenStorageFile(file, ModeOpenFile));
        QCOMPARE(r.LastResult, S_OK);
        StorageRef sub;
        StreamRef st;
        QVERIFY(!r.OpenSubStorage(QStringLiteral("MODEL2"), ModeOpenElement, r.RootStorage, sub));
        QCOMPARE(r.LastResult, STG_E_FILENOTFOUND);
        QVERIFY(!r.OpenStream(r.RootStorage, QStringLiteral("DATA"), ModeOpenElement, st));
        QCOMPARE(r.LastResult, STG_E_FILENOTFOUND);
        QVERIFY(!r.OpenSubStorage(QStringLiteral("MODELS"), ModeOpenElement, r.RootStorage, sub));
        QVERIFY(Failed(r.LastResult));
        QVERIFY(!r.OpenStream(r.RootStorage, QStringLiteral("MODEL1"), ModeOpenElement, st));
        QVERIFY(Failed(r.LastResult));
        QVERIFY(!sub && !st);
        // The file is open for reading only.
        QVERIFY(!r.CreateStream(r.RootStorage, QStringLiteral("X"), ModeCreate, st));
        QCOMPARE(r.LastResult, STG_E_ACCESSDENIED);
        QVERIFY(r.OpenStream(r.RootStorage, QStringLiteral("models"), ModeOpenElement, st));
        QVERIFY(!r.WriteInteger(st, 1));
        QCOMPARE(r.LastResult, STG_E_ACCESSDENIED);

        // Release on empty references does nothing and leaves LastResult alone.
        StorageRef none;
        StreamRef noStream;
        r.LastResult = S_FALSE;
        r.ReleaseStorage(none);
        r.ReleaseStream(noStream);
        QVERIFY(!none && !noStream);
        QCOMPARE(r.LastResult, S_FALSE);

        // After the file is closed, handles still held are dead, not dangling.
        QVERIFY(r.closeStorageFile());
        std::int32_t v = 0;
        QVERIFY(!r.ReadInteger(st, v));
        QCOMPARE(r.LastResult, STG_E_REVERTED);
        QVERIFY(resultText(STG_E_DOCFILECORRUPT));
        QVERIFY(qstrcmp(resultText(STG_E_SHAREVIOLATION), resultText(STG_E_ACCESSDENIED)) != 0);
    }

    void accessDenied()
    {
        // Root may write to a folder whatever its permission bits say, so the creation below would
        // succeed and the expected code would not appear.
        if (::geteuid() == 0)
            QSKIP("permissions do not apply to root");
        const QString locked = path(QStringLiteral("ro"));
        QVERIFY(QDir().mkpath(locked));
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        TStructuredStorage s;
        QVERIFY(!s.CreateStorageFile(locked + QStringLiteral("/x.lqy"), ModeCreate));
        QCOMPARE(s.LastResult, STG_E_ACCESSDENIED);
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void commitIsAtomic()
    {
        const QString dir = path(QStringLiteral("atomic"));
        QVERIFY(QDir().mkpath(dir));
        const QString file = dir + QStringLiteral("/n.lqy");
        QVERIFY(writeRawStream(file, "old contents"));
        const QByteArray before = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        {
            // Freed without closeStorageFile: the new file is discarded.
            TStructuredStorage s;
            StreamRef st;
            QVERIFY(s.CreateStorageFile(file, ModeCreate));
            QVERIFY(s.CreateStream(s.RootStorage, QStringLiteral("S"), ModeCreate, st));
            QVERIFY(s.WriteString(st, "new"));
        }
        QCOMPARE(entriesOf(dir), QStringList{QStringLiteral("n.lqy")});
        QCOMPARE(streamBytes(file, QStringLiteral("S")), QByteArray("old contents"));

        // A file too large for the medium: the commit fails, names the reason, and leaves the old file.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        bool closed = true;
        HRESULT code = S_OK;
        QString reason;
        {
            TStructuredStorage s;
            StreamRef st;
            QVERIFY(s.CreateStorageFile(file, ModeCreate));
            QVERIFY(s.CreateStream(s.RootStorage, QStringLiteral("S"), ModeCreate, st));
            QVERIFY(s.WriteString(st, QByteArray(200000, 'q')));
            rlimit small = old;
            small.rlim_cur = 64 * 1024;
            ::setrlimit(RLIMIT_FSIZE, &small);
            closed = s.closeStorageFile();
            ::setrlimit(RLIMIT_FSIZE, &old);
            code = s.LastResult;
            reason = s.LastErrorText;
        }
        ::signal(SIGXFSZ, SIG_DFL);
        QVERIFY(!closed);
        QCOMPARE(code, STG_E_MEDIUMFULL);
        QVERIFY(!reason.isEmpty());
        QCOMPARE(entriesOf(dir), QStringList{QStringLiteral("n.lqy")});
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        f.close();

        // Create on an existing file replaces it with the new one once committed.
        QVERIFY(writeRawStream(file, "replaced"));
        QCOMPARE(streamBytes(file, QStringLiteral("S")), QByteArray("replaced"));
        QCOMPARE(entriesOf(dir), QStringList{QStringLiteral("n.lqy")});
    }

    void shareLocks()
    {
        const QString file = path(QStringLiteral("locks.lqy"));
        QVERIFY(writeRawStream(file, "v1"));
        {
            // While a file is being written nobody else may write it. A reader waits a moment for the
            // save, then reads the old file, which a save never writes into.
            TStructuredStorage writer, other;
            QVERIFY(writer.CreateStorageFile(file, ModeCreate));
            QVERIFY2(other.OpenStorageFile(file, ModeOpenFile),
                     qPrintable(QString::number(quint32(other.LastResult), 16)));
            StreamRef s;
            char text[2] = {};
            std::uint32_t done = 0;
            QVERIFY(other.OpenStream(other.RootStorage, QStringLiteral("S"), ModeOpenElement, s));
            QVERIFY(Succeeded(s->read(text, 2, done)) && done == 2);
            QCOMPARE(QByteArray(text, 2), QByteArray("v1"));
            s.reset();
            QVERIFY(other.closeStorageFile());
            QVERIFY(!other.CreateStorageFile(file, ModeCreate));
            QCOMPARE(other.LastResult, STG_E_SHAREVIOLATION);
            QVERIFY(writer.closeStorageFile());
        }
        {
            // While it is read others may read it too, but not write it.
            TStructuredStorage reader, second, writer;
            QVERIFY(reader.OpenStorageFile(file, ModeOpenFile));
            QVERIFY(second.OpenStorageFile(file, ModeOpenFile));
            QVERIFY(!writer.CreateStorageFile(file, ModeCreate));
            QCOMPARE(writer.LastResult, STG_E_SHAREVIOLATION);
            QVERIFY(reader.closeStorageFile());
            QVERIFY(!writer.CreateStorageFile(file, ModeCreate));
            second.closeStorageFile();
            QVERIFY(writer.CreateStorageFile(file, ModeCreate));
        }
        {
            // The lock ends with the object.
            TStructuredStorage reader;
            QVERIFY(reader.OpenStorageFile(file, ModeOpenFile));
        }
        TStructuredStorage writer;
        QVERIFY(writer.CreateStorageFile(file, ModeCreate));
    }
};

// Builds a main function around QCoreApplication, so the tests run without a display. The moc
// output is included after it because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_GUILESS_MAIN(TestStructuredStorage)
#include "tst_structuredstorage.moc"
