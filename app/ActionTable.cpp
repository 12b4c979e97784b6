// ActionTable: the main window's menus, entries and toolbar items, with their texts and handlers.
#include "ActionTable.h"

#include "TMainForm.h"

#include <QCoreApplication>

namespace ActionTable {

namespace {

const MenuRow Menus[] = {
    {Menu::File, "mFile", QT_TRANSLATE_NOOP("TMainForm", "&File")},
    {Menu::Edit, "List1", QT_TRANSLATE_NOOP("TMainForm", "Edit")},
    {Menu::Tools, "Tools1", QT_TRANSLATE_NOOP("TMainForm", "&Tools")},
    {Menu::Help, "Help1", QT_TRANSLATE_NOOP("TMainForm", "&Help")},
};

using K = EntryKind;
using F = TMainForm;

const EntryRow Entries[] = {
    {Menu::File, 1, K::Action, "NewItem", QT_TRANSLATE_NOOP("TMainForm", "&New"), {}, "", &F::NewItemClick},
    {Menu::File, 2, K::Action, "OpenItem", QT_TRANSLATE_NOOP("TMainForm", "Open"), {}, "", &F::OpenItemClick},
    {Menu::File, 3, K::Submenu, "ReOpen1", QT_TRANSLATE_NOOP("TMainForm", "Re-Open"), {}, "", nullptr},
    {Menu::File,
     4,
     K::Action,
     "SaveItem",
     QT_TRANSLATE_NOOP("TMainForm", "&Save"),
     {},
     "",
     &F::SaveResource1},
    {Menu::File,
     5,
     K::Action,
     "SaveAs1",
     QT_TRANSLATE_NOOP("TMainForm", "&Save As"),
     {},
     "",
     &F::SaveResource},
    // Beside Save As (entries of one position keep the table's order).
    {Menu::File,
     5,
     K::Action,
     "RestoreBackup1",
     QT_TRANSLATE_NOOP("TMainForm", "Restore &Backup..."),
     {},
     "",
     &F::RestoreBackup1Click},
    {Menu::File,
     5,
     K::Action,
     "RecoverUnsaved1",
     QT_TRANSLATE_NOOP("TMainForm", "&Recover Unsaved Changes..."),
     {},
     "",
     &F::RecoverUnsaved1Click},
    {Menu::File, 6, K::Separator, "N3", "", {}, "", nullptr},
    {Menu::File,
     7,
     K::Action,
     "Connect1",
     QT_TRANSLATE_NOOP("TMainForm", "&Connect"),
     {},
     "",
     &F::BrowseBtnClick},
    {Menu::File, 8, K::Separator, "N2", "", {}, "", nullptr},
    {Menu::File,
     9,
     K::Action,
     "CustomizeToolbar1",
     QT_TRANSLATE_NOOP("TMainForm", "&Customize Toolbar..."),
     {},
     "",
     &F::CustomizeToolbar1Click},
    {Menu::File,
     10,
     K::Action,
     "ImportBookmarks1",
     QT_TRANSLATE_NOOP("TMainForm", "&Import Bookmarks..."),
     {},
     "",
     &F::ImportBookmarks1Click},
    {Menu::File,
     11,
     K::Action,
     "ExportBookmarks1",
     QT_TRANSLATE_NOOP("TMainForm", "E&xport Bookmarks..."),
     {},
     "",
     &F::ExportBookmarks1Click},
    {Menu::File, 12, K::Separator, "N1", "", {}, "", nullptr},
    {Menu::File, 13, K::Action, "Exit1", QT_TRANSLATE_NOOP("TMainForm", "&Exit"), {}, "", &F::ExitItemClick},

    {Menu::Edit, 1, K::Action, "Add1", QT_TRANSLATE_NOOP("TMainForm", "&Add New Item"),
     QKeySequence(Qt::CTRL | Qt::Key_A), "", &F::Add1Click},
    {Menu::Edit, 2, K::Action, "Edit1", QT_TRANSLATE_NOOP("TMainForm", "&Edit"),
     QKeySequence(Qt::CTRL | Qt::Key_E), "", &F::Edit1Click},
    {Menu::Edit, 3, K::Action, "Delete1", QT_TRANSLATE_NOOP("TMainForm", "&Delete"),
     QKeySequence(Qt::CTRL | Qt::Key_D), "", &F::Delete1Click},
    {Menu::Edit, 4, K::Separator, "N4", "", {}, "", nullptr},
    {Menu::Edit, 5, K::Undo, "Undo1", QT_TRANSLATE_NOOP("TMainForm", "&Undo"),
     QKeySequence(Qt::CTRL | Qt::Key_Z), "", nullptr},
    {Menu::Edit, 6, K::Redo, "Redo1", QT_TRANSLATE_NOOP("TMainForm", "&Redo"),
     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "", nullptr},
    {Menu::Edit, 7, K::Separator, "N5", "", {}, "", nullptr},
    {Menu::Edit, 8, K::Action, "Cut1", QT_TRANSLATE_NOOP("TMainForm", "Cu&t"),
     QKeySequence(Qt::CTRL | Qt::Key_X), "", &F::Cut1Click},
    {Menu::Edit, 9, K::Action, "Copy1", QT_TRANSLATE_NOOP("TMainForm", "&Copy"),
     QKeySequence(Qt::CTRL | Qt::Key_C), "", &F::Copy1Click},
    {Menu::Edit, 10, K::Action, "Paste1", QT_TRANSLATE_NOOP("TMainForm", "&Paste"),
     QKeySequence(Qt::CTRL | Qt::Key_V), "", &F::Paste1Click},
    {Menu::Edit, 11, K::Separator, "N6", "", {}, "", nullptr},
    {Menu::Edit, 12, K::Action, "Find1", QT_TRANSLATE_NOOP("TMainForm", "&Find..."),
     QKeySequence(Qt::CTRL | Qt::Key_F), "", &F::Find1Click},
    {Menu::TreeOnly,
     1,
     K::Action,
     "Rename1",
     QT_TRANSLATE_NOOP("TMainForm", "&Rename"),
     {},
     "",
     &F::Rename1Click},
    {Menu::TreeOnly,
     2,
     K::Action,
     "CopyAddress1",
     QT_TRANSLATE_NOOP("TMainForm", "Copy Addre&ss"),
     {},
     "",
     &F::CopyAddress1Click},

    {Menu::Tools,
     1,
     K::Action,
     "CheckLinks1",
     QT_TRANSLATE_NOOP("TMainForm", "Check &Links..."),
     {},
     "",
     &F::CheckLinks1Click},
    {Menu::Tools,
     1,
     K::Action,
     "CheckLinksBelow1",
     QT_TRANSLATE_NOOP("TMainForm", "Check Links &Below the Selection..."),
     {},
     "",
     &F::CheckLinksBelow1Click},
    {Menu::Tools,
     2,
     K::Action,
     "FindDuplicates1",
     QT_TRANSLATE_NOOP("TMainForm", "Find &Duplicates..."),
     {},
     "",
     &F::FindDuplicates1Click},

    {Menu::Help,
     1,
     K::Action,
     "About1",
     QT_TRANSLATE_NOOP("TMainForm", "&About..."),
     {},
     "",
     &F::About1Click},
};

const ToolbarRow Toolbar[] = {
    {"FileMenu", "Exit1", "ExitBtn", QT_TRANSLATE_NOOP("TMainForm", "Exit"),
     QT_TRANSLATE_NOOP("TMainForm", "Exit"), QT_TRANSLATE_NOOP("TMainForm", "Exit|"), "exit.png", nullptr},
    {"FileMenu", "OpenItem", "OpenBtn", QT_TRANSLATE_NOOP("TMainForm", "Open"),
     QT_TRANSLATE_NOOP("TMainForm", "Open"), QT_TRANSLATE_NOOP("TMainForm", "Open|"), "open.png", nullptr},
    {"FileMenu", "SaveItem", "SaveBtn", QT_TRANSLATE_NOOP("TMainForm", "Save"),
     QT_TRANSLATE_NOOP("TMainForm", "Save"), QT_TRANSLATE_NOOP("TMainForm", "Save|"), "save.png", nullptr},
    {"FileMenu", "Connect1", "BrowseBtn", QT_TRANSLATE_NOOP("TMainForm", "Connect"),
     QT_TRANSLATE_NOOP("TMainForm", "Connect"), QT_TRANSLATE_NOOP("TMainForm", "Connect|"), "browse.png",
     nullptr},
    {"EditMenu", "Delete1", "SpeedItem1", QT_TRANSLATE_NOOP("TMainForm", "Delete\nItem"),
     QT_TRANSLATE_NOOP("TMainForm", "Delete Notebook Item"),
     QT_TRANSLATE_NOOP("TMainForm", "Delete Notebook Item|"), "delete.png", nullptr},
    {"EditMenu", "Add1", "SpeedItem2", QT_TRANSLATE_NOOP("TMainForm", "New\nItem"),
     QT_TRANSLATE_NOOP("TMainForm", "Add Notebook Item"),
     QT_TRANSLATE_NOOP("TMainForm", "Add Notebook Item|"), "new.png", "new-disabled.png"},
    {"EditMenu", "Edit1", "SpeedItem3", QT_TRANSLATE_NOOP("TMainForm", "Edit\nItem"),
     QT_TRANSLATE_NOOP("TMainForm", "Edit Notebook Item"),
     QT_TRANSLATE_NOOP("TMainForm", "Edit Notebook Item|"), "edit.png", "edit-disabled.png"},
};

const char *const NodeMenu[] = {"Connect1",     "-",     "Add1", "Edit1", "Rename1", "Delete1", "-",
                                "CopyAddress1", "Copy1", "Cut1", "Paste1"};
const char *const EmptySpaceMenu[] = {"Paste1"};

const QKeyCombination NoKey = QKeyCombination::fromCombined(0);
const KeyRow ExtraKeys[] = {
    {"NewItem", QKeySequence::New, Qt::CTRL | Qt::Key_N, Qt::Key(0)},
    {"OpenItem", QKeySequence::Open, Qt::CTRL | Qt::Key_O, Qt::Key(0)},
    {"SaveItem", QKeySequence::Save, Qt::CTRL | Qt::Key_S, Qt::Key(0)},
    {"SaveAs1", QKeySequence::SaveAs, Qt::CTRL | Qt::SHIFT | Qt::Key_S, Qt::Key(0)},
    {"Exit1", QKeySequence::Quit, Qt::CTRL | Qt::Key_Q, Qt::Key(0)},
    {"Delete1", QKeySequence::UnknownKey, NoKey, Qt::Key_Delete},
    {"Cut1", QKeySequence::Cut, NoKey, Qt::Key(0)},
    {"Copy1", QKeySequence::Copy, NoKey, Qt::Key(0)},
    {"Paste1", QKeySequence::Paste, NoKey, Qt::Key(0)},
};

} // namespace

std::span<const char *const> nodeMenu()
{
    return NodeMenu;
}

std::span<const char *const> emptySpaceMenu()
{
    return EmptySpaceMenu;
}

std::span<const KeyRow> extraKeys()
{
    return ExtraKeys;
}

QList<QKeySequence> shortcutsOf(const EntryRow &row)
{
    QList<QKeySequence> keys;
    if (!row.shortcut.isEmpty())
        keys.append(row.shortcut);
    for (const KeyRow &extra : ExtraKeys) {
        if (qstrcmp(extra.objectName, row.objectName) != 0)
            continue;
        // The standard keys come from the platform's theme, known only once the application runs.
        QList<QKeySequence> more = QKeySequence::keyBindings(extra.standard);
        if (more.isEmpty() && extra.fallback.toCombined() != 0)
            more.append(QKeySequence(extra.fallback));
        if (extra.second)
            more.append(QKeySequence(extra.second));
        for (const QKeySequence &key : more)
            if (!key.isEmpty() && !keys.contains(key))
                keys.append(key);
    }
    return keys;
}

std::span<const MenuRow> menus()
{
    return Menus;
}

std::span<const EntryRow> entries()
{
    return Entries;
}

std::span<const ToolbarRow> toolbar()
{
    return Toolbar;
}

QString translated(const char *text)
{
    return QCoreApplication::translate("TMainForm", text);
}

} // namespace ActionTable
