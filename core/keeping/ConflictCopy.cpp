// ConflictCopy: each tool's pattern around the notebook's own name and suffix, matched whole.
#include "ConflictCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace ConflictCopy {

ConflictCopySource sourceOf(const QString &fileName, const QString &notebookName)
{
    const QFileInfo notebook(notebookName);
    const QString suffix = notebook.suffix();
    if (fileName == notebookName || notebookName.isEmpty())
        return ConflictCopySource::None;
    // "work.lqy": the name is "work"; a name without a suffix keeps it whole.
    const QString name =
        QRegularExpression::escape(suffix.isEmpty() ? notebookName : notebook.completeBaseName());
    const QString dotSuffix =
        suffix.isEmpty() ? QString() : QRegularExpression::escape(QLatin1Char('.') + suffix);
    struct Pattern
    {
        ConflictCopySource source;
        QString middle;
    };
    const Pattern patterns[] = {
        {ConflictCopySource::Syncthing, QStringLiteral("\\.sync-conflict-\\d{8}-\\d{6}-[A-Za-z0-9]+")},
        {ConflictCopySource::Nextcloud,
         QStringLiteral(" \\(conflicted copy (?:[^()/]+ )?\\d{4}-\\d{2}-\\d{2} \\d{6}\\)(?: \\(\\d+\\))?")},
        {ConflictCopySource::Dropbox,
         QStringLiteral(" \\([^()/]+ conflicted copy \\d{4}-\\d{2}-\\d{2}\\)(?: \\(\\d+\\))?")},
    };
    for (const Pattern &pattern : patterns) {
        // Anchored whole: "$" alone would let a name end in a line feed.
        const QRegularExpression whole(
            QRegularExpression::anchoredPattern(name + pattern.middle + dotSuffix));
        if (whole.match(fileName).hasMatch())
            return pattern.source;
    }
    return ConflictCopySource::None;
}

QStringList besides(const QString &notebookPath)
{
    const QFileInfo notebook(notebookPath);
    const QString name = notebook.fileName();
    if (name.isEmpty())
        return {};
    QDir folder = notebook.absoluteDir();
    QStringList found;
    // Not a name filter: the notebook's name may hold the filter's own wildcards.
    const QStringList candidates = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &candidate : candidates)
        if (sourceOf(candidate, name) != ConflictCopySource::None)
            found << folder.absoluteFilePath(candidate);
    return found;
}

} // namespace ConflictCopy
