// Tests of TURL: the text handed to the opener, the empty-address rule, the result rule, the outcome
// that follows later, and the default opener (a stand-in xdg-open on PATH).
#include "TURL.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <optional>
#include <sys/wait.h>

// Drives TURL through a recording opener that init installs before each test, so many cases
// compare the requests in m_requests and pick the opener's reply with m_answer. Other tests
// replace it: an empty function brings back the default opener, which runs xdg-open from PATH, and
// an asynchronous opener lets the test deliver the outcome itself. The opener and the settle time
// live outside the test object, so cleanup resets both before the next test starts.
class TstTURL : public QObject
{
    Q_OBJECT

private:
    // Gets the text of each call to the recording opener, plus a marker entry when the other
    // arguments are not the expected ones. Comparing the whole list therefore checks the number of
    // calls and those arguments too.
    QStringList m_requests;
    // The lambda reads this when it is called, so a test can still change the reply after init has
    // run.
    int m_answer = ShellOpenAccepted;

    // Writes a stand-in opener script on PATH.
    static void writeOpener(const QString &dir, const QString &text)
    {
        QFile script(dir + QStringLiteral("/xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(text.toUtf8() + "\n");
        // Closing writes out the buffered text. It must also come before the script is run,
        // because Linux refuses to execute a file that is open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

private Q_SLOTS:
    // Points Qt's standard writable locations at test directories, away from the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_requests.clear();
        m_answer = ShellOpenAccepted;
        setShellOpener(
            [this](const QString &file, const QString &parameters, const QString &directory, int show) {
                m_requests << file;
                // The launcher always passes empty parameters and directory and does not activate.
                if (!parameters.isEmpty() || !directory.isEmpty() || show != SW_SHOWNOACTIVATE)
                    m_requests << QStringLiteral("unexpected arguments");
                return m_answer;
            });
    }
    void cleanup()
    {
        // The recording lambda holds a pointer to this object, so it is replaced here and not left
        // installed after the test.
        setShellOpener({});
        // A failed check leaves defaultOpener before its own reset, so the 1500 ms set there is
        // undone here as well.
        setShellOpenSettleTime(2000);
    }

    void defaults()
    {
        TURL url;
        QCOMPARE(url.URLType(), utHttp);
        QVERIFY(url.URL().isEmpty());
        // Reading by name also needs URLType to be a declared property whose enum type QVariant
        // can hold.
        QCOMPARE(url.property("URLType").value<TURLType>(), utHttp);
    }

    void prefixes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("prefix");
        const char *expected[] = {"file://", "ftp://", "gopher://", "http://", "https://",
                                  "mailto:", "news:",  "telnet:",   "wais:"};
        // The enum value is the index into the array, so the strings must stand in enum order and
        // utWais must not exceed 8, the last index. A type inserted in the middle needs its string
        // at the same place, or the later rows compare with the wrong prefix.
        for (int i = 0; i <= int(utWais); ++i)
            QTest::addRow("%d", i) << i << QString::fromLatin1(expected[i]);
    }
    void prefixes()
    {
        QFETCH(int, type);
        QFETCH(QString, prefix);
        QCOMPARE(urlTypePrefix(TURLType(type)), prefix);
    }

    void handedText_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("http") << int(utHttp) << "abc"
                              << "http://abc";
        QTest::newRow("telnet") << int(utTelnet) << "abc"
                                << "telnet:abc";
        QTest::newRow("mailto") << int(utMailto) << "abc"
                                << "mailto:abc";
        QTest::newRow("gopher") << int(utGopher) << "abc"
                                << "gopher://abc";
        // A prefix already in the address is not recognised; the type's prefix is put in front
        // regardless.
        QTest::newRow("prefix twice") << int(utHttp) << "http://abc"
                                      << "http://http://abc";
        // A blank is not an empty address, so the request is still made.
        QTest::newRow("single blank") << int(utHttp) << " "
                                      << "http:// ";
        QTest::newRow("nothing trimmed or escaped") << int(utFtp) << " a b%20\"c\" "
                                                    << "ftp:// a b%20\"c\" ";
        const QString longAddress = QString(160, u'g');
        QTest::newRow("160 characters") << int(utGopher) << longAddress << "gopher://" + longAddress;
        const QString veryLong = QString(5000, u'x');
        QTest::newRow("5000 characters") << int(utHttp) << veryLong << "http://" + veryLong;
    }
    void handedText()
    {
        QFETCH(int, type);
        QFETCH(QString, address);
        QFETCH(QString, expected);
        TURL url;
        url.setURLType(TURLType(type));
        url.setURL(address);
        QVERIFY(url.Execute());
        QCOMPARE(m_requests, QStringList{expected});
        if (QTest::currentDataTag() == QByteArray("160 characters"))
            QCOMPARE(m_requests.constFirst().size(), 169);
        // Execute changes neither property.
        QCOMPARE(url.URL(), address);
        QCOMPARE(int(url.URLType()), type);
    }

