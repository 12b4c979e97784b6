// Xbel: import and export of XBEL, the XML Bookmark Exchange Language.
#pragma once

#include "BookmarkFile.h"

class Xbel
{
public:
    // Reads the XBEL file at path into a new model named after the file's title, else its name.
    // Reads nothing else: no DTD or external entity is loaded.
    static BookmarkImport importFile(const QString &path, const BookmarkCancel *cancel = nullptr);
    // The same for the file's bytes; fileName names the file in messages and the model.
    static BookmarkImport importData(const QByteArray &data, const QString &fileName,
                                     const BookmarkCancel *cancel = nullptr);

    // The notebook below root as XBEL: models and items with children as folders, the other items as
    // bookmarks, comment lines as descriptions. An item's kind, its own title and a guessed scheme,
    // where the bookmark alone would bring it back otherwise, go into a metadata element of
    // Linquary's, which the import reads back and other readers skip. title is the file's title.
    static QByteArray exportData(const NotebookNode &root, const QString &title,
                                 BookmarkExport *stats = nullptr);
    // Writes exportData to path atomically: on failure the file at path is untouched.
    static BookmarkExport exportFile(const NotebookNode &root, const QString &path,
                                     const QString &title = QStringLiteral("Bookmarks"));
};
