/*
 * Holds the two dialogs as constant tables, each template viewing its control array through a
 * span. The arrays have static storage, so the references handed out stay valid for the whole run.
 */
#include "dialog_templates.h"

#include <cstdlib>

namespace numora::dialogs {

namespace {

// The combo box reaches from 63 to 188, past the client height of 127, because its 125 units
// include the dropped list.
constexpr Control kReverseSearchControls[] = {
    {ControlKind::ComboBox, IDC_NAME, 7, 63, 205, 125, ""},
    {ControlKind::Button, IDOK, 47, 83, 50, 20, "検索"},
    {ControlKind::Button, IDCANCEL, 127, 83, 50, 20, "終了"},
    {ControlKind::Label, IDC_GUIDE, 7, 5, 210, 44,
     "地域や、事業者名称から電話番号を検索することができます。\n"
     "下の三角のボタンをクリックすると携帯事業者の一覧を選択できます。\n"
     "「○県○市」のように入力してください。\n"
     "区がある場合は、○○市○区と入力してください。"},
};

constexpr DialogTemplate kReverseSearch{IDD_REVERSE_SEARCH, "逆引き検索", 223, 127, kReverseSearchControls};

// The HTML view ends at 295 across and 308 down, leaving a margin of 7 inside the 302 by 315
// client area.
constexpr Control kHelpControls[] = {
    {ControlKind::Label, IDC_VERSION, 39, 15, 149, 8, "Numora Version 1.21  2000/4/28 データ更新"},
    {ControlKind::Button, IDOK, 254, 7, 41, 22, "OK"},
    {ControlKind::HtmlView, IDC_BROWSER, 7, 69, 288, 239, ""},
    {ControlKind::Button, IDC_BACK, 7, 39, 26, 22, "戻る"},
    {ControlKind::Button, IDC_FORWARD, 39, 39, 26, 22, "進む"},
    {ControlKind::Label, IDC_EMAIL, 77, 37, 86, 8, ""},
    {ControlKind::Label, IDC_HOMEPAGE, 77, 49, 86, 8, ""},
    {ControlKind::Icon, IDC_ICON, 13, 7, 20, 20, ""},
};

constexpr DialogTemplate kHelp{IDD_ABOUTBOX, "Numora Ver1.21 ヘルプ", 302, 315, kHelpControls};

}  // namespace

const DialogTemplate& ReverseSearchTemplate() { return kReverseSearch; }

const DialogTemplate& HelpTemplate() { return kHelp; }

// Returns a reference, so callers have no null to test; an id from the other dialog ends the
// program.
const Control& ControlOf(const DialogTemplate& dialog, int id) {
  for (const Control& control : dialog.controls) {
    if (control.id == id) return control;
  }
  std::abort();  // a template without one of its own controls is a build fault
}

}  // namespace numora::dialogs
