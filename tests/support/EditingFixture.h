// EditingFixture: a main window with a small notebook, the item editor answered by the test, and
// drops synthesised on computed points of the tree.
#pragma once

#include "NotebookTreeView.h"
#include "TListForm.h"
#include "TMainForm.h"
#include "TestDialogs.h"
#include "TreeSelection.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

// Drives a live main window the way a user would and reads the result back from its model as text.
// A test calls setUp, usually buildTree, then acts through trigger or dropAt and compares shape or
// dump, and ends with tearDown. Indexes passed around here belong to the notebook model;
// selection()->toView turns them into view indexes wherever the tree widget is asked about rows.
// Editor answers wait in a queue, so answerEditor comes before the action that opens the editor.
class EditingFixture
{
public:
    std::unique_ptr<TestDialogs> dialogs;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<QAbstractItemModelTester> tester;

    void setUp()
    {
        dialogs = std::make_unique<TestDialogs>();
        form = std::make_unique<TMainForm>();
        form->show();
        // On failure QVERIFY leaves only this function, so tester stays null while the calling
        // test runs on.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Attached while the window is fresh, so later insertions, moves and removals are checked
        // for model consistency and reported as test failures.
        tester = std::make_unique<QAbstractItemModelTester>(
            form->notebook(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    void tearDown()
    {
        // The reverse of setUp: the tester goes before the form whose model it watches, and
        // dialogs lasts for the form's whole life.
        tester.reset();
        form.reset();
        dialogs.reset();
    }

    NotebookModel *notebook() const { return form->notebook(); }
    NotebookTreeView *tree() const { return qobject_cast<NotebookTreeView *>(form->treeView()); }
    static QStringList item(const QString &title, const QString &address = QStringLiteral("addr"))
    {
        return {title, address, QStringLiteral("Http"), QStringLiteral("note of ") + title};
    }

    // Work(Tools(Compilers),Zeta,Library),Home(Soup,Recipes): groups left unsorted, as added.
    void buildTree()
    {
        const QModelIndex work = form->AddModel(QStringLiteral("Work"));
        const QModelIndex tools =
            form->AddItemNode(QStringLiteral("Tools"), work, item(QStringLiteral("Tools")));
        form->AddItemNode(QStringLiteral("Compilers"), tools, item(QStringLiteral("Compilers")));
        form->AddItemNode(QStringLiteral("Zeta"), work, item(QStringLiteral("Zeta")));
        form->AddItemNode(QStringLiteral("Library"), work, item(QStringLiteral("Library")));
        const QModelIndex home = form->AddModel(QStringLiteral("Home"));
        form->AddItemNode(QStringLiteral("Soup"), home, item(QStringLiteral("Soup")));
        form->AddItemNode(QStringLiteral("Recipes"), home, item(QStringLiteral("Recipes")));
        // Both are plain, not persistent, indexes; they still fit because later nodes were added
        // behind them. Home is not expanded here, so a test that needs points on Soup or Recipes
        // must expand it first.
        tree()->expand(form->selection()->toView(work));
        tree()->expand(form->selection()->toView(tools));
        focusTree();
    }
    void focusTree()
    {
        form->activateWindow();
        form->treeView()->setFocus();
    }

    // The node at a path of texts ("Work/Tools").
    QModelIndex find(const QString &path) const
    {
        QModelIndex index;
        for (const QString &text : path.split(QLatin1Char('/'))) {
            QModelIndex found;
            // Stops at the first match, so among siblings with equal texts the upper one is found.
            for (int row = 0; row < notebook()->rowCount(index) && !found.isValid(); ++row)
                if (notebook()->index(row, 0, index).data().toString() == text)
                    found = notebook()->index(row, 0, index);
            // An invalid index also stands for the root in model calls, so callers should check
            // the result before using it as a parent.
            if (!found.isValid())
                return {};
            index = found;
        }
        return index;
    }

    // The tree's shape: texts and nesting, in order.
    QString shape(const QModelIndex &parent = {}) const
    {
        QStringList parts;
        for (int row = 0; row < notebook()->rowCount(parent); ++row) {
            const QModelIndex child = notebook()->index(row, 0, parent);
            QString part = child.data().toString();
            if (notebook()->rowCount(child) > 0)
                part += QLatin1Char('(') + shape(child) + QLatin1Char(')');
            parts << part;
        }
        return parts.join(QLatin1Char(','));
    }
    // Everything a node holds, for every node in tree order: text, detail list, pictures.
    QStringList dump() const
    {
        QStringList out;
        // A stack instead of recursion. The invisible root starts at depth -1, which puts
        // top-level nodes at depth 0 without indentation and Compilers, at depth 2, behind four
        // spaces.
        std::vector<std::pair<QModelIndex, int>> pending{{QModelIndex(), -1}};
        while (!pending.empty()) {
            const auto [index, depth] = pending.back();
            pending.pop_back();
            if (index.isValid()) {
                const NotebookNode *node = notebook()->nodeFromIndex(index);
                out << QString(depth * 2, QLatin1Char(' ')) + node->text() + QStringLiteral(" | ") +
                           (node->hasDetailList() ? node->detailList()->join(QLatin1Char('/'))
                                                  : QStringLiteral("<no list>")) +
                           QStringLiteral(" | %1,%2").arg(node->imageIndex()).arg(node->selectedImageIndex());
            }
            // Pushed last row first, so row 0 is popped next and a node's whole subtree comes out
            // before its next sibling.
            for (int row = notebook()->rowCount(index) - 1; row >= 0; --row)
                pending.emplace_back(notebook()->index(row, 0, index), depth + 1);
        }
        return out;
    }

    // The editor's next showing: the fields as given (title always, the others when not null), then
    // Accept.
    void answerEditor(const QString &title, const QString &address = {}, const QString &type = {},
                      const QStringList &comments = {})
    {
        // Captures by value, because the answer runs later, when the arguments are gone.
        dialogs->dialogs.enqueue([=](QDialog *dialog) {
            auto *editor = qobject_cast<TListForm *>(dialog);
            if (!editor)
                return int(QDialog::Rejected);
            editor->setTitleText(title);
            // Tests for null, not empty: an empty but non-null string clears the field, while the
            // default leaves it alone. Comments below can't be cleared this way, since an empty
            // list means unchanged.
            if (!address.isNull())
                editor->setAddressText(address);
            if (!type.isNull())
                editor->setTypeText(type);
            if (!comments.isEmpty())
                editor->setCommentLines(comments);
            // Clicks the real button so the editor's own handling runs, then returns whatever
            // result that left.
            editor->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
            return editor->result();
        });
    }

    void trigger(const char *action) const { form->findChild<QAction *>(QLatin1String(action))->trigger(); }

    // A point of a zone of the node's row, from the row's geometry.
    QPoint pointIn(const QModelIndex &index, NotebookTreeView::HitTest zone) const
    {
        // In viewport coordinates, starting right of the branch area, so smaller x values fall on
        // the indentation. With left 40, step 20 and a 16 pixel icon, the picture point is x 50
        // and the button point x 30.
        const QRect r = tree()->visualRect(form->selection()->toView(index));
        const int step = tree()->indentation();
        const int y = r.center().y();
        switch (zone) {
        case NotebookTreeView::OnLabel:
            return {r.left() + tree()->iconSize().width() + 6 +
                        tree()->fontMetrics().horizontalAdvance(index.data().toString()) / 2,
                    y};
        case NotebookTreeView::OnPicture:
            return {r.left() + tree()->iconSize().width() / 2 + 2, y};
        case NotebookTreeView::Indent:
            // Just left of the node's own button column: 40 - 20 - 2 = 18. A top-level node has no
            // column further left, so x 1 is used.
            return {notebook()->nodeFromIndex(index)->hasParent() ? r.left() - step - 2 : 1, y};
        case NotebookTreeView::OnButton:
            return {r.left() - step / 2, y};
        case NotebookTreeView::RightOfLabel:
            return {tree()->viewport()->width() - 3, y};
        default:
            return {};
        }
    }

    // The drag enter, move and drop that a drag of the selected node onto point makes. Returns
    // whether the drag over accepted the point.
    bool dropAt(const QPoint &point, QMimeData *data = nullptr)
    {
        // Owns only the data made here; data passed in stays the caller's. No node is named, so
        // the test selects the one to drag beforehand.
        std::unique_ptr<QMimeData> own(data ? nullptr : NotebookTreeView::createDragData());
        QMimeData *mime = data ? data : own.get();
        QWidget *viewport = tree()->viewport();
        QDragEnterEvent enter(point, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(point, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        const bool accepted = move.isAccepted();
        QDropEvent drop(QPointF(point), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        // Sent even if the move was refused, where a real drag would end without a drop, so the
        // drop handler is exercised either way.
        QApplication::sendEvent(viewport, &drop);
        return accepted;
    }
};
