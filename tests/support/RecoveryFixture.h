// RecoveryFixture: the notebook and the edits of the crash-recovery tests, shared by the test and its
// second process (lq_recovery_helper), so both know the tree that must come back.
#pragma once

#include "NotebookModel.h"
#include "NotebookNode.h"

#include <memory>

namespace recoveryfixture {

inline std::unique_ptr<NotebookNode> item(const QString &title, const QString &address, const QString &kind,
                                          const QStringList &comments = {})
{
    return std::make_unique<NotebookNode>(title, QStringList{title, address, kind} + comments,
                                          ImageClosedFolder, ImageOpenFolder);
}

// The notebook as it was last saved: two models, accents, an empty comment line, a chain five deep.
inline std::unique_ptr<NotebookNode> savedNotebook()
{
    auto root = std::make_unique<NotebookNode>();
    NotebookNode *work = root->appendChild(
        std::make_unique<NotebookNode>(QStringLiteral("Work"), std::nullopt, ImageGlobe, ImageGlobe));
    NotebookNode *archive =
        work->appendChild(item(QStringLiteral("Archive"), QStringLiteral("archive/pub"),
                               QStringLiteral("Ftp"), {QStringLiteral("Manuals and drivers"), QString()}));
    NotebookNode *chain = archive;
    for (int d = 0; d < 5; ++d)
        chain = chain->appendChild(item(QStringLiteral("Level %1").arg(d), QStringLiteral("deep/%1").arg(d),
                                        QStringLiteral("Http")));
    work->appendChild(item(QStringLiteral("Library"), QStringLiteral("library"), QStringLiteral("Telnet")));
    NotebookNode *home = root->appendChild(
        std::make_unique<NotebookNode>(QStringLiteral("Home"), std::nullopt, ImageGlobe, ImageGlobe));
    home->appendChild(item(QStringLiteral("Café Müller"), QStringLiteral("www.cafe.example"),
                           QStringLiteral("Http"),
                           {QStringLiteral("Öffnungszeiten: täglich"), QStringLiteral("« ça va »")}));
    return root;
}

// The unsaved edits, through the model as the window makes them (sorting included). Phase 1 adds,
// renames and moves; phase 2 deletes, changes a detail list and adds a model, so a second write must
// replace the first.
inline void applyEdits(NotebookModel &model, int phase)
{
    const QModelIndex work = model.index(0, 0);
    const QModelIndex home = model.index(1, 0);
    if (phase == 1) {
        model.addItemNode(QStringLiteral("News"), work,
                          QStringList{QStringLiteral("News"), QStringLiteral("news.example"),
                                      QStringLiteral("Https"), QStringLiteral("added after the save")});
        model.setNodeText(model.index(0, 0, home), QStringLiteral("Bäckerei"));
        model.moveNode(model.index(0, 0, home), work, NotebookModel::AttachMode::AddChild);
        model.addItemNode(
            QStringLiteral("Mail"), home,
            QStringList{QStringLiteral("Mail"), QStringLiteral("me@example.org"), QStringLiteral("Email")});
    } else {
        // Library, the last of Work's children after the sort, goes.
        model.removeNode(model.index(model.rowCount(work) - 1, 0, work));
        const QModelIndex archive = model.index(0, 0, work);
        model.setDetailList(archive, QStringList{QStringLiteral("Archive"), QStringLiteral("archive/new"),
                                                 QStringLiteral("Ftp"), QString(), QStringLiteral("moved")});
        model.addModel(QStringLiteral("Zeta \"quoted\""));
        for (int i = 0; i < 12; ++i)
            model.addModel(QStringLiteral("Model %1").arg(i));
    }
}

} // namespace recoveryfixture
