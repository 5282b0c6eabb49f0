// The dialog templates as data: each dialog's caption, its client size and
// its controls in tab order, with positions and sizes in dialog units and
// their texts (UTF-8). The dialogs build their widgets from these and
// nothing else.
#pragma once

#include <span>
#include <string_view>

namespace numora::dialogs {

inline constexpr int IDD_ABOUTBOX = 100;        // the version-and-help dialog
inline constexpr int IDD_REVERSE_SEARCH = 137;  // the reverse-search dialog

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_NAME = 1000;     // the reverse search's combo box
inline constexpr int IDC_BROWSER = 1002;  // the help's HTML view
inline constexpr int IDC_BACK = 1003;
inline constexpr int IDC_FORWARD = 1004;
// Labels and the icon carry no number of their own; these name them here.
inline constexpr int IDC_GUIDE = 2001;  // the reverse search's four lines
inline constexpr int IDC_VERSION = 2002;
inline constexpr int IDC_EMAIL = 2003;     // text: the contact e-mail setting
inline constexpr int IDC_HOMEPAGE = 2004;  // text: the homepage setting
inline constexpr int IDC_ICON = 2005;      // the application icon

enum class ControlKind { Label, Button, ComboBox, HtmlView, Icon };

struct Control {
  ControlKind kind;
  int id;
  int x, y, cx, cy;       // dialog units; a combo box's height includes its list
  std::string_view text;  // "\n" separates a label's lines
};

struct DialogTemplate {
  int id;
  std::string_view caption;
  int cx, cy;  // client size, dialog units
  std::span<const Control> controls;
};

const DialogTemplate& ReverseSearchTemplate();
const DialogTemplate& HelpTemplate();

// The control `id` of `dialog`; every id above is in its dialog.
const Control& ControlOf(const DialogTemplate& dialog, int id);

}  // namespace numora::dialogs
