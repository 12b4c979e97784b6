// A round trip through a real browser: Linquary's bookmark export is what a scratch Firefox profile
// imports at its first start; once Firefox has quit, `linquary-cli import` of the profile's
// places.sqlite gives back every link, folder, title, date added and tag. Firefox is kept off the
// network (every request goes to a closed port on the loopback interface, and its updates, telemetry
// and start page are off). Skipped where firefox-esr is not installed.
#include "NotebookIO.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

namespace {

struct Run
{
    int exitCode = -1;
    QByteArray out, err;
};

Run cli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(LINQUARY_BINARY_DIR "/cli/linquary-cli"), args);
    if (!p.waitForFinished(120000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Every link of a dump as "folder path > title | address | date added | tags", from the JSON.
QStringList links(const QJsonArray &nodes, const QString &path)
{
    QStringList out;
    for (const QJsonValue &v : nodes) {
        const QJsonObject node = v.toObject();
        const QString text = node.value(QLatin1String("text")).toString();
        const QJsonObject meta = node.value(QLatin1String("meta")).toObject();
        const QJsonArray lines = node.value(QLatin1String("lines")).toArray();
        if (!lines.isEmpty()) {
            QStringList tags;
            for (const QJsonValue &t : meta.value(QLatin1String("tags")).toArray())
                tags << t.toString();
            tags.sort();
            out << QStringLiteral("%1 > %2 | %3 | %4 | %5")
                       .arg(path, text, lines.at(1).toString(), meta.value(QLatin1String("added")).toString(),
                            tags.join(u','));
        } else {
            out << QStringLiteral("%1 > [%2] %3")
                       .arg(path, text, meta.value(QLatin1String("added")).toString());
        }
        out += links(node.value(QLatin1String("children")).toArray(), path + u'/' + text);
    }
    return out;
}

} // namespace

class TestFirefox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTripThroughFirefox()
    {
        const QString firefox = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
        if (firefox.isEmpty())
            QSKIP("firefox-esr is not installed (make deps installs it): the round trip through a browser "
                  "was not tried");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        // A notebook with folders, links, dates added and tags, exported as Linquary exports it.
        const QString in = QStringLiteral(LINQUARY_FIXTURES "/firefox/in.html");
        const QString notebook = dir.filePath(QStringLiteral("nb.lqy"));
        Run r = cli({QStringLiteral("import"), in, notebook});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QString profile = dir.filePath(QStringLiteral("profile"));
        QVERIFY(QDir().mkpath(profile));
        r = cli({QStringLiteral("export"), notebook, profile + QStringLiteral("/bookmarks.html")});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(QFile::copy(QStringLiteral(LINQUARY_FIXTURES "/firefox/user.js"),
                            profile + QStringLiteral("/user.js")));
        const Run before = cli({QStringLiteral("dump"), notebook});
        QCOMPARE(before.exitCode, 0);

        QProcess browser;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("MOZ_HEADLESS"), QStringLiteral("1"));
        env.insert(QStringLiteral("MOZ_CRASHREPORTER_DISABLE"), QStringLiteral("1"));
        env.remove(QStringLiteral("DISPLAY"));
        browser.setProcessEnvironment(env);
        browser.setProcessChannelMode(QProcess::MergedChannels);
        browser.start(firefox, {QStringLiteral("--headless"), QStringLiteral("--no-remote"),
                                QStringLiteral("--profile"), profile, QStringLiteral("about:blank")});
        QVERIFY2(browser.waitForStarted(60000), qPrintable(browser.errorString()));
        // Firefox turns the import's preference off once the import is done and saves its preferences.
        const auto imported = [&profile] {
            QFile prefs(profile + QStringLiteral("/prefs.js"));
            return prefs.open(QIODevice::ReadOnly) &&
                   prefs.readAll().contains("\"browser.places.importBookmarksHTML\", false");
        };
        QTRY_VERIFY_WITH_TIMEOUT(imported() || browser.state() == QProcess::NotRunning, 180000);
        // A polite quit, so that Places writes everything out.
        browser.terminate();
        if (!browser.waitForFinished(120000)) {
            browser.kill();
            browser.waitForFinished(30000);
            QFAIL("Firefox did not quit when asked");
        }
        QVERIFY2(imported(), browser.readAll().right(2000).constData());

        const QString back = dir.filePath(QStringLiteral("back.lqy"));
        r = cli({QStringLiteral("import"), profile + QStringLiteral("/places.sqlite"), back});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const Run after = cli({QStringLiteral("dump"), back});
        QCOMPARE(after.exitCode, 0);

        // What went in: the exported notebook's one model, a folder of the bookmark file.
        const QJsonObject model = QJsonDocument::fromJson(before.out)
                                      .object()
                                      .value(QLatin1String("models"))
                                      .toArray()
                                      .at(0)
                                      .toObject();
        // What came back: Firefox puts the imported folder into its Bookmarks Menu.
        const auto children = [](const QJsonObject &node) {
            return node.value(QLatin1String("children")).toArray();
        };
        QJsonObject folder;
        const QJsonArray roots = children(QJsonDocument::fromJson(after.out)
                                              .object()
                                              .value(QLatin1String("models"))
                                              .toArray()
                                              .at(0)
                                              .toObject());
        for (const QJsonValue &root : roots) {
            if (root.toObject()
                    .value(QLatin1String("meta"))
                    .toObject()
                    .value(QLatin1String("browserId"))
                    .toString() != QLatin1String("firefox:menu________"))
                continue;
            for (const QJsonValue &v : children(root.toObject()))
                if (v.toObject().value(QLatin1String("text")) == model.value(QLatin1String("text")))
                    folder = v.toObject();
        }
        QVERIFY2(!folder.isEmpty(), after.out.constData());
        const QStringList expected = links(children(model), QString());
        QCOMPARE(expected.size(), 5);
        QCOMPARE(links(children(folder), QString()), expected);
    }
};

QTEST_GUILESS_MAIN(TestFirefox)
#include "tst_firefox.moc"
