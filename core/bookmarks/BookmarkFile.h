// BookmarkFile: import and export of the browsers' bookmark file (<!DOCTYPE NETSCAPE-Bookmark-file-1>).
#pragma once

#include "NotebookNode.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

// What an import produced.
struct BookmarkImport
{
    bool ok = false;
    // Why the file could not be imported; names the file.
    QString error;
    // The new model (a top-level node) holding the file's folders and links; null when !ok.
    std::unique_ptr<NotebookNode> model;
    int links = 0;
    int folders = 0;
    // Links left out, by their scheme in lower case ("javascript", "place"); "" for links without
    // an address or without a scheme.
    QMap<QString, int> skipped;
    // Folders nested deeper than BookmarkFile::MaxDepth: left out, their entries kept one level up.
    int flattened = 0;

    int skippedLinks() const;
    // A few lines for the user: what was imported from fileName and what was left out.
    QString summary(const QString &fileName) const;
};

// What an export wrote.
struct BookmarkExport
{
    bool ok = false;
    QString error;
    int links = 0;
    int folders = 0;
    // Links whose kind of address is none that Connect knows: written with their own scheme when
    // the address has one, else as http.
    int otherKinds = 0;
};

// The outcome of a command-line import or export.
struct BookmarkCommandResult
{
    // linquary-cli's exit status: 0 done, 1 the notebook was damaged (what was read is exported),
    // 2 not a notebook, 65 not a bookmark file, 66 input not readable, 73 output not writable.
    int exitCode = 0;
    // For standard output: what was imported.
    QString output;
    // For standard error: what went wrong, naming the file.
    QString error;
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
    // file is fetched and no script run.
    static BookmarkImport importFile(const QString &path);
    // The same for the file's bytes; fileName only names the file in messages.
    static BookmarkImport importData(const QByteArray &data, const QString &fileName);

    // The notebook below root as a bookmark file: models and items with children as folders, the
    // other items as links. title is the file's heading.
    static QByteArray exportData(const NotebookNode &root, const QString &title,
                                 BookmarkExport *stats = nullptr);
    // Writes exportData to path atomically: on failure the file at path is untouched.
    static BookmarkExport exportFile(const NotebookNode &root, const QString &path,
                                     const QString &title = QStringLiteral("Bookmarks"));

    // `linquary-cli import`: the bookmark file at htmlPath as a new notebook at notebookPath, with one
    // model. Writes nothing when the bookmark file cannot be read.
    static BookmarkCommandResult importToNotebook(const QString &htmlPath, const QString &notebookPath);
    // `linquary-cli export`: the notebook at notebookPath as a bookmark file at htmlPath.
    static BookmarkCommandResult exportNotebook(const QString &notebookPath, const QString &htmlPath);

    // The kind of address for a link's scheme ("http" → "Http"), empty when Linquary has none.
    static QString kindForScheme(const QString &scheme);
    // The detail list a link becomes under the import's scheme rules (title, address without its
    // "scheme:" and "//", kind, " "), or nullopt for a link the import leaves out; then *skippedScheme
    // is its scheme in lower case ("" for none), the key of BookmarkImport::skipped.
    static std::optional<QStringList> itemForHref(const QString &title, const QString &href,
                                                  QString *skippedScheme = nullptr);
    // The address an item's link points to: the prefix Connect uses for its kind, then the address.
    static QString hrefFor(const QString &kind, const QString &address, bool *knownKind = nullptr);
};
