// ImportAgain: the import is walked top down, so every node's new parent is in place before the node
// itself is matched, updated or moved under it.
#include "ImportAgain.h"

#include "Dialogs.h"
#include "NotebookDocument.h"
#include "NotebookSnapshot.h"
#include "NotebookWalk.h"
#include "TMainForm.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

namespace {

// Finds the model that already holds an earlier import of the same browser and merges the new
// import into it instead of adding a second one. plan picks the model by shared browser ids and
// runs the merge on a throwaway copy to count what would change. offer shows those results, asks
// about removals, and has apply run the same merge on a copy of the whole notebook, which then
// goes to the document. Both share one id table per run, which the merge extends as it adds nodes,
// and both look for removed nodes only once the merge is done.
QString browserOf(const QString &browserId)
{
    return browserId.section(QLatin1Char(':'), 0, 0);
}

// Nodes without a browser id are left out, so an empty id in the notebook cannot match anything in
// this set.
QSet<QString> idsOf(const NotebookNode &tree)
{
    QSet<QString> ids;
    walkNotebook(tree, [&](const NotebookNode &node, int) {
        if (!node.record().browserId.isEmpty())
            ids.insert(node.record().browserId);
    });
    return ids;
}

// Climbs from the node and prepends each title, so the steps read from the top down. The root
// itself adds no step.
QString placeOf(const NotebookNode *node)
{
    QStringList steps;
    for (; node && !node->isRoot(); node = node->parentNode())
        steps.prepend(node->text());
    return steps.join(QStringLiteral(" \u203a "));
}

// The nodes of the model by browser id.
QHash<QString, NotebookNode *> byId(NotebookNode *model)
{
    QHash<QString, NotebookNode *> found;
    walkNotebook(*model, [&](NotebookNode &node, int) {
        const QString &id = node.record().browserId;
        // When two nodes carry the same id, the first one in walk order is kept and later ones are
        // not found by id.
        if (!id.isEmpty() && !found.contains(id))
            found.insert(id, &node);
    });
    return found;
}

// A node counts as inside its own subtree: the climb starts at node itself, so node == top gives
// true.
bool inSubtree(const NotebookNode *node, const NotebookNode *top)
{
    for (; node; node = node->parentNode())
        if (node == top)
            return true;
    return false;
}

// Only added and updated of counts are filled here; plan sets the row and the removed places
// itself.
struct Merger
{
    NotebookNode *model;
    ImportAgainPlan counts;

