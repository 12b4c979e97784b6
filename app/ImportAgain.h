// ImportAgain: a browser imported into a notebook that holds an earlier import of it is merged into
// that model, by the ids the browser gives its bookmarks, rather than added as a second one.
#pragma once

#include "NotebookNode.h"

#include <QString>
#include <QStringList>

#include <QModelIndex>

#include <memory>

class NotebookDocument;
class QWidget;

struct ImportAgainPlan
{
    int modelRow = -1;   // the model holding the earlier import; -1: none, import as a new model
    int added = 0;       // nodes of the import the model did not have
    int updated = 0;     // nodes whose title, address or place changed in the browser
    QStringList removed; // places ("Model › Folder › Link") of what the browser no longer has
};

namespace ImportAgain {

// The model of root that holds most nodes with the browser ids of imported's (at least one), and
// what merging imported into it would do.
ImportAgainPlan plan(const NotebookNode &root, const NotebookNode &imported);
// A copy of root with imported merged into the planned model: links changed in the browser updated
// and moved, new ones added; what the browser removed is deleted only with removeGone.
std::unique_ptr<NotebookNode> apply(const NotebookNode &root, const NotebookNode &imported,
                                    const ImportAgainPlan &plan, bool removeGone);

// After an import of source read as imported: when the notebook holds an earlier import of it, asks
// whether to delete what the browser removed, merges the import into that model as one step, says
// what it did and gives the model; false (nothing done) when there is none.
bool offer(NotebookDocument *document, QWidget *window, const NotebookNode &imported, const QString &source,
           QModelIndex *model);

} // namespace ImportAgain
