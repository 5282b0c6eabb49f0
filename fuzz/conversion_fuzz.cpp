// Fuzz target for the conversions at the edges: CP932 to UTF-8 for display,
// UTF-8 (terminal, clipboard) and UTF-16LE (strings in files) to CP932. The
// same bytes are tried as each of the three.
//
// What must hold:
// - CP932 to UTF-8 always gives valid UTF-8 with one character for every
//   CP932 character, the ones without a Unicode form shown as U+FFFD, so no
//   byte is lost; converting the characters one at a time gives the same,
//   iconv and the table-driven conversion agree, and escapes made during
//   the conversion fall on single-byte characters only;
// - text without U+FFFD in its UTF-8 form is valid CP932 and converts back:
//   to the same bytes, except characters that CP932 codes twice (the NEC and
//   IBM rows), which come back as the one form the conversion writes;
// - invalid UTF-8 or UTF-16 is reported, never converted; what converts gives
//   one CP932 character per character, and converts back the same way; the
//   table-driven conversion to CP932 gives iconv's verdict and bytes, for
//   the text as it stands and from a string that held another text before;
// - UTF-16LE and UTF-8 of the same characters convert to the same bytes;
// - the reader of files people bring (CInputDecoder before the line
//   splitter) gives the same lines however the file's bytes come in pieces,
//   in each encoding it may be told to read; told CP932, the lines of the
//   file as they stand.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encoding.h"
#include "fuzz_support.h"
#include "input_encoding.h"
#include "line_splitter.h"
#include "text_lines.h"
#include "text_reference.h"

using namespace numora;
namespace ref = numora::fuzz::reference;

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The code points of valid UTF-8 (shortest forms only, no surrogates, none
// above U+10FFFF), or nothing.
std::optional<std::vector<char32_t>> DecodeUtf8(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t n;
    char32_t cp;
    if (b0 < 0x80) {
      n = 1;
      cp = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      n = 2;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      n = 3;
      cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      n = 4;
      cp = b0 & 0x07;
    } else {
      return std::nullopt;
    }
    if (i + n > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < n; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (b & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out.push_back(cp);
    i += n;
  }
  return out;
}

// The code points of UTF-16LE with every surrogate paired, or nothing.
std::optional<std::vector<char32_t>> DecodeUtf16Le(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::vector<char32_t> out;
  auto unit = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t u = unit(i);
    if (u >= 0xDC00 && u <= 0xDFFF) return std::nullopt;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= units) return std::nullopt;
      const char32_t low = unit(i + 1);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      out.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
      ++i;
    } else {
      out.push_back(u);
    }
  }
  return out;
}

std::string EncodeUtf8(const std::vector<char32_t>& cps) {
  std::string out;
  for (char32_t cp : cps) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// The bytes CP932 allows after a lead byte.
bool IsSecondByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// The characters of CP932 text as the display conversion splits them: a
// lead byte with a byte of the second-byte range after it is one character,
// any other byte is one by itself.
std::vector<std::string_view> Cp932Chars(std::string_view text) {
  std::vector<std::string_view> chars;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const bool pair = ref::IsLead(b) && i + 1 < text.size() && IsSecondByte(static_cast<unsigned char>(text[i + 1]));
    chars.push_back(text.substr(i, pair ? 2 : 1));
    i += pair ? 2 : 1;
  }
  return chars;
}

// Rows that CP932 shares with another row: NEC special characters (0x87),
// NEC-selected IBM extensions (0xED, 0xEE) and IBM extensions (0xFA). A
// character there may come back from Unicode in its other form.
bool MayHaveTwoForms(std::string_view ch) {
  const auto lead = static_cast<unsigned char>(ch[0]);
  return ch.size() == 2 && (lead == 0x87 || lead == 0xED || lead == 0xEE || lead == 0xFA);
}

// CP932 text that conversion from Unicode gave: every character has a
// Unicode form, and that form converts back to the very same bytes.
void CheckCanonicalCp932(const std::string& cp932, std::size_t characters, const char* what) {
  const std::string utf8 = Cp932ToUtf8(cp932);
  FUZZ_CHECK(utf8.find(kReplacement) == std::string::npos, what);
  FUZZ_CHECK(Cp932Chars(cp932).size() == characters, what);
  std::string back;
  FUZZ_CHECK(Utf8ToCp932(utf8, back) && back == cp932, what);
}

void CheckFromCp932(std::string_view input) {
  const std::string utf8 = Cp932ToUtf8(input);
  std::string plain, table;
  AppendCp932AsUtf8Plain(plain, input);
  AppendCp932AsUtf8ByTable(table, input);
  FUZZ_CHECK(plain == utf8 && table == utf8, "iconv and the table convert alike");
  const std::optional<std::vector<char32_t>> decoded = DecodeUtf8(utf8);
  FUZZ_CHECK(decoded.has_value(), "CP932 converts to valid UTF-8");
  const std::vector<std::string_view> chars = Cp932Chars(input);
  FUZZ_CHECK(decoded->size() == chars.size(), "every CP932 character gives one character, so no byte is lost");

  std::string oneByOne;
  for (std::string_view ch : chars) oneByOne += Cp932ToUtf8(ch);
  FUZZ_CHECK(oneByOne == utf8, "CP932 converts character by character");

  // Escapes made during the conversion land on ASCII characters alone,
  // never on a second byte: JSON's set, as the row formats use it.
  static const CAsciiEscapes kEscapes([](unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\' || c == 0x7F ? std::string("<").append(std::to_string(c)).append(">")
                                                           : std::string();
  });
  std::string escaped;
  AppendCp932AsUtf8Escaped(escaped, input, kEscapes);
  std::string expected;
  for (std::string_view ch : chars) {
    const auto b = static_cast<unsigned char>(ch[0]);
    const bool escapedChar = ch.size() == 1 && (b < 0x20 || b == '"' || b == '\\' || b == 0x7F);
    expected += escapedChar ? std::string("<").append(std::to_string(b)).append(">") : Cp932ToUtf8(ch);
  }
  FUZZ_CHECK(escaped == expected, "escapes made while converting fall on ASCII characters only");

  if (utf8.find(kReplacement) != std::string::npos) return;  // not valid CP932
  std::string back;
  FUZZ_CHECK(Utf8ToCp932(utf8, back), "valid CP932 converts back from its UTF-8");
  FUZZ_CHECK(Cp932ToUtf8(back) == utf8, "valid CP932 converts back to the same characters");
  const std::vector<std::string_view> backChars = Cp932Chars(back);
  FUZZ_CHECK(backChars.size() == chars.size(), "valid CP932 converts back character for character");
  for (std::size_t i = 0; i < chars.size(); ++i) {
    FUZZ_CHECK(backChars[i] == chars[i] || MayHaveTwoForms(chars[i]),
               "valid CP932 converts back to the same bytes, outside the rows coded twice");
  }
}

