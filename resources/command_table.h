// The command table: one row per command of the window, holding everything
// about it: its number, its place and text in the menu, its status-bar
// prompt and tooltip, its keys and the object that answers it. The menu bar,
// the toolbar and the accelerator filter are built from these rows (through
// one QAction per command) and nothing else.
#pragma once

#include <QKeyCombination>
#include <span>
#include <string_view>

namespace numora::commands {

inline constexpr int ID_REVERSE_SEARCH = 32775;
inline constexpr int ID_VIEW_GROUP_HYPHENS = 32776;  // the number column in written form
inline constexpr int ID_FILE_IMPORT_OFFICIAL = 32790;  // the ministry's allocation files into the data directory
inline constexpr int ID_FILE_NEW = 57600;  // clear the list
inline constexpr int ID_FILE_OPEN = 57601;  // open a text file
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_SAVE_AS = 57604;
inline constexpr int ID_FILE_MRU_FILE1 = 57616;  // the recent-file submenu
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;

// A key with the modifiers held, as Qt reports it (Qt::CTRL | Qt::Key_N);
// the default, Qt::Key_unknown, is no key.
using Key = QKeyCombination;
constexpr bool IsKey(Key key) { return key.key() != Qt::Key_unknown; }

// The menus of the menu bar, left to right.
enum MenuIndex : int { kNoMenu = -1, kFileMenu, kEditMenu, kViewMenu, kHelpMenu };

// The object that answers a command; it connects the command's action to its
// handler. A command of nobody's does nothing (its keys are still claimed).
enum class Owner { kNobody, kApplication, kDocument, kMainWindow };

struct Command {
  int id;
  int menu;                   // a MenuIndex; kNoMenu: reached by its keys only
  bool separatorBefore;       // a separator above it in its menu
  std::string_view text;      // menu text: "\t" sets the key name apart, "&" marks the access key
  std::string_view prompt;    // the status-bar prompt, a line feed, the tooltip
  Key keys[2];                // the accelerator keys that run it; the first is the one a menu shows
  bool checkable;             // the item shows a check mark while its bar or view is on
  Owner owner;
};

// Every command, menu items in menu order.
std::span<const Command> Commands();
// The row of command `id`; null when there is none.
const Command* FindCommand(int id);
// The command a key runs (the modifiers exactly as given), or 0.
int CommandForKey(Key key);

std::span<const std::string_view> MenuTitles();
// The toolbar's buttons in order; 0 is a separator.
std::span<const int> ToolbarButtons();

// The part of a command's prompt before its line feed (shown in the status
// bar) and after it (the tooltip).
std::string_view PromptOf(const Command& command);
std::string_view TooltipOf(const Command& command);

}  // namespace numora::commands
