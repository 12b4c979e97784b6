// ActionTable: the main window's menus, entries and toolbar items, with their texts and receivers.
#include "ActionTable.h"

#include "BookmarkCommands.h"
#include "ClipboardCommands.h"
#include "FindController.h"
#include "MergeCommands.h"
#include "RecoveryCommands.h"
#include "TMainForm.h"
#include "TagCommands.h"
#include "ToolsCommands.h"
#include "TreeSelection.h"

#include <QCoreApplication>

namespace ActionTable {

// The entries belong to a class the window befriends: their rows call its handlers, which are private.
struct Rows
{
    // The bound is left open here and fixed by the rows of the definition below, so adding a row
    // needs no count to be updated. Lambdas written inside that definition count as code of Rows,
    // which is what lets them call whatever Rows may call. The rows hold QKeySequence objects,
    // which are constructed at program start, so the table must not be read from the initializer
    // of a static object in another source file.
    static const EntryRow Entries[];
};

namespace {

// QT_TRANSLATE_NOOP leaves the literal as it is and marks it for Qt's translation tools. The
// lookup happens later, in translated(), which has to name the same context, "TMainForm", or the
// text stays untranslated. Menu::TreeOnly has no row because its entries hang in no menu of the
// bar: Rename1 and CopyAddress1 are listed in NodeMenu instead. An & marks the mnemonic, so
// "&File" is shown as File with F as its letter.
const MenuRow Menus[] = {
    {Menu::File, "mFile", QT_TRANSLATE_NOOP("TMainForm", "&File")},
    {Menu::Edit, "List1", QT_TRANSLATE_NOOP("TMainForm", "Edit")},
    {Menu::View, "View1", QT_TRANSLATE_NOOP("TMainForm", "&View")},
    {Menu::Tools, "Tools1", QT_TRANSLATE_NOOP("TMainForm", "&Tools")},
    {Menu::Help, "Help1", QT_TRANSLATE_NOOP("TMainForm", "&Help")},
};

using K = EntryKind;
using R = const Receivers &;

} // namespace

// One row per entry, each menu's entries top to bottom; the rows of the tree's menu alone come last.
// clang-format off
const EntryRow Rows::Entries[] = {
    {Menu::File,     K::Action,    "NewItem",           QT_TRANSLATE_NOOP("TMainForm", "&New"),                                {},                               [](R r) { r.window->NewItemClick(); }},
    {Menu::File,     K::Action,    "OpenItem",          QT_TRANSLATE_NOOP("TMainForm", "Open"),                                {},                               [](R r) { r.window->OpenItemClick(); }},
    {Menu::File,     K::Submenu,   "ReOpen1",           QT_TRANSLATE_NOOP("TMainForm", "Re-Open"),                             {},                               nullptr},
    {Menu::File,     K::Action,    "SaveItem",          QT_TRANSLATE_NOOP("TMainForm", "&Save"),                               {},                               [](R r) { r.window->SaveResource1(); }},
    {Menu::File,     K::Action,    "SaveAs1",           QT_TRANSLATE_NOOP("TMainForm", "&Save As"),                            {},                               [](R r) { r.window->SaveResource(); }},
    {Menu::File,     K::Action,    "RestoreBackup1",    QT_TRANSLATE_NOOP("TMainForm", "Restore &Backup..."),                  {},                               [](R r) { r.recovery->restoreBackup(); }},
    {Menu::File,     K::Action,    "RecoverUnsaved1",   QT_TRANSLATE_NOOP("TMainForm", "&Recover Unsaved Changes..."),         {},                               [](R r) { r.recovery->recoverUnsaved(); }},
    {Menu::File,     K::Action,    "Merge1",            QT_TRANSLATE_NOOP("TMainForm", "&Merge..."),                           {},                               [](R r) { r.recovery->merges()->mergeFile(); }},
    {Menu::File,     K::Separator, "N3",                "",                                                                    {},                               nullptr},
    {Menu::File,     K::Action,    "Connect1",          QT_TRANSLATE_NOOP("TMainForm", "&Connect"),                            {},                               [](R r) { r.window->BrowseBtnClick(); }},
    {Menu::File,     K::Separator, "N2",                "",                                                                    {},                               nullptr},
    {Menu::File,     K::Action,    "CustomizeToolbar1", QT_TRANSLATE_NOOP("TMainForm", "&Customize Toolbar..."),               {},                               [](R r) { r.window->CustomizeToolbar1Click(); }},
    {Menu::File,     K::Action,    "ImportBookmarks1",  QT_TRANSLATE_NOOP("TMainForm", "&Import Bookmarks..."),                {},                               [](R r) { r.bookmarks->importBookmarks(); }},
    {Menu::File,     K::Action,    "ExportBookmarks1",  QT_TRANSLATE_NOOP("TMainForm", "E&xport Bookmarks..."),                {},                               [](R r) { r.bookmarks->exportBookmarks(); }},
    {Menu::File,     K::Separator, "N1",                "",                                                                    {},                               nullptr},
    {Menu::File,     K::Action,    "Exit1",             QT_TRANSLATE_NOOP("TMainForm", "&Exit"),                               {},                               [](R r) { r.window->ExitItemClick(); }},

    {Menu::Edit,     K::Action,    "Add1",              QT_TRANSLATE_NOOP("TMainForm", "&Add New Item"),                       Qt::CTRL | Qt::Key_A,             [](R r) { r.window->Add1Click(); }},
    {Menu::Edit,     K::Action,    "Edit1",             QT_TRANSLATE_NOOP("TMainForm", "&Edit"),                               Qt::CTRL | Qt::Key_E,             [](R r) { r.window->Edit1Click(); }},
    {Menu::Edit,     K::Action,    "Delete1",           QT_TRANSLATE_NOOP("TMainForm", "&Delete"),                             Qt::CTRL | Qt::Key_D,             [](R r) { r.window->Delete1Click(); }},
    {Menu::Edit,     K::Separator, "N4",                "",                                                                    {},                               nullptr},
    {Menu::Edit,     K::Undo,      "Undo1",             QT_TRANSLATE_NOOP("TMainForm", "&Undo"),                               Qt::CTRL | Qt::Key_Z,             nullptr},
    {Menu::Edit,     K::Redo,      "Redo1",             QT_TRANSLATE_NOOP("TMainForm", "&Redo"),                               Qt::CTRL | Qt::SHIFT | Qt::Key_Z, nullptr},
    {Menu::Edit,     K::Separator, "N5",                "",                                                                    {},                               nullptr},
    {Menu::Edit,     K::Action,    "Cut1",              QT_TRANSLATE_NOOP("TMainForm", "Cu&t"),                                Qt::CTRL | Qt::Key_X,             [](R r) { r.clipboard->cutSelected(); }},
    {Menu::Edit,     K::Action,    "Copy1",             QT_TRANSLATE_NOOP("TMainForm", "&Copy"),                               Qt::CTRL | Qt::Key_C,             [](R r) { r.clipboard->copySelected(); }},
    {Menu::Edit,     K::Action,    "CopyAsMarkdown1",   QT_TRANSLATE_NOOP("TMainForm", "Copy As &Markdown"),                   {},                               [](R r) { r.clipboard->copySelectedAsMarkdown(); }},
    {Menu::Edit,     K::Action,    "Paste1",            QT_TRANSLATE_NOOP("TMainForm", "&Paste"),                              Qt::CTRL | Qt::Key_V,             [](R r) { r.clipboard->pasteSelected(); }},
    {Menu::Edit,     K::Separator, "N6",                "",                                                                    {},                               nullptr},
    {Menu::Edit,     K::Action,    "Find1",             QT_TRANSLATE_NOOP("TMainForm", "&Find..."),                            Qt::CTRL | Qt::Key_F,             [](R r) { r.find->focusField(); }},

    {Menu::View,     K::Toggle,    "ShowSiteIcons1",    QT_TRANSLATE_NOOP("TMainForm", "Show &Site Icons"),                    {},                               [](R r) { r.window->ShowSiteIconsClick(); }},
    {Menu::View,     K::Toggle,    "ShowTags1",         QT_TRANSLATE_NOOP("TMainForm", "Show &Tags"),                          {},                               [](R r) { if (auto *t = TagCommands::of(r.window)) t->showTagsChanged(); }},

    {Menu::Tools,    K::Action,    "CheckLinks1",       QT_TRANSLATE_NOOP("TMainForm", "Check &Links..."),                     {},                               [](R r) { r.tools->checkAllLinks(); }},
    {Menu::Tools,    K::Action,    "CheckLinksBelow1",  QT_TRANSLATE_NOOP("TMainForm", "Check Links &Below the Selection..."), {},                               [](R r) { r.tools->checkLinksBelowSelection(); }},
    {Menu::Tools,    K::Action,    "FetchSiteIcons1",   QT_TRANSLATE_NOOP("TMainForm", "Fetch Site &Icons..."),                {},                               [](R r) { r.tools->fetchSiteIcons(); }},
    {Menu::Tools,    K::Action,    "FindDuplicates1",   QT_TRANSLATE_NOOP("TMainForm", "Find &Duplicates..."),                 {},                               [](R r) { r.tools->findDuplicates(); }},
    {Menu::Tools,    K::Action,    "SaveSearch1",       QT_TRANSLATE_NOOP("TMainForm", "Save Search as S&mart Folder..."),     {},                               [](R r) { if (auto *t = TagCommands::of(r.window)) t->saveSearch(); }},
    {Menu::Tools,    K::Action,    "ConvertTagLines1",  QT_TRANSLATE_NOOP("TMainForm", "Convert \"&Tags:\" Lines"),            {},                               [](R r) { if (auto *t = TagCommands::of(r.window)) t->convertTagLines(); }},

    {Menu::Help,     K::Action,    "About1",            QT_TRANSLATE_NOOP("TMainForm", "&About..."),                           {},                               [](R r) { r.window->About1Click(); }},

    {Menu::TreeOnly, K::Action,    "Rename1",           QT_TRANSLATE_NOOP("TMainForm", "&Rename"),                             {},                               [](R r) { r.selection->renameFocused(); }},
    {Menu::TreeOnly, K::Action,    "CopyAddress1",      QT_TRANSLATE_NOOP("TMainForm", "Copy Addre&ss"),                       {},                               [](R r) { r.clipboard->copySelectedAddress(); }},
};
// clang-format on

namespace {

// The second column ties a button to its command through the object name in Rows::Entries: ExitBtn
// shows the action Exit1. The compiler does not check the spelling, so an entry renamed there has
// to be renamed here as well. The \n splits a longer button caption over two lines, while the name
// for the customize window stays on one. A hint ending in its bar, such as "Open|", has a tooltip
// and an empty status tip. Add1 and Edit1 bring their own picture for the disabled state.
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

// Apart from "-", these are object names from Rows::Entries, so the context menu shares its
// commands with the menu bar instead of defining them again. They may come from different menus:
// Connect1 is a File entry, Add1 an Edit entry and Rename1 a TreeOnly one. The order here is
// independent of the order in the table. A renamed entry must be changed here by hand, because the
// names are plain strings.
const char *const NodeMenu[] = {"Connect1",     "-",     "Add1", "Edit1", "Rename1", "Delete1", "-",
                                "CopyAddress1", "Copy1", "Cut1", "Paste1"};
// With no node under the pointer there is nothing to edit, rename or copy. Paste1 runs the same
// handler as in the Edit menu, so it works on the focused node, and ClipboardCommands::paste()
// does nothing when that index is invalid.
const char *const EmptySpaceMenu[] = {"Paste1"};

// Keys of an entry beyond its shortcut: the desktop's standard keys for the command (fallback when the
// desktop has none for it) and a second key.
struct KeyRow
{
    // The object name of a row in Rows::Entries, matched by shortcutsOf(). A name that matches no
    // entry raises no error; its keys are simply never used.
    const char *objectName;
    // UnknownKey stands for a command without a standard key; the desktop has no bindings for it,
    // so the lookup returns an empty list.
    QKeySequence::StandardKey standard;
    // Used in place of the desktop's keys, not in addition to them. NoKey means there is none.
    QKeyCombination fallback;
    // Qt::Key(0) means there is none. Unlike the fallback, this key is added whatever the desktop
    // offers.
    Qt::Key second;
};

// Spelled out as 0 because shortcutsOf() tests toCombined() against 0. A default-constructed
// QKeyCombination holds Qt::Key_unknown, which is not 0, and would be taken for a real fallback.
const QKeyCombination NoKey = QKeyCombination::fromCombined(0);
// The File commands have no shortcut in their own rows, so they need a fallback here to have a key
// on every desktop. Cut1, Copy1 and Paste1 already carry Ctrl+X, Ctrl+C and Ctrl+V in the table
// and can do with NoKey: the standard keys just add to those. Delete1 keeps Ctrl+D from its row
// and gains the Delete key.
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

// The span points into an array that lives as long as the program, so a caller may keep it.
std::span<const char *const> nodeMenu()
{
    return NodeMenu;
}

std::span<const char *const> emptySpaceMenu()
{
    return EmptySpaceMenu;
}

// Gathers the keys from two places: the row itself and the ExtraKeys row of the same object name.
// The order matters to a caller that hands the list to QAction::setShortcuts(), since the first
// key is the primary one, shown beside the menu entry. An entry with neither source, such as
// About1, gets an empty list.
QList<QKeySequence> shortcutsOf(const EntryRow &row)
{
    QList<QKeySequence> keys;
    // Rows without a key were given {}, an empty sequence. Appending it would put a key that
    // cannot be pressed at the head of the list.
    if (!row.shortcut.isEmpty())
        keys.append(row.shortcut);
    for (const KeyRow &extra : ExtraKeys) {
        // The characters are compared, not the pointers: both names are separate literals, and
        // whether equal literals share an address is up to the compiler.
        if (qstrcmp(extra.objectName, row.objectName) != 0)
            continue;
        // The standard keys come from the platform's theme, known only once the application runs.
        QList<QKeySequence> more = QKeySequence::keyBindings(extra.standard);
        // The fallback steps in when the desktop names no key at all. Exit1 gets Ctrl+Q where Quit
        // has no binding, and just the desktop's own keys where it has some. For Delete1 the list
        // is empty too, but its fallback is 0, so nothing is added at this step.
        if (more.isEmpty() && extra.fallback.toCombined() != 0)
            more.append(QKeySequence(extra.fallback));
        // For Delete1 this is the sole addition: the result is Ctrl+D, then Delete.
        if (extra.second)
            more.append(QKeySequence(extra.second));
        // Copy1 starts with Ctrl+C from its row. If the desktop's list for Copy holds Ctrl+C and
        // Ctrl+Insert, the first is dropped as a repeat and the result is Ctrl+C, Ctrl+Insert.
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

// Has to stay below the definition of Rows::Entries: the span takes its length from the array
// type, which is incomplete until the rows have been seen.
std::span<const EntryRow> entries()
{
    return Rows::Entries;
}

std::span<const ToolbarRow> toolbar()
{
    return Toolbar;
}

// Looks the text up with the translators installed at the time of the call, so text shown before a
// change of language has to be fetched again. Without a translation the source text comes back,
// with its & still in it.
QString translated(const char *text)
{
    return QCoreApplication::translate("TMainForm", text);
}

} // namespace ActionTable
