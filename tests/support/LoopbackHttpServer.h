// LoopbackHttpServer: a small HTTP/1.1 server on 127.0.0.x for the link checker's tests and benchmark.
// Answers each path as its route says, optionally after a delay, and counts requests and how many are
// being answered at once, per address the client reached and in total. Optionally runs in a thread
// of its own; every count is read under a lock.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class LoopbackHttpServer
{
public:
    struct Route
    {
        int status = 200;
        QByteArray location;         // a Location header, when not empty
        int headStatus = 0;          // a different status for HEAD requests, when not 0
        QByteArray rawStatusLine;    // sent instead of a proper status line, when not empty
        bool neverAnswer = false;    // reads the request and says nothing
        bool endlessBody = false;    // a GET answer whose body never ends
        bool endlessHeaders = false; // a status line, then header lines without end
        int trickleMs = 0;           // with endlessHeaders: a line every trickleMs, not at full speed
        int delayMs = -1;            // -1: the server's delay
        QByteArray headers;          // more header lines, each ending in "\r\n"
        QByteArray body;             // the body of a GET answer, when not empty ("checked\n" else)
        bool chunked = false;        // with body: sent in chunks of at most 1000 bytes
    };
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QByteArray host; // the address the connection reached
        QHash<QByteArray, QByteArray> headers;
    };

    LoopbackHttpServer() = default;
    ~LoopbackHttpServer() { stop(); }
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    // Moves the server into a thread of its own; call before listen().
    void startThread()
    {
        m_thread = std::make_unique<QThread>();
        m_context = std::make_unique<QObject>();
        m_context->moveToThread(m_thread.get());
        m_thread->start();
    }
    void stop()
    {
        if (m_thread) {
            QMetaObject::invokeMethod(
                m_context.get(), [this] { m_servers.clear(); }, Qt::BlockingQueuedConnection);
            m_thread->quit();
            m_thread->wait();
            m_context.reset();
            m_thread.reset();
        }
        m_servers.clear();
    }

    // Listens on address (a 127.0.0.x) at port (0: any free one); returns the port, 0 on failure.
    quint16 listen(const QString &address = QStringLiteral("127.0.0.1"), quint16 port = 0)
    {
        quint16 result = 0;
        run([&] {
            auto server = std::make_unique<QTcpServer>();
            if (!server->listen(QHostAddress(address), port))
                return;
            result = server->serverPort();
            QTcpServer *raw = server.get();
            QObject::connect(raw, &QTcpServer::newConnection, raw, [this, raw] {
                while (QTcpSocket *socket = raw->nextPendingConnection())
                    accept(socket);
            });
            m_servers.push_back(std::move(server));
        });
        return result;
    }

    void setRoute(const QByteArray &path, const Route &route)
    {
        QMutexLocker lock(&m_mutex);
        m_routes[path] = route;
    }
    // The answer for paths without a route of their own (200 at first).
    void setDefaultRoute(const Route &route)
    {
        QMutexLocker lock(&m_mutex);
        m_default = route;
    }
    void setDelay(int ms)
    {
        QMutexLocker lock(&m_mutex);
        m_delayMs = ms;
    }

    int requestCount() const
    {
        QMutexLocker lock(&m_mutex);
        return int(m_requests.size());
    }
    std::vector<Request> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }
    // The most requests answered at once to one address, and in total.
    int maxConcurrentPerHost() const
    {
        QMutexLocker lock(&m_mutex);
        int most = 0;
        for (int n : m_maxActive)
            most = std::max(most, n);
        return most;
    }
    int maxConcurrent() const
    {
        QMutexLocker lock(&m_mutex);
        return m_maxTotal;
    }
    void clearCounts()
    {
        QMutexLocker lock(&m_mutex);
        m_requests.clear();
        m_maxActive.clear();
        m_maxTotal = 0;
    }

