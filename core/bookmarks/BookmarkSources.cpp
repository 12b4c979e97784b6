// BookmarkSources: the format of a source told by its first bytes, and the import and export
// commands for every format.
#include "BookmarkSources.h"

#include "ChromiumBookmarks.h"
#include "FirefoxPlaces.h"
#include "Xbel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

// Tells a file's format from its leading bytes and hands the path to the reader for that format.
// importSource goes by the kind recorded in the source, while importAny calls detect, which reads
// at most 64 KiB and passes them to detectData. When nothing matches, the HTML reader still gets a
// try, and a general error replaces its result if that fails on a readable file.
constexpr qint64 HeadSize = 64 * 1024;

BookmarkImport notRecognised(const QString &path)
{
    BookmarkImport result;
    result.error = {BookmarkErrorKind::NotBookmarkFile,
                    path,
                    QCoreApplication::translate("BookmarkSources",
                                                "it is neither a bookmark file (HTML), XBEL, a "
                                                "Chromium Bookmarks file nor a Firefox places.sqlite"),
                    {}};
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
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return BookmarkFormat::Unknown;
    return detectData(file.read(HeadSize));
}

BookmarkImport BookmarkSources::importSource(const BookmarkSource &source)
{
    switch (source.kind) {
    case BookmarkSource::Kind::HtmlFile:
        return BookmarkFile::importFile(source.path);
    case BookmarkSource::Kind::XbelFile:
        return Xbel::importFile(source.path);
    case BookmarkSource::Kind::Firefox:
        return FirefoxPlaces::importFile(source.path, source.modelTitle());
    case BookmarkSource::Kind::Chromium:
        return ChromiumBookmarks::importFile(source.path, source.modelTitle());
    }
    // Reached only when kind holds a value outside the enumerators; the result is then a default
    // one.
    return BookmarkImport();
}

BookmarkImport BookmarkSources::importAny(const QString &path)
{
    switch (detect(path)) {
    case BookmarkFormat::Html:
        return BookmarkFile::importFile(path);
    case BookmarkFormat::Xbel:
        return Xbel::importFile(path);
    case BookmarkFormat::Chromium:
        return ChromiumBookmarks::importFile(path);
    case BookmarkFormat::Firefox:
        return FirefoxPlaces::importFile(path);
    case BookmarkFormat::Unknown:
        break;
    }
    // Old bookmark files may begin with a long head; the bookmark file's reader has the last word.
    BookmarkImport html = BookmarkFile::importFile(path);
    const QFileInfo info(path);
    // For a folder or an unreadable file the HTML reader's own error is kept, because it names the
    // actual cause better than a list of formats would.
    return html.ok || !info.isReadable() || info.isDir() ? std::move(html) : notRecognised(path);
}
