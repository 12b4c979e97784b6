// Site icons against loopback servers: what each kind of page and answer gives, the limits on
// requests at once and what is sent, cancelling, the page head's links, and `linquary-cli fetch-icons`.
#include "CfbBuilder.h"
#include "LoopbackHttpServer.h"
#include "NotebookIO.h"
#include "SiteIcon.h"
#include "SiteIconFetcher.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

namespace {

using Route = LoopbackHttpServer::Route;

// Fields other than the body keep Route's defaults; rows that need chunking or headers change the
// returned copy before handing it to the server.
Route page(const QByteArray &html)
{
    Route r;
    r.body = html;
    return r;
}

// The location matters for redirects such as status(301, "/real"); a plain status(404) leaves it
// empty.
Route status(int code, const QByteArray &location = {})
{
    Route r;
    r.status = code;
    r.location = location;
    return r;
}

// Equal arguments give equal bytes: a new QImage holds uninitialised memory, and the fill replaces
// it with one fixed colour. politeness() relies on this when it puts the picture the server will
// send into the notebook beforehand.
QByteArray picture(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The sides are 4:3, not square, so that scaling to fit 32 x 32 must give 32 x 24; a stretched
// result would show as 32 x 32.
const QByteArray Svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"48\">"
                       "<rect width=\"64\" height=\"48\" fill=\"#0a0\"/></svg>";

// Decodes the bytes as PNG, so the rows that serve ICO, JPEG or SVG also check that the fetched
// icon has become a PNG. Bytes that cannot be decoded give a null image of size 0 x 0.
QSize sizeOf(const QByteArray &png)
{
    return QImage::fromData(png, "PNG").size();
}

// A notebook with one model and an item per address ("Http" kind).
std::unique_ptr<NotebookNode> notebookOf(const QStringList &addresses)
{
    auto root = std::make_unique<NotebookNode>();
    // The root owns the model and the model its items; the raw pointer stays valid for as long as
    // the returned root lives.
    NotebookNode *model = root->appendChild(std::make_unique<NotebookNode>(QStringLiteral("Web")));
    for (int i = 0; i < addresses.size(); ++i) {
        // The title carries the index of the address, so the first address belongs to the item
        // whose path the tests expect as "Web / I0".
        const QString title = QStringLiteral("I%1").arg(i);
        model->appendChild(
            std::make_unique<NotebookNode>(title, QStringList{title, addresses[i], QStringLiteral("Http")}));
    }
    return root;
}

// Answers each request with the bytes given for its path, as they stand, and closes the connection:
// for answers that the other server is too well-behaved to give.
class RawServer
{
public:
    // keepOpen: the connection stays open after the answer, as for a body that has not ended.
    explicit RawServer(QHash<QByteArray, QByteArray> answers, bool keepOpen = false)
        : m_answers(std::move(answers))
    {
        // No port is given, so the system picks a free one and tests can run side by side; port()
        // tells which, or 0 if listening failed.
        m_server.listen(QHostAddress::LocalHost);
        // keepOpen is captured by value because the lambda outlives the constructor. There is no
        // thread here: connections are served whenever the test's own event loop turns, as it does
        // while run() waits for the fetch.
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this, keepOpen] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Deleted later rather than at once, since the signal can come while the socket's
                // own readyRead handler is still on the stack.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                // Each connection its own bytes: a new socket may stand where a freed one stood.
                auto received = std::make_shared<QByteArray>();
                // A request may arrive in several pieces, each with its own signal. The shared
                // bytes are owned by this lambda and go away together with the connection.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received, keepOpen] {
                    *received += socket->readAll();
                    const QByteArray &request = *received;
                    // The blank line ends the headers, and a GET has no body after them; before it
                    // has come, the path might still be incomplete.
                    if (!request.contains("\r\n\r\n"))
                        return;
                    // "GET /page HTTP/1.1" split at spaces has "/page" as its second part; value()
                    // gives an empty path instead of failing when there is no second part.
                    const QByteArray path = request.split(' ').value(1);
                    // The 404 for an unlisted path states a length of 0, so it is complete for the
                    // client even when the connection stays open.
                    socket->write(
                        m_answers.value(path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
                    // disconnectFromHost() first sends what is still waiting to be written, so the
                    // answer is not cut. For an answer without a length, this close is what marks
                    // the end of the body.
                    if (!keepOpen)
                        socket->disconnectFromHost();
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    // Keyed by the path as it stands in the request line, query included. Each value is a whole
    // answer, from the status line to the last byte to be sent, and is not checked or completed.
    QHash<QByteArray, QByteArray> m_answers;
};

} // namespace

using RouteList = QList<QPair<QByteArray, Route>>;
// Lets QTest carry the routes in a data column. The alias is needed because the comma in the
// pair's type would split the macro's argument, and the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(RouteList)

class TstSiteIcons : public QObject
{
    Q_OBJECT
private:
    // Runs a fetch of targets to its end.
    static bool run(SiteIconFetcher &fetcher, std::vector<SiteIconTarget> targets)
    {
        // The spy must exist before start(), since a fetch with nothing to do may finish inside
        // that call. The count is therefore looked at first: wait() waits for a further signal and
        // would run into its 60 seconds.
        QSignalSpy finished(&fetcher, &SiteIconFetcher::finished);
        fetcher.start(std::move(targets));
        return finished.count() > 0 || finished.wait(60000);
    }

private Q_SLOTS:
    // One item whose page is /page: what each server gives.
    void outcomes_data()
    {
        // A path that is not listed is answered with 404 by outcomes(), so a row names just the
        // paths that matter to it.
        QTest::addColumn<RouteList>("routes");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<QString>("where"); // the icon's path when fetched, else part of the reason
        // Compared when the icon is fetched; the rows that expect a failure leave it as QSize().
        QTest::addColumn<QSize>("size");
        // Paths that must not turn up among the server's requests. This catches needless requests
        // that would not change the result.
        QTest::addColumn<QByteArrayList>("neverAsked");

        // Twice the expected side of 32, so the rows that use it also check the scaling down.
        // Smaller pictures, such as the 16 x 16 ones, are expected to keep their size.
        const QByteArray png64 = picture(64, 64, "PNG");
        QTest::newRow("link rel=icon, scaled down")
            << RouteList{{"/page", page("<html><head><title>x</title><link rel=\"icon\" href=\"/i/a.png\">")},
                         {"/i/a.png", page(png64)}}
            << true << "/i/a.png" << QSize(32, 32) << QByteArrayList{"/favicon.ico"};
        // Tag and attribute names in capitals, single quotes, a value without quotes and a rel of
        // two words are all accepted; x.ico is resolved against /page and becomes /x.ico.
        QTest::newRow("shortcut icon, relative, ICO")
            << RouteList{{"/page", page("<HEAD><LINK REL='Shortcut Icon' HREF=x.ico></HEAD>")},
                         {"/x.ico", page(picture(16, 16, "ICO"))}}
            << true << "/x.ico" << QSize(16, 16) << QByteArrayList();
        // 64 x 48 is halved to 32 x 24: the longer side decides the scale.
        QTest::newRow("SVG, kept in proportion")
            << RouteList{{"/page", page("<link rel=icon type=image/svg+xml href=\"/s.svg\">")},
                         {"/s.svg", page(Svg)}}
            << true << "/s.svg" << QSize(32, 24) << QByteArrayList();
        QTest::newRow("JPEG in chunks") << RouteList{{"/page", page("<link rel=icon href=/j.jpg>")},
                                                     {"/j.jpg",
                                                      [] {
                                                          // Sent in chunks, the picture has no length
                                                          // announced and has to be put together again before
                                                          // it is decoded.
                                                          Route r = page(picture(20, 10, "JPEG"));
                                                          r.chunked = true;
                                                          return r;
                                                      }()}}
                                        << true << "/j.jpg" << QSize(20, 10) << QByteArrayList();
        QTest::newRow("no link: /favicon.ico")
            << RouteList{{"/page", page("<html><head><title>none</title></head><body>")},
                         {"/favicon.ico", page(picture(16, 16, "ICO"))}}
            << true << "/favicon.ico" << QSize(16, 16) << QByteArrayList();
        // The touch icon stands first in the page, yet the plain icon is tried before it. One
        // failed link does not end the search: the next link is asked, and /favicon.ico is left
        // alone because that one succeeds.
        QTest::newRow("broken icon, then the touch icon")
            << RouteList{{"/page",
                          page("<link rel=apple-touch-icon href=/t.png><link rel=icon href=/gone.png>")},
                         {"/gone.png", status(404)},
                         {"/t.png", page(picture(180, 180, "PNG"))}}
            << true << "/t.png" << QSize(32, 32) << QByteArrayList{"/favicon.ico"};
        // Three steps lead to the address: the redirect to /real, the base element that turns
        // i.png into /assets/i.png, and &amp; in the attribute read as &. The route's key holds
        // the query too, so a wrong step ends in a 404.
        QTest::newRow("page moved")
            << RouteList{{"/page", status(301, "/real")},
                         {"/real",
                          page("<base href=\"/assets/\"><link rel=icon href=\"i.png?a=1&amp;b=2\">")},
                         {"/assets/i.png?a=1&b=2", page(png64)}}
            << true << "/assets/i.png?a=1&b=2" << QSize(32, 32) << QByteArrayList();
        // An error for the page itself does not count against the site: its /favicon.ico is still
        // asked for.
        QTest::newRow("page not found, /favicon.ico found")
            << RouteList{{"/page", status(404)}, {"/favicon.ico", page(png64)}} << true << "/favicon.ico"
            << QSize(32, 32) << QByteArrayList();
        // The hidden addresses have no routes, so following them would give 404s and still end at
        // /favicon.ico with the same result. The list of paths never asked is what proves the
        // point.
        QTest::newRow("links hidden in comments, scripts and the body are not followed")
            << RouteList{{"/page", page("<!-- <link rel=icon href=/c.png> --><script>x='<link rel=icon "
                                        "href=/s.png>'</script></head><link rel=icon href=/b.png>")},
                         {"/favicon.ico", page(png64)}}
            << true << "/favicon.ico" << QSize(32, 32) << QByteArrayList{"/c.png", "/s.png", "/b.png"};

        // Only the head of a page is wanted: a long page is read as far as the bound.
        const QByteArray longPage =
            "<head><link rel=icon href=/l.png></head><body>" + QByteArray(400 * 1024, 'x');
        // At 400 KiB the page is longer than the 256 KiB at which an icon is refused; a page of
        // that length must not fail, as its link stands at the very start.
        QTest::newRow("long page") << RouteList{{"/page", page(longPage)}, {"/l.png", page(png64)}} << true
                                   << "/l.png" << QSize(32, 32) << QByteArrayList();
        QTest::newRow("long page in chunks") << RouteList{{"/page",
                                                           [&longPage] {
                                                               // Capturing longPage by reference is fine because
                                                               // the lambda is called on the spot, while the row is
                                                               // being built.
                                                               Route r = page(longPage);
                                                               r.chunked = true;
                                                               return r;
                                                           }()},
                                                          {"/l.png", page(png64)}}
                                             << true << "/l.png" << QSize(32, 32) << QByteArrayList();
        // The reason names the last address tried together with its answer, here the default 404.
        QTest::newRow("nothing anywhere") << RouteList{{"/page", page("<head></head>")}} << false
                                          << "/favicon.ico: HTTP 404" << QSize() << QByteArrayList();
        QTest::newRow("huge icon refused by its length")
            << RouteList{{"/page", page("<link rel=icon href=/big.png>")},
                         {"/big.png", page(QByteArray(300 * 1024, 'x'))}}
            << false << "Larger than 256 KiB" << QSize() << QByteArrayList();
        // The same 300 KiB as in the row before, but chunked, so no length is known ahead and the
        // limit has to be applied to the bytes as they arrive.
        QTest::newRow("huge icon refused while it streams")
            << RouteList{{"/page", page("<head>")},
                         {"/favicon.ico",
                          [] {
                              Route r = page(QByteArray(300 * 1024, 'x'));
                              r.chunked = true;
                              return r;
                          }()}}
            << false << "Larger than 256 KiB" << QSize() << QByteArrayList();
        // The body never ends, so the timeout must cover the whole answer and not just its
        // beginning. outcomes() knows this row by its name and shortens the timeout to 500 ms;
        // renaming the row here means renaming it there.
        QTest::newRow("endless icon") << RouteList{{"/page", page("<head>")},
                                                   {"/favicon.ico",
                                                    [] {
                                                        Route r;
                                                        r.endlessBody = true;
                                                        return r;
                                                    }()}}
                                      << false << "No answer within 0.5 s" << QSize() << QByteArrayList();
        QTest::newRow("not a picture")
            << RouteList{{"/page", page("<head>")}, {"/favicon.ico", page("<html>not found</html>")}} << false
            << "Not a picture" << QSize() << QByteArrayList();
        // The first half keeps the PNG signature, so the data is recognised as PNG and refused as
        // incomplete, with another reason than the row above.
        QTest::newRow("broken PNG") << RouteList{{"/page", page("<head>")},
                                                 {"/favicon.ico", page(png64.left(png64.size() / 2))}}
                                    << false << "Not a whole PNG picture" << QSize() << QByteArrayList();
        // The picture is small in bytes: even uncompressed, 4000 x 4 pixels of 4 bytes are 64000
        // bytes, far below 256 KiB. So it is the width, past 2048, that gets it refused.
        QTest::newRow("picture too large to decode")
            << RouteList{{"/page", page("<head>")}, {"/favicon.ico", page(picture(4000, 4, "PNG"))}} << false
            << "larger than 2048" << QSize() << QByteArrayList();
        // A redirect may not lead from a web server to a local file; the reason names the target
        // that was refused.
        QTest::newRow("icon redirected to a file")
            << RouteList{{"/page", page("<link rel=icon href=/i.png>")},
                         {"/i.png", status(302, "file:///etc/passwd")}}
            << false << "to file:///etc/passwd not followed" << QSize() << QByteArrayList();
        // The refused redirect counts as a failed page, and the fallback is taken from the site of
        // the original address, not from the redirect's target.
        QTest::newRow("page redirected to a file: /favicon.ico of the site")
            << RouteList{{"/page", status(302, "file:///etc/passwd")}, {"/favicon.ico", page(png64)}} << true
            << "/favicon.ico" << QSize(32, 32) << QByteArrayList();
        // After a timeout the same server is not asked for /favicon.ico as well, which would
        // double the wait for a dead server. This row too is known to outcomes() by its name.
        QTest::newRow("slow server") << RouteList{{"/page",
                                                   [] {
                                                       Route r;
                                                       r.neverAnswer = true;
                                                       return r;
                                                   }()}}
                                     << false << "No answer within" << QSize()
                                     << QByteArrayList{"/favicon.ico"};
    }
    void outcomes()
    {
        QFETCH(RouteList, routes);
        QFETCH(bool, fetched);
        QFETCH(QString, where);
        QFETCH(QSize, size);
        QFETCH(QByteArrayList, neverAsked);
        LoopbackHttpServer server;
        server.startThread();
        const quint16 port = server.listen();
        QVERIFY(port);
        // Covers each path the row does not list, including /favicon.ico in the rows that do not
        // mention it.
        server.setDefaultRoute(status(404));
        for (const auto &[path, route] : routes)
            server.setRoute(path, route);
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        const auto root = notebookOf({base + QStringLiteral("/page")});

        SiteIconFetcher fetcher;
        // Short only where the timeout is what the row shows: a busy machine never waits that long
        // for an answer that comes.
        const bool waits = QTest::currentDataTag() == QByteArray("slow server") ||
                           QTest::currentDataTag() == QByteArray("endless icon");
        // The values are the timeout in milliseconds, the limit on requests at once overall, and
        // the limit per host. 500 is what appears as "0.5 s" in the expected reason.
        fetcher.setOptions({waits ? 500 : 60000, 16, 2});
        QVERIFY(run(fetcher, SiteIconFetcher::snapshot(*root)));
        QCOMPARE(fetcher.results().size(), size_t(1));
        const SiteIconResult &r = fetcher.results().front();
        // The path joins the titles from the model down to the item; the root is not part of it.
        QCOMPARE(r.target.path, QStringLiteral("Web / I0"));
        if (fetched) {
            // The failures are printed as the message, since a failed comparison of the outcome
            // alone would not say which address went wrong or why.
            QVERIFY2(r.outcome == SiteIconResult::Outcome::Fetched,
                     qPrintable(siteIconFailuresEnglishText(r.failures)));
            QCOMPARE(r.iconUrl, base + where);
            QCOMPARE(sizeOf(r.icon), size);
            QCOMPARE(fetcher.fetchedCount(), 1);
        } else {
            QVERIFY(r.outcome == SiteIconResult::Outcome::NotFound);
            // Looks for a part of the text, because it can list failures of more than one address
            // and, for a timeout, the time waited.
            QVERIFY2(siteIconFailuresEnglishText(r.failures).contains(where),
                     qPrintable(siteIconFailuresEnglishText(r.failures)));
            QVERIFY(r.icon.isEmpty());
            QCOMPARE(fetcher.notFoundCount(), 1);
        }
        // Checked for both kinds of result, after the fetch has ended, so the list holds what the
        // server received during the whole run.
        for (const LoopbackHttpServer::Request &request : server.requests()) {
            QCOMPARE(request.method, QByteArray("GET"));
            QVERIFY2(!neverAsked.contains(request.path), request.path.constData());
        }
    }

    // Answers read byte by byte as they come: bodies without a length, interim answers, chunks and
    // answers cut short.
    void rawAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer"); // to /favicon.ico
        QTest::addColumn<QString>("failure");   // empty: the icon is fetched
        const QByteArray png = picture(4, 4, "PNG");
        // Neither a length nor chunks: the body ends where RawServer closes the connection, and
        // here that close is not an error.
        QTest::newRow("body until the end of the connection") << "HTTP/1.0 200 OK\r\n\r\n" + png << QString();
        // Both 1xx answers have to be skipped before the real one is read. The line ends are mixed
        // on purpose, \r\n in the first and a bare \n in the others.
        QTest::newRow("interim answers first")
            << "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\n\nHTTP/1.1 200 OK\nContent-Length: " +
                   QByteArray::number(png.size()) + "\n\n" + png
            << QString();
        // Chunk sizes are hexadecimal: the first chunk of 10 bytes is announced as "a", followed
        // by an extension to be ignored. The chunk of size 0 ends the body, and the trailer after
        // it must not end up in the picture.
        QTest::newRow("chunks with extensions and a trailer")
            << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray::number(10, 16) +
                   ";x=y\r\n" + png.left(10) + "\r\n" + QByteArray::number(png.size() - 10, 16) + "\r\n" +
                   png.mid(10) + "\r\n0\r\nX-Trailer: 1\r\n\r\n"
            << QString();
        QTest::newRow("bad chunk size")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n")
            << "Not an HTTP answer";
        // ffffffffff is 2^40 - 1, more than 32 bits can hold; the size must be refused, not
        // wrapped round to a small number.
        QTest::newRow("chunk size past any bound")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffff\r\nab\r\n")
            << "Not an HTTP answer";
        // The size 10 is hexadecimal and promises 16 bytes, of which 2 come before the close.
        QTest::newRow("chunks cut short")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nab")
            << "Closed before the answer ended";
        // 1000 bytes are promised and 3 come. With a stated length, an early close is an error,
        // unlike in the first row.
        QTest::newRow("shorter than its length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nabc")
            << "Closed before the answer ended";
        // An unreadable length is refused like one that is too large; it is not treated as if no
        // length had been given.
        QTest::newRow("length not a number")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: lots\r\n\r\nabc") << "Larger than 256 KiB";
        QTest::newRow("closed within the headers")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-") << "Closed before the headers ended";
        // The blank line is there, so the headers count as complete and the first line is what
        // gets the answer refused.
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << "Not an HTTP answer";
        QTest::newRow("empty body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")
                                    << "Empty answer";
    }
    void rawAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, failure);
        // The page has a title but no icon link, which sends the fetch on to /favicon.ico and the
        // answer under test.
        RawServer server({{"/page", "HTTP/1.1 200 OK\r\n\r\n<title>raw</title>"}, {"/favicon.ico", answer}});
        QVERIFY(server.port());
        const auto root = notebookOf({QStringLiteral("http://127.0.0.1:%1/page").arg(server.port())});
        SiteIconFetcher fetcher;
        fetcher.setOptions({60000, 16, 2});
        QVERIFY(run(fetcher, SiteIconFetcher::snapshot(*root)));
        const SiteIconResult &r = fetcher.results().front();
        if (failure.isEmpty()) {
            QVERIFY2(r.outcome == SiteIconResult::Outcome::Fetched,
                     qPrintable(siteIconFailuresEnglishText(r.failures)));
            QCOMPARE(sizeOf(r.icon), QSize(4, 4));
        } else {
            QVERIFY(r.outcome == SiteIconResult::Outcome::NotFound);
            // Stricter than in outcomes(): the failure of /favicon.ico has to be the last thing in
            // the text, with its exact reason and nothing after it.
            QVERIFY2(
                siteIconFailuresEnglishText(r.failures).endsWith(QStringLiteral("/favicon.ico: ") + failure),
                qPrintable(siteIconFailuresEnglishText(r.failures)));
        }
    }

