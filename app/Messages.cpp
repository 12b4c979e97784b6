// Messages: every failure sentence of the window in one place, chosen by the failure's kind.
#include "Messages.h"

#include "MessageText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLocale>
#include <QScreen>

#include <algorithm>

namespace Messages {

// Compares the last UTF-16 unit with '.' (0x2E). "disk" becomes "disk.", while text ending in "."
// (0x2E), ")" (0x29) or a double quote (0x22) comes back unchanged. Empty text stays empty, so a
// caller with no reason to show gets no lone full stop.
QString withFullStop(QString text)
{
    // The empty test has to come first: back() needs at least one character.
    if (!text.isEmpty() && text.back().unicode() > u'.')
        text += u'.';
    return text;
}

namespace {
// A free function in place of QObject::tr, since this namespace has no class to give the
// translation context. The "Messages" context must match the one in the translation files; with no
// translation found, the English source text comes back.
QString tr(const char *text)
{
    return QCoreApplication::translate("Messages", text);
}

// A clause as a sentence of its own: a capital first, the full stop by the one rule.
QString sentence(const QString &clause)
{
    // The empty test below guards text[0]; an empty clause stays empty through withFullStop. A
    // first character without a capital form, such as a quotation mark, is left as it is.
    QString text = reasonClause(clause);
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return withFullStop(text);
}

// A storage failure as a clause: what its code means, and the system's words when they add to it.
QString storageReason(HRESULT code, const QString &detail)
{
    // The detail is added in parentheses unless the code's meaning already contains it, whatever
    // the case: "access is denied" with the detail "Access is denied" stays a single phrase. When
    // it is added the clause ends in ")", so sentence() puts no full stop after it.
    QString reason = reasonClause(storageResult(code));
    const QString said = reasonClause(detail);
    if (!said.isEmpty() && !reason.contains(said, Qt::CaseInsensitive))
        reason += QLatin1String(" (") + said + QLatin1Char(')');
    return reason;
}

// Says what is wrong with a count, for damageClause to put after the name of the damaged part.
// CountBeyondBytes is answered before counted is looked at, with wording for lines; any other kind
// is worded by what was counted, so a value of -3 for Children gives "it counts -3 children".
QString countReason(const NotebookDamage &damage)
{
    if (damage.kind == NotebookDamageKind::CountBeyondBytes)
        return tr("it counts %1 lines, more than its remaining %2 bytes can hold")
            .arg(damage.value)
            .arg(damage.limit);
    // Lines leaves the switch for the return below it. With no default label, a compiler can warn
    // when a new enumerator has no case here.
    switch (damage.counted) {
    case NotebookCount::Models:
        return tr("it counts %1 models").arg(damage.value);
    case NotebookCount::Children:
        return tr("it counts %1 children").arg(damage.value);
    case NotebookCount::Lines:
        break;
    }
    return tr("it counts %1 lines").arg(damage.value);
}

// The part of the file that is damaged: "model 2 (MODEL1)".
QString damagedPart(const NotebookDamage &damage)
{
    // File has no name of its own here and gives an empty string. Numbers go through
    // QString::number so that one arg call with several strings fills all the places in a single
    // pass; an element or item name that itself holds "%1" or "%2" is then shown as it stands.
    switch (damage.part) {
    case NotebookPart::File:
        break;
    case NotebookPart::ModelsStream:
        return tr("the \"MODELS\" stream");
    case NotebookPart::Model:
        return tr("model %1 (%2)").arg(QString::number(damage.index), damage.element);
    case NotebookPart::Item:
        return tr("item %1 of \"%2\" (%3)").arg(QString::number(damage.index), damage.owner, damage.element);
    case NotebookPart::ItemLines:
        return tr("the lines of item \"%1\" (%2)").arg(damage.owner, damage.element);
    }
    return QString();
}

// What the reader found wrong, as a clause: "model 2 (MODEL1) is missing; 1 more model could not be read".
QString damageClause(const NotebookError &error)
{
    // Builds up to three clauses in order: the damage itself, how many more models could not be
    // read, and a model count beyond what the file can hold. The result has no capital and no
    // closing full stop; sentence() adds them when it is shown by itself.
    const NotebookDamage &damage = error.damage;
    const QString part = damagedPart(damage);
    QString reason;
    switch (damage.kind) {
    case NotebookDamageKind::None:
        break;
    case NotebookDamageKind::Missing:
        reason = tr("%1 is missing").arg(part);
        break;
    case NotebookDamageKind::Unreadable:
        // Uses the code kept in the damage record, not error.code, with the error's reason as the
        // detail.
        reason = tr("%1 could not be read: %2").arg(part, storageReason(damage.code, error.reason));
        break;
    case NotebookDamageKind::Truncated:
        reason = tr("%1 could not be read: the file is damaged").arg(part);
        break;
    case NotebookDamageKind::NegativeCount:
    case NotebookDamageKind::CountBeyondBytes:
        // A bad line count is told as a part that could not be read, a bad count of models or
        // children as a part that is damaged; countReason supplies the figures for both.
        reason = damage.counted == NotebookCount::Lines
                     ? tr("%1 could not be read: %2").arg(part, countReason(damage))
                     : tr("%1 is damaged: %2").arg(part, countReason(damage));
        break;
    case NotebookDamageKind::OutOfMemory:
        reason = tr("there is not enough memory to read all of the notebook");
        break;
    }
    // One and many have texts of their own, so each can be translated as a whole phrase.
    if (damage.moreModels == 1)
        reason = tr("%1; 1 more model could not be read").arg(reason);
    else if (damage.moreModels > 1)
        reason = tr("%1; %2 more models could not be read").arg(reason, QString::number(damage.moreModels));
    if (damage.modelsBeyondFile) {
        // The separator is needed only when an earlier clause is there; this one can also stand
        // alone.
        if (!reason.isEmpty())
            reason += QStringLiteral("; ");
        reason +=
            tr("the \"MODELS\" stream counts %1 models, more than the file can hold").arg(damage.modelCount);
    }
    return reason;
}

// Why a write failed, as a clause: the storage's reason, or the system's.
QString writeClause(const NotebookError &error)
{
    // With a failing code, its meaning leads and the reason is at most an addition in parentheses.
    // Without one, the reason is all there is to show.
    return Failed(error.code) ? storageReason(error.code, error.reason) : reasonClause(error.reason);
}

// A notebook write that failed, as a clause naming what could not be written: "item "Mail"
// (MODEL0/NODE2) could not be written: there is not enough space on the disk".
QString notebookWriteClause(const NotebookError &error)
{
    // Also used by fileFailure, which needs a clause to set inside a longer sentence. It goes by
    // error.part, the part being written, not by the damage record, which describes reading.
    const QString why = writeClause(error);
    switch (error.part) {
    case NotebookPart::Model:
        return tr("model \"%1\" (%2) could not be written: %3").arg(error.node, error.element, why);
    case NotebookPart::Item:
    case NotebookPart::ItemLines:
        return tr("item \"%1\" (%2) could not be written: %3").arg(error.node, error.element, why);
    case NotebookPart::File:
    case NotebookPart::ModelsStream:
        break;
    }
    // With no element named, the reason stands alone rather than after an empty pair of quotation
    // marks.
    if (error.element.isEmpty())
        return why;
    return tr("\"%1\" could not be written: %2").arg(error.element, why);
}

// Why a read failed or what it found damaged, as a clause.
QString readClause(const NotebookError &error)
{
    // Damage goes first because it says which part of the file is affected; error.code is looked
    // at only when no damage was recorded, and the bare reason is the last resort.
    if (error.damage.isDamage())
        return damageClause(error);
    if (Failed(error.code))
        return storageReason(error.code, error.reason);
    return reasonClause(error.reason);
}

// What went wrong with a notebook, as a sentence of its own.
QString notebookReason(const NotebookError &error, bool writing)
{
    // The writing flag changes only the out-of-memory sentence. None, and any value without a
    // case, ends at the last line with whatever reason the error carries.
    switch (error.kind) {
    case NotebookErrorKind::None:
        break;
    case NotebookErrorKind::FileMissing:
        return tr("The file does not exist.");
    case NotebookErrorKind::NotCompound:
        return tr("The file is not a Linquary notebook.");
    case NotebookErrorKind::Corrupt:
        // The reason is more exact than the general sentence, so the general one is used only when
        // there is no reason.
        return error.reason.isEmpty() ? tr("The file is damaged.") : sentence(error.reason);
    case NotebookErrorKind::NotANotebook:
        return tr("The file has no \"MODELS\" stream, so it is not a notebook.");
    case NotebookErrorKind::OutOfMemory:
        return writing ? tr("There is not enough memory to write the notebook.")
                       : tr("There is not enough memory to read the notebook.");
    case NotebookErrorKind::Unreadable:
    case NotebookErrorKind::Damaged:
        return sentence(readClause(error));
    case NotebookErrorKind::WriteFailed: {
        const QString why = writeClause(error);
        // With neither an element nor a reason there is still a full sentence to show: "The file
        // could not be written."
        if (error.element.isEmpty())
            return sentence(why.isEmpty() ? tr("the file could not be written") : why);
        return sentence(tr("%1 could not be written: %2").arg(error.element, why));
    }
    }
    return sentence(error.reason);
}
} // namespace

QString shownPath(const QString &path)
{
    return quotedPath(path);
}

// The known texts are translated in the "TStructuredStorage" context, not through tr(), which
// would look in "Messages" and not find them there. A null text means the code has no wording, and
// it is then shown as a number.
QString storageResult(HRESULT code)
{
    if (const char *text = resultText(code))
        return QCoreApplication::translate("TStructuredStorage", text);
    // The cast to 32 unsigned bits keeps a failing code, whose top bit is set, at its eight hex
    // digits instead of a sign-extended number. Small codes are padded with zeros: 5 reads "Error
    // 0x00000005."
    return tr("Error 0x%1.").arg(quint32(code), 8, 16, QLatin1Char('0'));
}

// The path is quoted first, so the quotation marks and escapes count towards the width. Then it is
// elided in the middle, which keeps the start of the path and the file name's end, and last of all
// made unbreakable so that it stays on one line.
QString shownPathInBox(const QString &path)
{
    const QString quoted = quotedPath(path);
    // A message box grows to the width of its longest unbreakable word up to its hard limit (the
    // screen less 480 pixels, at most 1000; the whole of a small screen); its icon and margins take
    // some of that.
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no screen to ask, a width of 1024 is assumed.
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    // A 1920 pixel screen gives min(1440, 1000) = 1000, a 1366 pixel one 886, and one of 1024 or
    // less its whole width.
    const int boxWidth = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    // 140 pixels are set aside for the icon and margins, so a 1000 pixel box leaves 860 for the
    // path. The floor of 160 keeps a readable piece of it on a very narrow screen.
    const int room = std::max(160, boxWidth - 140);
    // Measured in the font the application sets for message boxes, which can differ from its
    // general font; other metrics would elide too early or too late.
    const QFontMetrics metrics(QApplication::font("QMessageBox"));
    return unbrokenText(metrics.elidedText(quoted, Qt::ElideMiddle, room));
}

QString openFailed(const NotebookError &error)
{
    // Both strings go into one arg call, so a path that holds "%2" is not taken for the place of
    // the reason. The false asks for the wording of a read.
    return tr("Cannot open %1:\n%2").arg(shownPath(error.fileName), notebookReason(error, false));
}

QString saveFailed(const NotebookError &error)
{
    // The true asks for the wording of a write, which matters when memory ran out.
    return tr("Cannot save %1:\n%2").arg(shownPath(error.fileName), notebookReason(error, true));
}

QString savedWithWarning(const QString &path, const QString &warning)
{
    // The warning comes from the caller and may lack its full stop; one that has it does not get a
    // second.
    return tr("Saved %1, but:\n%2").arg(shownPath(path), withFullStop(warning));
}

QString damaged(const NotebookError &error)
{
    // The reason goes through damageReason, so the box and any other place that shows the damage
    // use the same sentence.
    return tr("Only part of %1 could be read:\n%2\n\n"
              "The tree shows what was read. Save asks for a file name, so "
              "that the damaged file is not replaced unasked.")
        .arg(shownPath(error.fileName), damageReason(error));
}

QString damageReason(const NotebookError &error)
{
    // Goes through readClause rather than straight to damageClause, so an error with no damage
    // recorded still gives its code's meaning or its reason.
    return sentence(readClause(error));
}

namespace {

// What a file that is not a bookmark file was read as, with its article.
QString readAs(const BookmarkError &error)
{
    // The phrase goes after "The file X is not", hence the article inside it. Each variant is a
    // whole text, since in other languages the article and the adjective may change with the noun.
    switch (error.format) {
    case BookmarkReadAs::BookmarkFile:
        break;
    case BookmarkReadAs::Xbel:
        return error.readable ? tr("a readable XBEL file") : tr("an XBEL file");
    case BookmarkReadAs::ChromiumFile:
        return error.readable ? tr("a readable Chromium bookmark file") : tr("a Chromium bookmark file");
    case BookmarkReadAs::ChromiumIcons:
        return error.readable ? tr("a readable Chromium icon database") : tr("a Chromium icon database");
    case BookmarkReadAs::Firefox:
        return error.readable ? tr("a readable Firefox bookmark database")
                              : tr("a Firefox bookmark database");
    }
    return tr("a bookmark file");
}

// "8 links": the count and its word, one or many.
QString counted(int count, const QString &one, const QString &many)
{
    // Just 1 takes the singular: 0 gives "0 links", 1 gives "1 link". The words come in already
    // translated.
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

// Adds no quotation marks itself: the summary texts have them around the place, unlike the message
// texts that take shownPath, which brings its own.
QString quotedInSummary(const QString &path)
{
    return escapeControls(QDir::toNativeSeparators(path));
}

} // namespace

// Gives a clause without a full stop, because the texts in bookmarkFailed and importSummary put
// their own after it. Which fields of the error are read depends on the reason: element and part
// name a table, column or view, count a limit, and byte, line and column a place in the text. None
// falls through to the error's own reason.
QString bookmarkReason(const BookmarkError &error)
{
    // Picks between two wordings for views and triggers; any format other than Firefox gets the
    // Chromium one.
    const bool firefox = error.format == BookmarkReadAs::Firefox;
    switch (error.why) {
    case BookmarkReason::None:
        break;
    case BookmarkReason::Pipe:
        return tr("it is a pipe, not a file");
    case BookmarkReason::Device:
        return tr("it is a device, not a file");
    case BookmarkReason::Socket:
        return tr("it is a socket, not a file");
    case BookmarkReason::NotRegularFile:
        return tr("it is not a regular file");
    case BookmarkReason::NoTemporaryFolder:
        return tr("no temporary folder for a copy: %1").arg(error.reason);
    case BookmarkReason::HoldsView:
        return (firefox ? tr("it holds a view (%1), which Firefox's databases do not")
                        : tr("it holds a view (%1), which Chromium's databases do not"))
            .arg(error.element);
    case BookmarkReason::HoldsTrigger:
        return (firefox ? tr("it holds a trigger (%1), which Firefox's databases do not")
                        : tr("it holds a trigger (%1), which Chromium's databases do not"))
            .arg(error.element);
    case BookmarkReason::NoTable:
        return tr("it has no table %1").arg(error.element);
    case BookmarkReason::VirtualTable:
        return tr("its %1 is a virtual table, not a table of rows").arg(error.element);
    case BookmarkReason::ComputedColumn:
        return tr("its column %1.%2 is computed, not stored").arg(error.element, error.part);
    case BookmarkReason::NoColumn:
        return tr("its table %1 has no column %2").arg(error.element, error.part);
    case BookmarkReason::TooManyRows:
        // The C locale writes the limit the same way whatever the user's locale is.
        return tr("it holds more than %1 rows").arg(QLocale::c().toString(error.count));
    case BookmarkReason::TooSlow:
        return tr("reading it took more than %1 seconds").arg(error.count);
    case BookmarkReason::NotSqlite:
        return tr("it is not an SQLite database");
    case BookmarkReason::JsonError:
        return tr("%1 at byte %2").arg(error.reason).arg(error.byte);
    case BookmarkReason::NoBookmarkRoots:
        return tr("it has no bookmark roots");
    case BookmarkReason::NoBookmarkRoot:
        return tr("it has no bookmark root");
    case BookmarkReason::RootElement:
        return tr("its root element is <%1>, not <xbel>").arg(error.element);
    case BookmarkReason::Empty:
        return tr("it is empty");
    case BookmarkReason::XmlError:
        // The parser's message is appended rather than filled in, so a percent sign in it cannot
        // be taken for a place.
        return tr("line %1, column %2").arg(error.line).arg(error.column) + QLatin1String(": ") +
               error.reason;
    case BookmarkReason::HtmlError:
        return tr("line %1: %2").arg(error.line).arg(error.reason);
    case BookmarkReason::UnknownFormat:
        return tr("it is neither a bookmark file (HTML), XBEL, a Chromium Bookmarks file nor a Firefox "
                  "places.sqlite");
    }
    return error.reason;
}

QString bookmarkFailed(const BookmarkError &error)
{
    // The path and the reason are made ahead of the switch, as several kinds share them. None
    // gives an empty string, so callers need an error that is set.
    const QString file = shownPath(error.fileName);
    const QString reason = bookmarkReason(error);
    switch (error.kind) {
    case BookmarkErrorKind::None:
        break;
    case BookmarkErrorKind::IsFolder:
        return tr("Cannot read file %1:\nit is a folder.").arg(file);
    case BookmarkErrorKind::Unreadable:
        return tr("Cannot read file %1:\n%2.").arg(file, reason);
    case BookmarkErrorKind::TooLarge:
        // Shifting by 20 divides by 1,048,576 and drops the fraction: a limit of 67,108,864 bytes
        // would read "64 MB".
        return tr("Cannot read file %1:\nit is larger than %2 MB.")
            .arg(file, QString::number(BookmarkFile::MaxFileSize >> 20));
    case BookmarkErrorKind::NotBookmarkFile:
        // The reason may be empty, for a file that was read but held nothing to import; the
        // fallback keeps the text from ending in a bare colon and full stop.
        return tr("The file %1 is not %2:\n%3.")
            .arg(file, readAs(error),
                 reason.isEmpty() ? tr("it holds no list of bookmarks") : reasonClause(reason));
    case BookmarkErrorKind::WriteFailed:
        return tr("Cannot write file %1:\n%2.").arg(file, reason);
    case BookmarkErrorKind::OutOfMemory:
        return tr("Cannot read file %1:\nthere is not enough memory.").arg(file);
    case BookmarkErrorKind::Incomplete:
        return tr("The file %1 could not be read to its end (%2):\nnothing was imported.").arg(file, reason);
    }
    return QString();
}

// The first line is there for every import. Each further line starts with its own line break and
// is added only when it has something to tell, so a complete import stays at one line.
QString importSummary(const BookmarkImport &result, const QString &fileName)
{
    QString text = tr("Imported %1 and %2 from \"%3\".")
                       .arg(counted(result.links, tr("link"), tr("links")),
                            counted(result.folders, tr("folder"), tr("folders")), quotedInSummary(fileName));
    // The total of all skipped links decides whether the line appears; the parts in parentheses
    // split it by scheme.
    if (const int total = result.skippedLinks()) {
        QStringList parts;
        // Each entry pairs a scheme with its count, so "javascript" with 3 gives "javascript: 3".
        // An empty key stands for addresses without a scheme and gets words instead, as it would
        // otherwise show as ": 3".
        for (auto it = result.skipped.cbegin(); it != result.skipped.cend(); ++it)
            parts << (it.key().isEmpty() ? tr("without a scheme: %1").arg(it.value())
                                         : QStringLiteral("%1: %2").arg(it.key()).arg(it.value()));
        text += tr("\nNot imported: %1 (%2).")
                    .arg(counted(total, tr("link to a script, a browser's own page or nowhere"),
                                 tr("links to scripts, browsers' own pages or nowhere")),
                         parts.join(QLatin1String(", ")));
    }
    // The verb is part of the counted words, because it changes with the number: "1 folder was
    // nested", "3 folders were nested".
    if (result.flattened)
        text += tr("\n%1 nested more than %2 levels deep: their entries were put one level up.")
                    .arg(counted(result.flattened, tr("folder was"), tr("folders were")))
                    .arg(BookmarkFile::MaxDepth);
    if (result.badIcons)
        text += tr("\nSite icons that could not be read were left out: %1; their links were kept.")
                    .arg(counted(result.badIcons, tr("site icon"), tr("site icons")));
    // An icon source that failed does not undo the import: the links are in, and this line only
    // says why their icons are not.
    if (const BookmarkError &icons = result.iconSource; icons.isError()) {
        QString why = bookmarkReason(icons);
        // Some kinds say enough by themselves and carry no reason, so the wording comes from the
        // kind.
        if (why.isEmpty())
            why = icons.kind == BookmarkErrorKind::TooLarge      ? tr("it is too large")
                  : icons.kind == BookmarkErrorKind::IsFolder    ? tr("it is a folder")
                  : icons.kind == BookmarkErrorKind::OutOfMemory ? tr("it does not fit in memory")
                                                                 : tr("it could not be read");
        text +=
            tr("\nSite icons were not imported from \"%1\": %2.").arg(quotedInSummary(icons.fileName), why);
    }
    return text;
}

// Unlike shownPathInBox it never shortens the path and needs no screen or font, so the text does
// not depend on the display.
QString unbrokenPath(const QString &path)
{
    return unbrokenText(quotedPath(path));
}

// Fills in what the window uses: the current time, the user's locale and paths cut to fit a box.
// The overload below takes all three from its caller, so its wording can be had for a fixed time
// and locale.
QString recoveryQuestion(const RecoveryInfo &info, RecoveredFile file)
{
    return recoveryQuestion(info, file, QDateTime::currentDateTime(), QLocale(), shownPathInBox);
}

QString recoveryQuestion(const RecoveryInfo &info, RecoveredFile file, const QDateTime &now,
                         const QLocale &locale, PathShown shown)
{
    // A notebook never saved has no path, and shown is not called for it.
    const QString path = info.originalPath.isEmpty() ? QString() : shown(info.originalPath);
    // Calls translate directly because tr() here has no parameter for the note to translators.
    const QString what =
        info.originalPath.isEmpty()
            ? QCoreApplication::translate("Messages", "an unsaved notebook", "what the changes were made to")
            : path;
    // Both times are turned to local time before their dates are compared. Saved at 23:30 UTC on 1
    // May and seen at UTC+2, it counts as 01:30 on 2 May; asked later on 2 May it shows the time
    // alone, asked on 3 May the date as well.
    const QDateTime local = info.savedAt.toLocalTime();
    const QString when = local.date() == now.toLocalTime().date()
                             ? locale.toString(local.time(), QLocale::ShortFormat)
                             : locale.toString(local, QLocale::ShortFormat);
    const QString text =
        tr("Linquary was not closed properly. Recover the changes to %1 made before %2?").arg(what, when);
    QString why;
    // Without an original path there is no file that could have changed, so the state passed in is
    // overruled and the plain question is returned.
    switch (info.originalPath.isEmpty() ? RecoveredFile::None : file) {
    case RecoveredFile::None:
    case RecoveredFile::Same:
        return text;
    case RecoveredFile::Changed:
        why = tr("%1 has changed since these edits were made.");
        break;
    case RecoveredFile::Gone:
        why = tr("%1 has been removed or renamed since these edits were made.");
        break;
    case RecoveredFile::Unknown:
        why = tr("It cannot be told whether %1 has changed since these edits were made.");
        break;
    }
    // Each text in why has a place for the path, which is filled in here once for the three cases.
    return text + QStringLiteral("\n\n") + why.arg(path) + QLatin1Char(' ') +
           tr("Recover opens them as a notebook without a file name: Save asks where to put them, so that "
              "the file is not replaced unasked.");
}

QString changedOnDiskQuestion(const QString &path)
{
    return tr("%1 was changed by another program since it was opened.").arg(shownPath(path));
}

QString reloadQuestion(const QString &path)
{
    return tr("%1 was changed by another program. Reload it?").arg(shownPath(path));
}

QString removedOnDisk(const QString &path)
{
    return tr("%1 was removed or renamed by another program. Save puts it back.").arg(shownPath(path));
}

QString backupLabel(const BackupEntry &backup, const QLocale &locale)
{
    // The time the backup records as saved is preferred; the entry's other time stands in when
    // that one is not valid.
    const QDateTime when = (backup.saved.isValid() ? backup.saved : backup.time).toLocalTime();
    QString label =
        shortTimeWithSeconds(when, locale) + QStringLiteral(" - ") + locale.formattedDataSize(backup.size, 1);
    // A negative model count marks a backup that could not be read as a notebook. Its line ends
    // here, with time and size but no counts; 0 models is a valid count and goes on below.
    if (backup.models < 0)
        return label + tr(", not readable as a notebook");
    label += backup.models == 1 ? tr(", 1 model") : tr(", %1 models").arg(locale.toString(backup.models));
    label += backup.items == 1 ? tr(", 1 item") : tr(", %1 items").arg(locale.toString(backup.items));
    return label;
}

// Gives a clause without a closing full stop, as recoveryFailed and backupFailed set it before
// their own. NotWritten has no text here because those sentences already say that the file could
// not be written, so the reason is enough.
QString fileFailure(const FileFailure &failure)
{
    switch (failure.kind) {
    case FileFailureKind::None:
        break;
    case FileFailureKind::FolderNotMade:
        return tr("the folder %1 could not be made").arg(shownPath(failure.file));
    case FileFailureKind::NotAFolder:
        // Names element, not file: the path that turned out to be a file where a folder was
        // needed.
        return tr("%1 is a file, not a folder").arg(shownPath(failure.element));
    case FileFailureKind::NotMade:
        return tr("%1 could not be made: %2").arg(shownPath(failure.file), reasonClause(failure.reason));
    case FileFailureKind::NotWritten:
        break;
    case FileFailureKind::NotRemoved:
        return tr("%1 could not be removed: %2").arg(shownPath(failure.file), reasonClause(failure.reason));
    case FileFailureKind::NotHeld:
        return tr("the recovery file is not held");
    case FileFailureKind::NotebookNotWritten:
        return notebookWriteClause(failure.notebook);
    }
    return reasonClause(failure.reason);
}

QString recoveryFailed(const RecoveryWriteFailure &failure)
{
    // With no file name known, the folder is named so that the user still learns where the write
    // failed.
    if (failure.file.isEmpty())
        return tr("The recovery file in %1 could not be written: %2.")
            .arg(shownPath(failure.folder), fileFailure(failure.cause));
    return tr("The recovery file %1 could not be written: %2.")
        .arg(shownPath(failure.file), fileFailure(failure.cause));
}

QString backupFailed(const BackupResult &result)
{
    const QString failed = tr("The backup of %1 could not be written: %2.")
                               .arg(shownPath(result.notebookFile), fileFailure(result.failure));
    // The first sentence is placed whole into the second text. In English it already ends in a
    // full stop, which withFullStop leaves alone; it adds one where a translation ends in a
    // letter.
    return tr("%1 The notebook was saved without it.").arg(withFullStop(failed));
}

QString alsoFiled(const AlsoFiled &filed)
{
    const QStringList &places = filed.places;
    // Either one empty means there is nowhere else to tell of, and an empty string leaves nothing
    // to show.
    if (filed.copies == 0 || places.isEmpty())
        return QString();
    // The number of copies is told only here: 3 copies under one place give "Also filed 3 times
    // under Reading". From two places on, the places are listed instead.
    if (places.size() == 1)
        return filed.copies == 1
                   ? tr("Also filed under %1").arg(places.front())
                   : tr("Also filed %1 times under %2").arg(QString::number(filed.copies), places.front());
    if (places.size() == 2)
        return tr("Also filed under %1 and %2").arg(places[0], places[1]);
    // Three places have a text of their own for the singular "1 more place". Beyond that two are
    // named and the rest counted: 5 places give "and 3 more places".
    if (places.size() == 3)
        return tr("Also filed under %1, %2 and 1 more place").arg(places[0], places[1]);
    return tr("Also filed under %1, %2 and %3 more places")
        .arg(places[0], places[1], QString::number(places.size() - 2));
}

QString linkDetail(const LinkDetail &detail)
{
    // The texts belong to the "LinkDetail" translation context. An empty source text is not looked
    // up and gives an empty pattern; the pointer itself must not be null, as its first character
    // is read.
    const char *source = linkDetailSource(detail.kind);
    return fillLinkDetail(*source ? QCoreApplication::translate("LinkDetail", source) : QString(),
                          detail.args);
}

QString siteIconFailures(const QList<SiteIconFailure> &failures)
{
    // Passes linkDetail as the function that words each failure, so the reasons read the same here
    // as they do for a single address.
    return joinSiteIconFailures(failures, linkDetail);
}

QString noBackups(const QString &path)
{
    return tr("There are no backups of %1 yet: one is kept each time a save replaces it.")
        .arg(shownPath(path));
}

QString noBackupsOfUnsaved()
{
    return tr("The notebook has not been saved yet, so there are no backups of it.");
}

QString mergeFailed(const NotebookError &error)
{
    // The false asks for the wording of a read, since what failed is reading the version to be
    // merged.
    return tr("Cannot merge %1:\n%2").arg(shownPath(error.fileName), notebookReason(error, false));
}

QString baseCopyFailed(const BaseCopyResult &result)
{
    return tr("The merge base of %1 could not be kept: %2. A later merge of it compares only two versions.")
        .arg(shownPath(result.notebookFile), fileFailure(result.failure));
}

QString mergeOfferQuestion(const QString &path)
{
    return tr("%1 was changed by another program, and this window holds unsaved changes. Merge the other "
              "program's changes into this notebook?")
        .arg(shownPath(path));
}

QString removeConflictCopyQuestion(const QString &path)
{
    return tr("The conflicting copy %1 is merged into this notebook. Move the copy to the trash?")
        .arg(shownPath(path));
}

QString deleteConflictCopyQuestion(const QString &path)
{
    // Asked after the move to the trash failed, so it names the loss plainly: unlike
    // removeConflictCopyQuestion, a yes here cannot be taken back from the trash.
    return tr("The conflicting copy %1 could not be moved to the trash. Delete it for good?")
        .arg(shownPath(path));
}

QString conflictCopyNotRemoved(const QString &path)
{
    return tr("The conflicting copy %1 could not be removed.").arg(shownPath(path));
}

QString queryFault(const QueryError &error)
{
    // The argument is text from the find field, so control characters in it are escaped before it
    // is shown. The kinds that quote it are UnknownValue, BadDate and BadRegex; None ends in an
    // empty string, meaning there is no fault to show.
    const QString value = escapeControls(error.argument);
    switch (error.kind) {
    case QueryError::Kind::None:
        break;
    case QueryError::Kind::UnclosedQuote:
        return tr("The quotation mark is not closed.");
    case QueryError::Kind::UnclosedGroup:
        return tr("The parenthesis is not closed.");
    case QueryError::Kind::EmptyGroup:
        return tr("The parentheses hold nothing.");
    case QueryError::Kind::MissingOperand:
        return tr("A term is missing here: OR needs one on each side, a minus one after it.");
    case QueryError::Kind::MissingValue:
        return tr("The term needs a value right after its colon.");
    case QueryError::Kind::UnknownValue:
        return tr("\"%1\" is not a value this term knows (status: dead, failing, moved, ok or unchecked; "
                  "is: duplicate).")
            .arg(value);
    case QueryError::Kind::BadDate:
        return tr("\"%1\" is neither a date (2024-01-31, 2024-01, 2024) nor an age (12h, 30d, 2w, 6m, 1y), "
                  "with < or > before it if wanted.")
            .arg(value);
    case QueryError::Kind::BadRegex:
        // This text ends in the argument, whose last character is not known, so the full stop goes
        // through the common rule instead of being written into the text.
        return withFullStop(tr("The regular expression is not valid: %1").arg(value));
    case QueryError::Kind::TooDeep:
        return tr("The parentheses are nested too deep.");
    }
    return QString();
}

} // namespace Messages
