// The string table of the desktop application: every fixed text the windows
// show, by its number. Texts are UTF-8 (they only reach the screen). A
// command's prompt and tooltip stand in its row of the command table.
#pragma once

#include <string_view>

namespace numora::strings {

inline constexpr int AFX_IDS_APP_TITLE = 57344;     // "Numora"
inline constexpr int AFX_IDS_IDLEMESSAGE = 57345;   // "ﾚﾃﾞｨ"
inline constexpr int AFX_IDS_UNTITLED = 61443;      // "無題"
inline constexpr int AFX_IDS_SAVEFILE = 61444;      // the save dialog's title
inline constexpr int AFX_IDS_ALLFILTER = 61446;     // "すべてのﾌｧｲﾙ (*.*)"
inline constexpr int AFX_IDP_FAILED_TO_OPEN_DOC = 61703;
inline constexpr int AFX_IDP_FAILED_TO_SAVE_DOC = 61704;
inline constexpr int IDS_INDICATOR_KANA = 59142;
inline constexpr int IDS_INDICATOR_CAPS = 59137;
inline constexpr int IDS_INDICATOR_NUM = 59138;
inline constexpr int IDS_INDICATOR_SCRL = 59139;
inline constexpr int IDS_FORWARD_LOAD_FAILED = 1;   // the forward dictionary could not be started
inline constexpr int IDS_REVERSE_LOAD_FAILED = 2;   // the reverse dictionary could not be started
inline constexpr int IDS_NUMBER_BOX = 3;            // "番号": the number box's label and band
inline constexpr int IDS_COLUMN_NUMBER = 4;         // the result list's column headers
inline constexpr int IDS_COLUMN_NAME = 5;
inline constexpr int IDS_COLUMN_DATA = 6;
inline constexpr int IDS_TOOLBAR = 7;               // "ﾂｰﾙ ﾊﾞｰ": the toolbar's band
inline constexpr int IDS_NOT_ENOUGH_MEMORY = 8;     // a command or the start-up ran out of memory
inline constexpr int IDS_HELP_PAGE_UNAVAILABLE = 9;  // a help page missing or refused; "%1" its path
inline constexpr int IDS_HELP_PAGES_INSTALLED = 10;  // where the installed help pages are: "%1"
inline constexpr int IDS_HELP_PAGES_COME_WITH_PROGRAM = 11;  // the same, without an installed copy
inline constexpr int IDS_READING_FILE = 12;  // a large file's progress: "%1" its name, "%2" the percent
inline constexpr int IDS_LOADING_DICTIONARIES = 13;  // the status bar while the dictionaries start
// ﾌｧｲﾙ → 公式データの取り込み: the dialog's filter, and what the report box
// says after the report ("%1"); the help dialog's line of the data's date.
inline constexpr int IDS_IMPORT_FILTER = 40;
inline constexpr int IDS_IMPORT_DONE = 41;
inline constexpr int IDS_IMPORT_UNCHANGED = 42;
inline constexpr int IDS_IMPORT_FAILED = 43;
inline constexpr int IDS_DATA_AS_OF = 44;  // "%1" the date of the newest imported file
// What screen readers say of the window, and the window's own small texts.
inline constexpr int IDS_RESULT_LIST = 60;         // the result list's name
inline constexpr int IDS_KIND_NONE = 61;           // a row's kind, 0 to 4, as a screen reader says it
inline constexpr int IDS_KIND_090 = 62;
inline constexpr int IDS_KIND_070 = 63;
inline constexpr int IDS_KIND_NAMED = 64;
inline constexpr int IDS_KIND_MAIL = 65;
inline constexpr int IDS_NOTHING_FOUND = 66;       // the status bar after a reverse search found nothing
inline constexpr int IDS_OPEN_MAIL = 67;           // the row's context menu: open the mail link
inline constexpr int IDS_NO_RECENT_FILES = 68;     // the recent-file submenu while the list is empty

// The messages for a fault of a file, with "%1" standing for its path.
inline constexpr int AFX_IDP_FILE_GENERIC = 61856;
inline constexpr int AFX_IDP_FILE_NOT_FOUND = 61857;
inline constexpr int AFX_IDP_FILE_BAD_PATH = 61858;
inline constexpr int AFX_IDP_FILE_TOO_MANY_OPEN = 61859;
inline constexpr int AFX_IDP_FILE_ACCESS_DENIED = 61860;
inline constexpr int AFX_IDP_FILE_HARD_IO = 61865;
inline constexpr int AFX_IDP_FILE_SHARING = 61866;
inline constexpr int AFX_IDP_FILE_DISK_FULL = 61868;
inline constexpr int AFX_IDP_FILE_NAME_TOO_LONG = 61870;

// The text of string `id`; empty when the table has none.
std::string_view LoadString(int id);

}  // namespace numora::strings
