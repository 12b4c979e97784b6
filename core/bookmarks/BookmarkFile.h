// BookmarkFile: import and export of the browsers' bookmark file (<!DOCTYPE NETSCAPE-Bookmark-file-1>).
#pragma once

#include "NotebookNode.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// What kind of failure ended an import or an export. Front ends choose their words (and the command
// line its exit status) from this, never from a message's text. New kinds go at the end.
enum class BookmarkErrorKind {
    None,
    Unreadable,      // the file could not be opened or read: see reason
    IsFolder,        // the path names a folder
    TooLarge,        // larger than BookmarkFile::MaxFileSize
    NotBookmarkFile, // read, but not a bookmark file of its format: see reason and format
    WriteFailed,     // the file could not be written: see reason
    OutOfMemory,     // the file did not fit in memory
    Incomplete,      // the parser stopped before the end of the file: see reason; nothing imported
};

// Why, when the kind alone does not say it; each names the arguments of BookmarkError it fills.
// Front ends word them. New reasons go at the end.
enum class BookmarkReason {
    None,              // the kind says it, or the system's words in reason
    Pipe,              // a pipe, not a file
    Device,            // a device, not a file
    Socket,            // a socket, not a file
    NotRegularFile,    // none of the others, and not a regular file either
    NoTemporaryFolder, // no private folder for a database's copy: reason the system's words
    HoldsView,         // the database holds a view: element its name
    HoldsTrigger,      // the database holds a trigger: element its name
    NoTable,           // element the table missing
    VirtualTable,      // element the table that is a virtual one
    ComputedColumn,    // column element.part is computed
    NoColumn,          // table element has no column part
    TooManyRows,       // more rows than count
    TooSlow,           // reading took more than count seconds
    NotSqlite,         // not an SQLite database
    JsonError,         // reason the parser's words, at byte
    NoBookmarkRoots,   // a Chromium file without the roots of its bookmarks
    NoBookmarkRoot,    // a Firefox database without the root folder
    RootElement,       // an XML file whose root is element, not <xbel>
    Empty,             // nothing in it
    XmlError,          // reason the parser's words, at line and column
    HtmlError,         // reason the parser's words, at line
    UnknownFormat,     // none of the formats the import reads
};

// What a file that is NotBookmarkFile was read as.
enum class BookmarkReadAs {
    BookmarkFile, // the browsers' bookmark file (HTML)
    Xbel,
    ChromiumFile,
    ChromiumIcons,
    Firefox,
};

// A failure with the file it concerns, why, and the system's reason.
struct BookmarkError
{
    BookmarkError() = default;
    BookmarkError(BookmarkErrorKind errorKind, QString file, QString systemReason = {})
        : kind(errorKind)
        , fileName(std::move(file))
        , reason(std::move(systemReason))
    {}
    BookmarkError(BookmarkErrorKind errorKind, QString file, BookmarkReason reasonKind,
                  BookmarkReadAs readAs = BookmarkReadAs::BookmarkFile, bool readableAs = false)
        : kind(errorKind)
        , fileName(std::move(file))
        , why(reasonKind)
        , format(readAs)
        , readable(readableAs)
    {}

    BookmarkErrorKind kind = BookmarkErrorKind::None;
    QString fileName;
    BookmarkReason why = BookmarkReason::None;
    // The system's or a parser's own words ("permission denied"); empty when kind and why say it all.
    QString reason;
    // For NotBookmarkFile: what the file was read as, and whether it was found to be one that could
    // not be read ("a readable Firefox bookmark database") rather than none ("a Firefox ...").
    BookmarkReadAs format = BookmarkReadAs::BookmarkFile;
    bool readable = false;
    // The arguments why names.
    QString element;
    QString part;
    qint64 line = 0;
    qint64 column = 0;
    qint64 byte = 0;
    qint64 count = 0;

    bool isError() const { return kind != BookmarkErrorKind::None; }
};

// Set from another thread to stop an import early; the import then ends with
// BookmarkImport::cancelled.
using BookmarkCancel = std::atomic<bool>;

// What an import produced.
struct BookmarkImport
{
    bool ok = false;
    // Why the file could not be imported.
    BookmarkError error;
    // Stopped by its cancel before the end: nothing imported, and error says nothing.
    bool cancelled = false;
    // The new model (a top-level node) holding the file's folders and links; null when !ok.
    std::unique_ptr<NotebookNode> model;
    int links = 0;
    int folders = 0;
    // Links left out, by their scheme in lower case ("javascript", "place"); "" for links without
    // an address or without a scheme.
    QMap<QString, int> skipped;
    // Folders nested deeper than BookmarkFile::MaxDepth: left out, their entries kept one level up.
    int flattened = 0;
    // Site icons the source held that no image reader could read: left out, the links kept.
    int badIcons = 0;
    // Set when the browser's icon database beside the bookmarks could not be read: the file and why
    // (the links are imported without icons).
    BookmarkError iconSource;

    int skippedLinks() const;
};

// What an export wrote.
struct BookmarkExport
{
    bool ok = false;
    BookmarkError error;
    int links = 0;
    int folders = 0;
    // Links whose kind of address is none that Connect knows: written with their own scheme when
    // the address has one, else as http.
    int otherKinds = 0;
};

class BookmarkFile
{
public:
    // Deepest folder level an import builds below its model.
    static constexpr int MaxDepth = 100;
    // Largest file an import reads.
    static constexpr qint64 MaxFileSize = qint64(256) << 20;
    // The model's title when the file has no heading.
    static QString defaultModelTitle() { return QStringLiteral("Imported bookmarks"); }

    // Reads the bookmark file at path into a new model. Reads nothing else: no address in the
    // file is fetched and no script run. Links are kept as BookmarkSchemes::linkFor says; a file the
    // parser cannot read to its end fails rather than lose entries; running out of memory throws
    // std::bad_alloc. Only a regular file is read (a device or a pipe is refused unread).
    static BookmarkImport importFile(const QString &path, const BookmarkCancel *cancel = nullptr);
    // The same for the file's bytes; fileName only names the file in messages.
    static BookmarkImport importData(const QByteArray &data, const QString &fileName,
                                     const BookmarkCancel *cancel = nullptr);

    // The notebook below root as a bookmark file: models and items with children as folders, the
    // other items as links. title is the file's heading.
    static QByteArray exportData(const NotebookNode &root, const QString &title,
                                 BookmarkExport *stats = nullptr);
    // Writes exportData to path through AtomicFile: on failure the file at path is untouched and
    // nothing is left beside it.
    static BookmarkExport exportFile(const NotebookNode &root, const QString &path,
                                     const QString &title = QStringLiteral("Bookmarks"));
    // The writing every export format shares: the bytes make gives (filling in the counts) written to
    // path through AtomicFile; out of memory and a failed write become the result's error.
    static BookmarkExport writeExport(const QString &path,
                                      const std::function<QByteArray(BookmarkExport *)> &make);

    // BookmarkSchemes::kindForScheme: "http" → "Http", "news" → "News", empty for a link left out.
    static QString kindForScheme(const QString &scheme);
    // The detail list a link becomes under the import's scheme rules (BookmarkSchemes::linkFor: title,
    // address, kind, " "), or nullopt for a link the import leaves out; then *skippedScheme is its
    // scheme in lower case ("" for none), the key of BookmarkImport::skipped.
    static std::optional<QStringList> itemForHref(const QString &title, const QString &href,
                                                  QString *skippedScheme = nullptr);
    // BookmarkSchemes::hrefFor(...).href: the address an item's link points to.
    static QString hrefFor(const QString &kind, const QString &address, bool *knownKind = nullptr);
};
