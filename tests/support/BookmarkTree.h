// BookmarkTree: a notebook tree as lines of text and back, for the tests of the bookmark importers.
#pragma once

#include "NotebookNode.h"

#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

namespace bookmarktree {

// The tree below node, one line per node: a folder as "title /", an item as
// "title «line 0» [address] (kind) {comment|comment}", two blanks of indent per level.
inline QStringList dump(const NotebookNode &node)
{
    QStringList out;
    std::vector<std::pair<const NotebookNode *, int>> pending;
    for (int i = node.childCount() - 1; i >= 0; --i)
        pending.emplace_back(node.child(i), 0);
    while (!pending.empty()) {
        auto [n, level] = pending.back();
        pending.pop_back();
        QString line = QString(level * 2, u' ') + n->text();
        if (n->hasDetailList()) {
            const QStringList &list = *n->detailList();
            line += QStringLiteral(" «%1» [%2] (%3) {%4}")
                        .arg(n->line(LineTitle), n->line(LineAddress), n->line(LineType),
                             list.mid(LineFirstComment).join(u'|'));
        } else {
            line += QStringLiteral(" /");
        }
        out << line;
        for (int i = n->childCount() - 1; i >= 0; --i)
            pending.emplace_back(n->child(i), level + 1);
    }
    return out;
}

inline int treeDepth(const NotebookNode &node)
{
    int deepest = 0;
    std::vector<std::pair<const NotebookNode *, int>> pending{{&node, 0}};
    while (!pending.empty()) {
        auto [n, level] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, level);
        for (int i = 0; i < n->childCount(); ++i)
            pending.emplace_back(n->child(i), level + 1);
    }
    return deepest;
}

// Builds a notebook from lines like those dump() gives: "title /" for a node without a detail
// list, "title «line0» [address] (kind) {c1|c2}" for one with a list; no indent = a model.
inline std::unique_ptr<NotebookNode> build(const QStringList &lines)
{
    auto root = std::make_unique<NotebookNode>();
    std::vector<NotebookNode *> parents{root.get()};
    for (const QString &line : lines) {
        const qsizetype text = line.indexOf(QStringLiteral(" «"));
        qsizetype level = 0;
        while (line.at(level) == u' ')
            ++level;
        level /= 2;
        parents.resize(size_t(level) + 1);
        std::optional<QStringList> list;
        QString title;
        if (text < 0) {
            title = line.mid(level * 2, line.size() - level * 2 - 2);
        } else {
            title = line.mid(level * 2, text - level * 2);
            const qsizetype l0 = text + 2, l0End = line.indexOf(QStringLiteral("» ["), l0);
            const qsizetype a = l0End + 3, aEnd = line.indexOf(QLatin1String("] ("), a);
            const qsizetype k = aEnd + 3, kEnd = line.indexOf(QLatin1String(") {"), k);
            list = QStringList{line.mid(l0, l0End - l0), line.mid(a, aEnd - a), line.mid(k, kEnd - k)};
            *list += line.mid(kEnd + 3, line.size() - kEnd - 4).split(u'|');
        }
        parents.push_back(
            parents.back()->appendChild(std::make_unique<NotebookNode>(title, std::move(list))));
    }
    return root;
}

} // namespace bookmarktree
