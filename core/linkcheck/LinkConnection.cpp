// LinkConnection: the socket of one request and its timeout.
#include "LinkConnection.h"

#include <QNetworkProxy>
#include <QSslError>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>

namespace {

// What is read from the socket at a time: a host that streams without end costs this much per read.
constexpr qint64 ReadChunk = 16 * 1024;

} // namespace

QByteArray linkUserAgent()
{
    return QByteArrayLiteral("Linquary/" LINQUARY_VERSION " (link check)");
}

LinkConnection::LinkConnection(const QUrl &url, QByteArray request, int timeoutMs, QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_timeoutMs(std::max(1, timeoutMs))
    , m_request(std::move(request))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        failed(LinkStatus::Timeout,
               {LinkDetailKind::NoAnswerWithin, {QStringLiteral("%1").arg(m_timeoutMs / 1000.0)}});
    });
}

LinkConnection::~LinkConnection()
{
    close();
}

void LinkConnection::start()
{
    m_timer.start(m_timeoutMs);
    if (m_request.isEmpty()) {
        // Reported from the event loop, as every other outcome.
        QTimer::singleShot(0, this, [this] {
            failed(LinkStatus::BadAddress, {LinkDetailKind::CannotBeSent, {}});
        });
        return;
    }
    const bool secure = m_url.scheme() == QLatin1String("https");
    if (secure && !QSslSocket::supportsSsl()) {
        QTimer::singleShot(0, this, [this] {
            failed(LinkStatus::TlsError, {LinkDetailKind::TlsNotAvailable, {}});
        });
        return;
    }
    const QString host = m_url.host(QUrl::FullyEncoded);
    const quint16 port = quint16(m_url.port(secure ? 443 : 80));
    if (secure) {
        auto *socket = new QSslSocket(this);
        m_socket = socket;
        // Certificate errors are reported, never ignored: the handshake fails and nothing is sent.
        connect(socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
            QStringList texts;
            for (const QSslError &error : errors)
                texts << error.errorString();
            m_tlsErrors = texts.join(QStringLiteral("; "));
        });
        connect(socket, &QSslSocket::encrypted, this, &LinkConnection::send);
    } else {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QTcpSocket::connected, this, &LinkConnection::send);
    }
    m_socket->setProxy(QNetworkProxy::NoProxy);
    m_socket->setReadBufferSize(ReadChunk);
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { readAnswer(); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] { socketFailed(); });
    if (secure)
        static_cast<QSslSocket *>(m_socket)->connectToHostEncrypted(host, port);
    else
        m_socket->connectToHost(host, port);
}

void LinkConnection::send()
{
    if (!m_ended)
        m_socket->write(m_request);
}

void LinkConnection::close()
{
    m_ended = true;
    m_timer.stop();
    // Closed at once: nothing more is read, and the descriptor is free for the next request.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_received = QByteArray();
}
