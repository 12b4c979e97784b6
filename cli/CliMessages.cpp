// CliMessages: every failure sentence of the command-line tool, chosen by the failure's kind.
#include "CliMessages.h"

#include "MessageText.h"
#include "Reasons.h"

namespace CliMessages {

QString shown(const QString &path)
{
    return quotedPath(path);
}

QString storageResult(HRESULT code)
{
    if (const char *text = resultText(code))
        return QLatin1String(text);
    return QStringLiteral("Error 0x%1.").arg(quint32(code), 8, 16, QLatin1Char('0'));
}

namespace {

// A storage failure: what its code means, and the system's words when they add to it.
QString storageReason(HRESULT code, const QString &detail)
{
    QString reason = reasonClause(storageResult(code));
    const QString said = reasonClause(detail);
    if (!said.isEmpty() && !reason.contains(said, Qt::CaseInsensitive))
        reason += QLatin1String(" (") + said + QLatin1Char(')');
    return reason;
}

QString countReason(const NotebookDamage &damage)
{
    if (damage.kind == NotebookDamageKind::CountBeyondBytes)
        return QStringLiteral("it counts %1 lines, more than its remaining %2 bytes can hold")
            .arg(damage.value)
            .arg(damage.limit);
    const char *counted = damage.counted == NotebookCount::Models     ? "models"
                          : damage.counted == NotebookCount::Children ? "children"
                                                                      : "lines";
    return QStringLiteral("it counts %1 %2").arg(damage.value).arg(QLatin1String(counted));
}

QString damagedPart(const NotebookDamage &damage)
{
    switch (damage.part) {
    case NotebookPart::File:
        break;
    case NotebookPart::ModelsStream:
        return QStringLiteral("the \"MODELS\" stream");
    case NotebookPart::Model:
        return QStringLiteral("model %1 (%2)").arg(QString::number(damage.index), damage.element);
    case NotebookPart::Item:
        return QStringLiteral("item %1 of \"%2\" (%3)")
            .arg(QString::number(damage.index), damage.owner, damage.element);
    case NotebookPart::ItemLines:
        return QStringLiteral("the lines of item \"%1\" (%2)").arg(damage.owner, damage.element);
    }
    return QString();
}

// What the reader found wrong: "model 2 (MODEL1) is missing; 1 more model could not be read".
QString damageReason(const NotebookError &error)
{
    const NotebookDamage &damage = error.damage;
    const QString part = damagedPart(damage);
    QString reason;
    switch (damage.kind) {
    case NotebookDamageKind::None:
        break;
    case NotebookDamageKind::Missing:
        reason = QStringLiteral("%1 is missing").arg(part);
        break;
    case NotebookDamageKind::Unreadable:
        reason =
            QStringLiteral("%1 could not be read: %2").arg(part, storageReason(damage.code, error.reason));
        break;
    case NotebookDamageKind::Truncated:
        reason = QStringLiteral("%1 could not be read: the file is damaged").arg(part);
        break;
    case NotebookDamageKind::NegativeCount:
    case NotebookDamageKind::CountBeyondBytes:
        reason = (damage.counted == NotebookCount::Lines ? QStringLiteral("%1 could not be read: %2")
                                                         : QStringLiteral("%1 is damaged: %2"))
                     .arg(part, countReason(damage));
        break;
    case NotebookDamageKind::OutOfMemory:
        reason = QStringLiteral("there is not enough memory to read all of the notebook");
        break;
    }
    if (damage.moreModels > 0)
        reason += QStringLiteral("; %1 more %2 could not be read")
                      .arg(damage.moreModels)
                      .arg(QLatin1String(damage.moreModels == 1 ? "model" : "models"));
    if (damage.modelsBeyondFile) {
        if (!reason.isEmpty())
            reason += QStringLiteral("; ");
        reason += QStringLiteral("the \"MODELS\" stream counts %1 models, more than the file can hold")
                      .arg(damage.modelCount);
    }
    return reason;
}

} // namespace

QString notebookReason(const NotebookError &error)
{
    switch (error.kind) {
    case NotebookErrorKind::None:
        break;
    case NotebookErrorKind::FileMissing:
        return QStringLiteral("the file does not exist");
    case NotebookErrorKind::NotCompound:
        return QStringLiteral("the file is not a Linquary notebook");
    case NotebookErrorKind::Corrupt:
        if (error.reason.isEmpty())
            return QStringLiteral("the file is damaged");
        break;
    case NotebookErrorKind::NotANotebook:
        return QStringLiteral("the file has no \"MODELS\" stream, so it is not a notebook");
    case NotebookErrorKind::OutOfMemory:
        return QStringLiteral("there is not enough memory");
    case NotebookErrorKind::WriteFailed: {
        const QString why =
            Failed(error.code) ? storageReason(error.code, error.reason) : reasonClause(error.reason);
        if (error.element.isEmpty())
            return why;
        return QStringLiteral("%1 could not be written: %2").arg(error.element, why);
    }
    case NotebookErrorKind::Unreadable:
    case NotebookErrorKind::Damaged:
        if (error.damage.isDamage())
            return damageReason(error);
        if (Failed(error.code))
            return storageReason(error.code, error.reason);
        break;
    }
    return reasonClause(error.reason);
}

QString cannotRead(const NotebookError &error)
{
    return QStringLiteral("cannot read %1: %2").arg(shown(error.fileName), notebookReason(error));
}

QString cannotWrite(const NotebookError &error)
{
    return QStringLiteral("cannot write %1: %2").arg(shown(error.fileName), notebookReason(error));
}

QString damaged(const NotebookError &error)
{
    return QStringLiteral("%1 is damaged: %2").arg(shown(error.fileName), notebookReason(error));
}

QString bookmarkFailure(const BookmarkError &error)
{
    const QString file = shown(error.fileName);
    switch (error.kind) {
    case BookmarkErrorKind::None:
        break;
    case BookmarkErrorKind::IsFolder:
        return QStringLiteral("cannot read %1: it is a folder").arg(file);
    case BookmarkErrorKind::Unreadable:
        return QStringLiteral("cannot read %1: %2").arg(file, reasonClause(error.reason));
    case BookmarkErrorKind::TooLarge:
        return QStringLiteral("cannot read %1: it is larger than %2 MB")
            .arg(file, QString::number(BookmarkFile::MaxFileSize >> 20));
    case BookmarkErrorKind::NotBookmarkFile:
        return QStringLiteral("%1 is not %2: %3")
            .arg(file, error.format.isEmpty() ? QStringLiteral("a bookmark file") : error.format,
                 error.reason.isEmpty() ? QStringLiteral("it holds no list of bookmarks")
                                        : reasonClause(error.reason));
    case BookmarkErrorKind::WriteFailed:
        return QStringLiteral("cannot write %1: %2").arg(file, reasonClause(error.reason));
    case BookmarkErrorKind::OutOfMemory:
        return QStringLiteral("cannot read %1: there is not enough memory").arg(file);
    case BookmarkErrorKind::Incomplete:
        return QStringLiteral("%1 could not be read to its end (%2): nothing was imported")
            .arg(file, reasonClause(error.reason));
    }
    return QString();
}

} // namespace CliMessages
