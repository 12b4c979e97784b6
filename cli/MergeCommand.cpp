// MergeCommand: reads the three notebooks at once (each on a thread of its own), merges them, writes
// the result and lists what happened.
#include "MergeCommand.h"

#include "CliMessages.h"
#include "CliOutput.h"
#include "ExitCodes.h"
#include "NotebookIO.h"
#include "NotebookMerge.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <new>
#include <thread>

namespace {

const char Usage[] = "Usage: linquary-cli merge BASE MINE THEIRS -o OUT [--json]\n";

const char Help[] =
    "\n"
    "Merges the notebooks MINE and THEIRS, two versions of BASE, field by field, and writes the\n"
    "result to OUT. A change made on one side is taken; the same change on both sides once.\n"
    "Where both changed a field differently, mine stays in place and theirs is put right after it\n"
    "(its first comment line \"Conflict: their version of ...\"); a node deleted on one side and\n"
    "changed on the other is kept; a node moved on both sides keeps mine's place. Every conflict\n"
    "is listed. Nodes are matched by identity, else by place, title and address.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT  the notebook to write (replaced atomically)\n"
    "  --json            print every change and conflict as one JSON document\n"
    "\n"
    "Exit status: 0 merged without conflicts; 1 merged with conflicts (listed); 2 an input is not\n"
    "a notebook; 64 usage error; 65 an input is damaged (nothing written); 71 out of memory;\n"
    "73 OUT not writable; 74 standard output not writable.\n";

using CliOutput::err;

// Two of the three calls run on threads of their own, where an exception that escapes would end
// the whole program. Running out of memory is therefore turned into a result. Each call has its
// own NotebookIO, so the threads share no reader.
NotebookLoadResult load(const QString &file)
{
    try {
        NotebookIO io;
        return io.LoadNotebook(file);
    } catch (const std::bad_alloc &) {
        NotebookLoadResult result;
        // The kind alone makes readFailed() true, whatever status the fresh result has;
        // exitForRead() then turns it into 71.
        result.error = {NotebookErrorKind::OutOfMemory, file, {}, {}, S_OK};
        return result;
    }
}

// Always 16 digits: 255 becomes 00000000000000ff. The ids go into JSON as strings because many
// readers hold numbers as doubles, which are exact only up to 2^53.
QString hexId(quint64 id)
{
    return QString::number(id, 16).rightJustified(16, QLatin1Char('0'));
}

// The names are keys of the JSON output. Node leaves the switch to reach the last return, and with
// no default the compiler can warn of a field that was not given a name.
const char *fieldKey(MergeField field)
{
    switch (field) {
    case MergeField::Title:
        return "title";
    case MergeField::Address:
        return "address";
    case MergeField::Kind:
        return "kind";
    case MergeField::Comments:
        return "comments";
    case MergeField::Tags:
        return "tags";
    case MergeField::Place:
        return "place";
    case MergeField::Keyword:
        return "keyword";
    case MergeField::BrowserId:
        return "browserId";
    case MergeField::Icon:
        return "icon";
    case MergeField::Dates:
        return "dates";
    case MergeField::Check:
        return "check";
    case MergeField::Picture:
        return "picture";
    case MergeField::Node:
        break;
    }
    return "node";
}

QString sideKey(MergeSide side)
{
    return QLatin1String(side == MergeSide::Mine ? "mine" : side == MergeSide::Theirs ? "theirs" : "both");
}

// A version that is not present on its side becomes null instead of an object, so a reader can
// tell a missing node from an empty one. A parentId of 0 is written as null too.
QJsonValue versionJson(const MergeVersion &version)
{
    if (!version.present)
        return QJsonValue::Null;
    QJsonObject object{{QStringLiteral("id"), hexId(version.id)},
                       {QStringLiteral("text"), version.text},
                       {QStringLiteral("parentId"),
                        version.parentId ? QJsonValue(hexId(version.parentId)) : QJsonValue::Null}};
    // Null means the node has no lines at all; an empty array means it has a list with nothing in
    // it.
    object.insert(QStringLiteral("lines"),
                  version.lines ? QJsonValue(QJsonArray::fromStringList(*version.lines)) : QJsonValue::Null);
    // The record is optional, so it is tested before its tags are read; the key is left out when
    // there are no tags.
    if (version.record && !version.record->tags.isEmpty())
        object.insert(QStringLiteral("tags"), QJsonArray::fromStringList(version.record->tags));
    return object;
}

QByteArray asJson(const MergeResult &result, const QString &outFile)
{
    // Indexed by the number of the change's kind, so the names must stand in the order of that
    // enum. A new kind needs its name here, or the index runs past the end.
    static const char *const kinds[] = {"added", "removed", "changed", "moved"};
    QJsonArray changes;
    for (const MergeChange &change : result.changes)
        changes.append(QJsonObject{{QStringLiteral("kind"), QLatin1String(kinds[int(change.kind)])},
                                   {QStringLiteral("field"), QLatin1String(fieldKey(change.field))},
                                   {QStringLiteral("side"), sideKey(change.side)},
                                   {QStringLiteral("id"), hexId(change.id)},
                                   {QStringLiteral("path"), QJsonArray::fromStringList(change.path)}});
    // Bound to the order of MergeConflict::Kind in the same way as the names above.
    static const char *const conflictKinds[] = {"fields", "deletedChanged", "movedBoth"};
    QJsonArray conflicts;
    for (const MergeConflict &conflict : result.conflicts) {
        QJsonArray fields;
        for (MergeField field : conflict.fields)
            fields.append(QLatin1String(fieldKey(field)));
        // A theirVersionId of 0 means that no separate node holds their version, and becomes null.
        // All three versions are listed, each of them null where the node is not present.
        QJsonObject object{{QStringLiteral("kind"), QLatin1String(conflictKinds[int(conflict.kind)])},
                           {QStringLiteral("fields"), fields},
                           {QStringLiteral("keptId"), hexId(conflict.keptId)},
                           {QStringLiteral("theirVersionId"), conflict.theirVersionId
                                                                  ? QJsonValue(hexId(conflict.theirVersionId))
                                                                  : QJsonValue::Null},
                           {QStringLiteral("path"), QJsonArray::fromStringList(conflict.path)},
                           {QStringLiteral("base"), versionJson(conflict.base)},
                           {QStringLiteral("mine"), versionJson(conflict.mine)},
                           {QStringLiteral("theirs"), versionJson(conflict.theirs)}};
        // Only a conflict between a deletion and a change has a side that deleted, so the key
        // appears for that kind alone.
        if (conflict.kind == MergeConflict::Kind::DeletedChanged)
            object.insert(QStringLiteral("deletedBy"), sideKey(conflict.deletedBy));
        conflicts.append(object);
    }
    const MergeCounts &c = result.counts;
    const QJsonObject counts{
        {QStringLiteral("matchedById"), c.matchedById}, {QStringLiteral("matchedByPath"), c.matchedByPath},
        {QStringLiteral("addedMine"), c.addedMine},     {QStringLiteral("addedTheirs"), c.addedTheirs},
        {QStringLiteral("removedMine"), c.removedMine}, {QStringLiteral("removedTheirs"), c.removedTheirs},
        {QStringLiteral("changedMine"), c.changedMine}, {QStringLiteral("changedTheirs"), c.changedTheirs},
        {QStringLiteral("conflicts"), c.conflicts}};
    const QJsonObject document{{QStringLiteral("output"), outFile},
                               {QStringLiteral("threeWay"), result.threeWay},
                               {QStringLiteral("counts"), counts},
                               {QStringLiteral("changes"), changes},
                               {QStringLiteral("conflicts"), conflicts}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

// The order protects OUT: all three inputs are read and checked before anything is merged, and the
// report is printed only after the result has been written. Each failure returns at once with its
// own status.
int mergeCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    // The usage puts -o and --json after the operands, so options have to be recognised there as
    // well.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The notebook to write."), QStringLiteral("OUT"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print JSON."));
    parser.addOptions({help, output, json});
    // parse() takes the first entry for the program's name and skips it, so "merge" fills that
    // place. Unlike process(), it returns on an error, which leaves the message and the exit
    // status to this command.
    if (!parser.parse(QStringList{QStringLiteral("merge")} + arguments))
        return CliOutput::usageError(parser.errorText(), Usage, "linquary-cli merge --help");
    // Tested before the operands are counted, so that --help works without any.
    if (parser.isSet(help)) {
        std::fputs(Usage, stdout);
        std::fputs(Help, stdout);
        return ExitOk;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 3)
        return CliOutput::usageError(QStringLiteral("'merge' needs three operands: BASE MINE THEIRS"), Usage,
                                     "linquary-cli merge --help");
    const QString outFile = parser.value(output);
    // Catches both a missing -o and one given an empty name, as value() returns an empty string
    // for an option that is not set.
    if (outFile.isEmpty())
        return CliOutput::usageError(QStringLiteral("'merge' needs the notebook to write: -o OUT"), Usage,
                                     "linquary-cli merge --help");

    // The three reads are independent; the disk cache or the processor serves them side by side.
    std::array<NotebookLoadResult, 3> inputs;
    {
        // Two extra threads are enough, since this one reads MINE itself. Each read fills its own
        // element of the array, so no lock is needed, and the elements are looked at only after
        // both joins.
        std::thread base([&] { inputs[0] = load(files.at(0)); });
        std::thread theirs([&] { inputs[2] = load(files.at(2)); });
        inputs[1] = load(files.at(1));
        // A std::thread destroyed before it is joined ends the program, so both joins must be
        // reached before the block closes.
        base.join();
        theirs.join();
    }
    // All inputs pass this test before any is tested for damage. With a damaged BASE and a THEIRS
    // that is no notebook, the status is therefore 2 and not 65. Within the loop the first failure
    // in the order BASE, MINE, THEIRS is the one reported.
    for (const NotebookLoadResult &input : inputs)
        if (readFailed(input)) {
            err(CliMessages::cannotRead(input.error));
            return exitForRead(input.error);
        }
    // A notebook read in part would look as if the missing nodes had been deleted on its side.
    for (const NotebookLoadResult &input : inputs)
        if (input.status == NotebookLoadResult::Status::Damaged) {
            err(CliMessages::mergeDamaged(input.error));
            return ExitDataError;
        }

    // The roots are only lent and stay owned by inputs. Dereferencing them relies on the two loops
    // above having returned for every input that could not be read whole.
    const MergeResult result = mergeNotebooks(inputs[0].root.get(), *inputs[1].root, *inputs[2].root);
    NotebookIO io;
    if (!io.WriteNotebook(*result.root, outFile)) {
        // The name is set to OUT so that the message names the file the user asked for.
        NotebookError failure = io.lastError();
        failure.fileName = outFile;
        err(CliMessages::cannotWrite(failure));
        return exitForWrite(failure);
    }
    // JSON is passed on as UTF-8, while the summary is converted to the encoding of the user's
    // locale.
    const QByteArray report = parser.isSet(json) ? asJson(result, outFile)
                                                 : CliMessages::mergeSummary(result, outFile).toLocal8Bit();
    // OUT is complete at this point, so status 74 means only that the report was lost.
    if (!CliOutput::out(report)) {
        err(QStringLiteral("cannot write to standard output"));
        return ExitIoError;
    }
    // The 1 stands for conflicts here, not for damage; OUT is written in both cases.
    return result.conflicts.empty() ? ExitOk : 1;
}
