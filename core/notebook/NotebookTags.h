// NotebookTags: the tags of a notebook counted, renamed and merged, and the "Tags: a, b" comment
// lines an earlier import wrote read as tags.
#pragma once

#include "NotebookNode.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// Every tag of the nodes below root with the number of nodes that carry it, sorted by the tag's text
// (case ignored, then as written).
std::vector<std::pair<QString, int>> countTags(const NotebookNode &root);

// tags with every one of from replaced by to, each tag once, in their first order; nullopt when none
// of from is among them (or nothing would change).
std::optional<QStringList> renamedTags(const QStringList &tags, const QStringList &from, const QString &to);

// tags with the additions appended that are not there yet; nullopt when all of them are there.
std::optional<QStringList> addedTags(const QStringList &tags, const QStringList &additions);

// The tags of a comment line "Tags: a, b" (the word in any case, blanks around the parts ignored,
// empty parts dropped); nullopt when the line is not such a line.
std::optional<QStringList> tagsOfLine(const QString &line);
