// BookmarkCommands: File > Import Bookmarks and Export Bookmarks, with their dialogs and messages.
#pragma once

#include "BookmarkFile.h"
#include "BookmarkSource.h"

#include <QModelIndex>
#include <QObject>

#include <functional>

class NotebookDocument;
class QWidget;

class BookmarkCommands : public QObject
{
    Q_OBJECT
public:
    // Dialogs and messages are shown over window; changes go through document.
    BookmarkCommands(NotebookDocument *document, QWidget *window);
    Q_DISABLE_COPY_MOVE(BookmarkCommands)

    // Asks where from (a bookmark file, an XBEL file or a browser profile found in the home folder;
    // a file kind then asks for the file) and adds the bookmarks as a new model (one undo step);
    // emits imported with it before the summary is shown. The source is read on a thread of its
    // own while the window keeps painting; one that takes longer than a moment shows its progress
    // with Cancel (modal to the window), and a cancelled import changes nothing.
    void importBookmarks();
    // Asks for a file and writes the notebook to it as a bookmark file, or as XBEL, Markdown, CSV or
    // JSON when its name ends in that format's extension or is typed without one under that format's
    // filter (the extension is added).
    void exportBookmarks();

    // The home folder the browser profiles are looked for in, and the configuration folder
    // ($XDG_CONFIG_HOME or ~/.config; home/.config when given a home without one); tests give
    // made-up ones.
    void setProfileHome(const QString &home, const QString &configHome = QString())
    {
        m_profileHome = home;
        m_configHome = configHome.isEmpty() ? home + QStringLiteral("/.config") : configHome;
    }
    const QString &configHome() const { return m_configHome; }

    // What reads a source on the import's thread: BookmarkSources::importSource unless a test gives
    // one that waits for it.
    using Importer = std::function<BookmarkImport(const BookmarkSource &, const BookmarkCancel *)>;
    void setImporter(Importer importer) { m_importer = std::move(importer); }
    // How long an import runs before its progress shows.
    static constexpr int ProgressDelayMs = 400;

Q_SIGNALS:
    void imported(const QModelIndex &model);

private:
    // The folder the file dialogs start in: the notebook's, when there is one.
    QString startFolder() const;
    void inform(const QString &text);
    // Asks before an existing file is replaced; true to go on.
    bool confirmReplace(const QString &path);
    // Runs the importer on its own thread until it ends or is cancelled.
    BookmarkImport runImport(const BookmarkSource &source);

    NotebookDocument *m_document;
    QWidget *m_window;
    QString m_profileHome;
    QString m_configHome;
    Importer m_importer;
};
