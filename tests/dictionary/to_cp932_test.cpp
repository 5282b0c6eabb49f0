// UTF-8 and UTF-16LE to CP932: what the conversion gives, and the table that
// converts bulk text held to iconv, the form it is built from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "encoding.h"

namespace numora {
namespace {

using namespace std::string_literals;

std::string Utf8Of(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

std::string Utf16LeOf(char32_t cp) {
  std::string out;
  const auto unit = [&out](char32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  if (cp < 0x10000) {
    unit(cp);
  } else {
    unit(0xD800 + ((cp - 0x10000) >> 10));
    unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
  }
  return out;
}

using Conversion = bool (*)(std::string_view, std::string&);

// The text copied to a block of its own size, so that under AddressSanitizer
// a read past its end is an error, at `start` bytes into the block.
struct OwnBlock {
  OwnBlock(const std::string& text, std::size_t start = 0)
      : block(std::make_unique<char[]>(start + text.size())), view(block.get() + start, text.size()) {
    std::copy(text.begin(), text.end(), block.get() + start);
  }
  std::unique_ptr<char[]> block;
  std::string_view view;
};

// Whether the table form and the iconv form give the same verdict and, when
// it is yes, the same bytes; `out` for the table starts with leftovers of
// an earlier text, which must not show.
::testing::AssertionResult Agree(Conversion table, Conversion plain, const std::string& text, std::size_t start = 0) {
  const OwnBlock copy(text, start);
  std::string expected = "leftover";
  const bool plainOk = plain(copy.view, expected);
  std::string got = "leftover bytes of an earlier, longer text";
  const bool tableOk = table(copy.view, got);
  if (plainOk != tableOk) return ::testing::AssertionFailure() << "iconv says " << plainOk << ", the table " << tableOk;
  if (plainOk && got != expected) return ::testing::AssertionFailure() << "the bytes differ";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult AgreeUtf8(const std::string& text, std::size_t start = 0) {
  return Agree(Utf8ToCp932ByTable, Utf8ToCp932Plain, text, start);
}
::testing::AssertionResult AgreeUtf16(const std::string& text, std::size_t start = 0) {
  return Agree(Utf16LeToCp932ByTable, Utf16LeToCp932Plain, text, start);
}

struct Case {
  std::string utf8;
  bool ok;
  std::string cp932;
};

// Every way in: the one that picks, the table and iconv.
void ExpectAllForms(const Case& c) {
  for (const Conversion convert : {Utf8ToCp932, Utf8ToCp932ByTable, Utf8ToCp932Plain}) {
    std::string out;
    EXPECT_EQ(convert(c.utf8, out), c.ok) << testing::PrintToString(c.utf8);
    if (c.ok) {
      EXPECT_EQ(out, c.cp932) << testing::PrintToString(c.utf8);
    }
  }
}

TEST(Utf8ToCp932, Characters) {
  const Case cases[] = {
      {"", true, ""},
      {"abc\\~", true, "abc\\~"},                                        // ASCII as it is
      {std::string("a\0b", 3), true, std::string("a\0b", 3)},            // NUL is a character too
      {"\xE5\xB1\xB1\xE7\x94\xB0", true, "\x8E\x52\x93\x63"},            // 山田
      {"03-\xE6\x9D\xB1\xE4\xBA\xAC", true, "03-\x93\x8C\x8B\x9E"},      // ASCII, then 東京
      {"\xEF\xBD\xB1", true, "\xB1"},                                    // half-width katakana
      {"\xE2\x91\xA0", true, "\x87\x40"},                                // a circled one
      {"\xE9\xAB\x99", true, "\xFB\xFC"},                                // 髙, an IBM extension
      // Characters that share a code with another.
      {"\xE3\x80\x9C", true, "\x81\x60"},                                // WAVE DASH
      {"\xEF\xBD\x9E", true, "\x81\x60"},                                // FULLWIDTH TILDE
      {"\xE2\x88\xA5", true, "\x81\x61"},                                // PARALLEL TO
      {"\xE2\x80\x96", true, "\x81\x61"},                                // DOUBLE VERTICAL LINE
      {"\xEF\xBC\x8D", true, "\x81\x7C"},                                // FULLWIDTH HYPHEN-MINUS
      {"\xE2\x88\x92", true, "\x81\x7C"},                                // MINUS SIGN
      {"\xC2\xA5", true, "\x5C"},                                        // YEN SIGN
      {"\xE2\x80\xBE", true, "\x7E"},                                    // OVERLINE
      {"\xC2\xA2\xEF\xBF\xA0", true, "\x81\x91\x81\x91"},                // CENT SIGN, FULLWIDTH CENT SIGN
      // Characters CP932 lacks.
      {"\xC3\xA9", false, ""},                                           // é
      {"\xE2\x82\xAC", false, ""},                                       // €
      {"tel \xF0\x9F\x98\x80", false, ""},                               // an emoji
      {"\xF0\xA0\x80\x8B", false, ""},                                   // a CJK character above the plane
      // Tag characters, which iconv would drop without a word: the line
      // they are in must keep its bytes, not lose them.
      {"0312345678\xF3\xA0\x80\x81", false, ""},                         // LANGUAGE TAG
      {"\xF3\xA0\x81\xBF", false, ""},                                   // CANCEL TAG
  };
  for (const Case& c : cases) ExpectAllForms(c);
}

// Bytes that are no UTF-8 (IsValidUtf8's rule), alone and among characters:
// every form says no.
TEST(Utf8ToCp932, InvalidUtf8) {
  const std::string invalid[] = {
      "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xE0\x9F\xBF", "\xF0\x80\x80\xAF", "\xF0\x8F\xBF\xBF",  // overlong
      "\xED\xA0\x80", "\xED\xBF\xBF", "\xED\xA0\xBD\xED\xB8\x80",                                      // surrogates
      "\xE5\xB1", "\xE5", "\xC3", "\xF0\x9F\x98", "\xF0\x9F", "\xF0",                                 // cut short
      "\xE5\xB1" "A", "\xC3" "A", "\xF0\x9F\x98" "A", "\xE5\xE5\xB1\xB1",                              // cut by another byte
      "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF7\xBF\xBF\xBF", "\xF8\x88\x80\x80\x80",             // above U+10FFFF
      "\xFC\x84\x80\x80\x80\x80",
      "\x80", "\xBF", "\xE5\xB1\xB1\xB1", "\xFE", "\xFF",                                              // stray bytes
  };
  for (const std::string& bad : invalid) {
    ASSERT_FALSE(IsValidUtf8(bad)) << testing::PrintToString(bad);
    for (const std::string& text : {bad, "a" + bad, bad + "a", std::string(16, 'a') + bad,
                                    std::string(15, 'a') + bad + std::string(20, 'b'), "\xE5\xB1\xB1" + bad,
                                    bad + "\xE5\xB1\xB1"}) {
      ExpectAllForms({text, false, ""});
      ASSERT_TRUE(AgreeUtf8(text));
    }
  }
}

TEST(Utf16LeToCp932, Characters) {
  const Case cases[] = {
      {""s, true, ""s},
      {"a\0b\0\0\0"s, true, "ab\0"s},
      {"\x71\x5C\x30\x75"s, true, "\x8E\x52\x93\x63"s},           // 山田
      {"\x1C\x30\x5E\xFF"s, true, "\x81\x60\x81\x60"s},           // WAVE DASH, FULLWIDTH TILDE
      {"\xA5\x00"s, true, "\x5C"s},                                  // YEN SIGN
      {"\xE9\x00"s, false, ""s},                                      // é
      {"\x3D\xD8\x00\xDE"s, false, ""s},                              // an emoji, as a pair
      {"\x3D\xD8"s, false, ""s},                                      // half a pair
      {"\x00\xDE\x3D\xD8"s, false, ""s},                              // the halves the wrong way round
      {"\x3D\xD8" "a\x00"s, false, ""s},                              // a high half before no low half
      {"\x71\x5C\x30"s, false, ""s},                                  // a unit cut short
  };
  for (const Case& c : cases) {
    for (const Conversion convert : {Utf16LeToCp932, Utf16LeToCp932ByTable, Utf16LeToCp932Plain}) {
      std::string out;
      EXPECT_EQ(convert(c.utf8, out), c.ok) << testing::PrintToString(c.utf8);
      if (c.ok) {
      EXPECT_EQ(out, c.cp932) << testing::PrintToString(c.utf8);
    }
    }
  }
}

// The table against iconv for every scalar value, one at a time: alone (the
// last bytes of a text), after a group of ASCII and between characters;
// and its UTF-16LE form the same way.
TEST(Utf8ToCp932, TableAgreesWithIconvOnEveryCharacter) {
  const std::string ascii(17, '0');
  const std::string kanji = "\xE5\xB1\xB1";
  const std::string kanji16 = "\x71\x5C";
  std::size_t converted = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string utf8 = Utf8Of(cp);
    ASSERT_TRUE(AgreeUtf8(utf8)) << std::hex << "U+" << static_cast<uint32_t>(cp);
    ASSERT_TRUE(AgreeUtf8(ascii + utf8 + kanji, cp % 16)) << std::hex << "U+" << static_cast<uint32_t>(cp);
    const std::string utf16 = Utf16LeOf(cp);
    ASSERT_TRUE(AgreeUtf16(utf16)) << std::hex << "U+" << static_cast<uint32_t>(cp);
    ASSERT_TRUE(AgreeUtf16(kanji16 + utf16 + "a\0"s)) << std::hex << "U+" << static_cast<uint32_t>(cp);
    std::string out;
    if (Utf8ToCp932Plain(utf8, out)) ++converted;
  }
  // CP932 has a few thousand characters; iconv passes over more than none.
  EXPECT_GT(converted, 7000u);
}

// Every text of two bytes and every text of three that begins with the lead
// byte of a three-byte character, alone and after ASCII; four-byte forms
// with every second byte.
TEST(Utf8ToCp932, TableAgreesWithIconvOnShortTexts) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string two = {static_cast<char>(a), static_cast<char>(b)};
      ASSERT_TRUE(AgreeUtf8(two)) << std::hex << a << " " << b;
      ASSERT_TRUE(AgreeUtf8("0123456789abcdef" + two)) << std::hex << a << " " << b;
      ASSERT_TRUE(AgreeUtf16(two)) << std::hex << a << " " << b;
    }
  }
  for (int a = 0xE0; a <= 0xEF; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (int c = 0; c < 256; ++c) {
        const std::string three = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
        ASSERT_TRUE(AgreeUtf8(three)) << std::hex << a << " " << b << " " << c;
      }
    }
  }
  const int others[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0xBF, 0xC0, 0xFF};
  for (int a = 0xF0; a <= 0xF7; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (const int c : others) {
        for (const int d : others) {
          const std::string four = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                                    static_cast<char>(d)};
          ASSERT_TRUE(AgreeUtf8(four)) << std::hex << a << " " << b << " " << c << " " << d;
          ASSERT_TRUE(AgreeUtf8(four + "0123456789abcdef")) << std::hex << a << " " << b << " " << c << " " << d;
        }
      }
    }
  }
}