    // Merges the children of from (an imported node) below into (a node of the model).
    void mergeChildren(const NotebookNode &from, NotebookNode *into, QHash<QString, NotebookNode *> &ids)
    {
        // The two parents count as matched already, so the title and address of from are not
        // compared here. At the first call that is the import's top node against the model.
        for (int row = 0; row < from.childCount(); ++row) {
            const NotebookNode &theirs = *from.child(row);
            const QString &id = theirs.record().browserId;
            // A match by id may lie anywhere in the model, which is how a moved link is
            // recognised. The search by title and address below looks only among the children of
            // into, and also runs for an id the model does not know.
            NotebookNode *mine = id.isEmpty() ? nullptr : ids.value(id);
            if (!mine) {
                // Without an id of the browser: the same title and address under the same folder.
                for (int i = 0; i < into->childCount() && !mine; ++i) {
                    NotebookNode *c = into->child(i);
                    if (c->text() == theirs.text() && c->line(LineAddress) == theirs.line(LineAddress))
                        mine = c;
                }
            }
            if (!mine) {
                ++counts.added;
                // The import is const and is merged twice, once by plan and once by apply, so its
                // nodes are copied, not taken.
                auto copy = cloneTree(theirs);
                mine = into->appendChild(std::move(copy));
                // Its subtree came along whole.
                walkNotebook(*mine, [&](NotebookNode &n, int) {
                    counts.added += 1;
                    if (!n.record().browserId.isEmpty())
                        ids.insert(n.record().browserId, &n);
                });
                continue;
            }
            bool changed = false;
            // Only title and address decide here: a node whose type line alone differs is left as
            // it is.
            if (mine->text() != theirs.text() || mine->line(LineAddress) != theirs.line(LineAddress)) {
                changed = true;
                // The browser's title and address; the notebook's own comment lines stay.
                QStringList list = mine->detailList().value_or(QStringList{mine->text()});
                // Pads a short list until the index LineType exists, because the assignments below
                // write by index. A node without details starts from a list holding just its
                // title.
                while (list.size() <= LineType)
                    list << QString();
                list[LineTitle] = theirs.text();
                list[LineAddress] = theirs.line(LineAddress);
                // An import that gives no type leaves the one in the notebook.
                if (!theirs.line(LineType).isEmpty())
                    list[LineType] = theirs.line(LineType);
                // The title is held twice, as the node's text and as a detail line, and both have
                // to change together.
                mine->setText(theirs.text());
                mine->setDetailList(list);
            }
            // A node may not go below itself: if into lies inside mine, taking mine out would cut
            // the branch off from the tree. It then stays where it is and its children are still
            // merged. The check also covers the top of the model, since every into lies inside it.
            // A moved node goes to the end of its new folder.
            if (mine->parentNode() != into && !inSubtree(into, mine)) {
                changed = true;
                into->appendChild(mine->parentNode()->takeChild(mine->row()));
            }
            // A node both renamed and moved counts once.
            if (changed)
                ++counts.updated;
            mergeChildren(theirs, mine, ids);
        }
    }
};

// Chooses among the top-level models by how many of their nodes carry an id of the import. The row
// is -1 and the result null when the import has no ids or no model shares one.
NotebookNode *modelFor(const NotebookNode &root, const NotebookNode &imported, int *row)
{
    const QSet<QString> ids = idsOf(imported);
    int best = 0;
    *row = -1;
    if (ids.isEmpty())
        return nullptr;
    for (int r = 0; r < root.childCount(); ++r) {
        int shared = 0;
        walkNotebook(*root.child(r), [&](const NotebookNode &node, int) {
            if (ids.contains(node.record().browserId))
                ++shared;
        });
        // Strictly more is needed, so a tie goes to the upper model: with 3, 5 and 5 shared ids,
        // row 1 is taken.
        if (shared > best) {
            best = shared;
            *row = r;
        }
    }
    return *row >= 0 ? root.child(*row) : nullptr;
}

// What the model holds of this browser that the import no longer has: the topmost of them.
std::vector<NotebookNode *> gone(NotebookNode *model, const QSet<QString> &importedIds,
                                 const QString &browser)
{
    std::vector<NotebookNode *> found;
    walkNotebook(*model, [&](NotebookNode &node, int) {
        const QString &id = node.record().browserId;
        if (!id.isEmpty() && browserOf(id) == browser && !importedIds.contains(id)) {
            // Returning false keeps the walk out of this node's subtree. The list therefore never
            // holds a node and its descendant together, and apply can remove the entries one after
            // another without meeting a pointer into a branch already removed.
            found.push_back(&node);
            return false;
        }
        return true;
    });
    return found;
}

} // namespace