    // A page is read up to the end of its head: one whose body never ends still gives its icon.
    void pageReadToItsHead()
    {
        const QByteArray png = picture(4, 4, "PNG");
        // With no length and the connection kept open, the closing head tag, in capitals here, is
        // the one sign that enough of the page has come. The icon states its length because no
        // close will end it.
        RawServer server({{"/page", "HTTP/1.1 200 OK\r\n\r\n<head><link rel=icon href=/i.png></HEAD><body>"},
                          {"/i.png", "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(png.size()) +
                                         "\r\n\r\n" + png}},
                         true);
        const auto root = notebookOf({QStringLiteral("http://127.0.0.1:%1/page").arg(server.port())});
        SiteIconFetcher fetcher;
        // The timeout of ten minutes is longer than the 60 seconds run() waits, so a fetcher that
        // waited for the page's end would fail the test instead of being rescued by its own
        // timeout.
        fetcher.setOptions({600000, 16, 2});
        QVERIFY(run(fetcher, SiteIconFetcher::snapshot(*root)));
        QVERIFY2(fetcher.results().front().outcome == SiteIconResult::Outcome::Fetched,
                 qPrintable(siteIconFailuresEnglishText(fetcher.results().front().failures)));
    }

    // Many items on two hosts: the limits hold, each icon address is asked once, identical pictures
    // share their bytes, and the requests carry the user agent and no cookie.
    void politeness()
    {
        LoopbackHttpServer server;
        server.startThread();
        const quint16 port = server.listen(QStringLiteral("127.0.0.1"));
        QVERIFY(port);
        // The second address of the loopback network on the same port counts as another host, so
        // limits per host and overall can be told apart.
        QCOMPARE(server.listen(QStringLiteral("127.0.0.2"), port), port);
        // Held-back answers make the requests overlap; if each ended before the next began, the
        // limits checked below would never be put to the test.
        server.setDelay(20);
        Route html = page("<link rel=icon href=/icon.png>");
        // Offers a session cookie with each page, so that the later check for a missing cookie
        // header has something to catch. The header text brings its own line end.
        html.headers = "Set-Cookie: session=1\r\n";
        server.setDefaultRoute(html);
        server.setRoute("/icon.png", page(picture(16, 16, "PNG")));
        QStringList addresses;
        for (int i = 0; i < 30; ++i)
            addresses << QStringLiteral("http://127.0.0.%1:%2/p%3").arg(1 + i % 2).arg(port).arg(i);
        addresses << QStringLiteral("mailto:me@example.org");
        auto root = notebookOf(addresses);
        // An item that has an icon is not asked again; the others' icons, the same picture, share its bytes.
        NodeRecord withIcon;
        // The same picture that the server sends as /icon.png, encoded the same way the fetcher's
        // icons are.
        withIcon.icon = *SiteIcon::fromBytes(picture(16, 16, "PNG")).png;
        root->child(0)->child(0)->setRecord(withIcon);

        SiteIconFetcher fetcher;
        fetcher.setOptions({10000, 3, 2});
        fetcher.shareWith(*root);
        std::vector<SiteIconTarget> targets = SiteIconFetcher::snapshot(*root);
        // Of 31 items, the one that has an icon and the mailto address drop out, which leaves 29.
        QCOMPARE(targets.size(), size_t(29));
        // The first item is the one with the icon, so the targets begin with the second.
        QCOMPARE(targets.front().id, root->child(0)->child(1)->id());
        QSignalSpy progress(&fetcher, &SiteIconFetcher::progressChanged);
        QVERIFY(run(fetcher, std::move(targets)));
        QCOMPARE(fetcher.fetchedCount(), 29);
        // The signal's first argument is the number of items done; the last signal must have
        // reached all 29.
        QCOMPARE(progress.constLast().at(0).toInt(), 29);
        // These are the limits set above: 2 per host and 3 overall. With two hosts, the limit per
        // host alone would allow 4 at once.
        QVERIFY(server.maxConcurrentPerHost() <= 2);
        QVERIFY(server.maxConcurrent() <= 3);
        int iconRequests = 0;
        for (const LoopbackHttpServer::Request &request : server.requests()) {
            QVERIFY(request.headers.value("user-agent").startsWith("Linquary/"));
            QVERIFY(!request.headers.contains("cookie"));
            iconRequests += request.path == "/icon.png";
        }
        // Once per host: the items of one wait for the answer another one asked for.
        QCOMPARE(iconRequests, 2);
        for (const SiteIconResult &r : fetcher.results())
            QCOMPARE(r.icon.constData(), root->child(0)->child(0)->record().icon.constData());
    }

