// LinkBodyRequest: the head, the length or the chunks, and the body.
#include "LinkBodyRequest.h"

#include "LinkReply.h"

#include <QTcpSocket>

#include <algorithm>
#include <limits>

namespace {

// Where the body of an answer begins (past interim 1xx heads), and the final head's lines.
struct HeadLayout
{
    qsizetype bodyStart = 0;
    // Stays -1 when the head names no length, which readAnswer takes as a body that ends with the
    // connection.
    qint64 contentLength = -1;
    bool chunked = false;
};

// Expects a head that parseLinkReplyHead has called complete; if a line still lacks its newline,
// the defaults come back.
HeadLayout layoutOf(const QByteArray &received)
{
    HeadLayout layout;
    qsizetype start = 0;
    for (;;) {
        qsizetype pos = start;
        QList<QByteArray> lines;
        while (pos < received.size()) {
            const qsizetype newline = received.indexOf('\n', pos);
            if (newline < 0)
                return layout;
            QByteArray line = received.mid(pos, newline - pos);
            if (line.endsWith('\r'))
                line.chop(1);
            pos = newline + 1;
            if (line.isEmpty())
                break;
            lines.append(line);
        }
        const QByteArray first = lines.value(0);
        // The status code starts at index 9 of "HTTP/1.1 100", which has the 12 characters needed.
        // A 101 is not skipped, because no further HTTP head follows it.
        const bool interim = first.size() >= 12 && first[9] == '1' && first.mid(9, 3) != "101";
        if (interim) {
            start = pos;
            continue;
        }
        layout.bodyStart = pos;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool ok = false;
                const qint64 n = value.toLongLong(&ok);
                // An unreadable or negative length becomes the largest value, so it exceeds the
                // limit and is refused unless the request cuts, rather than passing for no length.
                layout.contentLength = ok && n >= 0 ? n : std::numeric_limits<qint64>::max();
            } else if (name == "transfer-encoding") {
                layout.chunked = value.toLower().contains("chunked");
            }
        }
        return layout;
    }
}

enum class Chunks { Incomplete, Complete, Bad, TooLarge };

// The body of a chunked answer, from the bytes received so far.
Chunks dechunk(QByteArrayView data, qsizetype limit, QByteArray &out)
{
    // Each call decodes again from the first chunk, so out never holds a chunk twice; after
    // Incomplete it holds the chunks whose data has fully arrived.
    out.clear();
    qsizetype pos = 0;
    for (;;) {
        const qsizetype newline = data.indexOf('\n', pos);
        if (newline < 0)
            return data.size() - pos > 1024 ? Chunks::Bad : Chunks::Incomplete;
        QByteArrayView line = data.sliced(pos, newline - pos);
        if (const qsizetype semicolon = line.indexOf(';'); semicolon >= 0)
            line = line.first(semicolon);
        const QByteArray digits = line.toByteArray().trimmed();
        // Eight hex digits at most fit 32 bits, so toUInt cannot overflow: "1a;x=y" has lost its
        // extension by now and gives 26.
        bool ok = !digits.isEmpty() && digits.size() <= 8;
        const qsizetype size = ok ? qsizetype(digits.toUInt(&ok, 16)) : 0;
        if (!ok)
            return Chunks::Bad;
        pos = newline + 1;
        // The zero chunk ends the body at once; trailer lines are not waited for, as the
        // connection closes anyway.
        if (size == 0)
            return Chunks::Complete;
        // Tested before waiting for the data, so a chunk announced as too large is refused on its
        // size line alone.
        if (out.size() + size > limit)
            return Chunks::TooLarge;
        // The extra byte is the first of the line end, which makes the read of data[pos] below
        // valid.
        if (pos + size + 1 > data.size())
            return Chunks::Incomplete;
        out += data.sliced(pos, size);
        pos += size;
        if (data[pos] == '\r')
            ++pos;
        if (pos >= data.size())
            return Chunks::Incomplete;
        if (data[pos] != '\n')
            return Chunks::Bad;
        ++pos;
    }
}

} // namespace

// The detail carries whole units of 1024 bytes, rounded down: 65536 gives "64".
LinkDetail linkBodyLargerThan(qsizetype bytes)
{
    return {LinkDetailKind::LargerThan, {QString::number(bytes / 1024)}};
}

// Runs again whenever more bytes arrive, and once more from socketFailed for bytes left at
// closing. Every fail or finish closes the connection and calls done, so a return must follow it
// directly.
void LinkBodyRequest::readAnswer()
{
    if (m_ended)
        return;
    // The head, the body and the chunks' own lines; more is refused.
    const qsizetype most = MaxLinkReplyHead + m_limit + 64 * 1024;
    // One byte beyond most is allowed in, so that the last check can tell an answer over the bound
    // from one exactly at it.
    m_received += m_socket->read(most + 1 - m_received.size());
    if (!m_headRead) {
        const LinkReplyHead head = parseLinkReplyHead(m_received);
        switch (head.state) {
        case LinkReplyHead::State::Incomplete:
            return;
        case LinkReplyHead::State::Malformed:
            fail({LinkDetailKind::NotHttpAnswer, {}});
            return;
        case LinkReplyHead::State::TooLarge:
            fail({LinkDetailKind::HeadersTooLarge, {}});
            return;
        case LinkReplyHead::State::Complete:
            break;
        }
        m_headRead = true;
        m_status = head.status;
        location = head.location;
        const HeadLayout layout = layoutOf(m_received);
        m_bodyStart = layout.bodyStart;
        m_contentLength = layout.contentLength;
        m_chunked = layout.chunked;
        if (m_status < 200 || m_status >= 300) {
            finish(); // only the head of a redirect or a failure is wanted
            return;
        }
        // Refuses an oversized answer before its body is downloaded; with cut the length doesn't
        // matter yet, since reading stops by itself.
        if (m_contentLength > m_limit && !m_cut) {
            fail(linkBodyLargerThan(m_limit));
            return;
        }
    }
    // A view into m_received without a copy, valid only while that buffer stays unchanged.
    const QByteArrayView rest = QByteArrayView(m_received).sliced(m_bodyStart);
    if (m_cut && !m_chunked && rest.size() >= m_limit) {
        body = rest.first(m_limit).toByteArray();
        finish();
        return;
    }
    if (m_chunked) {
        switch (dechunk(rest, m_limit, body)) {
        case Chunks::Incomplete:
            break;
        case Chunks::Complete:
            finish();
            return;
        case Chunks::Bad:
            fail({LinkDetailKind::NotHttpAnswer, {}});
            return;
        case Chunks::TooLarge:
            if (m_cut)
                finish();
            else
                fail(linkBodyLargerThan(m_limit));
            return;
        }
    } else if (m_contentLength >= 0) {
        if (rest.size() >= m_contentLength) {
            // Bytes past the announced length are dropped.
            body = rest.first(qsizetype(m_contentLength)).toByteArray();
            finish();
            return;
        }
    } else if (rest.size() > m_limit) {
        // Only requests without cut get here, as the cut case ended above; within the limit,
        // socketFailed takes the body when the peer closes.
        fail(linkBodyLargerThan(m_limit));
        return;
    }
    // A page is read no further than the end of its head.
    if (m_cut && headEnded(m_chunked ? QByteArrayView(body) : rest)) {
        if (!m_chunked)
            body = rest.toByteArray();
        finish();
        return;
    }
    // Catches a chunked answer whose size lines outweigh its data: the decoded body may be within
    // the limit while the raw bytes are not.
    if (m_received.size() > most)
        fail(linkBodyLargerThan(m_limit));
}
