// LinkRequest: one HEAD or GET of the link checker on a connection of its own. It sends the request,
// reads no more than the head of the answer (MaxLinkReplyHead bytes) and closes the connection at once,
// so a check holds one socket per request under way and none for idle hosts; the body is never read.
#pragma once

#include "LinkConnection.h"
#include "LinkStatus.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

class LinkRequest : public LinkConnection
{
    Q_OBJECT
public:
    struct Outcome
    {
        int httpStatus = 0;  // the final answer's status code; 0 when there was none
        QByteArray location; // its Location header
        LinkStatus failure = LinkStatus::NetworkError; // when httpStatus is 0
        LinkDetail detail;                             // the reason of a failure
    };

    LinkRequest(const QUrl &url, bool head, const QByteArray &userAgent, int timeoutMs,
                QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(LinkRequest)

    // After start(), done() follows from the event loop, exactly once (never after abandon()).
    const Outcome &outcome() const { return m_outcome; }

Q_SIGNALS:
    void done();

private:
    void readAnswer() override;
    void socketFailed() override;
    void failed(LinkStatus status, const LinkDetail &detail) override;
    void end();

    Outcome m_outcome;
};
