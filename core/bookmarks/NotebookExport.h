// NotebookExport: the notebook for other tools: Markdown, CSV and the dump's JSON, beside the bookmark
// file and XBEL, each chosen by the file's extension and written through the one atomic writer.
#pragma once

#include "BookmarkFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What an export writes.
enum class ExportFormat { BookmarkFile, Xbel, Markdown, Csv, Json };

class NotebookExport
{
public:
    // The format an extension names ("xbel", "md" or "markdown", "csv", "json"; any case), or nullopt.
    static std::optional<ExportFormat> formatForSuffix(const QString &suffix);
    // The format a file's name asks for; a bookmark file for any other name.
    static ExportFormat formatForName(const QString &path);
    // The extension a name typed without one gets under the format's filter ("html", "md", ...).
    static QString suffixOf(ExportFormat format);

    // The notebook below root as Markdown: a heading with title, then every node as an entry of a
    // nested list, two spaces deeper per level: an item with an address as [text](address "title"),
    // the title only when it is not the tree's text, anything else as its text; comment lines below it
    // in the entry, one per line. Texts have Markdown's marks escaped and addresses their spaces
    // encoded and parentheses escaped, so every renderer shows them as they are.
    static QByteArray markdown(const NotebookNode &root, const QString &title,
                               BookmarkExport *stats = nullptr);
    // The node and its subtree as that list, without a heading (Copy As Markdown).
    static QByteArray markdownOf(const NotebookNode &top);

    // One row per node below root, in tree order, after a header: path (the texts above it, " / "
    // between them), title (its text), address, kind, comments (the comment lines, a newline between
    // them), tags (", " between them), added, changed (ISO 8601 UTC, empty when not known). RFC 4180:
    // CRLF after each row, a field with a comma, quote or line break in double quotes with its quotes
    // doubled. A field that starts as a formula would (=, +, -, @, tab, CR) gets an apostrophe in front
    // so that a spreadsheet shows it rather than runs it, as the link report's.
    static QByteArray csv(const NotebookNode &root, BookmarkExport *stats = nullptr);

    // The notebook as `linquary-cli dump --ids` writes it: every node with its "meta".
    static QByteArray json(const NotebookNode &root, BookmarkExport *stats = nullptr);

    // Writes the notebook at path in format through AtomicFile (BookmarkFile::writeExport); title heads
    // the formats that have one.
    static BookmarkExport exportFile(const NotebookNode &root, const QString &path, ExportFormat format,
                                     const QString &title = QStringLiteral("Bookmarks"));

    // Markdown's escapes, for a text shown as it is (atLineStart: where a block could begin) and for
    // an address as a link's destination.
    static QString markdownText(const QString &text, bool atLineStart);
    static QString markdownAddress(const QString &href);
};
