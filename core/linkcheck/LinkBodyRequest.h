// LinkBodyRequest: one GET of the site icon fetcher or the web archive's lookups on a connection of its
// own, with the link checker's manners (its user agent, no proxy, no cookies, one timeout), reading the
// head of the answer and a body of at most a given size; the connection closes as soon as the answer
// is read.
#pragma once

#include "LinkConnection.h"
#include "LinkDetail.h"
#include "LinkReply.h"

#include <QByteArray>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <functional>

// The detail of a body over the limit.
LinkDetail linkBodyLargerThan(qsizetype bytes);

class LinkBodyRequest : public LinkConnection
{
public:
    // With cut, an answer longer than limit gives its first limit bytes (a page, whose head is
    // wanted); without, it is refused.
    LinkBodyRequest(const QUrl &url, qsizetype limit, bool cut, int timeoutMs, QObject *parent)
        : LinkConnection(url, linkRequestBytes(url, false, linkUserAgent()), timeoutMs, parent)
        , m_limit(limit)
        , m_cut(cut)
    {}
    Q_DISABLE_COPY_MOVE(LinkBodyRequest)

    std::function<void()> done;
    int status = 0; // 0: no answer, failure says why
    QByteArray location;
    QByteArray body;
    LinkDetail failure;

private:
    void readAnswer() override;
    // Whether text holds "</head" or "<body", in any case; looks only at what came since the last call.
    bool headEnded(QByteArrayView text)
    {
        const qsizetype from = std::max<qsizetype>(0, std::min(m_scanned, text.size()) - 6);
        m_scanned = text.size();
        const QByteArray lower = text.sliced(from).toByteArray().toLower();
        return lower.contains("</head") || lower.contains("<body");
    }
    void socketFailed() override
    {
        if (m_ended)
            return;
        const QAbstractSocket::SocketError error = m_socket->error();
        if (error == QAbstractSocket::RemoteHostClosedError) {
            if (m_socket->bytesAvailable() > 0)
                readAnswer();
            if (m_ended)
                return;
            // A body without a length ends with the connection.
            if (m_headRead && !m_chunked && m_contentLength < 0) {
                body = m_received.mid(m_bodyStart);
                finish();
                return;
            }
            fail({m_headRead ? LinkDetailKind::ClosedBeforeAnswer : LinkDetailKind::ClosedBeforeHeaders, {}});
            return;
        }
        fail({LinkDetailKind::Said, {m_tlsErrors.isEmpty() ? m_socket->errorString() : m_tlsErrors}});
    }
    void failed(LinkStatus, const LinkDetail &detail) override { fail(detail); }
    void fail(const LinkDetail &why)
    {
        if (m_ended)
            return;
        status = 0;
        body.clear();
        failure = why;
        end();
    }
    void finish()
    {
        status = m_status;
        end();
    }
    void end()
    {
        close();
        if (done)
            done();
    }

    qsizetype m_limit;
    bool m_cut;
    qsizetype m_scanned = 0; // bytes of the page already looked at for the end of its head
    qsizetype m_bodyStart = 0;
    qint64 m_contentLength = -1;
    bool m_chunked = false;
    int m_status = 0;
    bool m_headRead = false;
};
