// The command table: command numbers, the menu, the accelerator table and the
// toolbar, all keyed by command number. The menu bar, the accelerator filter
// and the toolbar are built from these tables and nothing else.
#pragma once

#include <span>
#include <string_view>

namespace numora::commands {

inline constexpr int ID_REVERSE_SEARCH = 32775;
inline constexpr int ID_FILE_NEW = 57600;  // clear the list
inline constexpr int ID_FILE_OPEN = 57601;  // open a text file
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_SAVE_AS = 57604;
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

// One menu item; command 0 is a separator.
struct MenuItem {
  std::string_view text;  // "\t" sets the key name apart, "&" marks the access key
  int command;
};

struct Menu {
  std::string_view title;
  std::span<const MenuItem> items;
};

std::span<const Menu> MainMenu();

// Virtual-key codes and modifier flags of the accelerator table.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_F6 = 0x75;
inline constexpr int FSHIFT = 0x04;
inline constexpr int FCONTROL = 0x08;
inline constexpr int FALT = 0x10;

struct Accelerator {
  int flags;    // FSHIFT | FCONTROL | FALT
  int key;      // a virtual-key code; letters are their capitals
  int command;
};

std::span<const Accelerator> AcceleratorTable();

// The toolbar's entries in order; 0 is a separator.
std::span<const int> ToolbarButtons();

}  // namespace numora::commands
