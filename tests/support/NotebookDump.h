// NotebookDump: a whole notebook tree as text, one line per node, for comparing trees in tests.
#pragma once

#include "NotebookNode.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// Every node in tree order: indentation by depth, the text and the detail list quoted. Only what a
// .lqy file keeps: an empty detail list reads back as none, so both are dumped as "none"; pictures
// are left out (the reader chooses them).
inline QString dumpNotebook(const NotebookNode &root)
{
    const auto quoted = [](const QString &s) {
        QString q = s;
        q.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        q.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        return QLatin1Char('"') + q + QLatin1Char('"');
    };
    QString out;
    std::vector<std::pair<const NotebookNode *, int>> pending;
    for (int i = root.childCount() - 1; i >= 0; --i)
        pending.emplace_back(root.child(i), 0);
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        out += QString(depth * 2, QLatin1Char(' ')) + quoted(node->text());
        if (node->hasDetailList() && !node->detailList()->isEmpty()) {
            QStringList lines;
            for (const QString &l : *node->detailList())
                lines << quoted(l);
            out += QLatin1String(" [") + lines.join(QLatin1String(", ")) + QLatin1Char(']');
        } else {
            out += QLatin1String(" none");
        }
        out += QLatin1Char('\n');
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.emplace_back(node->child(i), depth + 1);
    }
    return out;
}