    void cancel()
    {
        LoopbackHttpServer server;
        server.startThread();
        const quint16 port = server.listen();
        // Requests that get no answer stay under way until they are cancelled, so the test does
        // not race against results coming in.
        Route silent;
        silent.neverAnswer = true;
        server.setDefaultRoute(silent);
        const auto root = notebookOf({QStringLiteral("http://127.0.0.1:%1/a").arg(port),
                                      QStringLiteral("http://127.0.0.1:%1/b").arg(port),
                                      QStringLiteral("http://127.0.0.1:%1/c").arg(port)});
        SiteIconFetcher fetcher;
        QSignalSpy finished(&fetcher, &SiteIconFetcher::finished);
        fetcher.start(SiteIconFetcher::snapshot(*root));
        // Three items share one host and the options are the defaults, so two requests go out and
        // the third item waits. Cancelling at this point covers both states.
        QTRY_VERIFY_WITH_TIMEOUT(server.requestCount() == 2, 30000);
        fetcher.cancel();
        // Checked with no event loop in between: cancel() itself emits finished before it returns.
        QCOMPARE(finished.count(), 1);
        QVERIFY(!fetcher.isRunning());
        // The item that was never asked is reported as cancelled too, like the two whose requests
        // were under way.
        for (const SiteIconResult &r : fetcher.results())
            QVERIFY(r.outcome == SiteIconResult::Outcome::Cancelled);
        // Nothing follows from the requests that were under way.
        QTest::qWait(0);
        QCOMPARE(finished.count(), 1);
    }

