// Numbers as people write them: "03-1234-5678", "+81 3 1234 5678",
// "(03) 1234.5678" or "０３１２３４５６７８" turned into the domestic digits the
// dictionaries are keyed by. Only the command-line tool asks for this; the
// lookups themselves always take the text as it stands.
#pragma once

#include <string>
#include <string_view>

namespace numora {

// Normalizes the CP932 text `written` into ASCII digits in `digits`:
// separators are dropped (hyphen, space, dot, parentheses, their full-width
// forms, the long-vowel mark and full-width minus used as hyphens),
// full-width digits become ASCII, and the international forms "+81",
// "+81 (0)" and "0081" become the domestic leading 0. The number ends at the
// first character that is neither a digit nor a separator. False (with
// `digits` empty) when no digit is found, or when a "+" introduces a country
// other than Japan.
bool NormalizeNumber(std::string_view written, std::string& digits);

// Whether a harvested field may be a number as people write it: it begins
// with an ASCII digit, a full-width digit, "+" (or its full-width form) or
// "(" (or its full-width form).
bool MayBeWrittenNumber(std::string_view field);

// The typed text with its full-width digits made ASCII and its hyphen forms
// (full-width minus, the long-vowel marks, hyphen and dash) made "-";
// everything else stays as it stands. What an input method commits into the
// number box, turned into what the dictionaries are keyed by.
std::string FoldNumberWidths(std::string_view typed);

}  // namespace numora
