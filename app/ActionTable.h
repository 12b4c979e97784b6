// ActionTable: every command of the main window in one table: menus, menu entries and toolbar items.
#pragma once

#include <QKeySequence>
#include <QString>

#include <span>

class TMainForm;

namespace ActionTable {

// The menus of the menu bar, left to right; TreeOnly: an entry only the tree's context menu shows.
enum class Menu { File, Edit, Tools, Help, TreeOnly };

struct MenuRow
{
    Menu menu;
    const char *objectName; // "mFile"
    const char *title;      // "&File"
};

// What a menu entry is.
enum class EntryKind {
    Action,    // a command: triggers its handler
    Separator, // a line between groups
    Submenu,   // a submenu (Re-Open); its action carries the object name
    Undo,      // the history's undo action (its caption names the step)
    Redo,      // the history's redo action
};

struct EntryRow
{
    Menu menu;
    int position; // 1-based, the entry's place in its menu
    EntryKind kind;
    const char *objectName;
    const char *caption;
    QKeySequence shortcut;
    const char *hint; // status tip; empty for none
    void (TMainForm::*handler)();
};

// A toolbar item: a button showing the action named by action.
struct ToolbarRow
{
    const char *section;    // "FileMenu"
    const char *action;     // the entry's object name
    const char *objectName; // "ExitBtn"
    const char *buttonCaption;
    const char *caption; // the customize window's name of the item
    const char *hint;    // "Exit|": tooltip before the bar, status tip after it
    const char *picture;
    const char *disabledPicture; // nullptr when the style greys the picture itself
};

std::span<const MenuRow> menus();
// In no particular order; each menu is built in the order of the positions.
std::span<const EntryRow> entries();
// Left to right.
std::span<const ToolbarRow> toolbar();

// The tree's context menu, top to bottom: entries' object names, "-" for a separator; on a node and
// on empty space.
std::span<const char *const> nodeMenu();
std::span<const char *const> emptySpaceMenu();

// Keys of an entry beyond its shortcut: the desktop's standard keys for the command (fallback when the
// desktop has none for it) and a second key.
struct KeyRow
{
    const char *objectName;
    QKeySequence::StandardKey standard;
    QKeyCombination fallback;
    Qt::Key second;
};
std::span<const KeyRow> extraKeys();
// Every key of an entry: its shortcut first, then the extra keys, without repeats.
QList<QKeySequence> shortcutsOf(const EntryRow &row);

// The caption through the translator (context "TMainForm").
QString translated(const char *text);

} // namespace ActionTable
