// NotebookTags: the tag operations over plain lists, for the document's commands and the tags panel.
#include "NotebookTags.h"

#include "NotebookWalk.h"

#include <QHash>

#include <algorithm>

// Works on tag lists as plain values: the count walks a whole tree, while the other functions take
// one list or line and hand back a new list. Inputs are never changed; nullopt tells the caller
// there is nothing to apply. Tags are matched exactly, case included, so "Work" and "work" are two
// tags.
std::vector<std::pair<QString, int>> countTags(const NotebookNode &root)
{
    QHash<QString, int> counts;
    walkNotebook(root, [&](const NotebookNode &node, int) {
        // A tag written twice on one node counts once.
        const QStringList &tags = node.record().tags;
        for (qsizetype i = 0; i < tags.size(); ++i)
            if (!tags.at(i).isEmpty() && !tags.first(i).contains(tags.at(i)))
                ++counts[tags.at(i)];
    });
    std::vector<std::pair<QString, int>> sorted;
    sorted.reserve(size_t(counts.size()));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        sorted.emplace_back(it.key(), it.value());
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        // The exact comparison breaks ties between tags differing only in case, so the result does
        // not depend on the hash's arbitrary order.
        const int c = a.first.compare(b.first, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.first < b.first;
    });
    return sorted;
}

std::optional<QStringList> renamedTags(const QStringList &tags, const QStringList &from, const QString &to)
{
    bool found = false;
    QStringList renamed;
    renamed.reserve(tags.size());
    for (const QString &tag : tags) {
        const bool replaced = from.contains(tag);
        found = found || replaced;
        const QString &kept = replaced ? to : tag;
        // Several tags may become one: a, c, b with a and b renamed to x gives x, c.
        if (!renamed.contains(kept))
            renamed.append(kept);
    }
    // A list that merely holds duplicates is left alone, since found stays false.
    if (!found || renamed == tags)
        return std::nullopt;
    return renamed;
}

std::optional<QStringList> addedTags(const QStringList &tags, const QStringList &additions)
{
    QStringList added = tags;
    for (const QString &tag : additions)
        if (!tag.isEmpty() && !added.contains(tag))
            added.append(tag);
    if (added.size() == tags.size())
        return std::nullopt;
    return added;
}

std::optional<QStringList> tagsOfLine(const QString &line)
{
    const QString trimmed = line.trimmed();
    const QLatin1String word("tags:");
    if (!trimmed.startsWith(word, Qt::CaseInsensitive))
        return std::nullopt;
    QStringList tags;
    for (const QString &part : trimmed.mid(word.size()).split(QLatin1Char(','))) {
        const QString tag = part.trimmed();
        if (!tag.isEmpty() && !tags.contains(tag))
            tags.append(tag);
    }
    // A bare "Tags:" gives an empty list, not nullopt.
    return tags;
}
