// DuplicatesCommand: loads a notebook, indexes its addresses and lists the groups.
#include "DuplicatesCommand.h"

#include "CliMessages.h"
#include "CliOutput.h"
#include "DuplicateIndex.h"
#include "ExitCodes.h"
#include "MessageText.h"
#include "NotebookIO.h"
#include "NotebookModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Writes one compact object and a line break. Titles and addresses need no escapeControls here
// because the JSON writer escapes control characters itself. Without duplicates the list is empty
// but still present: {"groups":[]}.
QByteArray asJson(const std::vector<DuplicateGroup> &groups)
{
    QJsonArray list;
    for (const DuplicateGroup &group : groups) {
        QJsonArray items;
        for (const NotebookNode *node : group.items)
            items.append(QJsonObject{
                {QStringLiteral("text"), node->text()},
                {QStringLiteral("path"), QJsonArray::fromStringList(DuplicateIndex::placeOf(node))},
                {QStringLiteral("address"), node->line(LineAddress)},
                {QStringLiteral("kind"), node->line(LineType)},
            });
        // The group's address is the one its items were matched by, while each item above keeps
        // the address line stored in its node. The count is cast because QJsonValue has no
        // constructor for size_t.
        list.append(QJsonObject{{QStringLiteral("address"), group.address},
                                {QStringLiteral("count"), qint64(group.items.size())},
                                {QStringLiteral("items"), items}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("groups"), list}}).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray asText(const std::vector<DuplicateGroup> &groups)
{
    if (groups.empty())
        return "No address is filed more than once.\n";
    QString text;
    qsizetype items = 0;
    for (const DuplicateGroup &group : groups) {
        // Titles and addresses come from the file: a terminal must not take them as commands.
        text += QStringLiteral("%1 (%2 items)\n").arg(escapeControls(group.address)).arg(group.items.size());
        for (const NotebookNode *node : group.items) {
            // placeOf gives the levels above the node, so its own title is appended to complete
            // the path.
            QStringList path = DuplicateIndex::placeOf(node);
            path.append(node->text());
            text += QStringLiteral("  ") + escapeControls(path.join(QStringLiteral(" \u203a "))) +
                    QLatin1Char('\n');
        }
        items += qsizetype(group.items.size());
    }
    // Two groups of 2 and 3 items end in "2 addresses filed more than once, 5 items". The items
    // are added up over all groups, first occurrences included.
    text += QStringLiteral("%1 filed more than once, %2 items\n")
                .arg(groups.size() == 1 ? QStringLiteral("1 address")
                                        : QStringLiteral("%1 addresses").arg(groups.size()))
                .arg(items);
    return text.toUtf8();
}

} // namespace

using CliOutput::err;

// Results go to standard output and every message to standard error, so the JSON stays parseable
// even when a warning is given. A notebook that cannot be read ends the command before anything is
// indexed.
int duplicatesCommand(const QString &file, bool json)
{
    NotebookIO io;
    NotebookLoadResult result = io.LoadNotebook(file);
    if (readFailed(result)) {
        err(CliMessages::cannotRead(result.error));
        return exitForRead(result.error);
    }
    // Damage is only a warning: the command goes on with the nodes that were loaded, and the exit
    // code does not show it.
    if (result.status == NotebookLoadResult::Status::Damaged)
        err(CliMessages::searchedDamaged(file, result.error));
    NotebookModel model;
    // The nodes move into the model, so result.root must not be used after this. The groups hold
    // plain pointers to nodes, so the model has to outlive them, which the order of these local
    // variables ensures.
    model.resetRoot(std::move(result.root));
    const DuplicateIndex index(&model);
    const std::vector<DuplicateGroup> groups = index.groups();
    const QByteArray output = json ? asJson(groups) : asText(groups);
    // A failed write takes precedence over the result, so a caller cannot mistake cut-off output
    // for a finished search.
    if (!CliOutput::out(output)) {
        err(QStringLiteral("cannot write to standard output"));
        return ExitIoError;
    }
    // Like a search tool, it returns 1 as an answer rather than a failure: at least one address is
    // filed more than once.
    return groups.empty() ? ExitOk : 1;
}
