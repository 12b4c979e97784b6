// WindowEdits: the unsaved edits of the window's recovery tests, made through the document as the
// commands make them, shared by the test and the window it kills (lq_window_helper).
#pragma once

#include "NotebookDocument.h"
#include "RecoveryFixture.h"

namespace windowedits {

// The child of parent (invalid: the top level) titled title; invalid when there is none.
inline QModelIndex child(const NotebookModel &model, const QModelIndex &parent, const QString &title)
{
    for (int row = 0; row < model.rowCount(parent); ++row)
        if (model.index(row, 0, parent).data().toString() == title)
            return model.index(row, 0, parent);
    return {};
}

// On the fixture's saved notebook (its models anywhere at the top level): an item added, one renamed
// and moved to another model, a detail list changed, a subtree deleted, a model imported.
inline void apply(NotebookDocument &document)
{
    const NotebookModel &model = *document.model();
    const auto work = [&] {
        return child(model, {}, QStringLiteral("Work"));
    };
    const auto home = [&] {
        return child(model, {}, QStringLiteral("Home"));
    };
    document.addItem(work(), {QStringLiteral("News"), QStringLiteral("news.example"), QStringLiteral("Https"),
                              QStringLiteral("added after the save")});
    document.renameNode(child(model, home(), QStringLiteral("Café Müller")), QStringLiteral("Bäckerei"));
    document.moveNode(child(model, home(), QStringLiteral("Bäckerei")), work(),
                      NotebookModel::AttachMode::AddChild);
    document.addItem(home(),
                     {QStringLiteral("Mail"), QStringLiteral("me@example.org"), QStringLiteral("Email")});
    document.editItem(child(model, work(), QStringLiteral("Archive")),
                      {QStringLiteral("Archive"), QStringLiteral("archive/new"), QStringLiteral("Ftp"),
                       QString(), QStringLiteral("moved")});
    document.deleteNode(child(model, work(), QStringLiteral("Library")));
    auto zeta = std::make_unique<NotebookNode>(QStringLiteral("Zeta \"quoted\""), std::nullopt, ImageGlobe,
                                               ImageGlobe);
    zeta->appendChild(recoveryfixture::item(QStringLiteral("Tab\there"), QStringLiteral("zeta.example"),
                                            QStringLiteral("Gopher"), {QStringLiteral("« ça »")}));
    document.importModel(std::move(zeta));
}

// An unsaved notebook: New as the command makes it, then the fixture's models imported (changes of
// their own).
inline void newWithFixture(NotebookDocument &document)
{
    document.newNotebook();
    document.setModified(false);
    std::unique_ptr<NotebookNode> saved = recoveryfixture::savedNotebook();
    while (saved->childCount() > 0)
        document.importModel(saved->takeChild(0));
}

} // namespace windowedits
