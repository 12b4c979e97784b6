// LinkRequest: one HEAD or GET of the link checker on a connection of its own. It sends the request,
// reads no more than the head of the answer (MaxLinkReplyHead bytes) and closes the connection at once,
// so a check holds one socket per request under way and none for idle hosts; the body is never read.
#pragma once

#include "LinkStatus.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class QTcpSocket;

class LinkRequest : public QObject
{
    Q_OBJECT
public:
    struct Outcome
    {
        int httpStatus = 0;  // the final answer's status code; 0 when there was none
        QByteArray location; // its Location header
        LinkStatus failure = LinkStatus::NetworkError; // when httpStatus is 0
        QString detail;                                // the reason of a failure
    };

    LinkRequest(const QUrl &url, bool head, const QByteArray &userAgent, int timeoutMs,
                QObject *parent = nullptr);
    ~LinkRequest() override;
    Q_DISABLE_COPY_MOVE(LinkRequest)

    // Connects and sends; done() follows from the event loop, exactly once.
    void start();
    // Closes the connection at once without a done(): for a check that is cancelled.
    void abandon();
    const Outcome &outcome() const { return m_outcome; }

Q_SIGNALS:
    void done();

private:
    void send();
    void onReadyRead();
    void onError();
    void fail(LinkStatus status, const QString &detail);
    void end();
    void close();

    QUrl m_url;
    QByteArray m_request;
    int m_timeoutMs;
    QTcpSocket *m_socket = nullptr;
    QTimer m_timer;
    QByteArray m_received;
    QString m_tlsErrors;
    Outcome m_outcome;
    bool m_ended = false;
};
