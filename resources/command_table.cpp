#include "command_table.h"

#include <iterator>

namespace numora::commands {

namespace {

constexpr Key kNone{};

using Qt::ALT;
using Qt::CTRL;
using Qt::SHIFT;

// The reverse search opens from its menu item and its toolbar button only:
// Ctrl+R, which its menu text shows, is no key of the table and runs nothing.
constexpr Command kCommands[] = {
    {ID_REVERSE_SEARCH, kFileMenu, false, "逆引き検索(&R)\tCtrl+R",
     "地名やキャリア名から電話番号を検索します\n逆引き検索", {kNone, kNone}, false, Owner::kMainWindow},
    {ID_FILE_NEW, kFileMenu, false, "リスト初期化(&N)\tCtrl+N", "リストを初期化\nリスト初期化",
     {CTRL | Qt::Key_N, kNone}, false, Owner::kDocument},
    {ID_FILE_OPEN, kFileMenu, false, "開く(&O)...\tCtrl+O", "既存のﾌｧｲﾙを開く\n開く", {CTRL | Qt::Key_O, kNone}, false,
     Owner::kDocument},
    {ID_FILE_SAVE, kFileMenu, false, "上書き保存(&S)\tCtrl+S", "作業中のﾌｧｲﾙを上書きして保存\n保存",
     {CTRL | Qt::Key_S, kNone}, false, Owner::kDocument},
    {ID_FILE_SAVE_AS, kFileMenu, false, "名前を付けて保存(&A)...", "作業中のﾌｧｲﾙを新しい名前で保存\n名前をつけて保存",
     {kNone, kNone}, false, Owner::kDocument},
    {ID_FILE_IMPORT_OFFICIAL, kFileMenu, true, "公式データの取り込み(&I)...",
     "総務省の番号指定状況のﾌｧｲﾙからﾃﾞｰﾀを最新にします\n公式データの取り込み", {kNone, kNone}, false,
     Owner::kApplication},
    // The four recent files the settings keep, as a submenu: its items are
    // the files, made afresh each time it opens; the row itself runs
    // nothing.
    {ID_FILE_MRU_FILE1, kFileMenu, true, "最近使ったﾌｧｲﾙ(&F)", "最近使ったﾌｧｲﾙを開く\n最近使ったﾌｧｲﾙ",
     {kNone, kNone}, false, Owner::kNobody},
    // Ctrl+Q quits, as on every desktop.
    {ID_APP_EXIT, kFileMenu, true, "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", "ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾌｧｲﾙの保存を指示\n終了",
     {CTRL | Qt::Key_Q, kNone}, false, Owner::kApplication},
    {ID_EDIT_COPY, kEditMenu, false, "ｺﾋﾟｰ(&C)\tCtrl+C", "選択範囲をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存\nｺﾋﾟｰ",
     {CTRL | Qt::Key_C, CTRL | Qt::Key_Insert}, false, Owner::kMainWindow},
    {ID_EDIT_PASTE, kEditMenu, false, "貼り付け(&P)\tCtrl+V", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を貼り付け\n貼り付け",
     {CTRL | Qt::Key_V, SHIFT | Qt::Key_Insert}, false, Owner::kMainWindow},
    {ID_VIEW_TOOLBAR, kViewMenu, false, "ﾂｰﾙ ﾊﾞｰ(&T)", "ﾂｰﾙ ﾊﾞｰの 表示/非表示\nﾂｰﾙ ﾊﾞｰの表示切り替え", {kNone, kNone},
     true, Owner::kMainWindow},
    {ID_VIEW_STATUS_BAR, kViewMenu, false, "ｽﾃｰﾀｽ ﾊﾞｰ(&S)", "ｽﾃｰﾀｽ ﾊﾞｰの 表示/非表示\nｽﾃｰﾀｽ ﾊﾞｰの表示切り替え",
     {kNone, kNone}, true, Owner::kMainWindow},
    {ID_VIEW_GROUP_HYPHENS, kViewMenu, true, "ハイフン区切り(&H)",
     "番号をハイフンで区切って表示 (保存とｺﾋﾟｰは元の番号のまま)\nハイフン区切り", {kNone, kNone}, true,
     Owner::kMainWindow},
    // F1 opens the help, as on every desktop.
    {ID_APP_ABOUT, kHelpMenu, false, "バージョン情報とヘルプ(&A)...",
     "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示\nﾊﾞｰｼﾞｮﾝ情報", {Key(Qt::Key_F1), kNone}, false,
     Owner::kApplication},
    // Keys of the table that nothing answers: they do nothing anywhere in the
    // main window, the number box included.
    {ID_EDIT_UNDO, kNoMenu, false, "", "", {CTRL | Qt::Key_Z, ALT | Qt::Key_Backspace}, false, Owner::kNobody},
    {ID_EDIT_CUT, kNoMenu, false, "", "", {CTRL | Qt::Key_X, SHIFT | Qt::Key_Delete}, false, Owner::kNobody},
    {ID_NEXT_PANE, kNoMenu, false, "", "", {Key(Qt::Key_F6), kNone}, false, Owner::kNobody},
    {ID_PREV_PANE, kNoMenu, false, "", "", {SHIFT | Qt::Key_F6, kNone}, false, Owner::kNobody},
};

constexpr std::string_view kMenuTitles[] = {"ﾌｧｲﾙ(&F)", "編集(&E)", "表示(&V)", "ﾍﾙﾌﾟ(&H)"};

constexpr int kToolbar[] = {ID_FILE_NEW,   ID_FILE_OPEN, ID_FILE_SAVE,      0, ID_EDIT_COPY,
                            ID_EDIT_PASTE, 0,            ID_REVERSE_SEARCH, 0, ID_APP_ABOUT};

// Each command once, each key for one command only.
constexpr bool IsWellFormed() {
  for (std::size_t i = 0; i < std::size(kCommands); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (kCommands[i].id == kCommands[j].id) return false;
      for (const Key a : kCommands[i].keys) {
        for (const Key b : kCommands[j].keys) {
          if (IsKey(a) && a == b) return false;
        }
      }
    }
    if (kCommands[i].menu >= static_cast<int>(std::size(kMenuTitles))) return false;
  }
  return true;
}
static_assert(IsWellFormed(), "a command or a key is in the command table twice");

}  // namespace

std::span<const Command> Commands() { return kCommands; }

const Command* FindCommand(int id) {
  for (const Command& command : kCommands) {
    if (command.id == id) return &command;
  }
  return nullptr;
}

int CommandForKey(Key key) {
  if (!IsKey(key)) return 0;
  for (const Command& command : kCommands) {
    for (const Key k : command.keys) {
      if (k == key) return command.id;
    }
  }
  return 0;
}

std::span<const std::string_view> MenuTitles() { return kMenuTitles; }
std::span<const int> ToolbarButtons() { return kToolbar; }

std::string_view PromptOf(const Command& command) { return command.prompt.substr(0, command.prompt.find('\n')); }

std::string_view TooltipOf(const Command& command) {
  const std::size_t lf = command.prompt.find('\n');
  return lf == std::string_view::npos ? std::string_view() : command.prompt.substr(lf + 1);
}

}  // namespace numora::commands
