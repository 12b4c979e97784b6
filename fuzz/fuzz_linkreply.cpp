// fuzz_linkreply: arbitrary bytes as one answer for the link checker's reply interpreter and redirect
// chain (a status code, a Location header and the address asked for), as the head of an answer for its
// head reader, and the address as one its request writer sends.
#include "LinkReply.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    // Two bytes of status code (any value, also outside 100..599), one of flags, then the address asked
    // for and the Location, split at the first NUL.
    const int code = int(data[0]) | (int(data[1]) << 8);
    const bool head = data[2] & 1;
    const QByteArray rest(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));
    const qsizetype split = rest.indexOf('\0');
    const QByteArray asked = split < 0 ? QByteArray("http://h.test/a/b") : rest.left(split);
    const QByteArray location = split < 0 ? rest : rest.mid(split + 1);

    const QUrl url(QString::fromUtf8(asked), QUrl::TolerantMode);
    LinkRedirectChain chain(url);
    QUrl current = url;
    // Follow the same answer as long as the chain allows: a relative Location walks, an absolute one loops.
    for (int hop = 0; hop <= MaxLinkRedirects + 1; ++hop) {
        const LinkReplyVerdict verdict = interpretLinkReply(current, head, code, location);
        if (verdict.action != LinkReplyVerdict::Action::Follow)
            break;
        // What is followed is always an http or https address with a host.
        if (!isCheckableLinkUrl(verdict.next))
            __builtin_trap();
        if (!chain.follow(verdict.next, verdict.permanent))
            break;
        current = verdict.next;
    }
    if (chain.hops() > MaxLinkRedirects)
        __builtin_trap();
    (void)chain.okStatus();
    (void)linkHostKey(current);

    // The same bytes as an answer's head: a final status is three digits, nothing past the cap is read.
    const LinkReplyHead reply = parseLinkReplyHead(rest);
    if (reply.state == LinkReplyHead::State::Complete && (reply.status < 100 || reply.status > 999))
        __builtin_trap();
    if (reply.location.size() > MaxLinkReplyHead ||
        (reply.state == LinkReplyHead::State::TooLarge && rest.size() <= MaxLinkReplyHead))
        __builtin_trap();

    // A request holds printable ASCII only, its lines ended by the six CRLFs the writer puts there.
    const QByteArray request = linkRequestBytes(url, head, "fuzz");
    if (!request.isEmpty()) {
        if (request.count("\r\n") != 6 || !request.endsWith("\r\n\r\n"))
            __builtin_trap();
        for (qsizetype i = 0; i < request.size(); ++i) {
            const uchar c = uchar(request[i]);
            const bool lineEnd = (c == '\r' && i + 1 < request.size() && request[i + 1] == '\n') ||
                                 (c == '\n' && i > 0 && request[i - 1] == '\r');
            if (!lineEnd && (c < 0x20 || c >= 0x7f))
                __builtin_trap();
        }
    }
    return 0;
}
