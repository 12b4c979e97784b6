// LinkDetail: why a link check or an icon fetch failed, as a kind with its arguments. The window and the
// command line word it; the English words here are the reports' vocabulary, the same for every locale.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

enum class LinkDetailKind : quint8 {
    None,                    // nothing to say
    Said,                    // the network's own words: the socket's error or the certificate's faults
    Cancelled,               // the check was stopped before this address
    RedirectTo,              // a redirect to an address that is not followed: the Location
    RedirectWithoutLocation, // a redirect that names no address
    NoAnswerWithin,          // the timeout: its seconds
    CannotBeSent,            // the address cannot be written as a request
    TlsNotAvailable,         // no TLS library for an https address
    NotHttpAnswer,           // a malformed status line, headers or chunks
    HeadersTooLarge,         // the answer's head exceeds what is read
    ClosedBeforeHeaders,     // the server closed the connection within the head
    ClosedBeforeAnswer,      // the server closed the connection within the body
    LargerThan,              // a body over the limit: its KiB
    EmptyAnswer,             // an icon of no bytes
    NotAPicture,             // an icon that is no picture
    NotWholePng,             // a PNG cut short or damaged
    PictureLargerThan,       // a picture over the largest side: the side
    PictureNotStored,        // the picture could not be stored as PNG
    UnreadablePicture,       // a picture of a format that cannot be read: the format
    NotAskable,              // an address that cannot be asked
    TooManyRedirectsFrom,    // the redirects from an address went on too long: the address
    RedirectNotFollowed,     // a redirect that is not followed: from, to
    HttpCode,                // an answer that is not OK: its status code
};

struct LinkDetail
{
    LinkDetailKind kind = LinkDetailKind::None;
    QStringList args; // in the order of the words' %1, %2

    bool isEmpty() const { return kind == LinkDetailKind::None; }
    friend bool operator==(const LinkDetail &, const LinkDetail &) = default;
};

// One failed address of an icon fetch and why. address is empty when the detail names it itself (the
// redirects).
struct SiteIconFailure
{
    QString address;
    LinkDetail detail;

    friend bool operator==(const SiteIconFailure &, const SiteIconFailure &) = default;
};

// The English words of a kind with %1, %2 for its arguments (context "LinkDetail", for translators).
const char *linkDetailSource(LinkDetailKind kind);
// The words with their arguments filled in; words is the source or its translation.
QString fillLinkDetail(QString words, const QStringList &args);
// A detail in English, for reports and the command line.
QString linkDetailEnglishText(const LinkDetail &detail);
// "ADDRESS: REASON; ADDRESS: REASON", in English.
QString siteIconFailuresEnglishText(const QList<SiteIconFailure> &failures);
// The failures joined as "address: why; ...", each detail in the words given (English or translated).
QString joinSiteIconFailures(const QList<SiteIconFailure> &failures,
                             const std::function<QString(const LinkDetail &)> &words);
