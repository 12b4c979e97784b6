// LinkConnection: the connection of one request of the link checker or the site icon fetcher. TCP, or
// TLS whose certificate errors are kept and never ignored; no proxy, no cookies, no cache; the request
// written once connected; the answer read a chunk at a time; one timeout from connecting to the last
// byte read. Closing frees the descriptor at once, so a run holds one socket per request under way.
#pragma once

#include "LinkDetail.h"
#include "LinkStatus.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class QTcpSocket;

// "Linquary/VERSION (link check)": what the requests tell servers they come from.
QByteArray linkUserAgent();

class LinkConnection : public QObject
{
    Q_OBJECT
public:
    ~LinkConnection() override;
    Q_DISABLE_COPY_MOVE(LinkConnection)

    // Connects and sends; what comes back follows from the event loop, through the hooks below.
    void start();
    // Closes the connection at once, without an outcome: for a run that is cancelled.
    void abandon() { close(); }

protected:
    // request: the bytes sent (from linkRequestBytes; empty when the address cannot be sent).
    LinkConnection(const QUrl &url, QByteArray request, int timeoutMs, QObject *parent);

    // Bytes have come; they are read from m_socket, at most a chunk each time.
    virtual void readAnswer() = 0;
    // The socket failed: m_socket->error() says how, m_tlsErrors what the certificate lacked.
    virtual void socketFailed() = 0;
    // There is no answer: none within the timeout, an address that cannot be sent, no TLS.
    virtual void failed(LinkStatus status, const LinkDetail &detail) = 0;

    // Ends the connection and the timeout; m_ended from now on.
    void close();

    const QUrl m_url;
    const int m_timeoutMs;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_received;
    QString m_tlsErrors;
    bool m_ended = false;

private:
    void send();

    QByteArray m_request;
    QTimer m_timer;
};
