// LinkRequest: the reading of the head of an answer, and what its failures mean.
#include "LinkRequest.h"

#include "LinkReply.h"

#include <QTcpSocket>

namespace {

// Reads the head of one HTTP answer and turns it, or the failure to get it, into an outcome.
// Incoming bytes gather in one buffer that is parsed afresh after each read until the head is
// complete or refused. Socket errors are sorted into link statuses, with certificate faults taking
// precedence. Success and failure both fill the outcome first and then go through the same ending,
// which closes the connection before it signals.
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
    : LinkConnection(url, linkRequestBytes(url, head, userAgent), timeoutMs, parent)
{}

void LinkRequest::readAnswer()
{
    if (m_ended)
        return;
    // One byte more than the limit is let in, since the parser reports TooLarge only when it holds
    // more than MaxLinkReplyHead bytes. At 65537 bytes an unfinished head is thus refused and
    // never waits for more.
    const qint64 room = MaxLinkReplyHead + 1 - m_received.size();
    m_received += m_socket->read(room);
    const LinkReplyHead head = parseLinkReplyHead(m_received);
    switch (head.state) {
    case LinkReplyHead::State::Incomplete:
        return;
    case LinkReplyHead::State::Malformed:
        failed(LinkStatus::BadReply, {LinkDetailKind::NotHttpAnswer, {}});
        return;
    case LinkReplyHead::State::TooLarge:
        failed(LinkStatus::BadReply, {LinkDetailKind::HeadersTooLarge, {}});
        return;
    case LinkReplyHead::State::Complete:
        m_outcome.httpStatus = head.status;
        m_outcome.location = head.location;
        end();
        return;
    }
}

void LinkRequest::socketFailed()
{
    if (m_ended)
        return;
    // The error is kept before the remaining bytes are read, as the choice of status and detail
    // below depends on it.
    const QAbstractSocket::SocketError error = m_socket->error();
    // The answer's last bytes may come with the close.
    if (error == QAbstractSocket::RemoteHostClosedError && m_socket->bytesAvailable() > 0) {
        readAnswer();
        if (m_ended)
            return;
    }
    LinkStatus status = statusOfError(error);
    LinkDetail detail{LinkDetailKind::Said, {m_socket->errorString()}};
    // The certificate's faults say more than the socket error that follows from them, so they
    // replace both status and words. A close after part of a head gets its own detail; a close
    // before any byte keeps the socket's words.
    if (!m_tlsErrors.isEmpty()) {
        status = LinkStatus::TlsError;
        detail = {LinkDetailKind::Said, {m_tlsErrors}};
    } else if (error == QAbstractSocket::RemoteHostClosedError && !m_received.isEmpty()) {
        detail = {LinkDetailKind::ClosedBeforeHeaders, {}};
    }
    failed(status, detail);
}

void LinkRequest::failed(LinkStatus status, const LinkDetail &detail)
{
    if (m_ended)
        return;
    // A status of 0 is what tells the reader of the outcome to look at failure and detail.
    m_outcome.httpStatus = 0;
    m_outcome.failure = status;
    m_outcome.detail = detail;
    end();
}

void LinkRequest::end()
{
    // The outcome must be complete by now, because slots of done() may read it at once.
    close();
    Q_EMIT done();
}
