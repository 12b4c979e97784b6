// FindCommand: loads a notebook and lists what a query matches.
#include "FindCommand.h"

#include "CliMessages.h"
#include "CliOutput.h"
#include "DuplicateIndex.h"
#include "ExitCodes.h"
#include "LinkHealth.h"
#include "MessageText.h"
#include "NotebookIO.h"
#include "NotebookModel.h"
#include "NotebookQuery.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// A command line waits longer than a keystroke; a runaway expression still ends.
constexpr int SearchBudgetMs = 60'000;

// The node's own text comes last, after the place DuplicateIndex gives; the text and the JSON
// output both use this path.
QStringList pathOf(const NotebookNode *node)
{
    QStringList path = DuplicateIndex::placeOf(node);
    path.append(node->text());
    return path;
}

// Milliseconds are shown only when there are some: 1000 gives 1970-01-01T00:00:01Z and 1500 gives
// 1970-01-01T00:00:01.500Z. The time is built as UTC, hence the Z.
QString isoTime(qint64 ms)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    return t.toString(ms % 1000 == 0 ? Qt::ISODate : Qt::ISODateWithMs);
}

// These words are values of the JSON output, so scripts may compare them. The switch has no
// default, which lets the compiler warn when a new LinkHealth value has no name here.
QString healthName(LinkHealth health)
{
    switch (health) {
    case LinkHealth::Unchecked:
        return QStringLiteral("unchecked");
    case LinkHealth::Ok:
        return QStringLiteral("ok");
    case LinkHealth::Moved:
        return QStringLiteral("moved");
    case LinkHealth::Failing:
        return QStringLiteral("failing");
    case LinkHealth::Dead:
        return QStringLiteral("dead");
    }
    return {};
}

QJsonObject asJson(const NotebookNode &node)
{
    QJsonObject o{{QStringLiteral("path"), QJsonArray::fromStringList(pathOf(&node))},
                  {QStringLiteral("text"), node.text()}};
    // A node without a detail list gets none of these four keys. One with a list but no comment
    // lines gets an empty "comments" array, as mid() past the end returns an empty list.
    if (const auto &list = node.detailList()) {
        o.insert(QStringLiteral("title"), node.line(LineTitle));
        o.insert(QStringLiteral("address"), node.line(LineAddress));
        o.insert(QStringLiteral("kind"), node.line(LineType));
        o.insert(QStringLiteral("comments"), QJsonArray::fromStringList(list->mid(LineFirstComment)));
    }
    const NodeRecord &r = node.record();
    // Values that are not set are left out. A time of 0 stands for none and would otherwise be
    // printed as the start of 1970.
    if (!r.tags.isEmpty())
        o.insert(QStringLiteral("tags"), QJsonArray::fromStringList(r.tags));
    if (!r.keyword.isEmpty())
        o.insert(QStringLiteral("keyword"), r.keyword);
    if (r.added != 0)
        o.insert(QStringLiteral("added"), isoTime(r.added));
    if (r.modified != 0)
        o.insert(QStringLiteral("modified"), isoTime(r.modified));
    if (r.opened != 0)
        o.insert(QStringLiteral("opened"), isoTime(r.opened));
    // The status describes a link, so a node whose address is missing or only blanks has none.
    if (!node.line(LineAddress).trimmed().isEmpty())
        o.insert(QStringLiteral("status"), healthName(linkHealth(r.check)));
    return o;
}

// Compact form keeps the document on one line. Without matches it is still a whole document,
// {"matches":[]}.
QByteArray asJson(const std::vector<const NotebookNode *> &matches)
{
    QJsonArray list;
    for (const NotebookNode *node : matches)
        list.append(asJson(*node));
    return QJsonDocument(QJsonObject{{QStringLiteral("matches"), list}}).toJson(QJsonDocument::Compact) +
           '\n';
}

QByteArray asText(const std::vector<const NotebookNode *> &matches)
{
    QString text;
    for (const NotebookNode *node : matches) {
        // Titles and addresses come from the file: a terminal must not take them as commands.
        text += escapeControls(pathOf(node).join(QStringLiteral(" \u203a ")));
        // Trimming serves only the test; the address is printed as it is stored. A node without
        // one ends after its path, with no tab.
        if (const QString address = node->line(LineAddress); !address.trimmed().isEmpty())
            text += u'\t' + escapeControls(address);
        text += u'\n';
    }
    return text.toUtf8();
}

// The query and a line of carets under the fault. Controls show as spaces, so the carets stay in line.
QByteArray caretLines(const QString &text, const QueryError &error)
{
    QString shownText = text;
    for (QChar &c : shownText)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = u' ';
    // Both values are clamped to the text, and at least one caret is drawn. For a query of 4
    // characters, a fault at position 4 with length 0 gives one caret just past the end; a fault
    // at 2 with length 10 gives two carets.
    const qsizetype at = std::min(error.position, shownText.size());
    const qsizetype length = std::max<qsizetype>(1, std::min(error.length, shownText.size() - at));
    return (QStringLiteral("  ") + shownText + QStringLiteral("\n  ") + QString(at, u' ') +
            QString(length, u'^') + u'\n')
        .toLocal8Bit();
}

} // namespace

using CliOutput::err;

// The query is parsed before the file is touched, so a faulty query returns 64 even when the file
// is no notebook either.
int findCommand(const QString &file, const QString &queryText, bool json)
{
    const NotebookQuery query = NotebookQuery::parse(queryText);
    if (!query.isValid()) {
        const QueryError &e = query.error();
        // The position counts from 0, the column shown from 1.
        err(QStringLiteral("the query does not parse at column %1: %2")
                .arg(e.position + 1)
                .arg(CliMessages::queryFault(e)));
        const QByteArray carets = caretLines(queryText, e);
        std::fwrite(carets.constData(), 1, size_t(carets.size()), stderr);
        return ExitUsage;
    }
    NotebookIO io;
    NotebookLoadResult result = io.LoadNotebook(file);
    if (readFailed(result)) {
        err(CliMessages::cannotRead(result.error));
        return exitForRead(result.error);
    }
    if (result.status == NotebookLoadResult::Status::Damaged)
        err(CliMessages::searchedDamaged(file, result.error));
    NotebookModel model;
    // The model takes the tree over; from here on only the status and error of result are of use.
    // The index and the matches refer to the model's nodes, so the model is declared before them
    // and outlives them.
    model.resetRoot(std::move(result.root));
    const DuplicateIndex duplicates(&model);
    QueryContext context;
    context.duplicates = &duplicates;
    // The time starts running here, so loading the file and building the index do not use up the
    // search's 60 seconds.
    context.deadline = QDeadlineTimer(SearchBudgetMs);
    const NotebookQuery::Result found = query.findAll(model.root(), context);
    const QByteArray output = json ? asJson(found.matches) : asText(found.matches);
    if (!CliOutput::out(output)) {
        err(QStringLiteral("cannot write to standard output"));
        return ExitIoError;
    }
    // Running out of time does not change the status: it is 0 when something was found before the
    // stop, else 1.
    if (found.outcome == SearchOutcome::TooLong)
        err(QStringLiteral("the search of %1 took too long and stopped after %2 s; the matches up to then "
                           "are listed")
                .arg(CliMessages::shown(file))
                .arg(SearchBudgetMs / 1000));
    return found.matches.empty() ? 1 : ExitOk;
}
