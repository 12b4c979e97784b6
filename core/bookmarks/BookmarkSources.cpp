// BookmarkSources: the format of a source told by its first bytes, and the import and export
// commands for every format.
#include "BookmarkSources.h"

#include "BookmarkReading.h"
#include "ChromiumBookmarks.h"
#include "FirefoxPlaces.h"
#include "Xbel.h"

#include <QFile>

namespace {

// Tells a file's format from its leading bytes and hands the path to the reader for that format.
// importSource goes by the kind recorded in the source, while importAny calls detect, which reads
// at most 64 KiB and passes them to detectData. When nothing matches, the HTML reader still gets a
// try, and a general error replaces its result if that fails on a readable file.
constexpr qint64 HeadSize = 64 * 1024;

BookmarkImport notRecognised(const QString &path)
{
    BookmarkImport result;
    result.error = BookmarkError(BookmarkErrorKind::NotBookmarkFile, path, BookmarkReason::UnknownFormat);
    return result;
}

} // namespace

BookmarkFormat BookmarkSources::detectData(const QByteArray &head)
{
    if (head.startsWith(FirefoxPlaces::sqliteMagic()))
        return BookmarkFormat::Firefox;
    // Steps over a UTF-8 byte order mark and blanks, so that JSON is known by its opening brace: a
    // mark and two spaces before it give start 5.
    qsizetype start = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (start < head.size() && QByteArrayView(" \t\r\n").contains(head.at(start)))
        ++start;
    if (start < head.size() && head.at(start) == '{')
        return BookmarkFormat::Chromium;
    const QByteArray lower = head.toLower();
    const qsizetype netscape = lower.indexOf("<!doctype netscape-bookmark-file-1");
    qsizetype xbel = lower.indexOf("<!doctype xbel");
    if (xbel < 0)
        xbel = lower.indexOf("<xbel");
    // The marker that comes first decides, since a bookmark's title may mention the other format:
    // xbel at 40 and netscape at 900 give Xbel, the reverse gives Html.
    if (xbel >= 0 && (netscape < 0 || xbel < netscape))
        return BookmarkFormat::Xbel;
    if (netscape >= 0 || lower.contains("<dl"))
        return BookmarkFormat::Html;
    return BookmarkFormat::Unknown;
}

BookmarkFormat BookmarkSources::detect(const QString &path)
{
    QFile file;
    BookmarkError error;
    if (!openBookmarkSource(path, file, error))
        return BookmarkFormat::Unknown;
    return detectData(file.read(HeadSize));
}

BookmarkImport BookmarkSources::importSource(const BookmarkSource &source, const BookmarkCancel *cancel)
{
    switch (source.kind) {
    case BookmarkSource::Kind::HtmlFile:
        return BookmarkFile::importFile(source.path, cancel);
    case BookmarkSource::Kind::XbelFile:
        return Xbel::importFile(source.path, cancel);
    case BookmarkSource::Kind::Firefox:
        return FirefoxPlaces::importFile(source.path, source.modelTitle(), cancel);
    case BookmarkSource::Kind::Chromium:
        return ChromiumBookmarks::importFile(source.path, source.modelTitle(), cancel);
    }
    return BookmarkImport();
}

BookmarkImport BookmarkSources::importAny(const QString &path, const BookmarkCancel *cancel)
{
    switch (detect(path)) {
    case BookmarkFormat::Html:
        return BookmarkFile::importFile(path, cancel);
    case BookmarkFormat::Xbel:
        return Xbel::importFile(path, cancel);
    case BookmarkFormat::Chromium:
        return ChromiumBookmarks::importFile(path, QString(), cancel);
    case BookmarkFormat::Firefox:
        return FirefoxPlaces::importFile(path, QString(), cancel);
    case BookmarkFormat::Unknown:
        break;
    }
    // Old bookmark files may begin with a long head; the bookmark file's reader has the last word.
    // Only its "not a bookmark file" becomes "none of the formats": a file that could not be read, or
    // did not fit in memory, says so.
    BookmarkImport html = BookmarkFile::importFile(path, cancel);
    return html.ok || html.error.kind != BookmarkErrorKind::NotBookmarkFile ? std::move(html)
                                                                            : notRecognised(path);
}