// Texts that mix ASCII runs of every length with Japanese, characters coded
// alike, ones iconv drops, and now and then one it refuses or bytes that are
// no UTF-8: every stretch of up to 40 bytes from every offset and every
// start within a group, longer texts of every length up to a few thousand
// bytes, and random bytes.
TEST(Utf8ToCp932, TableAgreesWithIconvOnMixedTexts) {
  const std::string pieces[] = {
      "0662053907,",                                              // ASCII
      "\xE5\xA4\xA7\xE9\x98\xAA\xE5\xB8\x82",                     // 大阪市
      "\xE3\x82\xAB\xE3\x82\xBF\xE3\x82\xAB\xE3\x83\x8A",         // カタカナ
      "\xEF\xBD\xB1\xEF\xBD\xB2",                                 // half-width katakana
      "\xE3\x80\x9C\xEF\xBD\x9E\xC2\xA5\xE2\x80\xBE",             // characters coded alike
      "\xE9\xAB\x99\xE2\x91\xA0",                                 // 髙, ①
      "abcdefghijklmnopqrstuvwxyz0123456789",                     // a run longer than two groups
      "a", "\\", "\x7F",
  };
  const std::string rare[] = {
      "\xC3\xA9",           // é: none in CP932
      "\xF0\x9F\x98\x80",   // an emoji: none either
      "\xF3\xA0\x80\x81",   // a tag character: none either
      "\xE5\xB1",           // cut short
      "\xED\xA0\x80",       // a surrogate
      "\xC0\xAF",           // overlong
      "\x80",               // a stray byte
  };
  uint64_t state = 11;
  const auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  };
  const auto makeText = [&](std::size_t size, bool withRare) {
    std::string text;
    while (text.size() < size) {
      text += withRare && next() % 40 == 0 ? rare[next() % std::size(rare)] : pieces[next() % std::size(pieces)];
    }
    return text;
  };
  for (const bool withRare : {false, true}) {
    const std::string mixed = makeText(600, withRare);
    for (std::size_t length = 0; length <= 40; ++length) {
      for (std::size_t at = 0; at + length <= mixed.size(); ++at) {
        for (std::size_t start = 0; start < 16; ++start) {
          ASSERT_TRUE(AgreeUtf8(mixed.substr(at, length), start)) << at << " " << length << " " << start;
        }
      }
    }
    const std::string longText = makeText(10000, withRare);
    for (std::size_t length = 41; length <= 3000; ++length) {
      ASSERT_TRUE(AgreeUtf8(longText.substr(0, length), length % 16)) << length;
    }
    ASSERT_TRUE(AgreeUtf8(longText));
  }
  // Whole texts of characters CP932 has convert, so the comparison above
  // did not pass on refusals alone.
  std::string out;
  EXPECT_TRUE(Utf8ToCp932ByTable(makeText(1000, false), out));
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int length = static_cast<int>(next() % 48);
    for (int k = 0; k < length; ++k) {
      // Bytes most often from the ranges UTF-8 uses, so that some of them
      // are characters.
      const uint64_t kind = next() % 4;
      const auto byte = static_cast<unsigned char>(next());
      text.push_back(static_cast<char>(kind == 0 ? byte : kind == 1 ? (byte & 0x7F) : kind == 2 ? 0x80 | (byte & 0x3F) : 0xE0 | (byte & 0x0F)));
    }
    ASSERT_TRUE(AgreeUtf8(text)) << round;
    ASSERT_TRUE(AgreeUtf16(text)) << round;
  }
}

