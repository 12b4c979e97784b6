// TagCommands: the Tags panel beside the tree (View › Show Tags) and what it does: a tag clicked
// finds its items, tags renamed and merged, items dropped on a tag tagged; Tools › Convert "Tags:"
// Lines and Save Search as Smart Folder and the smart folders' rename, edit and delete. Every
// change is one step of the document's history.
#pragma once

#include <QModelIndex>
#include <QObject>
#include <QStringList>

#include <optional>

class NotebookDocument;
class QAction;
class QPoint;
class QDockWidget;
class QLineEdit;
class QTimer;
class SmartFolderModel;
class TMainForm;
class TagsPanel;
class TreeSelection;

class TagCommands : public QObject
{
    Q_OBJECT
public:
    // Puts its dock (hidden) beside window's tree; the window owns it.
    explicit TagCommands(TMainForm *window);
    Q_DISABLE_COPY_MOVE(TagCommands)

    // The window's, for the action table's rows.
    static TagCommands *of(const QObject *window);

    TagsPanel *panel() const { return m_panel; }
    QDockWidget *dock() const { return m_dock; }
    SmartFolderModel *smartFolders() const { return m_folders; }

    // View › Show Tags changed: the dock follows the entry.
    void showTagsChanged();
    // A tag clicked: the find field finds "#tag".
    void findTag(const QString &tag);
    // Asks the new name and renames the tag on every item.
    void renameTag(const QString &tag);
    // Asks which name the tags become (the first by default) and merges them.
    void mergeTags(const QStringList &tags);
    // The tree's selected item gets the tag.
    void tagSelection(const QString &tag);
    // Tools › Convert "Tags:" Lines.
    void convertTagLines();
    // Tools › Save Search as Smart Folder: the find field's text under a name asked for.
    void saveSearch();
    void renameSmartFolder(int saved);
    void editSmartFolder(int saved);
    void deleteSmartFolder(int saved);
    // A match activated in the panel: its item is selected in the tree (where Connect, Edit and Copy
    // act on it).
    void showMatch(const QModelIndex &index);
    // A match's menu: its item selected in the tree, then the window's Connect, Edit and Copy, which
    // act on it.
    void showMatchMenu(const QModelIndex &index, const QPoint &pos);
    // The same entries, for the menu and the tests.
    QList<QAction *> matchActions() const;

private:
    QAction *showTagsAction() const;
    QLineEdit *findField() const;
    void scheduleTags();
    void updateTags();
    // Asks a text in a small dialog; nothing when cancelled or left blank.
    std::optional<QString> askText(const QString &title, const QString &label, const QString &text) const;
    void showStatus(const QString &text) const;

    TMainForm *m_window;
    NotebookDocument *m_document;
    TreeSelection *m_selection;
    QDockWidget *m_dock = nullptr;
    TagsPanel *m_panel = nullptr;
    SmartFolderModel *m_folders = nullptr;
    QTimer *m_tagsTimer = nullptr;
};
