// ActionTable: every command of the main window in one table: menus, menu entries and toolbar items.
#pragma once

#include <QKeySequence>
#include <QString>

#include <span>

class BookmarkCommands;
class ClipboardCommands;
class FileCommands;
class FindController;
class NotebookDocument;
class RecoveryCommands;
class TMainForm;
class ToolsCommands;
class TreeSelection;

namespace ActionTable {

// Who carries the commands out: the controller that does the work, the document, the tree's selection,
// or the window for what only it can do (its historic handlers: Add1Click, SaveResource1, ...).
struct Receivers
{
    TMainForm *window;
    NotebookDocument *document;
    TreeSelection *selection;
    FileCommands *files;
    RecoveryCommands *recovery;
    BookmarkCommands *bookmarks;
    ClipboardCommands *clipboard;
    ToolsCommands *tools;
    FindController *find;
};
// A command: the table's captureless lambda, calling one method of its receiver.
using Handler = void (*)(const Receivers &);

// The menus of the menu bar, left to right; TreeOnly: an entry only the tree's context menu shows.
enum class Menu { File, Edit, View, Tools, Help, TreeOnly };

struct MenuRow
{
    Menu menu;
    const char *objectName; // "mFile"
    const char *title;      // "&File"
};

// What a menu entry is.
enum class EntryKind {
    Action,    // a command: triggers its handler
    Toggle,    // a setting that is on or off: checkable, triggers its handler after it changed
    Separator, // a line between groups
    Submenu,   // a submenu (Re-Open); its action carries the object name
    Undo,      // the history's undo action (its caption names the step)
    Redo,      // the history's redo action
};

// An entry's place in its menu is its place among the menu's rows of the table.
struct EntryRow
{
    Menu menu;
    EntryKind kind;
    const char *objectName;
    const char *caption;
    QKeySequence shortcut;
    Handler handler; // nullptr for all but EntryKind::Action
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
// Grouped by menu, each menu's entries top to bottom.
std::span<const EntryRow> entries();
// Left to right.
std::span<const ToolbarRow> toolbar();

// The tree's context menu, top to bottom: entries' object names, "-" for a separator; on a node and
// on empty space.
std::span<const char *const> nodeMenu();
std::span<const char *const> emptySpaceMenu();

// Every key of an entry: its shortcut first, then the desktop's standard keys for the command (a
// fallback when the desktop has none for it) and a second key, without repeats.
QList<QKeySequence> shortcutsOf(const EntryRow &row);

// The caption through the translator (context "TMainForm").
QString translated(const char *text);

} // namespace ActionTable