private:
    struct Connection
    {
        QByteArray buffer;
        bool busy = false; // a request of this connection is being answered
    };

    template<typename F> void run(F f)
    {
        if (m_context)
            QMetaObject::invokeMethod(m_context.get(), f, Qt::BlockingQueuedConnection);
        else
            f();
    }

    void accept(QTcpSocket *socket)
    {
        auto connection = std::make_shared<Connection>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
            connection->buffer += socket->readAll();
            next(socket, connection);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, connection] {
            if (connection->busy) {
                connection->busy = false;
                leave(socket->localAddress().toString().toLatin1());
            }
            socket->deleteLater();
        });
    }

    void next(QTcpSocket *socket, const std::shared_ptr<Connection> &connection)
    {
        if (connection->busy)
            return;
        const int end = int(connection->buffer.indexOf("\r\n\r\n"));
        if (end < 0)
            return;
        const QList<QByteArray> lines = connection->buffer.left(end).split('\n');
        connection->buffer.remove(0, end + 4);
        Request request;
        const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
        request.method = words.value(0);
        request.path = words.value(1);
        request.host = socket->localAddress().toString().toLatin1();
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = int(lines[i].indexOf(':'));
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        Route route;
        int delay = 0;
        {
            QMutexLocker lock(&m_mutex);
            const auto found = m_routes.find(request.path);
            route = found != m_routes.end() ? found->second : m_default;
            delay = route.delayMs >= 0 ? route.delayMs : m_delayMs;
            m_requests.push_back(request);
            const int active = ++m_active[request.host];
            m_maxActive[request.host] = std::max(m_maxActive[request.host], active);
            m_maxTotal = std::max(m_maxTotal, ++m_total);
        }
        connection->busy = true;
        if (route.neverAnswer)
            return;
        const QPointer<QTcpSocket> guard(socket);
        auto answer = [this, guard, connection, route, request] {
            if (!guard || !connection->busy)
                return;
            respond(guard, route, request);
            connection->busy = false;
            leave(request.host);
            if ((route.endlessBody && request.method != "HEAD") || route.endlessHeaders)
                return;
            next(guard, connection);
        };
        if (delay > 0)
            QTimer::singleShot(delay, Qt::PreciseTimer, socket, answer);
        else
            answer();
    }

    void leave(const QByteArray &host)
    {
        QMutexLocker lock(&m_mutex);
        --m_active[host];
        --m_total;
    }

    static void respond(QTcpSocket *socket, const Route &route, const Request &request)
    {
        const bool head = request.method == "HEAD";
        const int status = head && route.headStatus ? route.headStatus : route.status;
        QByteArray reply;
        if (!route.rawStatusLine.isEmpty())
            reply = route.rawStatusLine + "\r\n";
        else
            reply = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
        if (!route.location.isEmpty())
            reply += "Location: " + route.location + "\r\n";
        reply += route.headers;
        if (route.endlessHeaders) {
            socket->write(reply);
            if (route.trickleMs > 0) {
                auto *timer = new QTimer(socket);
                QObject::connect(timer, &QTimer::timeout, socket,
                                 [socket] { socket->write("X-Slow: 1\r\n"); });
                timer->start(route.trickleMs);
                return;
            }
            // As fast as the client reads: another 16 KiB of lines whenever the last ones are sent.
            const QByteArray lines = QByteArray("X-Filler: " + QByteArray(54, 'x') + "\r\n").repeated(256);
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, lines] {
                if (socket->bytesToWrite() < lines.size())
                    socket->write(lines);
            });
            socket->write(lines);
            return;
        }
        if (route.endlessBody && !head) {
            reply += "Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
            socket->write(reply);
            // A chunk every 10 ms for as long as the client listens.
            auto *timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket,
                             [socket] { socket->write("400\r\n" + QByteArray(1024, 'x') + "\r\n"); });
            timer->start(10);
            return;
        }
        const QByteArray body = route.body.isEmpty() ? QByteArray("checked\n") : route.body;
        if (route.chunked && !head) {
            reply += "Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
            for (qsizetype at = 0; at < body.size(); at += 1000) {
                const QByteArray chunk = body.mid(at, 1000);
                reply += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
            }
            socket->write(reply + "0\r\n\r\n");
            return;
        }
        reply +=
            "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        if (!head)
            reply += body;
        socket->write(reply);
    }

    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<QObject> m_context;
    std::vector<std::unique_ptr<QTcpServer>> m_servers;

    mutable QMutex m_mutex;
    std::map<QByteArray, Route> m_routes;
    Route m_default;
    int m_delayMs = 0;
    std::vector<Request> m_requests;
    QHash<QByteArray, int> m_active;
    QHash<QByteArray, int> m_maxActive;
    int m_total = 0;
    int m_maxTotal = 0;
};
