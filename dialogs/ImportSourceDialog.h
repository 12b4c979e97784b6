// ImportSourceDialog: the chooser behind File › Import Bookmarks: a bookmark file, a browser profile
// found in the home folder, or an XBEL file.
#pragma once

#include "BookmarkSource.h"

#include <QDialog>
#include <QList>

#include <optional>

class QDialogButtonBox;
class QLabel;
class QListWidget;

class ImportSourceDialog : public QDialog
{
    Q_OBJECT
public:
    // Lists the sources: "Bookmark file (HTML)…", each Firefox and Chromium-family profile found
    // below home and configHome (home/.config when empty; only looked at, never written), "XBEL
    // file…". The first row is chosen.
    explicit ImportSourceDialog(const QString &home, QWidget *parent = nullptr,
                                const QString &configHome = QString());
    Q_DISABLE_COPY_MOVE(ImportSourceDialog)

    // The sources in the list's order.
    const QList<BookmarkSource> &sources() const { return m_sources; }
    // The chosen row's source; for the file rows its path is empty (BookmarkSource::needsFile) and
    // the caller asks for the file. nullopt when no row is chosen.
    std::optional<BookmarkSource> chosenSource() const;

    // The file dialog's filter for a file kind of source.
    static QString fileFilter(BookmarkSource::Kind kind);

private:
    QList<BookmarkSource> m_sources;
    QLabel *PromptLabel = nullptr;
    QListWidget *SourceList = nullptr;
    QDialogButtonBox *ButtonBox = nullptr;
};
