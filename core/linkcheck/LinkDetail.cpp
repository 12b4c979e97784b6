// LinkDetail: the English words of the link check's details.
#include "LinkDetail.h"

#include <QCoreApplication>

// Turns the reason kept with a result into English text. linkDetailSource() picks the pattern for
// a kind, fillLinkDetail() puts the arguments in place of its markers, and linkDetailEnglishText()
// joins the two steps. Keeping pattern and filling apart lets a caller translate the pattern first
// and fill it afterwards. The site icon functions build one line from several failures, with the
// wording passed in as a function.
const char *linkDetailSource(LinkDetailKind kind)
{
    switch (kind) {
    case LinkDetailKind::None:
        return "";
    case LinkDetailKind::Said:
        return "%1";
    case LinkDetailKind::Cancelled:
        // The macro only marks the text for translation under the "LinkDetail" context; what is
        // returned is still the English pattern.
        return QT_TRANSLATE_NOOP("LinkDetail", "Cancelled");
    case LinkDetailKind::RedirectTo:
        return QT_TRANSLATE_NOOP("LinkDetail", "Redirect to %1");
    case LinkDetailKind::RedirectWithoutLocation:
        return QT_TRANSLATE_NOOP("LinkDetail", "Redirect without a Location");
    case LinkDetailKind::NoAnswerWithin:
        return QT_TRANSLATE_NOOP("LinkDetail", "No answer within %1 s");
    case LinkDetailKind::CannotBeSent:
        return QT_TRANSLATE_NOOP("LinkDetail", "Cannot be sent");
    case LinkDetailKind::TlsNotAvailable:
        return QT_TRANSLATE_NOOP("LinkDetail", "TLS is not available");
    case LinkDetailKind::NotHttpAnswer:
        return QT_TRANSLATE_NOOP("LinkDetail", "Not an HTTP answer");
    case LinkDetailKind::HeadersTooLarge:
        return QT_TRANSLATE_NOOP("LinkDetail", "Headers too large");
    case LinkDetailKind::ClosedBeforeHeaders:
        return QT_TRANSLATE_NOOP("LinkDetail", "Closed before the headers ended");
    case LinkDetailKind::ClosedBeforeAnswer:
        return QT_TRANSLATE_NOOP("LinkDetail", "Closed before the answer ended");
    case LinkDetailKind::LargerThan:
        return QT_TRANSLATE_NOOP("LinkDetail", "Larger than %1 KiB");
    case LinkDetailKind::EmptyAnswer:
        return QT_TRANSLATE_NOOP("LinkDetail", "Empty answer");
    case LinkDetailKind::NotAPicture:
        return QT_TRANSLATE_NOOP("LinkDetail", "Not a picture");
    case LinkDetailKind::NotWholePng:
        return QT_TRANSLATE_NOOP("LinkDetail", "Not a whole PNG picture (cut short or damaged)");
    case LinkDetailKind::PictureLargerThan:
        // Both markers are %1, so a single argument fills them: "64" gives "Picture larger than 64
        // x 64".
        return QT_TRANSLATE_NOOP("LinkDetail", "Picture larger than %1 x %1");
    case LinkDetailKind::PictureNotStored:
        return QT_TRANSLATE_NOOP("LinkDetail", "The picture could not be stored");
    case LinkDetailKind::UnreadablePicture:
        return QT_TRANSLATE_NOOP("LinkDetail", "Not a picture that can be read (%1)");
    case LinkDetailKind::NotAskable:
        return QT_TRANSLATE_NOOP("LinkDetail", "Not an address that can be asked");
    case LinkDetailKind::TooManyRedirectsFrom:
        return QT_TRANSLATE_NOOP("LinkDetail", "Too many redirects from %1");
    case LinkDetailKind::RedirectNotFollowed:
        return QT_TRANSLATE_NOOP("LinkDetail", "Redirect from %1 to %2 not followed");
    case LinkDetailKind::HttpCode:
        return QT_TRANSLATE_NOOP("LinkDetail", "HTTP %1");
    }
    // Reached only by a value that is none of the kinds listed above.
    return "";
}

QString fillLinkDetail(QString words, const QStringList &args)
{
    // Each argument in one pass, so an address that holds "%1" stays as it is.
    switch (args.size()) {
    case 0:
        return words;
    case 1:
        return words.arg(args[0]);
    default:
        // Arguments past the second are ignored. Chained arg() calls would differ: a first address
        // holding "%2" would have that part replaced by the second argument.
        return words.arg(args[0], args[1]);
    }
}

QString linkDetailEnglishText(const LinkDetail &detail)
{
    return fillLinkDetail(QString::fromLatin1(linkDetailSource(detail.kind)), detail.args);
}

QString joinSiteIconFailures(const QList<SiteIconFailure> &failures,
                             const std::function<QString(const LinkDetail &)> &words)
{
    QStringList parts;
    for (const SiteIconFailure &failure : failures) {
        const QString why = words(failure.detail);
        // A failure without an address gives its reason alone. Two failures, "host" with "HTTP
        // 404" and one without an address with "Empty answer", become "host: HTTP 404; Empty
        // answer".
        parts << (failure.address.isEmpty() ? why : QStringLiteral("%1: %2").arg(failure.address, why));
    }
    return parts.join(QStringLiteral("; "));
}

QString siteIconFailuresEnglishText(const QList<SiteIconFailure> &failures)
{
    return joinSiteIconFailures(failures, linkDetailEnglishText);
}
