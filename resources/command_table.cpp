#include "command_table.h"

namespace numora::commands {

namespace {

constexpr MenuItem kFileMenu[] = {
    {"逆引き検索(&R)\tCtrl+R", ID_REVERSE_SEARCH},
    {"リスト初期化(&N)\tCtrl+N", ID_FILE_NEW},
    {"開く(&O)...\tCtrl+O", ID_FILE_OPEN},
    {"上書き保存(&S)\tCtrl+S", ID_FILE_SAVE},
    {"名前を付けて保存(&A)...", ID_FILE_SAVE_AS},
    {"", 0},
    {"ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", ID_APP_EXIT},
};

constexpr MenuItem kEditMenu[] = {
    {"ｺﾋﾟｰ(&C)\tCtrl+C", ID_EDIT_COPY},
    {"貼り付け(&P)\tCtrl+V", ID_EDIT_PASTE},
};

constexpr MenuItem kViewMenu[] = {
    {"ﾂｰﾙ ﾊﾞｰ(&T)", ID_VIEW_TOOLBAR},
    {"ｽﾃｰﾀｽ ﾊﾞｰ(&S)", ID_VIEW_STATUS_BAR},
};

constexpr MenuItem kHelpMenu[] = {
    {"バージョン情報とヘルプ(&A)...", ID_APP_ABOUT},
};

constexpr Menu kMainMenu[] = {
    {"ﾌｧｲﾙ(&F)", kFileMenu},
    {"編集(&E)", kEditMenu},
    {"表示(&V)", kViewMenu},
    {"ﾍﾙﾌﾟ(&H)", kHelpMenu},
};

// The reverse search has no key, although its menu text names Ctrl+R.
constexpr Accelerator kAccelerators[] = {
    {FCONTROL, 'N', ID_FILE_NEW},
    {FCONTROL, 'O', ID_FILE_OPEN},
    {FCONTROL, 'S', ID_FILE_SAVE},
    {FCONTROL, 'Z', ID_EDIT_UNDO},
    {FCONTROL, 'X', ID_EDIT_CUT},
    {FCONTROL, 'C', ID_EDIT_COPY},
    {FCONTROL, 'V', ID_EDIT_PASTE},
    {FALT, VK_BACK, ID_EDIT_UNDO},
    {FSHIFT, VK_DELETE, ID_EDIT_CUT},
    {FCONTROL, VK_INSERT, ID_EDIT_COPY},
    {FSHIFT, VK_INSERT, ID_EDIT_PASTE},
    {0, VK_F6, ID_NEXT_PANE},
    {FSHIFT, VK_F6, ID_PREV_PANE},
};

constexpr int kToolbar[] = {ID_FILE_NEW,   ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_EDIT_COPY,
                            ID_EDIT_PASTE, 0,            ID_REVERSE_SEARCH, 0, ID_APP_ABOUT};

}  // namespace

std::span<const Menu> MainMenu() { return kMainMenu; }
std::span<const Accelerator> AcceleratorTable() { return kAccelerators; }
std::span<const int> ToolbarButtons() { return kToolbar; }

}  // namespace numora::commands
