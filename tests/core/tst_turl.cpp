// Tests of TURL: the text handed to the opener, the empty-address rule, the result rule and the
// default opener (a stand-in xdg-open on PATH).
#include "TURL.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/wait.h>

class TstTURL : public QObject
{
    Q_OBJECT

private:
    QStringList m_requests;
    int m_answer = ShellOpenAccepted;

    // A stand-in opener on PATH that records its arguments, one per line, and exits with code.
    static void writeOpener(const QString &dir, const QString &body)
    {
        QFile script(dir + QStringLiteral("/xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + body.toUtf8() + "\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

private Q_SLOTS:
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
    void cleanup() { setShellOpener({}); }

    void defaults()
    {
        TURL url;
        QCOMPARE(url.URLType(), utHttp);
        QVERIFY(url.URL().isEmpty());
        QCOMPARE(url.property("URLType").value<TURLType>(), utHttp);
    }

    void prefixes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("prefix");
        const char *expected[] = {"file://", "ftp://", "gopher://", "http://", "https://",
                                  "mailto:", "news:",  "telnet:",   "wais:"};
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
        QTest::newRow("prefix twice") << int(utHttp) << "http://abc"
                                      << "http://http://abc";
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
        QVERIFY(!url.Execute());
        QVERIFY(m_requests.isEmpty());
    }

    void resultRule_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("accepted");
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
        QVERIFY(m_requests.isEmpty());
    }

    // The default opener, with a stand-in xdg-open first on PATH.
    void defaultOpener_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("result");
        QTest::newRow("exits 0") << "printf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/args\"; exit 0"
                                 << ShellOpenAccepted;
        QTest::newRow("no handler") << "printf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/args\"; exit 3"
                                    << ShellOpenNoAssociation;
        QTest::newRow("still running")
            << "printf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/args\"; sleep 4" << ShellOpenAccepted;
    }
    void defaultOpener()
    {
        QFETCH(QString, body);
        QFETCH(int, result);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        writeOpener(dir.path(), body);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()) + ":/usr/bin:/bin");
        setShellOpener({});

        // Characters a shell would act on reach the opener untouched, as one argument.
        const QString address = QStringLiteral("abc def;$(touch x)`id`|&\"'*");
        const int answer =
            ShellOpen(QStringLiteral("http://") + address, QString(), QString(), SW_SHOWNOACTIVATE);
        qputenv("PATH", oldPath);
        QCOMPARE(answer, result);

        QFile args(dir.filePath(QStringLiteral("args")));
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(args.readAll()), "1\nhttp://" + address + "\n");
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x"))));
        // The opener is not our child any more: no zombie is left behind.
        int status = 0;
        QCOMPARE(::waitpid(-1, &status, WNOHANG), pid_t(-1));
        QCOMPARE(errno, ECHILD);
    }

    void defaultOpenerMissing()
    {
        QTemporaryDir dir;
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()));
        setShellOpener({});
        TURL url;
        url.setURL(QStringLiteral("abc"));
        const bool accepted = url.Execute();
        const int answer = ShellOpen(QStringLiteral("http://abc"), QString(), QString(), SW_SHOWNOACTIVATE);
        qputenv("PATH", oldPath);
        QVERIFY(!accepted);
        QCOMPARE(answer, ShellOpenNotFound);
    }
};

QTEST_GUILESS_MAIN(TstTURL)
#include "tst_turl.moc"
