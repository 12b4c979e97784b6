// NotebookJson: a notebook tree as the JSON document of linquary-cli, and back.
#pragma once

#include "NotebookNode.h"

#include <QByteArray>
#include <QString>

#include <memory>

// {"models":[{"text":T,["lines":[...],]"children":[ITEM,...]},...]} where ITEM is
// {"text":T,"lines":[...]|null,"children":[ITEM,...]}: keys in that order, compact, UTF-8,
// escaped as RFC 8259 requires, followed by a newline. Walks the tree without recursion.
QByteArray notebookToJson(const NotebookNode &root);

// The tree that a JSON document of that schema describes ("lines" may be null or absent,
// "children" absent means none). On failure returns null and sets error to a message naming the
// place: "line 3, column 14: unterminated string" or "models[2].children[0].text: expected a string".
std::unique_ptr<NotebookNode> notebookFromJson(const QByteArray &json, QString &error);

// Appends text to out as a JSON string literal.
void appendJsonString(QByteArray &out, const QString &text);
