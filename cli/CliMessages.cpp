// CliMessages: every failure sentence of the command-line tool, chosen by the failure's kind.
#include "CliMessages.h"

#include "MessageText.h"

#include <QDir>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <climits>

namespace CliMessages {

// Quotes a path for use inside a sentence. The functions here that name a file go through this
// one, except importSummary, which puts its own quotation marks around quotedInSummary.
QString shown(const QString &path)
{
    return quotedPath(path);
}

// Prefers the text resultText has for the code. A code it returns null for is shown as a number
// instead, so the result is never empty for an unknown code.
QString storageResult(HRESULT code)
{
    if (const char *text = resultText(code))
        return QLatin1String(text);
    // HRESULT is signed and failure codes have the top bit set. The cast to 32 unsigned bits keeps
    // the number at eight hex digits without a sign, and short codes are padded: 5 becomes "Error
    // 0x00000005."
    return QStringLiteral("Error 0x%1.").arg(quint32(code), 8, 16, QLatin1Char('0'));
}

namespace {

// A storage failure: what its code means, and the system's words when they add to it.
QString storageReason(HRESULT code, const QString &detail)
{
    // Both texts pass through reasonClause before they are compared, so they are matched and
    // joined in the same form.
    QString reason = reasonClause(storageResult(code));
    const QString said = reasonClause(detail);
    // The system's words are added only when they are present and the code's text does not contain
    // them already, whatever their case. With "access is denied" on both sides nothing is
    // appended; a different detail follows in parentheses.
    if (!said.isEmpty() && !reason.contains(said, Qt::CaseInsensitive))
        reason += QLatin1String(" (") + said + QLatin1Char(')');
    return reason;
}

// Gives the second half of damageReason's sentence for its two count kinds. A count beyond the
// bytes left needs both the value and the limit to make sense; for a negative count the value
// alone shows what is wrong.
QString countReason(const NotebookDamage &damage)
{
    // A value of 5000 with a limit of 120 reads "it counts 5000 lines, more than its remaining 120
    // bytes can hold".
    if (damage.kind == NotebookDamageKind::CountBeyondBytes)
        return QStringLiteral("it counts %1 lines, more than its remaining %2 bytes can hold")
            .arg(damage.value)
            .arg(damage.limit);
    // Picks the noun for the other count kind: a value of -1 for Models gives "it counts -1
    // models". Whatever is neither Models nor Children is called lines.
    const char *counted = damage.counted == NotebookCount::Models     ? "models"
                          : damage.counted == NotebookCount::Children ? "children"
                                                                      : "lines";
    return QStringLiteral("it counts %1 %2").arg(damage.value).arg(QLatin1String(counted));
}

// Builds the subject of damageReason's sentences, from the stream down to the lines of one item.
// The index and the names come from the damage record as they stand; no lookup in the notebook is
// made.
QString damagedPart(const NotebookDamage &damage)
{
    switch (damage.part) {
    // The file as a whole has no part to name, so this case leaves the switch and returns an empty
    // string.
    case NotebookPart::File:
        break;
    case NotebookPart::ModelsStream:
        return QStringLiteral("the \"MODELS\" stream");
    case NotebookPart::Model:
        // The index is turned into a string first so that both values go into one arg call. That
        // call replaces its markers in a single pass, so a name that itself contains "%1" or "%2"
        // stays as it is.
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
    // The switch words the one failure recorded in detail. The two blocks after it append what is
    // known about further models, so each case must set reason and break rather than return.
    switch (damage.kind) {
    case NotebookDamageKind::None:
        break;
    case NotebookDamageKind::Missing:
        reason = QStringLiteral("%1 is missing").arg(part);
        break;
    case NotebookDamageKind::Unreadable:
        // The code comes from the damage record, while the system's words come from the enclosing
        // error; storageReason joins the two.
        reason =
            QStringLiteral("%1 could not be read: %2").arg(part, storageReason(damage.code, error.reason));
        break;
    case NotebookDamageKind::Truncated:
        reason = QStringLiteral("%1 could not be read: the file is damaged").arg(part);
        break;
    case NotebookDamageKind::NegativeCount:
    case NotebookDamageKind::CountBeyondBytes:
        // Lines that cannot be counted make the part unreadable, while a bad count of models or
        // children is reported as damage to the part that holds it. Both wordings take the same
        // two arguments.
        reason = (damage.counted == NotebookCount::Lines ? QStringLiteral("%1 could not be read: %2")
                                                         : QStringLiteral("%1 is damaged: %2"))
                     .arg(part, countReason(damage));
        break;
    case NotebookDamageKind::OutOfMemory:
        // The part is left out here: running out of memory says nothing about the place where it
        // happened.
        reason = QStringLiteral("there is not enough memory to read all of the notebook");
        break;
    }
    // Counts the models that failed besides the one named above. A value of 1 adds "; 1 more model
    // could not be read", 3 adds "; 3 more models could not be read".
    if (damage.moreModels > 0)
        reason += QStringLiteral("; %1 more %2 could not be read")
                      .arg(damage.moreModels)
                      .arg(QLatin1String(damage.moreModels == 1 ? "model" : "models"));
    // This flag is independent of the damage kind, so it can be the only thing to report. The
    // separator is therefore added only when some text stands before it.
    if (damage.modelsBeyondFile) {
        if (!reason.isEmpty())
            reason += QStringLiteral("; ");
        reason += QStringLiteral("the \"MODELS\" stream counts %1 models, more than the file can hold")
                      .arg(damage.modelCount);
    }
    return reason;
}

} // namespace

// Takes the file name from the caller instead of from error.fileName, unlike damaged and
// mergeDamaged.
QString searchedDamaged(const QString &file, const NotebookError &error)
{
    return QStringLiteral("%1 is damaged: %2; searched what could be read")
        .arg(shown(file), notebookReason(error));
}

// Returns only the clause after the colon; the callers put the file name and the verb before it.
// Kinds with a fixed meaning return at once, and the others try the most precise source they have
// before they fall back to error.reason.
QString notebookReason(const NotebookError &error)
{
    switch (error.kind) {
    case NotebookErrorKind::None:
        break;
    case NotebookErrorKind::FileMissing:
        return QStringLiteral("the file does not exist");
    case NotebookErrorKind::NotCompound:
        return QStringLiteral("the file is not a Linquary notebook");
    // A corrupt file with a reason of its own leaves the switch, and that reason is returned at
    // the end. The general sentence is used only when there is nothing better.
    case NotebookErrorKind::Corrupt:
        if (error.reason.isEmpty())
            return QStringLiteral("the file is damaged");
        break;
    case NotebookErrorKind::NotANotebook:
        return QStringLiteral("the file has no \"MODELS\" stream, so it is not a notebook");
    case NotebookErrorKind::OutOfMemory:
        return QStringLiteral("there is not enough memory");
    case NotebookErrorKind::WriteFailed: {
        // Only a failing code is translated. With a success code the text would contradict the
        // failure, so the reason alone is used.
        const QString why =
            Failed(error.code) ? storageReason(error.code, error.reason) : reasonClause(error.reason);
        // Without an element the clause is just the cause. With one, cannotWrite gives "cannot
        // write FILE: ELEMENT could not be written: CAUSE".
        if (error.element.isEmpty())
            return why;
        return QStringLiteral("%1 could not be written: %2").arg(error.element, why);
    }
    case NotebookErrorKind::Unreadable:
    case NotebookErrorKind::Damaged:
        // The damage record is asked first because it can name the model or item concerned. The
        // storage code comes second, and with neither the plain reason is used.
        if (error.damage.isDamage())
            return damageReason(error);
        if (Failed(error.code))
            return storageReason(error.code, error.reason);
        break;
    }
    // Reached by None, by a corrupt file with a reason, and by unreadable or damaged files without
    // a damage record or failing code. The clause can carry no more than error.reason does.
    return reasonClause(error.reason);
}

// The reason is worded without regard to reading or writing, so this function and cannotWrite
// differ only in their verb. The caller must choose the one that fits the operation that failed.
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

namespace {

// Supplies the noun phrase after "is not" in bookmarkFailure, article included. The readable flag
// turns "FILE is not an XBEL file" into "FILE is not a readable XBEL file"; the general bookmark
// file has one wording for both.
QString readAs(const BookmarkError &error)
{
    switch (error.format) {
    case BookmarkReadAs::BookmarkFile:
        break;
    case BookmarkReadAs::Xbel:
        return error.readable ? QStringLiteral("a readable XBEL file") : QStringLiteral("an XBEL file");
    case BookmarkReadAs::ChromiumFile:
        return error.readable ? QStringLiteral("a readable Chromium bookmark file")
                              : QStringLiteral("a Chromium bookmark file");
    case BookmarkReadAs::ChromiumIcons:
        return error.readable ? QStringLiteral("a readable Chromium icon database")
                              : QStringLiteral("a Chromium icon database");
    case BookmarkReadAs::Firefox:
        return error.readable ? QStringLiteral("a readable Firefox bookmark database")
                              : QStringLiteral("a Firefox bookmark database");
    }
    return QStringLiteral("a bookmark file");
}

// Only exactly 1 takes the singular, so 0 gives "0 links". Both words are read as Latin-1 and must
// not hold other characters.
QString counted(int count, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// Adds no quotation marks, unlike shown, because importSummary's sentences already have them.
// Separators are converted before the escaping, so the escaping works on the path as it will be
// displayed.
QString quotedInSummary(const QString &path)
{
    return escapeControls(QDir::toNativeSeparators(path));
}

} // namespace

// Returns the bare clause, which bookmarkFailure and importSummary both build on. Reasons without
// a wording of their own fall through to error.reason, which may be empty, so both callers have to
// cope with an empty result.
QString bookmarkReason(const BookmarkError &error)
{
    // Used only by the view and trigger cases. Every format other than Firefox is called Chromium
    // here.
    const QString browser =
        error.format == BookmarkReadAs::Firefox ? QStringLiteral("Firefox") : QStringLiteral("Chromium");
    switch (error.why) {
    case BookmarkReason::None:
        break;
    case BookmarkReason::Pipe:
        return QStringLiteral("it is a pipe, not a file");
    case BookmarkReason::Device:
        return QStringLiteral("it is a device, not a file");
    case BookmarkReason::Socket:
        return QStringLiteral("it is a socket, not a file");
    case BookmarkReason::NotRegularFile:
        return QStringLiteral("it is not a regular file");
    case BookmarkReason::NoTemporaryFolder:
        return QStringLiteral("no temporary folder for a copy: %1").arg(error.reason);
    case BookmarkReason::HoldsView:
        return QStringLiteral("it holds a view (%1), which %2's databases do not")
            .arg(error.element, browser);
    case BookmarkReason::HoldsTrigger:
        return QStringLiteral("it holds a trigger (%1), which %2's databases do not")
            .arg(error.element, browser);
    case BookmarkReason::NoTable:
        return QStringLiteral("it has no table %1").arg(error.element);
    case BookmarkReason::VirtualTable:
        return QStringLiteral("its %1 is a virtual table, not a table of rows").arg(error.element);
    case BookmarkReason::ComputedColumn:
        // The element holds the table and the part its column, so "t" and "c" read "its column t.c
        // is computed, not stored". NoColumn uses the same two fields in the same roles.
        return QStringLiteral("its column %1.%2 is computed, not stored").arg(error.element, error.part);
    case BookmarkReason::NoColumn:
        return QStringLiteral("its table %1 has no column %2").arg(error.element, error.part);
    case BookmarkReason::TooManyRows:
        // The C locale keeps the digits independent of the user's language settings.
        return QStringLiteral("it holds more than %1 rows").arg(QLocale::c().toString(error.count));
    case BookmarkReason::TooSlow:
        return QStringLiteral("reading it took more than %1 seconds").arg(error.count);
    case BookmarkReason::NotSqlite:
        return QStringLiteral("it is not an SQLite database");
    case BookmarkReason::JsonError:
        return QStringLiteral("%1 at byte %2").arg(error.reason).arg(error.byte);
    case BookmarkReason::NoBookmarkRoots:
        return QStringLiteral("it has no bookmark roots");
    case BookmarkReason::NoBookmarkRoot:
        return QStringLiteral("it has no bookmark root");
    case BookmarkReason::RootElement:
        return QStringLiteral("its root element is <%1>, not <xbel>").arg(error.element);
    case BookmarkReason::Empty:
        return QStringLiteral("it is empty");
    case BookmarkReason::XmlError:
        // The parser's message is appended after the numbers are filled in rather than passed to
        // arg, so percent signs in it are left alone.
        return QStringLiteral("line %1, column %2: ").arg(error.line).arg(error.column) + error.reason;
    case BookmarkReason::HtmlError:
        return QStringLiteral("line %1: %2").arg(error.line).arg(error.reason);
    case BookmarkReason::UnknownFormat:
        return QStringLiteral("it is neither a bookmark file (HTML), XBEL, a Chromium Bookmarks file nor a "
                              "Firefox places.sqlite");
    }
    return error.reason;
}

// Combines the kind, which picks the sentence, with the reason, which explains it. A folder, a
// file that is too large and a lack of memory explain themselves, so those sentences leave the
// reason out.
QString bookmarkFailure(const BookmarkError &error)
{
    const QString file = shown(error.fileName);
    const QString reason = reasonClause(bookmarkReason(error));
    switch (error.kind) {
    case BookmarkErrorKind::None:
        break;
    case BookmarkErrorKind::IsFolder:
        return QStringLiteral("cannot read %1: it is a folder").arg(file);
    case BookmarkErrorKind::Unreadable:
        return QStringLiteral("cannot read %1: %2").arg(file, reason);
    case BookmarkErrorKind::TooLarge:
        // Shifting by 20 divides the byte limit by 1024 * 1024: a limit of 67108864 bytes would be
        // shown as 64 MB. Any fraction of a megabyte is dropped.
        return QStringLiteral("cannot read %1: it is larger than %2 MB")
            .arg(file, QString::number(BookmarkFile::MaxFileSize >> 20));
    case BookmarkErrorKind::NotBookmarkFile:
        // An empty reason is replaced by a general one so that the sentence does not end at its
        // colon.
        return QStringLiteral("%1 is not %2: %3")
            .arg(file, readAs(error),
                 reason.isEmpty() ? QStringLiteral("it holds no list of bookmarks") : reason);
    case BookmarkErrorKind::WriteFailed:
        return QStringLiteral("cannot write %1: %2").arg(file, reason);
    case BookmarkErrorKind::OutOfMemory:
        return QStringLiteral("cannot read %1: there is not enough memory").arg(file);
    case BookmarkErrorKind::Incomplete:
        return QStringLiteral("%1 could not be read to its end (%2): nothing was imported").arg(file, reason);
    }
    return QString();
}

// Writes full sentences with full stops, one per line, unlike the failure clauses above. The first
// line is always there; each further line starts with its own line break and appears only when it
// has something to report, so the text ends without one.
QString importSummary(const BookmarkImport &result, const QString &fileName)
{
    QString text = QStringLiteral("Imported %1 and %2 from \"%3\".")
                       .arg(counted(result.links, "link", "links"),
                            counted(result.folders, "folder", "folders"), quotedInSummary(fileName));
    // Zero skipped links leave the whole line out. Otherwise the total is followed by one entry
    // for each key of the skipped map.
    if (const int total = result.skippedLinks()) {
        QStringList parts;
        // The key is a link's scheme, and an empty key stands for links that have none. Entries of
        // 2 under the empty key and 3 under "javascript" give "without a scheme: 2" and
        // "javascript: 3", joined by a comma.
        for (auto it = result.skipped.cbegin(); it != result.skipped.cend(); ++it)
            parts << (it.key().isEmpty() ? QStringLiteral("without a scheme: %1").arg(it.value())
                                         : QStringLiteral("%1: %2").arg(it.key()).arg(it.value()));
        text += QStringLiteral("\nNot imported: %1 (%2).")
                    .arg(counted(total, "link to a script, a browser's own page or nowhere",
                                 "links to scripts, browsers' own pages or nowhere"),
                         parts.join(QLatin1String(", ")));
    }
    // The verb is passed along with the noun because both change with the number: "1 folder was
    // nested" but "2 folders were nested".
    if (result.flattened)
        text += QStringLiteral("\n%1 nested more than %2 levels deep: their entries were put one level up.")
                    .arg(counted(result.flattened, "folder was", "folders were"))
                    .arg(BookmarkFile::MaxDepth);
    if (result.badIcons)
        text +=
            QStringLiteral("\nSite icons that could not be read were left out: %1; their links were kept.")
                .arg(counted(result.badIcons, "site icon", "site icons"));
    // A failed icon source is kept apart from the import itself, so it adds a line here while the
    // links and folders are still reported as imported.
    if (const BookmarkError &icons = result.iconSource; icons.isError()) {
        QString why = bookmarkReason(icons);
        // When no detailed reason is known, the kind of the error supplies one, with "it could not
        // be read" for every kind not listed.
        if (why.isEmpty())
            why = icons.kind == BookmarkErrorKind::TooLarge      ? QStringLiteral("it is too large")
                  : icons.kind == BookmarkErrorKind::IsFolder    ? QStringLiteral("it is a folder")
                  : icons.kind == BookmarkErrorKind::OutOfMemory ? QStringLiteral("it does not fit in memory")
                                                                 : QStringLiteral("it could not be read");
        text += QStringLiteral("\nSite icons were not imported from \"%1\": %2.")
                    .arg(quotedInSummary(icons.fileName), why);
    }
    return text;
}

namespace {

// Gives the noun that follows "both changed the" in mergeConflict. Node and any value outside the
// enumeration end at the final "node", so the pointer is never null.
const char *fieldName(MergeField field)
{
    switch (field) {
    case MergeField::Title:
        return "title";
    case MergeField::Address:
        return "address";
    case MergeField::Kind:
        return "kind";
    case MergeField::Comments:
        return "comment lines";
    case MergeField::Tags:
        return "tags";
    case MergeField::Place:
        return "place";
    case MergeField::Keyword:
        return "keyword";
    case MergeField::BrowserId:
        return "browser's id";
    case MergeField::Icon:
        return "site icon";
    case MergeField::Dates:
        return "dates";
    case MergeField::Check:
        return "link-check history";
    case MergeField::Picture:
        return "picture";
    case MergeField::Node:
        break;
    }
    return "node";
}

// The titles are joined first and escaped together, so a line break inside a title cannot split
// the conflict's line. The arrow between the levels is no control character: A and B become "A ›
// B" in quotation marks.
QString mergePath(const QStringList &path)
{
    return QLatin1Char('"') + escapeControls(path.join(QStringLiteral(" \u203a "))) + QLatin1Char('"');
}

} // namespace

// Returns one line without its line break; mergeSummary adds the "conflict: " before it and the
// break after it.
QString mergeConflict(const MergeConflict &conflict)
{
    const QString where = mergePath(conflict.path);
    switch (conflict.kind) {
    case MergeConflict::Kind::Fields: {
        QStringList fields;
        for (MergeField field : conflict.fields)
            fields << QLatin1String(fieldName(field));
        // Joins all names but the last with commas and puts "and" before the last: title, address
        // and tags become "title, address and tags". A single name stands alone, and value(0)
        // yields an empty string for an empty list, where last() would not be allowed.
        const QString what = fields.size() > 1 ? fields.mid(0, fields.size() - 1).join(QLatin1String(", ")) +
                                                     QLatin1String(" and ") + fields.last()
                                               : fields.value(0);
        // A nonzero theirVersionId means that their version is in the result as well, so the
        // sentence also says where it was put.
        return conflict.theirVersionId
                   ? QStringLiteral("both changed the %1 of %2: mine kept, theirs put after it")
                         .arg(what, where)
                   : QStringLiteral("both changed the %1 of %2: mine kept").arg(what, where);
    }
    case MergeConflict::Kind::DeletedChanged:
        // Both wordings end in "kept": a change wins over a deletion whichever side made it. Only
        // the order of the two sides depends on deletedBy.
        return conflict.deletedBy == MergeSide::Mine
                   ? QStringLiteral("%1 was deleted in mine and changed in theirs: kept").arg(where)
                   : QStringLiteral("%1 was deleted in theirs and changed in mine: kept").arg(where);
    case MergeConflict::Kind::MovedBoth:
        return QStringLiteral("%1 was moved to different places on both sides: mine's place kept").arg(where);
    }
    return QString();
}

QString mergeSummary(const MergeResult &result, const QString &outFile)
{
    const MergeCounts &c = result.counts;
    // Additions, removals and changes all count as changes in the first line: 1 added, 0 removed
    // and 2 changed give "3 changes from mine". The next line shows them separately.
    const qint64 mine = c.addedMine + c.removedMine + c.changedMine;
    const qint64 theirs = c.addedTheirs + c.removedTheirs + c.changedTheirs;
    // counted takes an int, so larger totals are capped at INT_MAX instead of wrapping into a
    // wrong or negative number. The total for theirs has no noun after it and goes in at its full
    // 64 bits.
    QString text =
        QStringLiteral("merged into %1: %2 from mine, %3 from theirs, %4\n")
            .arg(shown(outFile), counted(int(std::min<qint64>(mine, INT_MAX)), "change", "changes"))
            .arg(theirs)
            .arg(counted(int(std::min<qint64>(c.conflicts, INT_MAX)), "conflict", "conflicts"));
    text +=
        QStringLiteral("mine: %1 added, %2 removed, %3 changed; theirs: %4 added, %5 removed, %6 changed\n")
            .arg(c.addedMine)
            .arg(c.removedMine)
            .arg(c.changedMine)
            .arg(c.addedTheirs)
            .arg(c.removedTheirs)
            .arg(c.changedTheirs);
    // The third marker is filled with an empty string after a three-way merge; otherwise it tells
    // the reader that no base was used. The cap on matchedById is the same as above.
    text += QStringLiteral("%1 matched by identity, %2 by place, title and address%3\n")
                .arg(counted(int(std::min<qint64>(c.matchedById, INT_MAX)), "node", "nodes"))
                .arg(c.matchedByPath)
                .arg(result.threeWay ? QString() : QStringLiteral(" (no base: a two-way merge)"));
    // Every line ends in a line break here, the last one included, so the text can be written out
    // as it is. With no conflicts the three lines above are the whole summary.
    for (const MergeConflict &conflict : result.conflicts)
        text += QStringLiteral("conflict: ") + mergeConflict(conflict) + QLatin1Char('\n');
    return text;
}

QString mergeDamaged(const NotebookError &error)
{
    return QStringLiteral("%1 is damaged: %2; nothing was merged")
        .arg(shown(error.fileName), notebookReason(error));
}

// Returns a clause without the position of the fault. The sentences that list accepted values or
// date forms are fixed text, so they have to be kept in step with what the query parser accepts.
QString queryFault(const QueryError &error)
{
    // The argument is quoted back to the terminal, so its control characters are escaped before
    // any case uses it.
    const QString value = escapeControls(error.argument);
    switch (error.kind) {
    case QueryError::Kind::None:
        break;
    case QueryError::Kind::UnclosedQuote:
        return QStringLiteral("the quotation mark is not closed");
    case QueryError::Kind::UnclosedGroup:
        return QStringLiteral("the parenthesis is not closed");
    case QueryError::Kind::EmptyGroup:
        return QStringLiteral("the parentheses hold nothing");
    case QueryError::Kind::MissingOperand:
        return QStringLiteral("a term is missing here (OR needs one on each side, - one after it)");
    case QueryError::Kind::MissingValue:
        return QStringLiteral("the term needs a value right after its colon");
    case QueryError::Kind::UnknownValue:
        return QStringLiteral("'%1' is not a value this term knows (status: dead, failing, moved, ok or "
                              "unchecked; is: duplicate)")
            .arg(value);
    case QueryError::Kind::BadDate:
        return QStringLiteral("'%1' is neither a date (2024-01-31, 2024-01, 2024) nor an age (12h, 30d, 2w, "
                              "6m, 1y), with < or > before it if wanted")
            .arg(value);
    case QueryError::Kind::BadRegex:
        return QStringLiteral("the regular expression is not valid: %1").arg(value);
    case QueryError::Kind::TooDeep:
        return QStringLiteral("the parentheses are nested too deep");
    }
    return QString();
}

} // namespace CliMessages
