// The fixed Japanese texts the dictionaries show the user, as the exact
// Shift-JIS (CP932) bytes that reach the message sink, and the signature that
// opens every dictionary file. The UTF-8 text stands in the comment above each.
#pragma once

#include <string_view>

namespace numora::messages {

using namespace std::string_view_literals;

// Shown before the forward dictionary is built from the text sources.
// Carrier.txtを見つけたので辞書ファイルを作成します。
inline constexpr std::string_view kMsgBuildForward =
    "Carrier.txt\x82\xF0\x8C\xA9\x82\xC2\x82\xAF\x82\xBD\x82\xCC\x82\xC5\x8E\xAB\x8F\x91\x83t\x83@"
    "\x83" "C\x83\x8B\x82\xF0\x8D\xEC\x90\xAC\x82\xB5\x82\xDC\x82\xB7\x81" "B"
    ""sv;

// Shown before the reverse dictionary is built.
// 逆引き辞書を作成します
inline constexpr std::string_view kMsgBuildReverse =
    "\x8Bt\x88\xF8\x82\xAB\x8E\xAB\x8F\x91\x82\xF0\x8D\xEC\x90\xAC\x82\xB5\x82\xDC\x82\xB7"
    ""sv;

// A dictionary file could not be written; the previous file, if any, is kept.
// ファイルの保存に失敗しました
inline constexpr std::string_view kMsgSaveFailed =
    "\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x95\xDB\x91\xB6\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5"
    "\x82\xBD"
    ""sv;

// A dictionary file that does not begin with the signature.
// データベースファイルが異常です
inline constexpr std::string_view kMsgBadSignature =
    "\x83" "f\x81[\x83^\x83x\x81[\x83X\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x88\xD9\x8F\xED\x82\xC5\x82"
    "\xB7"
    ""sv;

// A dictionary file of a format version before 120.
// 古い形式のデータなので読み込めません
inline constexpr std::string_view kMsgOldFormat =
    "\x8C\xC3\x82\xA2\x8C`\x8E\xAE\x82\xCC\x83" "f\x81[\x83^\x82\xC8\x82\xCC\x82\xC5\x93\xC7\x82\xDD"
    "\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1"
    ""sv;

// The 163-byte signature string of the dictionary files: CR LF, the text
// below in Shift-JIS (full-width parentheses around 笑, U+30FC long vowel
// mark, U+3002 full stop, ASCII spaces), CR LF.
// [覗いてんじゃねーよ（笑） なんか質問があったら 次のアドレスにアクセスしなさい。 Do not seek this!(LOL) If you have any question ,access the following address.]
inline constexpr std::string_view kFileSignature =
    "\x0D\x0A[\x94`\x82\xA2\x82\xC4\x82\xF1\x82\xB6\x82\xE1\x82\xCB\x81[\x82\xE6\x81i\x8F\xCE\x81j "
    "\x82\xC8\x82\xF1\x82\xA9\x8E\xBF\x96\xE2\x82\xAA\x82\xA0\x82\xC1\x82\xBD\x82\xE7 \x8E\x9F\x82"
    "\xCC\x83" "A\x83h\x83\x8C\x83X\x82\xC9\x83" "A\x83N\x83Z\x83X\x82\xB5\x82\xC8\x82\xB3\x82\xA2"
    "\x81" "B Do not seek this!(LOL) If you have any question ,access the following address.]\x0D\x0A"
    ""sv;
static_assert(kFileSignature.size() == 163);

}  // namespace numora::messages