    void emptyAddressMakesNoRequest_data()
    {
        QTest::addColumn<int>("type");
        for (int i = 0; i <= int(utWais); ++i)
            QTest::addRow("%d", i) << i;
    }
    void emptyAddressMakesNoRequest()
    {
        QFETCH(int, type);
        TURL url;
        url.setURLType(TURLType(type));
        // The address is still at its default, empty. The prefix alone would be a non-empty text,
        // so the refusal has to come from looking at the address and not at the joined text.
        QVERIFY(!url.Execute());
        QVERIFY(m_requests.isEmpty());
    }

    void resultRule_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("accepted");
        // The border lies between 32 and 33, as with the Windows ShellExecute call: an answer
        // above 32 means accepted, while 32 itself, zero and negative numbers mean refused.
        QTest::newRow("33") << 33 << true;
        QTest::newRow("32") << 32 << false;
        QTest::newRow("no association") << ShellOpenNoAssociation << false;
        QTest::newRow("not found") << ShellOpenNotFound << false;
        QTest::newRow("zero") << 0 << false;
        QTest::newRow("negative") << -5 << false;
    }
    void resultRule()
    {
        QFETCH(int, answer);
        QFETCH(bool, accepted);
        m_answer = answer;
        TURL url;
        url.setURL(QStringLiteral("abc"));
        QCOMPARE(url.Execute(), accepted);
        // A refused request is not repeated.
        QCOMPARE(m_requests.size(), 1);
    }

    void propertiesThroughMetaObject()
    {
        TURL url;
        QVERIFY(url.setProperty("URL", QStringLiteral("example.org")));
        QVERIFY(url.setProperty("URLType", QVariant::fromValue(utTelnet)));
        QCOMPARE(url.URL(), QStringLiteral("example.org"));
        QCOMPARE(url.URLType(), utTelnet);
        url.setURLType(utTelnet);
        url.setURL(QStringLiteral("example.org"));
        QCOMPARE(url.URLType(), utTelnet);
        // Setting the properties, by name or by setter, opens nothing; that takes Execute.
        QVERIFY(m_requests.isEmpty());
    }

    // The default opener, with a stand-in xdg-open first on PATH: the call returns at once and the
    // outcome follows from the event loop.
    void defaultOpener_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("final");
        // The script writes its argument count and then its arguments, one to a line, into a file
        // named args beside itself. An address split at its blanks would show there as a count
        // above 1.
        const QString record =
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/args\"\n");
        QTest::newRow("exits 0") << record + "exit 0" << ShellOpenAccepted;
        QTest::newRow("exits 1") << record + "exit 1" << ShellOpenNoAssociation;
        // The script outlives the 1500 ms settle time, and an opener that has not failed by then
        // still counts as accepted.
        QTest::newRow("still running") << record + "sleep 5" << ShellOpenAccepted;
        // The script exists and is executable but its interpreter does not exist. Here the failure
        // is expected in the later outcome, while the call itself still answers ShellOpenAccepted;
        // compare defaultOpenerMissing, where the call's answer already tells.
        QTest::newRow("cannot be run") << QStringLiteral("#!/nonexistent/interpreter\n") << ShellOpenNotFound;
    }
    void defaultOpener()
    {
        QFETCH(QString, script);
        QFETCH(int, final);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        writeOpener(dir.path(), script);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()) + ":/usr/bin:/bin");
        setShellOpener({});
        setShellOpenSettleTime(1500);

        // Characters a shell would act on reach the opener untouched, as one argument.
        const QString address = QStringLiteral("abc def;$(touch x)`id`|&\"'*");
        // Stays empty until the callback runs, which keeps "no outcome yet" apart from any result
        // number.
        std::optional<int> outcome;
        QElapsedTimer clock;
        clock.start();
        const int answer = ShellOpen(QStringLiteral("http://") + address, QString(), QString(),
                                     SW_SHOWNOACTIVATE, [&outcome](int result) { outcome = result; });
        const qint64 returnedAfter = clock.elapsed();
        // PATH is restored before the results are checked, because a failed check returns from the
        // test at once.
        qputenv("PATH", oldPath);
        QCOMPARE(answer, ShellOpenAccepted);
        // Well inside the settle time: the call did not wait for the opener.
        QVERIFY2(returnedAfter < 1000, qPrintable(QString::number(returnedAfter)));
        // No events have been processed since the call, so a value here would mean that ShellOpen
        // ran the callback before returning.
        QVERIFY(!outcome);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000);
        QCOMPARE(*outcome, final);
        setShellOpenSettleTime(2000);

        // A script that could not be started has written no args file.
        if (final != ShellOpenNotFound) {
            QFile args(dir.filePath(QStringLiteral("args")));
            QVERIFY(args.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromLocal8Bit(args.readAll()), "1\nhttp://" + address + "\n");
            QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x"))));
        }
        // The opener is not our child any more: no zombie is left behind.
        int status = 0;
        // A finished child not yet collected would give its process id and a running one 0; -1
        // with ECHILD means that this process has no children at all.
        QCOMPARE(::waitpid(-1, &status, WNOHANG), pid_t(-1));
        QCOMPARE(errno, ECHILD);
    }

    void defaultOpenerMissing()
    {
        QTemporaryDir dir;
        const QByteArray oldPath = qgetenv("PATH");
        // The new directory is empty and is all of PATH, so there is no xdg-open to find.
        qputenv("PATH", QFile::encodeName(dir.path()));
        setShellOpener({});
        TURL url;
        QSignalSpy finished(&url, &TURL::launchFinished);
        url.setURL(QStringLiteral("abc"));
        const bool accepted = url.Execute();
        bool called = false;
        const int answer = ShellOpen(QStringLiteral("http://abc"), QString(), QString(), SW_SHOWNOACTIVATE,
                                     [&called](int) { called = true; });
        qputenv("PATH", oldPath);
        QVERIFY(!accepted);
        QCOMPARE(answer, ShellOpenNotFound);
        // A failure known at once is only the answer: no outcome follows.
        QTest::qWait(50);
        QVERIFY(!called);
        QCOMPARE(finished.count(), 0);
    }

    // Execute's answer is what is known at once; the final outcome arrives as launchFinished.
    void launchFinishedCarriesTheOutcome_data()
    {
        QTest::addColumn<int>("atOnce");
        QTest::addColumn<int>("later");
        QTest::addColumn<bool>("executeResult");
        QTest::addColumn<int>("emitted");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted later") << ShellOpenAccepted << ShellOpenAccepted << true << 1 << true;
        QTest::newRow("refused later") << ShellOpenAccepted << ShellOpenNoAssociation << true << 1 << false;
        // No callback is kept in this row, so its "later" and "accepted" values are not used.
        QTest::newRow("refused at once") << ShellOpenNotFound << 0 << false << 0 << false;
    }
    void launchFinishedCarriesTheOutcome()
    {
        QFETCH(int, atOnce);
        QFETCH(int, later);
        QFETCH(bool, executeResult);
        QFETCH(int, emitted);
        QFETCH(bool, accepted);
        // Keeps the callback until the test runs it, as an opener would that finishes after
        // Execute has returned.
        ShellOpenDone pending;
        QString handed;
        // The lambda refers to locals of this function and must not be called once it has
        // returned; cleanup puts the default opener back.
        setAsyncShellOpener(
            [&](const QString &file, const QString &, const QString &, int, ShellOpenDone done) {
                handed = file;
                if (atOnce > 32)
                    pending = std::move(done);
                return atOnce;
            });
        TURL url;
        QSignalSpy finished(&url, &TURL::launchFinished);
        url.setURLType(utMailto);
        url.setURL(QStringLiteral("abc"));
        QCOMPARE(url.Execute(), executeResult);
        QCOMPARE(handed, QStringLiteral("mailto:abc"));
        // Whatever Execute answered, the signal must wait for the callback.
        QCOMPARE(finished.count(), 0);
        if (pending)
            pending(later);
        QCOMPARE(finished.count(), emitted);
        if (emitted) {
            // The signal carries the full text with its prefix, then whether the final outcome was
            // acceptance.
            QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("mailto:abc"));
            QCOMPARE(finished.at(0).at(1).toBool(), accepted);
        }
    }

    // A synchronous opener's accepted answer also reaches the outcome, from the event loop.
    void synchronousOpenerOutcome()
    {
        TURL url;
        QSignalSpy finished(&url, &TURL::launchFinished);
        url.setURL(QStringLiteral("abc"));
        QVERIFY(url.Execute());
        // Even though the opener has already answered, nothing is emitted inside Execute. The
        // signal comes once QTRY_COMPARE lets the event loop run.
        QCOMPARE(finished.count(), 0);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(1).toBool(), true);
        QCOMPARE(m_requests, QStringList{QStringLiteral("http://abc")});
    }
};

QTEST_GUILESS_MAIN(TstTURL)
#include "tst_turl.moc"
