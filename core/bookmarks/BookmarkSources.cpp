// BookmarkSources: the format of a source told by its first bytes, and the import and export
// commands for every format.
#include "BookmarkSources.h"

#include "ChromiumBookmarks.h"
#include "FirefoxPlaces.h"
#include "NotebookIO.h"
#include "Xbel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 HeadSize = 64 * 1024;

QString oneLine(QString text)
{
    text.replace(QLatin1String(":\n"), QLatin1String(": "));
    text.replace(u'\n', u' ');
    return text;
}

BookmarkImport notRecognised(const QString &path)
{
    BookmarkImport result;
    result.error =
        QStringLiteral("The file %1 is not a bookmark file:\nit is neither a bookmark file (HTML), "
                       "XBEL, a Chromium Bookmarks file nor a Firefox places.sqlite.")
            .arg(QDir::toNativeSeparators(path));
    return result;
}

} // namespace

BookmarkFormat BookmarkSources::detectData(const QByteArray &head)
{
    if (head.startsWith(FirefoxPlaces::sqliteMagic()))
        return BookmarkFormat::Firefox;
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
    return html.ok || !info.isReadable() || info.isDir() ? std::move(html) : notRecognised(path);
}

BookmarkCommandResult BookmarkSources::importToNotebook(const QString &path, const QString &notebookPath)
{
    BookmarkCommandResult command;
    const QString shown = QDir::toNativeSeparators(path);
    QFile input(path);
    if (QFileInfo(path).isDir() || !input.open(QIODevice::ReadOnly)) {
        command.exitCode = 66;
        command.error = QStringLiteral("Cannot read file %1: %2")
                            .arg(shown, QFileInfo(path).isDir() ? QStringLiteral("it is a folder.")
                                                                : input.errorString() + u'.');
        return command;
    }
    input.close();
    if (detect(path) == BookmarkFormat::Html)
        return BookmarkFile::importToNotebook(path, notebookPath);
    BookmarkImport imported = importAny(path);
    if (!imported.ok) {
        command.exitCode = 65;
        command.error = oneLine(imported.error);
        return command;
    }
    command.output = imported.summary(path) + u'\n';
    NotebookNode root;
    root.appendChild(std::move(imported.model));
    NotebookIO io;
    if (!io.WriteNotebook(root, notebookPath)) {
        command.exitCode = 73;
        command.output.clear();
        command.error = QStringLiteral("Cannot write file %1: %2")
                            .arg(QDir::toNativeSeparators(notebookPath), oneLine(io.errorString()));
    }
    return command;
}

BookmarkCommandResult BookmarkSources::exportNotebook(const QString &notebookPath, const QString &outPath)
{
    if (!outPath.endsWith(QLatin1String(".xbel"), Qt::CaseInsensitive))
        return BookmarkFile::exportNotebook(notebookPath, outPath);
    BookmarkCommandResult command;
    NotebookIO io;
    const NotebookLoadResult loaded = io.LoadNotebook(notebookPath);
    const QString shown = QDir::toNativeSeparators(notebookPath);
    if (loaded.status == NotebookLoadResult::Status::NotANotebook) {
        command.exitCode = 2;
        command.error = QStringLiteral("Cannot read file %1: %2").arg(shown, oneLine(loaded.reason));
        return command;
    }
    const BookmarkExport exported =
        Xbel::exportFile(*loaded.root, outPath, QFileInfo(notebookPath).completeBaseName());
    if (!exported.ok) {
        command.exitCode = 73;
        command.error = oneLine(exported.error);
        return command;
    }
    if (loaded.status == NotebookLoadResult::Status::Damaged) {
        command.exitCode = 1;
        command.error = QStringLiteral("The notebook %1 is damaged (%2): what could be read was exported")
                            .arg(shown, oneLine(loaded.reason));
    }
    return command;
}