    // An empty fetch must still emit finished; otherwise run() would wait out its 60 seconds and
    // report failure.
    void nothingToFetch()
    {
        SiteIconFetcher fetcher;
        QVERIFY(run(fetcher, {}));
        QVERIFY(fetcher.results().empty());
    }

    // Hostile heads: what siteIconLinks makes of them.
    void links_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QStringList>("links");
        const QString p = QStringLiteral("http://example.org/dir/");
        // Icons keep their order in the page and come before the touch icon that stands ahead of
        // them. "alternate icon" counts because one of its words is icon, and b.png, linked twice,
        // is listed once.
        QTest::newRow("order: icons, then touch icons")
            << QByteArray("<link rel=apple-touch-icon href=t.png><link rel=\"alternate icon\" href=a.ico>"
                          "<link rel=icon href=b.png><link rel=icon href=b.png>")
            << QStringList{p + "a.ico", p + "b.png", p + "t.png"};
        // An empty href would resolve to the page itself, so it is dropped like a missing one;
        // javascript, data and file addresses are no pages of a web server and are dropped too.
        QTest::newRow("not an icon, no href, other schemes")
            << QByteArray("<link rel=stylesheet href=s.css><link rel=icon><link rel=icon href=''>"
                          "<link rel=icon href=\"javascript:alert(1)\"><link rel=icon href=data:image/png,x>"
                          "<link rel=icon href=file:///etc/passwd>")
            << QStringList();
        QTest::newRow("unterminated tag") << QByteArray("<link rel=icon href=/a.png") << QStringList();
        QTest::newRow("unterminated comment")
            << QByteArray("<!-- <link rel=icon href=/a.png>") << QStringList();
        // The quote is never closed, yet the link counts, with the address ending before the >. In
        // the row for the unterminated tag there is no > at all, and the link is dropped.
        QTest::newRow("unterminated quote")
            << QByteArray("<link rel=icon href=\"/a.png>") << QStringList{"http://example.org/a.png"};
        // The spaces fill the bound exactly, so the link begins at the first byte that is no
        // longer looked at.
        QTest::newRow("past the bound")
            << QByteArray(MaxIconPageBytes, ' ') + "<link rel=icon href=/a.png>" << QStringList();
        // Spaces around rel and href are trimmed and rel is compared without regard to case; the
        // space inside the address stays and becomes %20. The stray control byte before the > does
        // no harm.
        QTest::newRow("control characters and spaces")
            << QByteArray("<link\trel=\"  ICON \"\nhref=\" /a b.png \"\x01>")
            << QStringList{"http://example.org/a%20b.png"};
    }
    void links()
    {
        QFETCH(QByteArray, html);
        QFETCH(QStringList, links);
        QStringList got;
        // Fully encoded, because toString() would by default show %20 as a space, and the expected
        // addresses are written in encoded form.
        for (const QUrl &u : siteIconLinks(html, QUrl(QStringLiteral("http://example.org/dir/page"))))
            got << u.toString(QUrl::FullyEncoded);
        QCOMPARE(got, links);
    }

    // linquary-cli fetch-icons: the lines, the exit codes and the file written again.
    void commandLine()
    {
        LoopbackHttpServer server;
        // The server needs its own thread here: cli() blocks this one in waitForFinished(), and a
        // server on this thread could not answer the program meanwhile.
        server.startThread();
        const quint16 port = server.listen();
        QVERIFY(port);
        server.setDefaultRoute(status(404));
        server.setRoute("/a", page("<link rel=icon href=/a.png>"));
        server.setRoute("/a.png", page(picture(8, 8, "PNG")));
        // A broken picture is told in its line, not by the image reader on standard error.
        const QByteArray png = picture(8, 8, "PNG");
        // Reached through /b, which has no route: the page gives the default 404, then
        // /favicon.ico gives half a PNG. /a has its own link and does not need it.
        server.setRoute("/favicon.ico", page(png.left(png.size() / 2)));
        const QString a = QStringLiteral("http://127.0.0.1:%1/a").arg(port);
        const QString b = QStringLiteral("http://127.0.0.1:%1/b").arg(port);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("web.lqy"));
        auto root = notebookOf({a, b});
        // The tag is there to show that writing the file again keeps what the fetch has nothing to
        // do with.
        NodeRecord tagged;
        tagged.tags = QStringList{QStringLiteral("kept")};
        root->child(0)->child(0)->setRecord(tagged);
        QVERIFY(NotebookIO().WriteNotebook(*root, file));

        // Without the runtime folder a GUI application would say so on standard error.
        QTemporaryDir runtime;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // Runs the built program to its end and returns its exit code, standard output and
        // standard error.
        const auto cli = [&](const QStringList &args) {
            QProcess p;
            p.setProcessEnvironment(environment);
            p.start(QStringLiteral(LINQUARY_BINARY_DIR "/cli/linquary-cli"), args);
            p.waitForFinished(60000);
            return std::make_tuple(p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError());
        };
        auto [code, out, err] =
            cli({QStringLiteral("fetch-icons"), file, QStringLiteral("--timeout"), QStringLiteral("5")});
        // One icon found and one not gives 1; the missing icon is reported in the output, and
        // standard error stays empty.
        QCOMPARE(code, 1);
        QCOMPARE(err, QByteArray());
        const QStringList lines = QString::fromLocal8Bit(out).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // The fields are separated by tabs: outcome, item path, page address, icon address. Both
        // %1 are replaced by the same page address, so the last field is /a with .png added.
        QCOMPARE(lines[0], QStringLiteral("fetched\tWeb / I0\t%1\t%1.png").arg(a));
        QVERIFY2(lines[1].startsWith(QStringLiteral("not found\tWeb / I1\t%1\t").arg(b)),
                 qPrintable(lines[1]));

        NotebookLoadResult loaded = NotebookIO().LoadNotebook(file);
        QVERIFY(loaded.root);
        const NotebookNode *first = loaded.root->child(0)->child(0);
        QCOMPARE(sizeOf(first->record().icon), QSize(8, 8));
        QCOMPARE(first->record().tags, QStringList{QStringLiteral("kept")});
        // The items keep their ids through loading, fetching and writing.
        QCOMPARE(first->id(), root->child(0)->child(0)->id());
        QVERIFY(loaded.root->child(0)->child(1)->record().icon.isEmpty());
        // The listing includes hidden files, so a temporary or backup file left beside the
        // notebook would be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("web.lqy")});

        QVERIFY2(lines[1].contains(QStringLiteral("/favicon.ico: Not a whole PNG picture")),
                 qPrintable(lines[1]));
        // Now only the second is missing; once it is found, nothing is missing.
        server.setRoute("/favicon.ico", page(picture(8, 8, "ICO")));
        // The first item has its icon from the run before, so it is not fetched again and the
        // output is a single line for the second.
        std::tie(code, out, err) = cli({QStringLiteral("fetch-icons"), file});
        QCOMPARE(code, 0);
        QCOMPARE(out, QStringLiteral("fetched\tWeb / I1\t%1\thttp://127.0.0.1:%2/favicon.ico\n")
                          .arg(b)
                          .arg(port)
                          .toLocal8Bit());
        // Both items have icons now; a run with nothing left to fetch succeeds as well.
        QCOMPARE(std::get<0>(cli({QStringLiteral("fetch-icons"), file})), 0);

        // Changed by another program during the fetch: left as that program wrote it.
        const QString other = dir.filePath(QStringLiteral("other.lqy"));
        Route silent;
        // The unanswered page keeps the program busy until its timeout, which leaves time to
        // change the file under it.
        silent.neverAnswer = true;
        server.setRoute("/slow", silent);
        QVERIFY(NotebookIO().WriteNotebook(
            *notebookOf({a, QStringLiteral("http://127.0.0.1:%1/slow").arg(port)}), other));
        // Not started through cli(), which would return only after the program's end; this test
        // has to act while it is running.
        QProcess running;
        running.setProcessEnvironment(environment);
        running.start(
            QStringLiteral(LINQUARY_BINARY_DIR "/cli/linquary-cli"),
            {QStringLiteral("fetch-icons"), other, QStringLiteral("--timeout"), QStringLiteral("5")});
        // A request for /slow proves that the program has already read the notebook. Writing
        // earlier could mean that it simply loads the changed file and sees no conflict.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&server] {
                for (const LoopbackHttpServer::Request &request : server.requests())
                    if (request.path == "/slow")
                        return true;
                return false;
            }(),
            30000);
        const auto changed = notebookOf({QStringLiteral("Changed meanwhile")});
        QVERIFY(NotebookIO().WriteNotebook(*changed, other));
        // The other program's version, taken before the fetch ends, to be compared byte for byte
        // afterwards.
        const QByteArray written = [&other] {
            QFile f(other);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(running.waitForFinished(60000));
        // The conflict has an exit code of its own, different from the 1 given for missing icons.
        QCOMPARE(running.exitCode(), 73);
        QVERIFY2(running.readAllStandardError().contains("was changed by another program"), "");
        QFile after(other);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), written);

        QCOMPARE(std::get<0>(cli({QStringLiteral("fetch-icons"), dir.filePath(QStringLiteral("none.lqy"))})),
                 2);
        // A damaged notebook is left as it is: writing what could be read would lose the rest.
        const QString damaged = dir.filePath(QStringLiteral("damaged.lqy"));
        QFile damagedFile(damaged);
        QVERIFY(damagedFile.open(QIODevice::WriteOnly));
        damagedFile.write(cfbtest::damagedTwoModelNotebook());
        // Closed before the program starts, so that the bytes are in the file and not still in a
        // buffer.
        damagedFile.close();
        std::tie(code, out, err) = cli({QStringLiteral("fetch-icons"), damaged});
        QCOMPARE(code, 1);
        QVERIFY2(err.contains("is damaged") && err.contains("the file is left as it is"), err.constData());
        // Empty output shows that no item was reported as fetched or not found.
        QCOMPARE(out, QByteArray());
        QCOMPARE(NotebookIO().LoadNotebook(damaged).status, NotebookLoadResult::Status::Damaged);
        // Wrong usage gives 64, whether the file is missing from the arguments or, as in the next
        // call, the number of jobs is 0. That is distinct from the 2 for a file that does not
        // exist.
        QCOMPARE(std::get<0>(cli({QStringLiteral("fetch-icons")})), 64);
        QCOMPARE(std::get<0>(cli(
                     {QStringLiteral("fetch-icons"), file, QStringLiteral("--jobs"), QStringLiteral("0")})),
                 64);
        QCOMPARE(std::get<0>(cli({QStringLiteral("fetch-icons"), QStringLiteral("--help")})), 0);
    }
};

// The Q_OBJECT class is defined in a source file and not in a header, so its generated moc code
// has to be included after the class.
QTEST_MAIN(TstSiteIcons)
#include "tst_siteicons.moc"