// The UTF-16LE form of mixed texts: pairs above the plane (refused), halves
// alone, BMP characters and ASCII, at every stretch.
TEST(Utf16LeToCp932, TableAgreesWithIconvOnMixedTexts) {
  const std::string pieces[] = {
      "0\x00" "6\x00" ",\x00"s,         // ASCII
      "\x27\x59\x2A\x96"s,              // 大阪
      "\x1C\x30\x5E\xFF\xA5\x00"s,      // characters coded alike
      "\x40\xDB\x01\xDC"s,              // a tag character, as a pair
      "\x3D\xD8\x00\xDE"s,              // an emoji
      "\x00\xD8"s, "\x00\xDC"s,         // halves alone
      "\xE9\x00"s,                      // é
      "\x00\x00"s,
  };
  std::string mixed;
  uint64_t state = 5;
  while (mixed.size() < 400) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    mixed += pieces[(state >> 33) % std::size(pieces)];
  }
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t at = 0; at + length <= mixed.size(); ++at) {
      ASSERT_TRUE(AgreeUtf16(mixed.substr(at, length))) << at << " " << length;
    }
  }
}

// A string converted into again keeps its storage when it is large enough,
// and holds only the new text.
TEST(Utf8ToCp932, ReusesTheOutputsStorage) {
  std::string out;
  out.reserve(1000);
  const char* const storage = out.data();
  for (const std::string& text : {std::string(600, 'a'), "\xE5\xB1\xB1\xE7\x94\xB0"s, "x"s, ""s}) {
    ASSERT_TRUE(Utf8ToCp932ByTable(text, out));
    EXPECT_EQ(out.data(), storage);
    std::string expected;
    ASSERT_TRUE(Utf8ToCp932Plain(text, expected));
    EXPECT_EQ(out, expected);
  }
  ASSERT_TRUE(Utf16LeToCp932ByTable("\x71\x5C\x30\x75"s, out));
  EXPECT_EQ(out.data(), storage);
  EXPECT_EQ(out, "\x8E\x52\x93\x63");
}

// Several threads convert at once from the process's first use of the
// table on, as harvest workers do.
TEST(Utf8ToCp932, TableFromSeveralThreadsAtOnce) {
  std::vector<std::string> lines;
  std::vector<std::string> expected;
  for (int k = 0; k < 200; ++k) {
    lines.push_back("\xE5\xB1\xB1\xE7\x94\xB0 " + std::to_string(k) + ",03-1234-5678,\xE3\x80\x9C" +
                    std::string(static_cast<std::size_t>(k % 20), 'x') + "\xEF\xBD\xB1");
    expected.emplace_back();
    ASSERT_TRUE(Utf8ToCp932Plain(lines.back(), expected.back()));
  }
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::string out;
      for (int round = 0; round < 20; ++round) {
        for (std::size_t k = 0; k < lines.size(); ++k) {
          if (!Utf8ToCp932ByTable(lines[k], out) || out != expected[k]) ++wrong[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(std::count(wrong.begin(), wrong.end(), 0), 8);
}

}  // namespace
}  // namespace numora