// The table form and the iconv form of a conversion to CP932 agree: the same
// verdict and, when it is yes, the same bytes, whatever `out` held before.
void CheckTableAgrees(bool (*table)(std::string_view, std::string&), bool (*plain)(std::string_view, std::string&),
                      std::string_view input, const char* what) {
  std::string expected;
  const bool plainOk = plain(input, expected);
  std::string fresh;
  std::string reused = "bytes of an earlier text, longer than most";
  const bool freshOk = table(input, fresh);
  const bool reusedOk = table(input, reused);
  FUZZ_CHECK(freshOk == plainOk && reusedOk == plainOk, what);
  FUZZ_CHECK(!plainOk || (fresh == expected && reused == expected), what);
}

void CheckFromUtf8(std::string_view input) {
  CheckTableAgrees(Utf8ToCp932ByTable, Utf8ToCp932Plain, input, "the table converts UTF-8 to CP932 as iconv does");
  const std::optional<std::vector<char32_t>> decoded = DecodeUtf8(input);
  std::string cp932;
  const bool ok = Utf8ToCp932(input, cp932);
  if (!decoded) {
    FUZZ_CHECK(!ok, "invalid UTF-8 is reported");
    return;
  }
  bool ascii = true;
  for (char32_t cp : *decoded) ascii = ascii && cp < 0x80;
  if (ascii) FUZZ_CHECK(ok && cp932 == input, "ASCII converts to itself");
  if (ok) CheckCanonicalCp932(cp932, decoded->size(), "UTF-8 converts to CP932 that converts back alike");
}

void CheckFromUtf16(std::string_view input) {
  CheckTableAgrees(Utf16LeToCp932ByTable, Utf16LeToCp932Plain, input,
                   "the table converts UTF-16LE to CP932 as iconv does");
  const std::optional<std::vector<char32_t>> decoded = DecodeUtf16Le(input);
  std::string cp932;
  const bool ok = Utf16LeToCp932(input, cp932);
  if (!decoded) {
    FUZZ_CHECK(!ok, "invalid UTF-16 is reported");
    return;
  }
  std::string viaUtf8;
  const bool okViaUtf8 = Utf8ToCp932(EncodeUtf8(*decoded), viaUtf8);
  FUZZ_CHECK(ok == okViaUtf8 && (!ok || cp932 == viaUtf8), "UTF-16 and UTF-8 of the same text convert alike");
  if (ok) CheckCanonicalCp932(cp932, decoded->size(), "UTF-16 converts to CP932 that converts back alike");
}

// The lines a file of `input` gives, its bytes fed in pieces of the sizes
// `nextPiece` picks.
std::vector<std::string> DecodedLines(std::string_view input, InputEncoding choice,
                                      const std::function<std::size_t()>& nextPiece) {
  std::vector<std::string> lines;
  CInputDecoder decoder(choice);
  decoder.BeginSource();
  int64_t lineNumber = 0;
  CLineSplitter splitter([&](std::string_view line) { lines.emplace_back(decoder.Line(line, ++lineNumber)); });
  for (std::size_t pos = 0; pos < input.size();) {
    const std::size_t n = std::min(nextPiece(), input.size() - pos);
    if (!splitter.Feed(decoder.Bytes(input.substr(pos, n)))) break;
    pos += n;
  }
  if (!splitter.Ended()) splitter.Feed(decoder.FinishBytes());
  splitter.Finish();
  decoder.EndSource();
  return lines;
}

void CheckInputDecoder(std::string_view input) {
  fuzz::InputChoices choices(input);
  for (const InputEncoding choice : {InputEncoding::kAuto, InputEncoding::kCp932, InputEncoding::kUtf8}) {
    const std::vector<std::string> whole = DecodedLines(input, choice, [&] { return input.size(); });
    const std::vector<std::string> pieces =
        DecodedLines(input, choice, [&] { return 1 + choices.Next(choices.Next(4) == 0 ? 256 : 4); });
    FUZZ_CHECK(whole == pieces, "the input decoder gives the same lines however the bytes come");
    if (choice == InputEncoding::kCp932) {
      CTextLines lines;
      lines.LoadBytes(input);
      FUZZ_CHECK(whole == std::vector<std::string>(lines.m_Lines.begin(), lines.m_Lines.end()),
                 "read as CP932, a file gives its lines as they stand");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckFromCp932(input);
  CheckFromUtf8(input);
  CheckFromUtf16(input);
  CheckInputDecoder(input);
  return 0;
}
