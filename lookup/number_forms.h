// Numbers as people write them: the one normaliser of the system.
//
// "03-1234-5678", "+81 3 1234 5678", "(03) 1234.5678", "０３（１２３４）５６７８",
// and what address books hold around a number: a leading label ("TEL:",
// "Tel.", "ＴＥＬ", "電話:", "携帯:", "FAX") and a trailing extension ("内線123",
// "ext. 123", "(代)"). Every face that takes numbers as people write them
// asks this file, and nothing else keeps a rule of its own about them:
//   - numora-cli's --normalize (lookup, harvest, format), whose csv, tsv and
//     jsonl rows report the extension kept out of the number;
//   - the window's number box, which shows and looks up the ASCII forms of
//     the full-width digits and hyphens an input method commits;
//   - the caller-ID service, which is handed numbers from telephone systems.
// Texts are CP932 bytes; bytes that are no character are carried through
// and never end a double-byte character early. The lookups themselves take
// their text as it stands: normalising is the caller's choice.
#pragma once

#include <string>
#include <string_view>

namespace numora {

// A written number taken apart. The views point into the text given.
struct CWrittenParts {
  std::string_view label;      // the leading label as written ("TEL:", "携帯 "), or empty
  std::string digits;          // the domestic digits, or empty when the text holds no number
  std::string_view extension;  // the trailing extension as written ("内線123", "(代)"), or empty
};

// Takes the CP932 text `written` apart: a leading label is skipped, then
// separators are dropped (hyphen, space, dot, parentheses, their full-width
// forms, the long-vowel mark and full-width minus used as hyphens),
// full-width digits become ASCII, and the international forms "+81",
// "+81 (0)" and "0081" become the domestic leading 0. The number ends at the
// first character that is neither a digit nor a separator; what follows is
// the extension when it begins with an extension's mark ("内線", "内",
// "ext", "EXT", "Ext", "(代)", "（代）", "代表"), perhaps after spaces or an
// opening bracket, and is otherwise ignored. False (with the digits empty,
// and no label or extension) when no digit is found, or when a "+"
// introduces a country other than Japan.
bool SplitWrittenNumber(std::string_view written, CWrittenParts& parts);

// The extension of SplitWrittenNumber alone, without making the digits (a
// field may be long); empty when the text holds no number or no extension.
std::string_view WrittenExtension(std::string_view written);

// The digits of SplitWrittenNumber alone.
bool NormalizeNumber(std::string_view written, std::string& digits);

// Whether a harvested field may be a number as people write it: after a
// leading label, it begins with an ASCII digit, a full-width digit, "+" (or
// its full-width form) or "(" (or its full-width form). A cheap test that
// turns most fields away before SplitWrittenNumber is asked.
bool MayBeWrittenNumber(std::string_view field);

// The typed text with its full-width digits made ASCII and its hyphen forms
// (full-width minus, the long-vowel marks, hyphen and dash) made "-";
// everything else stays as it stands. What an input method commits into the
// number box, turned into what the dictionaries are keyed by.
std::string FoldNumberWidths(std::string_view typed);

}  // namespace numora
