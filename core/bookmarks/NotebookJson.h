// NotebookJson: a notebook tree as the JSON document of linquary-cli, and back.
#pragma once

#include "NotebookNode.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

// Which nodes' "meta" a dump shows: those whose record holds something, or every node (for its id).
enum class JsonIds { WithRecord, Always };

// {"models":[{"text":T,["lines":[...],]["meta":META,]"children":[ITEM,...]},...]} where ITEM is
// {"text":T,"lines":[...]|null,["meta":META,]"children":[ITEM,...]} and META is
// {"id":HEX,["added":TIME,]["modified":TIME,]["opened":TIME,]["tags":[...],]["keyword":K,]
// ["browserId":B,]["icon":"data:image/png;base64,...",]["check":CHECK]}: keys in that order, compact, UTF-8,
// escaped as RFC 8259 requires, followed by a newline. Walks the tree without recursion.
QByteArray notebookToJson(const NotebookNode &root, JsonIds ids = JsonIds::WithRecord);

// A record time as the JSON gives it: ISO 8601 in UTC, with milliseconds when it has any
// ("2024-05-01T10:00:00Z", "2024-05-01T10:00:00.250Z").
QString jsonTime(qint64 ms);
// An icon as the JSON gives it: a data: address of the PNG.
QByteArray jsonIcon(const QByteArray &png);
// The link checks' history as the JSON gives it (CHECK): "OUTCOME STATUS CODE LAST FIRST FAILURES", the
// outcome none, ok, moved or failed, the checker's status and the HTTP code as numbers, the times as
// jsonTime gives them or "-" for none; empty when a time has no such form.
QString jsonCheck(const CheckHistory &history);
std::optional<CheckHistory> parseJsonCheck(const QString &text);

// The tree that a JSON document of that schema describes ("lines" and "meta" may be null or absent,
// "children" absent means none; a node without "meta" gets a new id and no record, times may carry any
// offset), built while the document is read. On failure returns null and sets
// error to a message naming the place: "line 3, column 14: missing a comma or '}' after an object
// member" or "models[2].children[0].text: expected a string, found a number". A \u escape of a lone
// surrogate is refused with its path: texts are written as given, and it is no character.
std::unique_ptr<NotebookNode> notebookFromJson(const QByteArray &json, QString &error);

// Receives the nodes of a document as they are read, depth first in the document's order: begin
// before any of the node's children (with its text if it came first, for messages), end after the last
// of them, with its text and lines. A node is freed once its end returns, so the whole tree is never in
// memory at once. Either returns false to stop the reading.
class JsonNodeSink
{
public:
    virtual ~JsonNodeSink() = default;
    virtual bool begin(const NotebookNode &node) = 0;
    virtual bool end(const NotebookNode &node) = 0;
};

// The same reading through a sink. Invalid sets error as above; Stopped when the sink said so (telling
// why is its own). What the sink had before a fault further on is its to drop.
enum class JsonReadEnd { Complete, Invalid, Stopped };
JsonReadEnd readNotebookJson(const QByteArray &json, QString &error, JsonNodeSink &sink);

// The contents of an open input: a regular file through a read-only mapping that lives while the file
// stays open (no copy on the heap), anything else (standard input) read.
QByteArray mappedOrRead(QFile &input);

// Appends text to out as a JSON string literal.
void appendJsonString(QByteArray &out, const QString &text);
