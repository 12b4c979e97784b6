// Tests of the link checker against an HTTP server on loopback that the test starts: the status each
// kind of answer gives, redirects, the limits on requests at once, what is sent, the snapshot and the
// stale marks, the reports, the reply interpreter's hostile inputs, and `linquary-cli check-links`.
#include "ArchiveReply.h"
#include "LinkChecker.h"
#include "LinkConnection.h"
#include "LinkReply.h"
#include "LinkReport.h"
#include "LoopbackHttpServer.h"
#include "NotebookIO.h"
#include "NotebookModel.h"
#include "OpenFileLimit.h"
#include "OpenFileLimitForTest.h"
#include "WebArchive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using Route = LoopbackHttpServer::Route;

Q_DECLARE_METATYPE(LinkStatus)
Q_DECLARE_METATYPE(LinkDetail)
Q_DECLARE_METATYPE(LinkHealth)
Q_DECLARE_METATYPE(ArchiveAvailability::Kind)
Q_DECLARE_METATYPE(ArchiveResult::Outcome)

namespace {

Route answer(int status, const QByteArray &location = {})
{
    Route route;
    route.status = status;
    route.location = location;
    return route;
}

LinkTarget targetFor(const QString &url)
{
    LinkTarget target;
    target.path = QStringLiteral("Model / ") + url;
    target.kind = QStringLiteral("Http");
    target.address = url;
    target.url = url;
    return target;
}

// The sockets this process holds open, ends of the test's own server included.
int openSockets()
{
    int count = 0;
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    while (const dirent *entry = ::readdir(dir)) {
        char link[64] = {};
        const QByteArray path = QByteArray("/proc/self/fd/") + entry->d_name;
        if (::readlink(path.constData(), link, sizeof link - 1) > 0 && qstrncmp(link, "socket:", 7) == 0)
            ++count;
    }
    ::closedir(dir);
    return count;
}

} // namespace

class TstLinkChecker : public QObject
{
    Q_OBJECT

private:
    LoopbackHttpServer m_server;
    quint16 m_port = 0;

    QString url(const char *path, const char *host = "127.0.0.1", quint16 port = 0) const
    {
        return QStringLiteral("http://%1:%2%3")
            .arg(QLatin1String(host))
            .arg(port ? port : m_port)
            .arg(QLatin1String(path));
    }

    // Runs one check to its end.
    static std::vector<LinkCheckResult> check(const std::vector<LinkTarget> &targets,
                                              const LinkChecker::Options &options = {})
    {
        LinkChecker checker;
        checker.setOptions(options);
        QSignalSpy finished(&checker, &LinkChecker::finished);
        checker.start(targets);
        if (!finished.wait(30000))
            qWarning("the check did not finish");
        return checker.results();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // A proxy from the environment would be a closed port: checks that pass prove it is not used.
        qputenv("http_proxy", "http://127.0.0.1:9");
        qputenv("https_proxy", "http://127.0.0.1:9");
        qputenv("no_proxy", "");
        // One port on four loopback addresses; another program may hold it on one of them.
        for (int attempt = 0; attempt < 20 && !m_port; ++attempt) {
            m_server.stop();
            m_port = m_server.listen();
            for (const char *host : {"127.0.0.2", "127.0.0.3", "127.0.0.4"})
                if (m_port && m_server.listen(QLatin1String(host), m_port) != m_port)
                    m_port = 0;
        }
        QVERIFY(m_port);

        m_server.setRoute("/ok", answer(200));
        m_server.setRoute("/no-content", answer(204));
        m_server.setRoute("/moved301", answer(301, "/ok"));
        m_server.setRoute("/moved308", answer(308, url("/ok", "127.0.0.2").toLatin1()));
        m_server.setRoute("/chain1", answer(302, "/chain2"));
        m_server.setRoute("/chain2", answer(302, "chain3"));
        m_server.setRoute("/chain3", answer(200));
        m_server.setRoute("/mixed", answer(301, "/chain2"));
        m_server.setRoute("/see-other", answer(303, "/ok"));
        m_server.setRoute("/temporary307", answer(307, "/ok"));
        m_server.setRoute("/loop1", answer(302, "/loop2"));
        m_server.setRoute("/loop2", answer(302, "/loop1"));
        m_server.setRoute("/self", answer(301, "/self#again"));
        for (int i = 0; i < 11; ++i)
            m_server.setRoute("/hop" + QByteArray::number(i),
                              answer(301, "/hop" + QByteArray::number(i + 1)));
        m_server.setRoute("/hop11", answer(200));
        m_server.setRoute("/missing", answer(404));
        m_server.setRoute("/gone", answer(410));
        m_server.setRoute("/broken", answer(500));
        m_server.setRoute("/unavailable", answer(503));
        m_server.setRoute("/private", answer(401, {}));
        m_server.setRoute("/forbidden", answer(403));
        m_server.setRoute("/teapot", answer(418));
        Route noHead = answer(200);
        noHead.headStatus = 405;
        m_server.setRoute("/no-head", noHead);
        noHead.headStatus = 501;
        m_server.setRoute("/head-not-implemented", noHead);
        noHead.headStatus = 403;
        m_server.setRoute("/head-forbidden", noHead);
        Route endless = answer(200);
        endless.headStatus = 405;
        endless.endlessBody = true;
        m_server.setRoute("/endless", endless);
        Route silent;
        silent.neverAnswer = true;
        m_server.setRoute("/silent", silent);
        Route malformed;
        malformed.rawStatusLine = "HTTP/1.1 abc";
        m_server.setRoute("/malformed", malformed);
        malformed.rawStatusLine = "SPDY/9 200 OK";
        m_server.setRoute("/not-http", malformed);
        m_server.setRoute("/to-javascript", answer(302, "javascript:alert(1)"));
        m_server.setRoute("/to-file", answer(301, "file:///etc/passwd"));
        m_server.setRoute("/no-location", answer(301));
        m_server.setRoute("/huge-location", answer(302, "/" + QByteArray(20000, 'a')));
        Route cookie = answer(200);
        cookie.headers = "Set-Cookie: session=secret; Path=/\r\n";
        m_server.setRoute("/cookie", cookie);
        Route endlessHeaders;
        endlessHeaders.endlessHeaders = true;
        m_server.setRoute("/endless-headers", endlessHeaders);
        endlessHeaders.trickleMs = 20;
        m_server.setRoute("/trickling-headers", endlessHeaders);
        Route large = answer(200);
        large.headers = QByteArray("X-Large: " + QByteArray(90, 'x') + "\r\n").repeated(600);
        m_server.setRoute("/60k-headers", large);
        large.headers = large.headers.repeated(2);
        m_server.setRoute("/120k-headers", large);
        Route raw;
        raw.rawStatusLine = "HTTP/1.1 103 Early Hints\r\nLink: </s.css>\r\n\r\nHTTP/1.1 200 OK";
        m_server.setRoute("/interim", raw);
        raw.rawStatusLine = "HTTP/1.0 404";
        m_server.setRoute("/http10", raw);
    }

    // What each kind of answer is reported as.
    void statuses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<LinkStatus>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("final");

