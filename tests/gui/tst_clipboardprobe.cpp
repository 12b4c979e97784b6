// Tests of the clipboard owner's probe against a real X server of the test's own (Xvfb) and a real
// owner (xclip), frozen with SIGSTOP as a hung program would be.
#include "ClipboardProbe.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>

using namespace std::chrono_literals;

class TstClipboardProbe : public QObject
{
    Q_OBJECT

private:
    QProcess m_server;
    QByteArray m_display;

    static bool started(QProcess &process, const QString &program, const QStringList &args)
    {
        process.start(program, args);
        return process.waitForStarted(10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
            QSKIP("Xvfb and xclip are needed (make deps installs them)");
        // The server picks a free display and tells it on standard output. It never resets: a reset,
        // which comes when its last client leaves, refuses new connections while it lasts, and on a
        // busy machine that is long enough for the next question to find no server.
        QVERIFY(started(m_server, xvfb,
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                         QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("320x240x24")}));
        QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine() || m_server.state() != QProcess::Running, 30000);
        const QByteArray number = m_server.readLine().trimmed();
        QVERIFY2(!number.isEmpty(), m_server.readAllStandardError().constData());
        m_display = ':' + number;
    }
    void cleanupTestCase()
    {
        if (m_server.state() == QProcess::Running) {
            m_server.terminate();
            m_server.waitForFinished(10000);
        }
    }

    void emptyClipboardAnswers()
    {
        QCOMPARE(ClipboardProbe::askX11(m_display, 1500ms), ClipboardProbe::Answer::Answers);
    }

    // An owner that answers is told from one that is frozen; thawed, it answers again.
    void frozenOwnerIsSilent()
    {
        QProcess owner;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        owner.setProcessEnvironment(env);
        // In the foreground (-quiet), so the process is the owner itself.
        QVERIFY(started(owner, QStringLiteral("xclip"),
                        {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                         QStringLiteral("-i")}));
        owner.write("https://example.org/\n");
        owner.closeWriteChannel();
        // Owned once another program can read it.
        const auto readBack = [&env] {
            QProcess reader;
            reader.setProcessEnvironment(env);
            reader.start(QStringLiteral("xclip"),
                         {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
            reader.waitForFinished(10000);
            return reader.readAllStandardOutput();
        };
        QTRY_COMPARE_WITH_TIMEOUT(readBack(), QByteArray("https://example.org/\n"), 30000);
        QCOMPARE(ClipboardProbe::askX11(m_display, 5000ms), ClipboardProbe::Answer::Answers);

        const pid_t pid = pid_t(owner.processId());
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        QCOMPARE(ClipboardProbe::askX11(m_display, 500ms), ClipboardProbe::Answer::Silent);
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QTRY_COMPARE_WITH_TIMEOUT(ClipboardProbe::askX11(m_display, 5000ms), ClipboardProbe::Answer::Answers,
                                  30000);
        owner.kill();
        owner.waitForFinished(10000);
    }

    void noDisplayIsUnknown()
    {
        QCOMPARE(ClipboardProbe::askX11(QByteArrayLiteral(":65000"), 500ms), ClipboardProbe::Answer::Unknown);
    }
};

QTEST_GUILESS_MAIN(TstClipboardProbe)
#include "tst_clipboardprobe.moc"
