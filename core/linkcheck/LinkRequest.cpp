// LinkRequest: the socket of one request, its timeout and the reading of the answer's head.
#include "LinkRequest.h"

#include "LinkReply.h"

#include <QNetworkProxy>
#include <QSslError>
#include <QSslSocket>
#include <QTcpSocket>

namespace {

// What is read from the socket at a time: a host that streams without end costs this much per read.
constexpr qint64 ReadChunk = 16 * 1024;

LinkStatus statusOfError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return LinkStatus::NoSuchHost;
    case QAbstractSocket::ConnectionRefusedError:
        return LinkStatus::Refused;
    case QAbstractSocket::SocketTimeoutError:
        return LinkStatus::Timeout;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return LinkStatus::TlsError;
    // Closed before the head of an answer ended: what was sent was no HTTP answer.
    case QAbstractSocket::RemoteHostClosedError:
        return LinkStatus::BadReply;
    default:
        return LinkStatus::NetworkError;
    }
}

} // namespace

LinkRequest::LinkRequest(const QUrl &url, bool head, const QByteArray &userAgent, int timeoutMs,
                         QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_request(linkRequestBytes(url, head, userAgent))
    , m_timeoutMs(std::max(1, timeoutMs))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        fail(LinkStatus::Timeout, QStringLiteral("No answer within %1 s").arg(m_timeoutMs / 1000.0));
    });
}

LinkRequest::~LinkRequest()
{
    close();
}

void LinkRequest::start()
{
    m_timer.start(m_timeoutMs);
    if (m_request.isEmpty()) {
        // Reported from the event loop, as every other outcome.
        QTimer::singleShot(0, this,
                           [this] { fail(LinkStatus::BadAddress, QStringLiteral("Cannot be sent")); });
        return;
    }
    const bool secure = m_url.scheme() == QLatin1String("https");
    if (secure && !QSslSocket::supportsSsl()) {
        QTimer::singleShot(0, this,
                           [this] { fail(LinkStatus::TlsError, QStringLiteral("TLS is not available")); });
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
        connect(socket, &QSslSocket::encrypted, this, &LinkRequest::send);
    } else {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QTcpSocket::connected, this, &LinkRequest::send);
    }
    m_socket->setProxy(QNetworkProxy::NoProxy);
    m_socket->setReadBufferSize(ReadChunk);
    connect(m_socket, &QTcpSocket::readyRead, this, &LinkRequest::onReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &LinkRequest::onError);
    if (secure)
        static_cast<QSslSocket *>(m_socket)->connectToHostEncrypted(host, port);
    else
        m_socket->connectToHost(host, port);
}

void LinkRequest::send()
{
    if (!m_ended)
        m_socket->write(m_request);
}

void LinkRequest::onReadyRead()
{
    if (m_ended)
        return;
    const qint64 room = MaxLinkReplyHead + 1 - m_received.size();
    m_received += m_socket->read(room);
    const LinkReplyHead head = parseLinkReplyHead(m_received);
    switch (head.state) {
    case LinkReplyHead::State::Incomplete:
        return;
    case LinkReplyHead::State::Malformed:
        fail(LinkStatus::BadReply, QStringLiteral("Not an HTTP answer"));
        return;
    case LinkReplyHead::State::TooLarge:
        fail(LinkStatus::BadReply, QStringLiteral("Headers too large"));
        return;
    case LinkReplyHead::State::Complete:
        m_outcome.httpStatus = head.status;
        m_outcome.location = head.location;
        end();
        return;
    }
}

void LinkRequest::onError()
{
    if (m_ended)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    // The answer's last bytes may come with the close.
    if (error == QAbstractSocket::RemoteHostClosedError && m_socket->bytesAvailable() > 0) {
        onReadyRead();
        if (m_ended)
            return;
    }
    LinkStatus status = statusOfError(error);
    QString detail = m_socket->errorString();
    if (!m_tlsErrors.isEmpty()) {
        status = LinkStatus::TlsError;
        detail = m_tlsErrors;
    } else if (error == QAbstractSocket::RemoteHostClosedError && !m_received.isEmpty()) {
        detail = QStringLiteral("Closed before the headers ended");
    }
    fail(status, detail);
}

void LinkRequest::fail(LinkStatus status, const QString &detail)
{
    if (m_ended)
        return;
    m_outcome.httpStatus = 0;
    m_outcome.failure = status;
    m_outcome.detail = detail;
    end();
}

void LinkRequest::abandon()
{
    close();
}

void LinkRequest::end()
{
    close();
    Q_EMIT done();
}

void LinkRequest::close()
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