        QTest::newRow("200") << url("/ok") << LinkStatus::Ok << 200 << QString();
        QTest::newRow("204") << url("/no-content") << LinkStatus::Ok << 204 << QString();
        QTest::newRow("301 to another path") << url("/moved301") << LinkStatus::Moved << 200 << url("/ok");
        QTest::newRow("308 to another host")
            << url("/moved308") << LinkStatus::Moved << 200 << url("/ok", "127.0.0.2");
        QTest::newRow("302 302 200") << url("/chain1") << LinkStatus::Redirected << 200 << url("/chain3");
        QTest::newRow("301 then 302") << url("/mixed") << LinkStatus::Redirected << 200 << url("/chain3");
        QTest::newRow("303") << url("/see-other") << LinkStatus::Redirected << 200 << url("/ok");
        QTest::newRow("307") << url("/temporary307") << LinkStatus::Redirected << 200 << url("/ok");
        QTest::newRow("loop") << url("/loop1") << LinkStatus::RedirectLoop << 302 << url("/loop1");
        QTest::newRow("to itself") << url("/self") << LinkStatus::RedirectLoop << 301 << url("/self#again");
        QTest::newRow("10 hops") << url("/hop1") << LinkStatus::Moved << 200 << url("/hop11");
        QTest::newRow("11 hops") << url("/hop0") << LinkStatus::RedirectLoop << 301 << url("/hop11");
        QTest::newRow("404") << url("/missing") << LinkStatus::NotFound << 404 << QString();
        QTest::newRow("410") << url("/gone") << LinkStatus::Gone << 410 << QString();
        QTest::newRow("500") << url("/broken") << LinkStatus::ServerError << 500 << QString();
        QTest::newRow("503") << url("/unavailable") << LinkStatus::ServerError << 503 << QString();
        QTest::newRow("401, no credentials asked")
            << url("/private") << LinkStatus::HttpError << 401 << QString();
        QTest::newRow("403 on HEAD and GET")
            << url("/forbidden") << LinkStatus::HttpError << 403 << QString();
        QTest::newRow("418") << url("/teapot") << LinkStatus::HttpError << 418 << QString();
        QTest::newRow("HEAD 405 then GET 200") << url("/no-head") << LinkStatus::Ok << 200 << QString();
        QTest::newRow("HEAD 501 then GET 200")
            << url("/head-not-implemented") << LinkStatus::Ok << 200 << QString();
        QTest::newRow("HEAD 403 then GET 200")
            << url("/head-forbidden") << LinkStatus::Ok << 200 << QString();
        QTest::newRow("GET body never read") << url("/endless") << LinkStatus::Ok << 200 << QString();
        QTest::newRow("never answers") << url("/silent") << LinkStatus::Timeout << 0 << QString();
        QTest::newRow("malformed status line") << url("/malformed") << LinkStatus::BadReply << 0 << QString();
        QTest::newRow("not HTTP") << url("/not-http") << LinkStatus::BadReply << 0 << QString();
        QTest::newRow("headers without end")
            << url("/endless-headers") << LinkStatus::BadReply << 0 << QString();
        QTest::newRow("headers trickling without end")
            << url("/trickling-headers") << LinkStatus::Timeout << 0 << QString();
        QTest::newRow("60 KiB of headers") << url("/60k-headers") << LinkStatus::Ok << 200 << QString();
        QTest::newRow("120 KiB of headers") << url("/120k-headers") << LinkStatus::BadReply << 0 << QString();
        QTest::newRow("103 before 200") << url("/interim") << LinkStatus::Ok << 200 << QString();
        QTest::newRow("HTTP/1.0 without reason")
            << url("/http10") << LinkStatus::NotFound << 404 << QString();
        QTest::newRow("redirect to javascript:")
            << url("/to-javascript") << LinkStatus::BadRedirect << 302 << QString();
        QTest::newRow("redirect to file:") << url("/to-file") << LinkStatus::BadRedirect << 301 << QString();
        QTest::newRow("redirect without Location")
            << url("/no-location") << LinkStatus::BadRedirect << 301 << QString();
        QTest::newRow("huge Location")
            << url("/huge-location") << LinkStatus::BadRedirect << 302 << QString();
        // An impossible port is no address to check, not the default port.
        for (const char *port : {"99999", "65536", "-5", "80a", " 80"})
            QTest::newRow(qPrintable(QStringLiteral("port '%1'").arg(QLatin1String(port))))
                << QStringLiteral("http://127.0.0.1:%1/x").arg(QLatin1String(port)) << LinkStatus::BadAddress
                << 0 << QString();
        QTest::newRow("impossible port with credentials")
            << QStringLiteral("http://user:pw@127.0.0.1:99999/x") << LinkStatus::BadAddress << 0 << QString();
        QTest::newRow("name that does not resolve")
            << QStringLiteral("http://host.invalid/") << LinkStatus::NoSuchHost << 0 << QString();
    }
    void statuses()
    {
        QFETCH(QString, address);
        QFETCH(LinkStatus, status);
        QFETCH(int, code);
        QFETCH(QString, final);
        LinkChecker::Options options;
        options.timeoutMs = 700;
        const std::vector<LinkCheckResult> results = check({targetFor(address)}, options);
        QCOMPARE(results.size(), size_t(1));
        const LinkCheckResult &r = results.front();
        QVERIFY2(r.status == status, qPrintable(linkStatusText(r.status) + QLatin1String(": ") +
                                                linkDetailEnglishText(r.detail)));
        QCOMPARE(r.httpCode, code);
        QCOMPARE(r.finalUrl, final);
        // The first redirect's own code is kept apart from the last answer's.
        if (final.isEmpty())
            QCOMPARE(r.redirectCode, 0);
        else
            QVERIFY2(r.redirectCode >= 301 && r.redirectCode <= 308,
                     qPrintable(QString::number(r.redirectCode)));
    }

    void refused()
    {
        quint16 closed = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            closed = probe.serverPort();
        }
        const std::vector<LinkCheckResult> results = check({targetFor(url("/", "127.0.0.1", closed))});
        QCOMPARE(linkStatusText(results.front().status), QStringLiteral("Refused"));
    }

    // An https address whose server answers in plain text.
    void tlsError()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        QTcpServer plain;
        QVERIFY(plain.listen(QHostAddress::LocalHost));
        connect(&plain, &QTcpServer::newConnection, &plain, [&plain] {
            while (QTcpSocket *socket = plain.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
                    socket->disconnectFromHost();
                });
        });
        LinkChecker::Options options;
        options.timeoutMs = 3000;
        const std::vector<LinkCheckResult> results =
            check({targetFor(QStringLiteral("https://127.0.0.1:%1/ok").arg(plain.serverPort()))}, options);
        QVERIFY2(results.front().status == LinkStatus::TlsError,
                 qPrintable(linkStatusText(results.front().status) + QLatin1String(": ") +
                            linkDetailEnglishText(results.front().detail)));
    }

    // HEAD first; GET only after a refused HEAD; the body is not waited for.
    void methods()
    {
        m_server.clearCounts();
        check({targetFor(url("/ok")), targetFor(url("/no-head"))});
        QStringList seen;
        for (const LoopbackHttpServer::Request &r : m_server.requests())
            seen << QString::fromLatin1(r.method + ' ' + r.path);
        seen.sort();
        QCOMPARE(seen, (QStringList{"GET /no-head", "HEAD /no-head", "HEAD /ok"}));
    }

    // The user agent names the program; no cookie is kept or sent; credentials in an address are not sent.
    void whatIsSent()
    {
        m_server.clearCounts();
        check({targetFor(url("/cookie"))});
        check({targetFor(url("/cookie")),
               targetFor(QStringLiteral("http://user:secret@127.0.0.1:%1/ok").arg(m_port))});
        const std::vector<LoopbackHttpServer::Request> requests = m_server.requests();
        QCOMPARE(requests.size(), size_t(3));
        for (const LoopbackHttpServer::Request &r : requests) {
            QCOMPARE(r.headers.value("user-agent"), QByteArray("Linquary/" LINQUARY_VERSION " (link check)"));
            QVERIFY(!r.headers.contains("cookie"));
            QVERIFY(!r.headers.contains("authorization"));
        }
    }

    // The limits on requests at once, as the server counts them.
    void limits_data()
    {
        QTest::addColumn<int>("hosts");
        QTest::addColumn<int>("inFlight");
        QTest::addColumn<int>("perHost");
        QTest::addColumn<int>("expectedTotal");
        QTest::addColumn<int>("expectedPerHost");
        QTest::newRow("4 hosts, 16 at once, 2 per host") << 4 << 16 << 2 << 8 << 2;
        QTest::newRow("2 hosts, 3 at once, 2 per host") << 2 << 3 << 2 << 3 << 2;
        QTest::newRow("4 hosts, 16 at once, 1 per host") << 4 << 16 << 1 << 4 << 1;
        QTest::newRow("4 hosts, 5 at once, 4 per host") << 4 << 5 << 4 << 5 << 2;
        QTest::newRow("4 hosts, 16 at once, 8 per host") << 4 << 16 << 8 << 16 << 4;
    }
    void limits()
    {
        QFETCH(int, hosts);
        QFETCH(int, inFlight);
        QFETCH(int, perHost);
        QFETCH(int, expectedTotal);
        QFETCH(int, expectedPerHost);
        std::vector<LinkTarget> targets;
        const char *hostNames[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"};
        for (int i = 0; i < 40; ++i)
            targets.push_back(targetFor(
                url(QStringLiteral("/page%1").arg(i).toLatin1().constData(), hostNames[i % hosts])));
        m_server.clearCounts();
        m_server.setDelay(60);
        LinkChecker::Options options;
        options.maxInFlight = inFlight;
        options.maxPerHost = perHost;
        const std::vector<LinkCheckResult> results = check(targets, options);
        m_server.setDelay(0);
        for (const LinkCheckResult &r : results)
            QCOMPARE(r.status, LinkStatus::Ok);
        QCOMPARE(m_server.requestCount(), 40);
        QCOMPARE(m_server.maxConcurrentPerHost(), expectedPerHost);
        QCOMPARE(m_server.maxConcurrent(), expectedTotal);
    }

    // 1,200 hosts under a soft limit of 256 open files: no false error, and the check holds about as
    // many sockets as it has requests in flight (the server's ends of them are counted too).
    void manyHosts()
    {
        LoopbackHttpServer server;
        const quint16 port = server.listen(QStringLiteral("0.0.0.0"));
        QVERIFY(port);
        OpenFileLimitForTest limit;
        QVERIFY(limit.isKnown());
        QVERIFY(limit.setSoft(std::min<rlim_t>(limit.saved().rlim_cur, 256)));

        std::vector<LinkTarget> targets;
        for (int i = 0; i < 1200; ++i)
            targets.push_back(targetFor(
                QStringLiteral("http://127.0.%1.%2:%3/page").arg(1 + i / 250).arg(1 + i % 250).arg(port)));
        const int before = openSockets();
        int most = before;
        LinkChecker checker;
        connect(&checker, &LinkChecker::resultChanged, this,
                [&most] { most = std::max(most, openSockets()); });
        QSignalSpy finished(&checker, &LinkChecker::finished);
        checker.start(targets);
        QVERIFY(finished.wait(60000));
        int ok = 0;
        for (const LinkCheckResult &r : checker.results()) {
            if (r.status != LinkStatus::Ok && ok >= 0) {
                qWarning("%s: %s %s", qPrintable(r.target.url), qPrintable(linkStatusText(r.status)),
                         qPrintable(linkDetailEnglishText(r.detail)));
                ok = -1000000;
            }
            ++ok;
        }
        QCOMPARE(ok, 1200);
        QCOMPARE(server.requestCount(), 1200);
        QVERIFY2(most - before <= 48, qPrintable(QStringLiteral("%1 sockets at once").arg(most - before)));
    }

    // A host streaming an endless head among 30 that answer at once: the 30 are reported as they are,
    // the endless ones are cut at the cap, and nothing of the check is left once it is done.
    void endlessHeadersDoNotStall()
    {
        LoopbackHttpServer server;
        server.startThread();
        const quint16 port = server.listen(QStringLiteral("0.0.0.0"));
        QVERIFY(port);
        Route endless;
        endless.endlessHeaders = true;
        server.setRoute("/endless", endless);
        std::vector<LinkTarget> targets;
        for (int i = 0; i < 4; ++i)
            targets.push_back(targetFor(QStringLiteral("http://127.0.0.50:%1/endless").arg(port)));
        for (int i = 0; i < 30; ++i)
            targets.push_back(targetFor(QStringLiteral("http://127.0.0.%1:%2/ok").arg(10 + i).arg(port)));
        LinkChecker checker;
        QSignalSpy finished(&checker, &LinkChecker::finished);
        checker.start(targets);
        QVERIFY(finished.wait(60000));
        for (const LinkCheckResult &r : checker.results()) {
            const bool cut = r.target.url.endsWith(QLatin1String("/endless"));
            QVERIFY2(r.status == (cut ? LinkStatus::BadReply : LinkStatus::Ok),
                     qPrintable(r.target.url + QLatin1String(": ") + linkStatusText(r.status) +
                                QLatin1String(" ") + linkDetailEnglishText(r.detail)));
            if (cut)
                QVERIFY((r.detail == LinkDetail{LinkDetailKind::HeadersTooLarge, {}}));
        }
        QTRY_VERIFY(checker.findChildren<QObject *>().isEmpty());
    }

    // What a request sends: nothing injected from the address, no credentials, no fragment.
    void requestBytes_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("head");
        QTest::addColumn<QByteArray>("firstLines");
        QTest::newRow("plain") << "http://h.test/a/b?q=1#frag" << true
                               << QByteArray("HEAD /a/b?q=1 HTTP/1.1\r\nHost: h.test\r\n");
        QTest::newRow("GET, no path")
            << "https://h.test" << false << QByteArray("GET / HTTP/1.1\r\nHost: h.test\r\n");
        QTest::newRow("other port") << "http://h.test:8080/x" << true
                                    << QByteArray("HEAD /x HTTP/1.1\r\nHost: h.test:8080\r\n");
        QTest::newRow("default port written")
            << "https://h.test:443/x" << true << QByteArray("HEAD /x HTTP/1.1\r\nHost: h.test\r\n");
        QTest::newRow("credentials") << "http://user:pw@h.test/x" << true
                                     << QByteArray("HEAD /x HTTP/1.1\r\nHost: h.test\r\n");
        QTest::newRow("IPv6") << "http://[::1]:81/x" << true
                              << QByteArray("HEAD /x HTTP/1.1\r\nHost: [::1]:81\r\n");
        QTest::newRow("international name")
            << QStringLiteral("http://b\u00fccher.test/\u00e4") << true
            << QByteArray("HEAD /%C3%A4 HTTP/1.1\r\nHost: xn--bcher-kva.test\r\n");
        QTest::newRow("CR LF in the path")
            << "http://h.test/a\r\nX-Evil: 1" << true
            << QByteArray("HEAD /a%0D%0AX-Evil:%201 HTTP/1.1\r\nHost: h.test\r\n");
        QTest::newRow("CR LF in the query")
            << "http://h.test/?a\r\n\r\nGET / HTTP/1.1" << true
            << QByteArray("HEAD /?a%0D%0A%0D%0AGET%20/%20HTTP/1.1 HTTP/1.1\r\n");
        QTest::newRow("NUL and space") << QStringLiteral("http://h.test/a%1b c").arg(QChar(0)) << true
                                       << QByteArray("HEAD /a%00b%20c HTTP/1.1\r\n");
        QTest::newRow("CR LF in the host") << "http://h.test\r\nX: y/" << true << QByteArray();
        QTest::newRow("no host") << "http:///x" << true << QByteArray();
        QTest::newRow("not http") << "ftp://h.test/x" << true << QByteArray();
    }
    void requestBytes()
    {
        QFETCH(QString, address);
        QFETCH(bool, head);
        QFETCH(QByteArray, firstLines);
        const QByteArray bytes = linkRequestBytes(
            QUrl(address, QUrl::TolerantMode).adjusted(QUrl::RemoveUserInfo), head, "UA\r\nX: 1");
        if (firstLines.isEmpty()) {
            QCOMPARE(bytes, QByteArray());
            return;
        }
        QVERIFY2(bytes.startsWith(firstLines), bytes.constData());
        QVERIFY(bytes.endsWith("\r\nUser-Agent: UA??X: 1\r\nAccept: */*\r\nConnection: close\r\n\r\n"));
        QCOMPARE(bytes.count("\r\n"), 6);
        QVERIFY(!bytes.contains("pw") && !bytes.contains("frag") && !bytes.contains('\0'));
    }

    // The head of an answer as the checker reads it, hostile ones included.
    void replyHead_data()
    {
        using State = LinkReplyHead::State;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location");
        QTest::newRow("200") << QByteArray("HTTP/1.1 200 OK\r\nServer: x\r\n\r\nbody") << int(State::Complete)
                             << 200 << QByteArray();
        QTest::newRow("bare LF") << QByteArray("HTTP/1.1 301 Moved\nlocation:  /b \n\n")
                                 << int(State::Complete) << 301 << QByteArray("/b");
        QTest::newRow("first Location counts")
            << QByteArray("HTTP/1.1 302 X\r\nLOCATION: /one\r\nLocation: /two\r\n\r\n")
            << int(State::Complete) << 302 << QByteArray("/one");
        QTest::newRow("folded line is no Location")
            << QByteArray("HTTP/1.1 302 X\r\nX-A: 1\r\n Location: /evil\r\n\r\n") << int(State::Complete)
            << 302 << QByteArray();
        QTest::newRow("NUL in a value") << QByteArray("HTTP/1.1 302 X\r\nLocation: /a\0b\r\n\r\n", 34)
                                        << int(State::Complete) << 302 << QByteArray("/a\0b", 4);
        QTest::newRow("100 then 404") << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 No\r\n\r\n")
                                      << int(State::Complete) << 404 << QByteArray();
        QTest::newRow("101 is final")
            << QByteArray("HTTP/1.1 101 Switching\r\n\r\n") << int(State::Complete) << 101 << QByteArray();
        QTest::newRow("a status below 100")
            << QByteArray("HTTP/6.0 044  x\n\n") << int(State::Malformed) << 0 << QByteArray();
        QTest::newRow("status line only so far")
            << QByteArray("HTTP/1.1 200 OK\r\n") << int(State::Incomplete) << 0 << QByteArray();
        QTest::newRow("a few bytes so far")
            << QByteArray("HTT") << int(State::Incomplete) << 0 << QByteArray();
        QTest::newRow("nothing yet") << QByteArray() << int(State::Incomplete) << 0 << QByteArray();
        QTest::newRow("letters for a code")
            << QByteArray("HTTP/1.1 abc\r\n\r\n") << int(State::Malformed) << 0 << QByteArray();
        QTest::newRow("four digits") << QByteArray("HTTP/1.1 2000 OK\r\n\r\n") << int(State::Malformed) << 0
                                     << QByteArray();
        QTest::newRow("two digits") << QByteArray("HTTP/1.1 20\r\n\r\n") << int(State::Malformed) << 0
                                    << QByteArray();
        QTest::newRow("other protocol")
            << QByteArray("SPDY/9 200 OK\r\n\r\n") << int(State::Malformed) << 0 << QByteArray();
        QTest::newRow("other protocol, no line end yet")
            << QByteArray("SSH-2.0-OpenSSH") << int(State::Malformed) << 0 << QByteArray();
        QTest::newRow("HTML without a head")
            << QByteArray("<html>") << int(State::Malformed) << 0 << QByteArray();
        QTest::newRow("empty line first")
            << QByteArray("\r\nHTTP/1.1 200 OK\r\n\r\n") << int(State::Malformed) << 0 << QByteArray();
        const QByteArray line = "X-Filler: " + QByteArray(54, 'x') + "\r\n";
        QTest::newRow("head just under the cap") << "HTTP/1.1 200 OK\r\n" + line.repeated(990) + "\r\n"
                                                 << int(State::Complete) << 200 << QByteArray();
        QTest::newRow("head over the cap") << "HTTP/1.1 200 OK\r\n" + line.repeated(1100) + "\r\n"
                                           << int(State::TooLarge) << 0 << QByteArray();
        QTest::newRow("endless line") << "HTTP/1.1 200 OK\r\nX: " + QByteArray(MaxLinkReplyHead, 'x')
                                      << int(State::TooLarge) << 0 << QByteArray();
        QTest::newRow("endless interim answers") << QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(3000)
                                                 << int(State::TooLarge) << 0 << QByteArray();
    }
    void replyHead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, state);
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        const LinkReplyHead head = parseLinkReplyHead(bytes);
        QCOMPARE(int(head.state), state);
        QCOMPARE(head.status, status);
        QCOMPARE(head.location, location);
    }

    // The soft limit on open files is raised to the hard one at start; a child gets the old one back.
    void openFileLimit()
    {
        OpenFileLimitForTest limit;
        QVERIFY(limit.isKnown());
        if (limit.saved().rlim_max <= 256)
            QSKIP("the hard limit on open files is too low to lower the soft one");
        QVERIFY(limit.setSoft(256));
        QCOMPARE(raiseOpenFileLimit(), long(limit.saved().rlim_max));
        rlimit now{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &now), 0);
        QCOMPARE(now.rlim_cur, limit.saved().rlim_max);
        QCOMPARE(startingOpenFileLimit(), 256L);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            restoreStartingOpenFileLimit();
            rlimit inChild{};
            ::_exit(::getrlimit(RLIMIT_NOFILE, &inChild) == 0 && inChild.rlim_cur == 256 ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // Requests at once are held to a quarter of the limit on open files, whatever was asked.
    void socketBudget()
    {
        OpenFileLimitForTest limit;
        QVERIFY(limit.isKnown());
        if (limit.saved().rlim_cur < 64)
            QSKIP("the limit on open files is already below 64");
        std::vector<LinkTarget> targets;
        const char *hostNames[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"};
        for (int i = 0; i < 80; ++i)
            targets.push_back(
                targetFor(url(QStringLiteral("/budget%1").arg(i).toLatin1().constData(), hostNames[i % 4])));
        m_server.clearCounts();
        m_server.setDelay(60);
        QVERIFY(limit.setSoft(64));
        LinkChecker::Options options;
        options.maxInFlight = 40;
        options.maxPerHost = 40;
        const std::vector<LinkCheckResult> results = check(targets, options);
        limit.restore();
        m_server.setDelay(0);
        for (const LinkCheckResult &r : results)
            QVERIFY2(r.status == LinkStatus::Ok, qPrintable(linkStatusText(r.status) + QLatin1Char(' ') +
                                                            linkDetailEnglishText(r.detail)));
        // 16 of 64 descriptors, not the 40 asked for.
        QVERIFY2(m_server.maxConcurrent() <= 16 && m_server.maxConcurrent() > 1,
                 qPrintable(QString::number(m_server.maxConcurrent())));
    }

    // Which items are checked, and with which address.
    void snapshot()
    {
        NotebookModel model;
        const QModelIndex work = model.addModel(QStringLiteral("Work"));
        const auto item = [&](const QModelIndex &parent, const QString &title, const QString &address,
                              const QString &kind) {
            return model.addItemNode(title, parent, QStringList{title, address, kind});
        };
        const QModelIndex docs =
            item(work, QStringLiteral("Docs"), QStringLiteral("example.org/docs"), QStringLiteral("Http"));
        item(docs, QStringLiteral("Secure"), QStringLiteral("example.org"), QStringLiteral("Https"));
        item(docs, QStringLiteral("Typed"), QStringLiteral("HTTPS://example.org/x"), QStringLiteral("Http"));
        item(work, QStringLiteral("Mail"), QStringLiteral("me@example.org"), QStringLiteral("Email"));
        item(work, QStringLiteral("Odd kind"), QStringLiteral("http://example.org/odd"),
             QStringLiteral("Web"));
        item(work, QStringLiteral("Odd bare"), QStringLiteral("example.org/bare"), QStringLiteral("Web"));
        item(work, QStringLiteral("Ftp"), QStringLiteral("ftp.example.org"), QStringLiteral("Ftp"));
        item(work, QStringLiteral("Empty"), QString(), QStringLiteral("Http"));
        const std::vector<LinkTarget> all = LinkChecker::snapshot(model, {});
        QStringList seen;
        for (const LinkTarget &t : all)
            seen << t.path + QLatin1String(" = ") + t.url;
        QCOMPARE(seen, (QStringList{"Work / Docs = http://example.org/docs",
                                    "Work / Docs / Secure = https://example.org",
                                    "Work / Docs / Typed = HTTPS://example.org/x",
                                    "Work / Mail = ", "Work / Odd kind = http://example.org/odd",
                                    "Work / Odd bare = ", "Work / Ftp = ", "Work / Empty = "}));
        QCOMPARE(LinkChecker::snapshot(model, docs).size(), size_t(3));
        QCOMPARE(all.front().node, model.nodeFromIndex(docs));

        // What is not checked is done at once, without a request (the others would leave the machine).
        std::vector<LinkTarget> unchecked;
        std::copy_if(all.begin(), all.end(), std::back_inserter(unchecked),
                     [](const LinkTarget &t) { return t.url.isEmpty(); });
        QCOMPARE(unchecked.size(), size_t(4));
        for (const LinkCheckResult &r : check(unchecked))
            QCOMPARE(r.status, LinkStatus::NotChecked);
    }

    // Rows become stale when their item changes or leaves the tree, and fresh when it comes back.
    void staleness()
    {
        NotebookModel model;
        const QModelIndex work = model.addModel(QStringLiteral("Work"));
        const QModelIndex a =
            model.addItemNode(QStringLiteral("A"), work, QStringList{"A", url("/ok"), "Http"});
        const QModelIndex b =
            model.addItemNode(QStringLiteral("B"), work, QStringList{"B", url("/missing"), "Http"});
        model.addItemNode(QStringLiteral("C"), b, QStringList{"C", url("/gone"), "Http"});
        LinkChecker checker;
        checker.watch(&model);
        QSignalSpy finished(&checker, &LinkChecker::finished);
        checker.start(LinkChecker::snapshot(model, {}));
        QVERIFY(finished.wait(10000));
        const auto staleness = [&] {
            QString s;
            for (const LinkCheckResult &r : checker.results())
                s += QString::number(int(r.staleness));
            return s;
        };
        QCOMPARE(staleness(), QStringLiteral("000"));
        model.setDetailList(a, QStringList{"A", url("/other"), "Http"});
        QCOMPARE(staleness(), QStringLiteral("100"));
        model.setDetailList(a, QStringList{"A", url("/ok"), "Http", "a comment"});
        QCOMPARE(staleness(), QStringLiteral("000"));
        std::unique_ptr<NotebookNode> taken = model.takeNode(b);
        QCOMPARE(staleness(), QStringLiteral("022"));
        model.insertNode(work, -1, std::move(taken));
        QCOMPARE(staleness(), QStringLiteral("000"));
        model.clear();
        QCOMPARE(staleness(), QStringLiteral("222"));
    }

    void cancel()
    {
        std::vector<LinkTarget> targets;
        for (int i = 0; i < 6; ++i)
            targets.push_back(targetFor(url("/silent")));
        LinkChecker checker;
        QSignalSpy finished(&checker, &LinkChecker::finished);
        checker.start(targets);
        QTRY_VERIFY(m_server.requestCount() > 0);
        checker.cancel();
        QCOMPARE(finished.count(), 1);
        QVERIFY(!checker.isRunning());
        for (const LinkCheckResult &r : checker.results())
            QCOMPARE(r.status, LinkStatus::NotChecked);
        QCOMPARE(checker.cancelledCount(), 6);
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
    }

    // The reply interpreter on its own, with hostile answers.
    void interpretReply_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("head");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<int>("action");
        QTest::addColumn<LinkStatus>("status");
        QTest::addColumn<QString>("next");
        const int finish = int(LinkReplyVerdict::Action::Finish),
                  follow = int(LinkReplyVerdict::Action::Follow),
                  retry = int(LinkReplyVerdict::Action::RetryWithGet);
        QTest::newRow("relative") << 301 << true << QByteArray("../b?q=1") << follow << LinkStatus::Waiting
                                  << "http://h.test/b?q=1";
        QTest::newRow("scheme-relative") << 302 << true << QByteArray("//other.test/x") << follow
                                         << LinkStatus::Waiting << "http://other.test/x";
        QTest::newRow("to https") << 308 << true << QByteArray("https://h.test/") << follow
                                  << LinkStatus::Waiting << "https://h.test/";
        QTest::newRow("spaces around")
            << 301 << true << QByteArray("  /c  ") << follow << LinkStatus::Waiting << "http://h.test/c";
        QTest::newRow("javascript:") << 302 << true << QByteArray("javascript:alert(1)") << finish
                                     << LinkStatus::BadRedirect << QString();
        QTest::newRow("file:") << 301 << true << QByteArray("file:///etc/passwd") << finish
                               << LinkStatus::BadRedirect << QString();
        QTest::newRow("data:") << 301 << true << QByteArray("data:text/html,x") << finish
                               << LinkStatus::BadRedirect << QString();
        QTest::newRow("mailto:") << 307 << true << QByteArray("mailto:a@b") << finish
                                 << LinkStatus::BadRedirect << QString();
        QTest::newRow("no host") << 301 << true << QByteArray("http:///x") << finish
                                 << LinkStatus::BadRedirect << QString();
        QTest::newRow("huge") << 301 << true << QByteArray(MaxLocationLength + 1, 'a') << finish
                              << LinkStatus::BadRedirect << QString();
        QTest::newRow("NUL and control bytes") << 301 << true << QByteArray("/a\0b\x01\x7f", 6) << follow
                                               << LinkStatus::Waiting << "http://h.test/a%00b%01%7F";
        QTest::newRow("not UTF-8") << 302 << true << QByteArray("/\xff\xfe") << follow << LinkStatus::Waiting
                                   << "http://h.test/%EF%BF%BD%EF%BF%BD";
        QTest::newRow("empty") << 302 << true << QByteArray() << finish << LinkStatus::BadRedirect
                               << QString();
        QTest::newRow("code 0") << 0 << true << QByteArray() << finish << LinkStatus::BadReply << QString();
        QTest::newRow("code 99") << 99 << true << QByteArray() << finish << LinkStatus::BadReply << QString();
        QTest::newRow("code 600") << 600 << true << QByteArray() << finish << LinkStatus::BadReply
                                  << QString();
        QTest::newRow("code -1") << -1 << false << QByteArray() << finish << LinkStatus::BadReply
                                 << QString();
        QTest::newRow("1xx final") << 101 << false << QByteArray() << finish << LinkStatus::BadReply
                                   << QString();
        QTest::newRow("304") << 304 << true << QByteArray() << finish << LinkStatus::Ok << QString();
        QTest::newRow("300 not followed")
            << 300 << true << QByteArray("/x") << finish << LinkStatus::HttpError << QString();
        QTest::newRow("405 on HEAD") << 405 << true << QByteArray() << retry << LinkStatus::HttpError
                                     << QString();
        QTest::newRow("405 on GET") << 405 << false << QByteArray() << finish << LinkStatus::HttpError
                                    << QString();
        QTest::newRow("501 on GET") << 501 << false << QByteArray() << finish << LinkStatus::ServerError
                                    << QString();
    }
    void interpretReply()
    {
        QFETCH(int, code);
        QFETCH(bool, head);
        QFETCH(QByteArray, location);
        QFETCH(int, action);
        QFETCH(LinkStatus, status);
        QFETCH(QString, next);
        const LinkReplyVerdict verdict =
            interpretLinkReply(QUrl(QStringLiteral("http://h.test/a/page")), head, code, location);
        QCOMPARE(int(verdict.action), action);
        QCOMPARE(verdict.status, status);
        QCOMPARE(verdict.next.toString(QUrl::FullyEncoded), next);
    }

    // "Use New Address": the final address, its scheme's kind, written as the old address was.
    void newAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<LinkStatus>("status");
        QTest::addColumn<QString>("final");
        QTest::addColumn<QString>("newAddress");
        QTest::addColumn<QString>("newKind");
        QTest::newRow("bare to https") << "a.test/x"
                                       << "Http" << LinkStatus::Moved << "https://b.test/y"
                                       << "b.test/y"
                                       << "Https";
        QTest::newRow("with scheme") << "http://a.test/x"
                                     << "Web" << LinkStatus::Moved << "http://b.test/y"
                                     << "http://b.test/y"
                                     << "Http";
        QTest::newRow("temporary") << "a.test/x"
                                   << "Http" << LinkStatus::Redirected << "https://b.test/y" << QString()
                                   << QString();
        QTest::newRow("broken") << "a.test/x"
                                << "Http" << LinkStatus::NotFound << QString() << QString() << QString();
    }
    void newAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, kind);
        QFETCH(LinkStatus, status);
        QFETCH(QString, final);
        QFETCH(QString, newAddress);
        QFETCH(QString, newKind);
        LinkCheckResult result;
        result.target.address = address;
        result.target.kind = kind;
        result.status = status;
        result.finalUrl = final;
        const std::optional<LinkAddressChange> change = LinkChecker::newAddressFor(result);
        QCOMPARE(change.has_value(), !newAddress.isEmpty());
        if (change) {
            QCOMPARE(change->address, newAddress);
            QCOMPARE(change->kind, newKind);
        }
    }

    void reports()
    {
        LinkCheckResult moved;
        moved.target = targetFor(QStringLiteral("http://a.test/x"));
        moved.target.path = QStringLiteral("Work / \"Quoted\", item");
        moved.status = LinkStatus::Moved;
        moved.httpCode = 200;
        moved.finalUrl = QStringLiteral("https://a.test/y");
        moved.redirects = 1;
        LinkCheckResult mail;
        mail.target.path = QStringLiteral("=HYPERLINK(\"x\")");
        mail.target.address = QStringLiteral("me@example.org");
        mail.target.kind = QStringLiteral("Email");
        mail.status = LinkStatus::NotChecked;
        mail.staleness = LinkStaleness::Deleted;
        const std::vector<LinkCheckResult> results{moved, mail};

        const QByteArray csv = linkReportCsv(results);
        QCOMPARE(csv.split('\n').size(), 4);
        QVERIFY(csv.startsWith(
            "path,address,checked address,status,code,final address,redirects,stale,detail\r\n"));
        QVERIFY(csv.contains("\"Work / \"\"Quoted\"\", "
                             "item\",http://a.test/x,http://a.test/x,Moved,200,https://a.test/y,1,,\r\n"));
        // A formula is not run by a spreadsheet.
        QVERIFY(csv.contains("\"'=HYPERLINK(\"\"x\"\")\",me@example.org,,Not checked,,,0,deleted,\r\n"));

        const QJsonObject json = QJsonDocument::fromJson(linkReportJson(results)).object();
        QCOMPARE(json.value(QStringLiteral("total")).toInt(), 2);
        QCOMPARE(json.value(QStringLiteral("broken")).toInt(), 0);
        const QJsonObject first = json.value(QStringLiteral("results")).toArray().at(0).toObject();
        QCOMPARE(first.value(QStringLiteral("status")).toString(), QStringLiteral("Moved"));
        QCOMPARE(first.value(QStringLiteral("final")).toString(), QStringLiteral("https://a.test/y"));
        QVERIFY(json.value(QStringLiteral("results"))
                    .toArray()
                    .at(1)
                    .toObject()
                    .value(QStringLiteral("code"))
                    .isNull());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.csv"));
        FileFailure failure;
        QVERIFY(writeLinkReport(path, csv, &failure));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), csv);
        QVERIFY(!writeLinkReport(dir.filePath(QStringLiteral("no/such/folder/r.csv")), csv, &failure));
        QCOMPARE(failure.kind, FileFailureKind::NotWritten);
        QVERIFY2(failure.file.endsWith(QStringLiteral("r.csv")), qPrintable(failure.file));
        QVERIFY(!failure.reason.isEmpty());
    }

    // The reports' details are English, with their arguments filled in once each (an address that
    // holds "%1" stays as it is).
    void reportDetails_data()
    {
        QTest::addColumn<LinkDetail>("detail");
        QTest::addColumn<QString>("english");
        QTest::newRow("none") << LinkDetail() << QString();
        QTest::newRow("the network's words")
            << LinkDetail{LinkDetailKind::Said, {"Connection refused"}} << "Connection refused";
        QTest::newRow("cancelled") << LinkDetail{LinkDetailKind::Cancelled, {}} << "Cancelled";
        QTest::newRow("redirect") << LinkDetail{LinkDetailKind::RedirectTo, {"ftp://a.test/%1%2"}}
                                  << "Redirect to ftp://a.test/%1%2";
        QTest::newRow("redirect without a location")
            << LinkDetail{LinkDetailKind::RedirectWithoutLocation, {}} << "Redirect without a Location";
        QTest::newRow("timeout") << LinkDetail{LinkDetailKind::NoAnswerWithin, {"0.5"}}
                                 << "No answer within 0.5 s";
        QTest::newRow("picture side")
            << LinkDetail{LinkDetailKind::PictureLargerThan, {"512"}} << "Picture larger than 512 x 512";
        QTest::newRow("redirect not followed")
            << LinkDetail{LinkDetailKind::RedirectNotFollowed, {"http://a.test/%2", "file:///etc/passwd"}}
            << "Redirect from http://a.test/%2 to file:///etc/passwd not followed";
    }
    void reportDetails()
    {
        QFETCH(LinkDetail, detail);
        QFETCH(QString, english);
        QCOMPARE(linkDetailEnglishText(detail), english);
        LinkCheckResult result;
        result.target.path = QStringLiteral("I0");
        result.status = LinkStatus::BadRedirect;
        result.detail = detail;
        QVERIFY2(linkReportCsv({result}).endsWith(",0,," + english.toUtf8() + "\r\n"),
                 linkReportCsv({result}).constData());
        const QJsonObject row = QJsonDocument::fromJson(linkReportJson({result}))
                                    .object()
                                    .value(QStringLiteral("results"))
                                    .toArray()
                                    .at(0)
                                    .toObject();
        QCOMPARE(row.value(QStringLiteral("detail")), english.isEmpty() ? QJsonValue() : QJsonValue(english));
    }

    // An icon fetch's failures: each address with its reason, a redirect's naming its addresses itself.
    void iconFailureWords()
    {
        const QList<SiteIconFailure> failures{
            {QString(), {LinkDetailKind::TooManyRedirectsFrom, {"http://a.test/"}}},
            {"http://a.test/i.png", {LinkDetailKind::LargerThan, {"256"}}},
            {"http://a.test/favicon.ico", {LinkDetailKind::HttpCode, {"404"}}}};
        QCOMPARE(siteIconFailuresEnglishText(failures),
                 QStringLiteral(
                     "Too many redirects from http://a.test/; http://a.test/i.png: Larger than 256 KiB; "
                     "http://a.test/favicon.ico: HTTP 404"));
        QCOMPARE(siteIconFailuresEnglishText({}), QString());
    }

    // The history over several checks, each at its hour of an injected clock: one failure is Failing,
    // two a day apart Dead, a success between starts the count again, a permanent move stays.
    void history_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QList<int>>("hours");
        QTest::addColumn<LinkHealth>("health");
        QTest::addColumn<int>("failuresInRow");
        QTest::newRow("never failed") << QStringList{"/ok"} << QList<int>{0} << LinkHealth::Ok << 0;
        QTest::newRow("failing once") << QStringList{"/missing"} << QList<int>{0} << LinkHealth::Failing << 1;
        QTest::newRow("twice 25 hours apart")
            << QStringList{"/missing", "/broken"} << QList<int>{0, 25} << LinkHealth::Dead << 2;
        QTest::newRow("twice 1 hour apart")
            << QStringList{"/missing", "/missing"} << QList<int>{0, 1} << LinkHealth::Failing << 2;
        QTest::newRow("three times, the run 30 hours long") << QStringList{"/missing", "/silent", "/missing"}
                                                            << QList<int>{0, 10, 30} << LinkHealth::Dead << 3;
        QTest::newRow("a success between resets") << QStringList{"/missing", "/ok", "/missing"}
                                                  << QList<int>{0, 12, 25} << LinkHealth::Failing << 1;
        QTest::newRow("back after dead")
            << QStringList{"/missing", "/missing", "/ok"} << QList<int>{0, 25, 50} << LinkHealth::Ok << 0;
        QTest::newRow("moved stays through a success")
            << QStringList{"/moved301", "/ok"} << QList<int>{0, 1} << LinkHealth::Moved << 0;
        QTest::newRow("moved, then failing")
            << QStringList{"/moved301", "/missing"} << QList<int>{0, 1} << LinkHealth::Failing << 1;
    }
    void history()
    {
        QFETCH(QStringList, paths);
        QFETCH(QList<int>, hours);
        QFETCH(LinkHealth, health);
        QFETCH(int, failuresInRow);
        constexpr qint64 start = 1'750'000'000'000;
        CheckHistory history;
        std::vector<LinkCheckResult> results;
        for (int i = 0; i < paths.size(); ++i) {
            LinkTarget target = targetFor(url(paths[i].toLatin1().constData()));
            target.history = history;
            LinkChecker::Options options;
            options.timeoutMs = 300;
            options.clock = [t = start + hours[i] * 3'600'000LL] {
                return t;
            };
            results = check({target}, options);
            QCOMPARE(results.size(), size_t(1));
            QCOMPARE(results[0].checkedAt, start + hours[i] * 3'600'000LL);
            const std::optional<CheckHistory> next = LinkChecker::historyAfter(results[0]);
            QVERIFY(next);
            history = *next;
        }
        QCOMPARE(linkHealth(history), health);
        QCOMPARE(LinkChecker::healthOf(results[0], {}), health);
        QCOMPARE(int(history.failuresInRow), failuresInRow);
        QCOMPARE(history.lastChecked, start + hours.last() * 3'600'000LL);
        QCOMPARE(history.status, quint8(results[0].status));
        QCOMPARE(int(history.code), results[0].httpCode);
        // Other rules: three failures, or a week, are needed.
        if (health == LinkHealth::Dead) {
            QCOMPARE(linkHealth(history, {quint32(failuresInRow + 1), 3'600'000}), LinkHealth::Failing);
            QCOMPARE(linkHealth(history, {2, 7 * 24 * 3'600'000LL}), LinkHealth::Failing);
        }
    }

    // A row that was not checked leaves the history as it was; the filter keeps what is due.
    void historyNotChecked()
    {
        LinkTarget mail;
        mail.address = QStringLiteral("me@example.org");
        mail.kind = QStringLiteral("Email");
        mail.history.lastChecked = 5;
        mail.history.outcome = CheckHistory::Outcome::Ok;
        const std::vector<LinkCheckResult> results = check({mail});
        QCOMPARE(results[0].status, LinkStatus::NotChecked);
        QVERIFY(!LinkChecker::historyAfter(results[0]));
        QCOMPARE(LinkChecker::healthOf(results[0], {}), LinkHealth::Ok);

        std::vector<LinkTarget> targets(3);
        targets[0].address = QStringLiteral("never");
        targets[1].address = QStringLiteral("long ago");
        targets[1].history.lastChecked = 1000;
        targets[2].address = QStringLiteral("lately");
        targets[2].history.lastChecked = 5000;
        const std::vector<LinkTarget> due = LinkChecker::notCheckedSince(targets, 2000);
        QCOMPARE(due.size(), size_t(2));
        QCOMPARE(due[0].address, QStringLiteral("never"));
        QCOMPARE(due[1].address, QStringLiteral("long ago"));
    }

    // The archive's availability answer is outside input: only a copy on the archive's host, at a
    // valid time, is taken.
    void archiveReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ArchiveAvailability::Kind>("kind");
        QTest::addColumn<QString>("copy");
        QTest::addColumn<qint64>("copiedAt");
        using K = ArchiveAvailability::Kind;
        const QByteArray good =
            "{\"url\":\"a.org\",\"archived_snapshots\":{\"closest\":{\"status\":\"200\",\"available\":true,"
            "\"url\":\"http://web.archive.test/web/20130919044612/http://a.org/"
            "\",\"timestamp\":\"20130919044612\"}}}";
        QTest::newRow("copy") << good << K::Found
                              << "http://web.archive.test/web/20130919044612/http://a.org/"
                              << QDateTime(QDate(2013, 9, 19), QTime(4, 46, 12), Qt::UTC).toMSecsSinceEpoch();
        QTest::newRow("copy on the archive's own host")
            << QByteArray("{\"archived_snapshots\":{\"closest\":{\"available\":true,\"url\":\"https://"
                          "archive.test/web/2001/x\",\"timestamp\":\"20010101\"}}}")
            << K::Found << "https://archive.test/web/2001/x"
            << QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        QTest::newRow("no copy") << QByteArray("{\"url\":\"a.org\",\"archived_snapshots\":{}}")
                                 << K::NotArchived << QString() << qint64(0);
        QTest::newRow("not available")
            << QByteArray("{\"archived_snapshots\":{\"closest\":{\"available\":false}}}") << K::NotArchived
            << QString() << qint64(0);
        QTest::newRow("a copy of an error page")
            << QByteArray(good).replace("\"status\":\"200\"", "\"status\":\"404\"") << K::NotArchived
            << QString() << qint64(0);
        const auto bad = [](const char *name, const QByteArray &body) {
            QTest::newRow(name) << body << ArchiveAvailability::Kind::Malformed << QString() << qint64(0);
        };
        bad("empty", "");
        bad("not JSON", "<html>Service unavailable</html>");
        bad("an array", "[1,2]");
        bad("no snapshots", "{\"url\":\"a.org\"}");
        bad("snapshots a string", "{\"archived_snapshots\":\"none\"}");
        bad("closest a number", "{\"archived_snapshots\":{\"closest\":7}}");
        bad("available missing", QByteArray(good).replace("\"available\":true,", ""));
        bad("available a string", QByteArray(good).replace("\"available\":true", "\"available\":\"yes\""));
        bad("status a number", QByteArray(good).replace("\"status\":\"200\"", "\"status\":200"));
        bad("url missing",
            "{\"archived_snapshots\":{\"closest\":{\"available\":true,\"timestamp\":\"20130919044612\"}}}");
        bad("url a number", QByteArray(good).replace("\"url\":\"http://web", "\"url\":5,\"x\":\"http://web"));
        bad("copy on another host",
            QByteArray(good).replace("web.archive.test", "archive.test.evil.example"));
        bad("copy on a host ending like the archive's",
            QByteArray(good).replace("web.archive.test", "notarchive.test"));
        bad("copy not http",
            QByteArray(good).replace("http://web.archive.test", "javascript://web.archive.test"));
        bad("timestamp missing", QByteArray(good).replace(",\"timestamp\":\"20130919044612\"", ""));
        bad("timestamp not digits", QByteArray(good).replace("\"20130919044612\"", "\"2013-09-19\""));
        bad("timestamp an impossible day",
            QByteArray(good).replace("\"20130919044612\"", "\"20130230000000\""));
        bad("timestamp too long", QByteArray(good).replace("\"20130919044612\"", "\"2013091904461299\""));
        bad("deeply nested", QByteArray(5000, '[') + QByteArray(5000, ']'));
        bad("larger than read", good + QByteArray(MaxArchiveReplyBytes, ' '));
        bad("cut short", good.chopped(3));
    }
    void archiveReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(ArchiveAvailability::Kind, kind);
        QFETCH(QString, copy);
        QFETCH(qint64, copiedAt);
        const ArchiveAvailability got =
            parseArchiveAvailability(body, QUrl(QStringLiteral("https://archive.test")));
        QCOMPARE(got.kind, kind);
        QCOMPARE(got.url.toString(), copy);
        QCOMPARE(got.copiedAt, copiedAt);
    }

    // The question asked: the item's address and the day it was added, with the checker's manners.
    void archiveQuestion()
    {
        const QUrl base(QStringLiteral("https://archive.test/"));
        const qint64 added = QDateTime(QDate(2015, 3, 7), QTime(23, 59), Qt::UTC).toMSecsSinceEpoch();
        QCOMPARE(archiveAvailabilityUrl(base, QStringLiteral("http://a.org/x?y=1&z=2"), added)
                     .toString(QUrl::FullyEncoded),
                 QStringLiteral("https://archive.test/wayback/"
                                "available?url=http%3A%2F%2Fa.org%2Fx%3Fy%3D1%26z%3D2&timestamp=20150307"));
        QCOMPARE(
            archiveAvailabilityUrl(base, QStringLiteral("http://a.org/"), 0).toString(QUrl::FullyEncoded),
            QStringLiteral("https://archive.test/wayback/available?url=http%3A%2F%2Fa.org%2F"));
        QVERIFY(
            archiveAvailabilityUrl(QUrl(QStringLiteral("file:///etc")), QStringLiteral("http://a.org/"), 0)
                .isEmpty());
        QCOMPARE(archiveSaveUrl(base, QStringLiteral("http://a.org/x")).toString(),
                 QStringLiteral("https://archive.test/save/http://a.org/x"));
    }

    // Lookups against a loopback archive: a copy, none, a malformed answer, a slow one, redirects on
    // and off the archive's host, an error.
    void archiveLookup_data()
    {
        QTest::addColumn<QByteArray>("route");
        QTest::addColumn<ArchiveResult::Outcome>("outcome");
        QTest::addColumn<bool>("hasCopy");
        QTest::addColumn<LinkDetailKind>("detail");
        using O = ArchiveResult::Outcome;
        QTest::newRow("copy") << QByteArray("copy") << O::Found << true << LinkDetailKind::None;
        QTest::newRow("no copy") << QByteArray("none") << O::NotArchived << false << LinkDetailKind::None;
        QTest::newRow("malformed") << QByteArray("malformed") << O::Malformed << false
                                   << LinkDetailKind::None;
        QTest::newRow("slow") << QByteArray("slow") << O::Failed << false << LinkDetailKind::NoAnswerWithin;
        QTest::newRow("redirect to another host")
            << QByteArray("elsewhere") << O::Refused << false << LinkDetailKind::RedirectNotFollowed;
        QTest::newRow("redirect on the archive")
            << QByteArray("onward") << O::Found << true << LinkDetailKind::None;
        QTest::newRow("archive's error")
            << QByteArray("error") << O::Failed << false << LinkDetailKind::HttpCode;
    }
    void archiveLookup()
    {
        QFETCH(QByteArray, route);
        QFETCH(ArchiveResult::Outcome, outcome);
        QFETCH(bool, hasCopy);
        QFETCH(LinkDetailKind, detail);
        const QUrl base(url("/archive-") + QString::fromLatin1(route));
        const QString page = QStringLiteral("http://gone.example/page");
        const qint64 added = QDateTime(QDate(2012, 5, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
        const QUrl asked = archiveAvailabilityUrl(base, page, added);
        const QByteArray key =
            asked.path(QUrl::FullyEncoded).toLatin1() + '?' + asked.query(QUrl::FullyEncoded).toLatin1();
        QVERIFY(key.contains("timestamp=20120501"));
        const QByteArray copy = url("/web/20120502000000/http://gone.example/page").toLatin1();
        Route answerRoute = answer(200);
        answerRoute.body =
            "{\"archived_snapshots\":{\"closest\":{\"available\":true,\"status\":\"200\",\"url\":\"" + copy +
            "\",\"timestamp\":\"20120502000000\"}}}";
        if (route == "copy") {
            m_server.setRoute(key, answerRoute);
        } else if (route == "none") {
            Route r = answer(200);
            r.body = "{\"url\":\"gone.example/page\",\"archived_snapshots\":{}}";
            m_server.setRoute(key, r);
        } else if (route == "malformed") {
            Route r = answer(200);
            r.body = "{\"archived_snapshots\": {\"closest\": ";
            m_server.setRoute(key, r);
        } else if (route == "slow") {
            Route r;
            r.neverAnswer = true;
            m_server.setRoute(key, r);
        } else if (route == "elsewhere") {
            m_server.setRoute(key, answer(302, url("/archive-copy", "127.0.0.2").toLatin1()));
        } else if (route == "onward") {
            m_server.setRoute(key, answer(301, "/archive-onward-moved"));
            m_server.setRoute("/archive-onward-moved", answerRoute);
        } else {
            m_server.setRoute(key, answer(503));
        }
        m_server.clearCounts();
        WebArchive archive;
        WebArchive::Options options;
        options.base = base;
        options.timeoutMs = 500;
        archive.setOptions(options);
        QSignalSpy finished(&archive, &WebArchive::finished);
        archive.lookUp({{page, added}});
        QVERIFY(finished.wait(30000));
        QCOMPARE(archive.results().size(), size_t(1));
        const ArchiveResult &result = archive.results()[0];
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(result.detail.kind, detail);
        QCOMPARE(result.copy.toString(), hasCopy ? QString::fromLatin1(copy) : QString());
        if (hasCopy)
            QCOMPARE(result.copiedAt, QDateTime(QDate(2012, 5, 2), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
        // Nothing was asked of the other host; the requests said who they came from.
        for (const LoopbackHttpServer::Request &r : m_server.requests()) {
            QCOMPARE(r.host, QByteArray("127.0.0.1"));
            QCOMPARE(r.headers.value("user-agent"), linkUserAgent());
            QVERIFY(!r.headers.contains("cookie"));
        }
        QCOMPARE(m_server.requestCount(), route == "onward" ? 2 : 1);
    }

    // Archive This Page: the save request goes to the archive's save address; its redirect to the copy
    // on the archive's host is the copy, one elsewhere is refused.
    void archiveSave()
    {
        const QUrl base(url("/saver"));
        const QString page = QStringLiteral("http://live.example/page");
        const QByteArray path = archiveSaveUrl(base, page).path(QUrl::FullyEncoded).toLatin1();
        QCOMPARE(path, QByteArray("/saver/save/http://live.example/page"));
        const QString copy = url("/web/20240101000000/http://live.example/page");
        m_server.setRoute(path, answer(302, copy.toLatin1()));
        const QUrl elsewhereBase(url("/saver-elsewhere"));
        m_server.setRoute(archiveSaveUrl(elsewhereBase, page).path(QUrl::FullyEncoded).toLatin1(),
                          answer(302, url("/x", "127.0.0.3").toLatin1()));
        for (const auto &[archiveBase, outcome, saved] :
             {std::tuple{base, ArchiveResult::Outcome::Saved, copy},
              std::tuple{elsewhereBase, ArchiveResult::Outcome::Refused, QString()}}) {
            WebArchive archive;
            WebArchive::Options options;
            options.base = archiveBase;
            archive.setOptions(options);
            QSignalSpy finished(&archive, &WebArchive::finished);
            archive.save({{page, 0}});
            QVERIFY(finished.wait(30000));
            QCOMPARE(archive.results().at(0).outcome, outcome);
            QCOMPARE(archive.results().at(0).copy.toString(), saved);
        }
    }

    // linquary-cli check-links: the lines, the JSON document and the exit codes.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<bool>("json");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("nothing broken")
            << QStringList{url("/ok"), url("/moved301"), "me@example.org"} << false << 0
            << QStringList{"OK\t200\tWork / I0\t" + url("/ok") + "\t-",
                           "Moved\t200\tWork / I1\t" + url("/moved301") + "\t" + url("/ok")};
        QTest::newRow("something broken")
            << QStringList{url("/ok"), url("/missing")} << false << 1
            << QStringList{"OK\t200\tWork / I0\t" + url("/ok") + "\t-",
                           "Not found\t404\tWork / I1\t" + url("/missing") + "\t-"};
        QTest::newRow("json") << QStringList{url("/gone"), "me@example.org"} << true << 1 << QStringList();
        QTest::newRow("empty notebook") << QStringList() << false << 0 << QStringList();
    }
    void commandLine()
    {
        QFETCH(QStringList, addresses);
        QFETCH(bool, json);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);
        // The server answers from its own thread while this one waits for the program.
        LoopbackHttpServer server;
        server.startThread();
        const quint16 port = server.listen(QStringLiteral("127.0.0.1"), 0);
        QVERIFY(port);
        server.setRoute("/ok", answer(200));
        server.setRoute("/moved301", answer(301, "/ok"));
        server.setRoute("/missing", answer(404));
        server.setRoute("/gone", answer(410));
        for (QString &a : addresses)
            a.replace(QStringLiteral(":%1/").arg(m_port), QStringLiteral(":%1/").arg(port));
        for (QString &l : lines)
            l.replace(QStringLiteral(":%1/").arg(m_port), QStringLiteral(":%1/").arg(port));

        QTemporaryDir dir;
        auto root = std::make_unique<NotebookNode>();
        NotebookNode *model = root->appendChild(std::make_unique<NotebookNode>(QStringLiteral("Work")));
        for (int i = 0; i < addresses.size(); ++i) {
            const QString title = QStringLiteral("I%1").arg(i);
            const QString kind =
                addresses[i].contains(u'@') ? QStringLiteral("Email") : QStringLiteral("Http");
            model->appendChild(std::make_unique<NotebookNode>(title, QStringList{title, addresses[i], kind}));
        }
        const QString file = dir.filePath(QStringLiteral("links.lqy"));
        NotebookIO io;
        QVERIFY(io.WriteNotebook(*root, file));

        QStringList args{QStringLiteral("check-links"), file, QStringLiteral("--timeout"),
                         QStringLiteral("5")};
        if (json)
            args << QStringLiteral("--json");
        QProcess p;
        p.start(QStringLiteral(LINQUARY_BINARY_DIR "/cli/linquary-cli"), args);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), exitCode);
        const QByteArray out = p.readAllStandardOutput();
        // Progress goes to a terminal only.
        QCOMPARE(p.readAllStandardError(), QByteArray());
        if (json) {
            const QJsonObject doc = QJsonDocument::fromJson(out).object();
            QCOMPARE(doc.value(QStringLiteral("total")).toInt(), 2);
            const QJsonArray results = doc.value(QStringLiteral("results")).toArray();
            QCOMPARE(results.at(0).toObject().value(QStringLiteral("status")).toString(),
                     QStringLiteral("Gone"));
            QCOMPARE(results.at(1).toObject().value(QStringLiteral("status")).toString(),
                     QStringLiteral("Not checked"));
        } else {
            QStringList got = QString::fromLocal8Bit(out).split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(got, lines);
        }
    }

    // check-links --record keeps each check in the file and a second run counts on from it; --archive
    // adds the archive's copy to each broken row, in the lines and in JSON.
    void commandLineRecordAndArchive()
    {
        LoopbackHttpServer server;
        server.startThread();
        const quint16 port = server.listen(QStringLiteral("127.0.0.1"), 0);
        QVERIFY(port);
        server.setRoute("/ok", answer(200));
        server.setRoute("/missing", answer(404));
        const QString ok = QStringLiteral("http://127.0.0.1:%1/ok").arg(port);
        const QString missing = QStringLiteral("http://127.0.0.1:%1/missing").arg(port);
        const QString base = QStringLiteral("http://127.0.0.1:%1/archive").arg(port);
        const qint64 added = QDateTime(QDate(2019, 4, 1), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch();
        const QUrl asked = archiveAvailabilityUrl(QUrl(base), missing, added);
        QVERIFY(asked.query().contains(QStringLiteral("timestamp=20190401")));
        const QString copy = QStringLiteral("http://127.0.0.1:%1/web/20190402000000/missing").arg(port);
        Route copyRoute = answer(200);
        copyRoute.body = "{\"archived_snapshots\":{\"closest\":{\"available\":true,\"url\":\"" +
                         copy.toLatin1() + "\",\"timestamp\":\"20190402000000\"}}}";
        server.setRoute(asked.path(QUrl::FullyEncoded).toLatin1() + '?' +
                            asked.query(QUrl::FullyEncoded).toLatin1(),
                        copyRoute);

        QTemporaryDir dir;
        auto root = std::make_unique<NotebookNode>();
        NotebookNode *model = root->appendChild(std::make_unique<NotebookNode>(QStringLiteral("Work")));
        for (const QString &a : {ok, missing}) {
            const QString title =
                a.endsWith(QLatin1String("ok")) ? QStringLiteral("Fine") : QStringLiteral("Gone");
            NotebookNode *n =
                model->appendChild(std::make_unique<NotebookNode>(title, QStringList{title, a, "Http"}));
            NodeRecord r;
            r.added = r.modified = added;
            n->setRecord(r);
        }
        const QString file = dir.filePath(QStringLiteral("links.lqy"));
        QVERIFY(NotebookIO().WriteNotebook(*root, file));
        const auto run = [&file](QStringList more) {
            QProcess p;
            p.start(QStringLiteral(LINQUARY_BINARY_DIR "/cli/linquary-cli"),
                    QStringList{QStringLiteral("check-links"), file, QStringLiteral("--timeout"),
                                QStringLiteral("5")} +
                        more);
            p.waitForFinished(30000);
            return std::pair{p.exitCode(), p.readAllStandardOutput()};
        };
        const auto history = [&file](int item) {
            const NotebookLoadResult r = NotebookIO().LoadNotebook(file);
            return r.root ? r.root->child(0)->child(item)->record().check : CheckHistory{};
        };

        // Without --record the file is not touched.
        QCOMPARE(run({}).first, 1);
        QCOMPARE(history(1), CheckHistory{});
        auto [code, out] = run({QStringLiteral("--record"), QStringLiteral("--json")});
        QCOMPARE(code, 1);
        QJsonArray rows = QJsonDocument::fromJson(out).object().value(QStringLiteral("results")).toArray();
        QCOMPARE(rows.at(1).toObject().value(QStringLiteral("health")).toString(), QStringLiteral("failing"));
        const CheckHistory first = history(1);
        QCOMPARE(first.outcome, CheckHistory::Outcome::Failed);
        QCOMPARE(first.code, quint16(404));
        QCOMPARE(first.failuresInRow, 1u);
        QCOMPARE(history(0).outcome, CheckHistory::Outcome::Ok);
        QCOMPARE(NotebookIO().LoadNotebook(file).root->child(0)->child(1)->record().added, added);

        std::tie(code, out) = run({QStringLiteral("--record"), QStringLiteral("--json")});
        rows = QJsonDocument::fromJson(out).object().value(QStringLiteral("results")).toArray();
        QCOMPARE(rows.at(1).toObject().value(QStringLiteral("failures")).toInt(), 2);
        QCOMPARE(history(1).failuresInRow, 2u);
        QCOMPARE(history(1).firstFailure, first.firstFailure);
        // Checked just now: none is due.
        std::tie(code, out) = run({QStringLiteral("--not-checked-for"), QStringLiteral("1")});
        QCOMPARE(code, 0);
        QCOMPARE(out, QByteArray());

        std::tie(code, out) = run({QStringLiteral("--archive"), QStringLiteral("--archive-base"), base});
        QCOMPARE(code, 1);
        QCOMPARE(QString::fromLocal8Bit(out).split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{"OK\t200\tWork / Fine\t" + ok + "\t-\t-",
                              "Not found\t404\tWork / Gone\t" + missing + "\t-\t" + copy}));
        std::tie(code, out) = run(
            {QStringLiteral("--archive"), QStringLiteral("--archive-base"), base, QStringLiteral("--json")});
        rows = QJsonDocument::fromJson(out).object().value(QStringLiteral("results")).toArray();
        QVERIFY(!rows.at(0).toObject().contains(QStringLiteral("archived")));
        QCOMPARE(rows.at(1).toObject().value(QStringLiteral("archived")).toString(), copy);
        QCOMPARE(rows.at(1).toObject().value(QStringLiteral("archived_at")).toString(),
                 QStringLiteral("2019-04-02"));
        QCOMPARE(run({QStringLiteral("--archive-base"), QStringLiteral("file:///x")}).first, 64);
    }

    void commandLineErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("missing file") << QStringList{"check-links", "/nonexistent/x.lqy"} << 2;
        QTest::newRow("not a notebook") << QStringList{"check-links", QStringLiteral(LINQUARY_FIXTURES)} << 2;
        QTest::newRow("no file") << QStringList{"check-links"} << 64;
        QTest::newRow("bad jobs") << QStringList{"check-links", "x.lqy", "--jobs", "0"} << 64;
        QTest::newRow("bad timeout") << QStringList{"check-links", "x.lqy", "--timeout", "soon"} << 64;
        QTest::newRow("unknown option") << QStringList{"check-links", "x.lqy", "--fast"} << 64;
        QTest::newRow("help") << QStringList{"check-links", "--help"} << 0;
    }
    void commandLineErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QProcess p;
        p.start(QStringLiteral(LINQUARY_BINARY_DIR "/cli/linquary-cli"), args);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), exitCode);
        if (exitCode == 2)
            QVERIFY(p.readAllStandardError().startsWith("linquary-cli: cannot read "));
    }
};

QTEST_GUILESS_MAIN(TstLinkChecker)
#include "tst_linkchecker.moc"