namespace ImportAgain {

// Changes nothing in root. When no model matches, the result keeps modelRow at -1 and zero counts.
ImportAgainPlan plan(const NotebookNode &root, const NotebookNode &imported)
{
    ImportAgainPlan result;
    NotebookNode *model = modelFor(root, imported, &result.modelRow);
    if (!model)
        return result;
    // Counted on a copy, as the merge will run.
    std::unique_ptr<NotebookNode> copy = cloneTree(*model);
    const QSet<QString> ids = idsOf(imported);
    QString browser;
    // One id is enough to learn the browser, as an import comes from a single one. The part before
    // the first colon names it, so \"x:4:7\" would give \"x\".
    for (const QString &id : ids) {
        browser = browserOf(id);
        break;
    }
    Merger merger{copy.get(), {}};
    QHash<QString, NotebookNode *> byIds = byId(copy.get());
    merger.mergeChildren(imported, copy.get(), byIds);
    result.added = merger.counts.added;
    result.updated = merger.counts.updated;
    // Looked for after the merge: a link that the browser moved out of a deleted folder has by
    // then left that folder and is not lost with it.
    for (NotebookNode *node : gone(copy.get(), ids, browser))
        result.removed << placeOf(node);
    return result;
}

// Works on a full copy, so the notebook's present tree stays intact for the caller. Of the plan
// only modelRow is used; the merge itself is computed again.
std::unique_ptr<NotebookNode> apply(const NotebookNode &root, const NotebookNode &imported,
                                    const ImportAgainPlan &plan, bool removeGone)
{
    std::unique_ptr<NotebookNode> copy = cloneTree(root);
    // A row outside the tree gives back an unchanged copy.
    if (plan.modelRow < 0 || plan.modelRow >= copy->childCount())
        return copy;
    NotebookNode *model = copy->child(plan.modelRow);
    const QSet<QString> ids = idsOf(imported);
    QString browser;
    for (const QString &id : ids) {
        browser = browserOf(id);
        break;
    }
    Merger merger{model, {}};
    QHash<QString, NotebookNode *> byIds = byId(model);
    merger.mergeChildren(imported, model, byIds);
    // Removing a node takes everything below it along, including what the user added there.
    if (removeGone)
        for (NotebookNode *node : gone(model, ids, browser))
            node->parentNode()->takeChild(node->row());
    return copy;
}

namespace {
// Free functions have no tr of their own, so the context is named here. An n of -1 means that the
// text has no plural forms.
QString tr(const char *text, const char *comment = nullptr, int n = -1)
{
    return QCoreApplication::translate("ImportAgain", text, comment, n);
}
} // namespace

bool offer(NotebookDocument *document, QWidget *window, const NotebookNode &imported, const QString &source,
           QModelIndex *model)
{
    // Must come before any change: the question below, the decision to merge and the closing
    // message all rest on these numbers.
    const ImportAgainPlan planned = plan(*document->model()->root(), imported);
    if (planned.modelRow < 0)
        return false;
    const QString title = document->model()->index(planned.modelRow, 0).data().toString();
    bool removeGone = false;
    if (!planned.removed.isEmpty()) {
        Dialogs::MessageRequest request;
        request.icon = QMessageBox::Question;
        request.caption = NotebookDocument::baseCaption();
        request.text = tr("Removed in %1 since the last import: %2. Delete them from \"%3\" too?")
                           .arg(source, QString::number(planned.removed.size()), title);
        request.details = planned.removed.join(QLatin1Char('\n'));
        request.buttons = QMessageBox::Yes | QMessageBox::No;
        request.defaultButton = QMessageBox::No;
        request.buttonTexts = {{QMessageBox::Yes, tr("&Delete Them")}, {QMessageBox::No, tr("&Keep Them")}};
        removeGone = Dialogs::message(window, request) == QMessageBox::Yes;
    }
    // With nothing added or updated and the removed nodes kept, the document is left alone, so no
    // empty undo step appears.
    if (planned.added > 0 || planned.updated > 0 || removeGone)
        document->replaceModels(apply(*document->model()->root(), imported, planned, removeGone),
                                {StepKind::ImportBookmarks, title, 1});
    *model = document->model()->index(planned.modelRow, 0);
    QString text = tr("%1 was imported again into \"%2\", which holds its earlier import: %3 added, %4 "
                      "updated.")
                       .arg(source, title, QString::number(planned.added), QString::number(planned.updated));
    if (!planned.removed.isEmpty())
        text +=
            QLatin1Char(' ') +
            (removeGone ? tr("%n removed in the browser were deleted.", nullptr, int(planned.removed.size()))
                        : tr("%n removed in the browser were kept.", nullptr, int(planned.removed.size())));
    TMainForm::showInformation(window, text);
    return true;
}

} // namespace ImportAgain
