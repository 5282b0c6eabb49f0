/*
 * Maps a text's number to its fixed UTF-8 text through one constant table, searched by bisection.
 * The search relies on the rows' order, so the compiler checks that order and a misplaced row
 * stops the build instead of making lookups miss at run time. Nothing here changes after
 * compilation, and marks such as %1 are returned unfilled.
 */
#include "string_table.h"

#include <algorithm>
#include <array>
#include <utility>

namespace numora::strings {

namespace {

struct Entry {
  int id;
  // Views a string literal, so it stays valid for the whole run and callers may keep it.
  std::string_view text;
};

// Sorted by number.
constexpr Entry kTable[] = {
    {IDS_FORWARD_LOAD_FAILED, "辞書ファイルの読み込みに失敗したので起動できません。"},
    {IDS_REVERSE_LOAD_FAILED, "逆引き辞書ファイルの読み込みに失敗したので起動できません。"},
    {IDS_NUMBER_BOX, "番号"},
    {IDS_COLUMN_NUMBER, "番号"},
    {IDS_COLUMN_NAME, "キャリア名 / 地域"},
    {IDS_COLUMN_DATA, "地域 / データ"},
    {IDS_TOOLBAR, "ﾂｰﾙ ﾊﾞｰ"},
    {IDS_NOT_ENOUGH_MEMORY, "メモリが不足しています。"},
    {IDS_HELP_PAGE_UNAVAILABLE, "ヘルプのページ %1 を表示できません。"},
    {IDS_HELP_PAGES_INSTALLED,
     "ヘルプのページはプログラムに付いています。インストールされたものが %1 にあります。"
     "データディレクトリの help フォルダーにコピーしてください。"},
    {IDS_HELP_PAGES_COME_WITH_PROGRAM,
     "ヘルプのページはプログラムに付いています (インストール先の share/numora/help)。"
     "データディレクトリの help フォルダーにコピーしてください。"},
    {IDS_READING_FILE, "%1 を読み込んでいます… %2%"},
    {IDS_LOADING_DICTIONARIES, "辞書を読み込んでいます…"},
    {IDS_IMPORT_FILTER, "番号指定状況のﾌｧｲﾙ (*.xls *.xlsx *.csv)"},
    {IDS_IMPORT_DONE, "%1\n公式データを取り込みました。次回の起動から新しいデータを使います。"},
    {IDS_IMPORT_UNCHANGED, "%1\nデータはすでにこのファイルの内容です。何も変更していません。"},
    {IDS_IMPORT_FAILED, "公式データを取り込めませんでした。データは変更していません。\n%1"},
    {IDS_DATA_AS_OF, "公式データ: %1 時点"},
    {IDS_RESULT_LIST, "結果のリスト"},
    {IDS_KIND_NONE, "続きの行"},
    {IDS_KIND_090, "090 の携帯電話"},
    {IDS_KIND_070, "070 の携帯電話"},
    {IDS_KIND_NAMED, "番号と名前"},
    {IDS_KIND_MAIL, "メールリンク"},
    {IDS_NOTHING_FOUND, "見つかりませんでした"},
    {IDS_OPEN_MAIL, "メールを作成(&M)"},
    {IDS_NO_RECENT_FILES, "(なし)"},
    {AFX_IDS_APP_TITLE, "Numora"},
    {AFX_IDS_IDLEMESSAGE, "ﾚﾃﾞｨ"},
    {IDS_INDICATOR_CAPS, "CAP"},
    {IDS_INDICATOR_NUM, "NUM"},
    {IDS_INDICATOR_SCRL, "SCRL"},
    {IDS_INDICATOR_KANA, "ｶﾅ"},
    {AFX_IDS_UNTITLED, "無題"},
    {AFX_IDS_SAVEFILE, "名前を付けて保存"},
    {AFX_IDS_ALLFILTER, "すべてのﾌｧｲﾙ (*.*)"},
    {AFX_IDP_FAILED_TO_OPEN_DOC, "ﾄﾞｷｭﾒﾝﾄを開くことに失敗しました。"},
    {AFX_IDP_FAILED_TO_SAVE_DOC, "ﾄﾞｷｭﾒﾝﾄの保存に失敗しました。"},
    {AFX_IDP_FILE_GENERIC, "%1 へのｱｸｾｽ中に予期しないｴﾗｰが発生しました。"},
    {AFX_IDP_FILE_NOT_FOUND, "%1 が見つかりませんでした。"},
    {AFX_IDP_FILE_BAD_PATH, "%1 には無効なﾊﾟｽが含まれています。"},
    {AFX_IDP_FILE_TOO_MANY_OPEN, "開いているﾌｧｲﾙが多すぎるため、%1 を開けませんでした。"},
    {AFX_IDP_FILE_ACCESS_DENIED, "%1 へのｱｸｾｽは拒否されました。"},
    {AFX_IDP_FILE_HARD_IO, "%1 へのｱｸｾｽ中にﾊｰﾄﾞｳｪｱの入出力ｴﾗｰが発生しました。"},
    {AFX_IDP_FILE_SHARING, "%1 は他のﾌﾟﾛｸﾞﾗﾑが使用中です。"},
    {AFX_IDP_FILE_DISK_FULL, "%1 へのｱｸｾｽ中にﾃﾞｨｽｸがいっぱいになりました。"},
    {AFX_IDP_FILE_NAME_TOO_LONG, "%1 は名前が長すぎます。"},
};

constexpr bool IsSorted() {
  for (std::size_t i = 1; i < std::size(kTable); ++i) {
    // Equal numbers fail too: of two rows numbered 7, the search would find only the first.
    if (kTable[i - 1].id >= kTable[i].id) return false;
  }
  return true;
}
static_assert(IsSorted(), "the string table must stay sorted by number");

}  // namespace

std::string_view LoadString(int id) {
  const Entry* end = std::end(kTable);
  // Finds the first row whose number is not below `id`. For 14 that is the row numbered 40, since
  // 13 is the last before it, so landing on a row does not yet mean a match.
  const Entry* at = std::lower_bound(std::begin(kTable), end, id, [](const Entry& e, int n) { return e.id < n; });
  // The end test must come first: a number above 61870, the last row's, leaves `at` past the
  // table, where reading `id` would be out of bounds.
  return at != end && at->id == id ? at->text : std::string_view();
}

}  // namespace numora::strings
