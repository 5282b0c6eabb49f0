// The text rules: lines, separators and quoted fields, and the two group
// kernels held against each other and against plain byte-by-byte forms.
#include "text_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "cp932.h"
#include "test_support.h"

namespace numora {
namespace {

using text_scan::PortableGroup;
using text_scan::SourceLine;
using Lines = std::vector<std::string>;

// Lines the plain way: one LF at a time, with the CR before it dropped.
Lines PlainLines(std::string_view bytes) {
  std::string_view text = bytes.substr(0, std::min(bytes.find('\x1A'), bytes.size()));
  Lines lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) {
      lines.emplace_back(text);
      break;
    }
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    text.remove_prefix(lf + 1);
  }
  return lines;
}

struct LinesCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

TEST(TextScan, LineRules) {
  const LinesCase cases[] = {
      {"Empty", "", {}},
      {"OnlyLineEnd", "\r\n", {""}},
      {"OnlyLf", "\n", {""}},
      {"CrLf", "03,A\r\n06,B\r\n", {"03,A", "06,B"}},
      {"NoFinalLineEnd", "03,A\r\n06,B", {"03,A", "06,B"}},
      {"EmptyLinesInMiddle", "a\n\n\nb\n", {"a", "", "", "b"}},
      {"LoneCrStays", "a\rb\nc\r", {"a\rb", "c\r"}},
      {"CrCrLfKeepsOneCr", "a\r\r\nb", {"a\r", "b"}},
      {"CtrlZEndsTextMidLine", "a\nbc\x1A" "de\nf\n", {"a", "bc"}},
      {"CtrlZAtStart", "\x1A" "abc\n", {}},
      {"NulIsAnOrdinaryByte", std::string("a\0b\n\0\n", 6), {std::string("a\0b", 3), std::string(1, '\0')}},
      {"LeadByteBeforeLfIsNotJoined", "\x82\nx", {"\x82", "x"}},
      {"LongerThanAGroup", "0123456789abcdefghij\r\n0123456789abcdef\r\n", {"0123456789abcdefghij", "0123456789abcdef"}},
  };
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(PlainLines(c.bytes), c.lines);
    const std::string_view text = text_scan::ReadableText(c.bytes);
    Lines seen;
    EXPECT_EQ(text_scan::ForEachLine(text, [&](std::string_view line) { seen.emplace_back(line); }), c.lines.size());
    EXPECT_EQ(seen, c.lines);
    EXPECT_EQ(text_scan::CountLines(text), c.lines.size());
  }
}

// Random groups of bytes near the searched ones: each kernel marks exactly
// the bytes equal to the one searched for.
TEST(TextScan, GroupKernelsMarkExactlyTheMatchingBytes) {
  const std::string_view alphabet("\n,\x0B\x2D\x8A\xAC\0\xFF\x0A\x2C" "a", 11);
  test::RandomTexts texts(4321);
  for (int round = 0; round < 20000; ++round) {
    std::string block = texts.Next(alphabet, 17);
    block.resize(16, ',');
    for (const char c : {'\n', ',', '\0', '\xFF'}) {
      uint32_t plain = 0;
      for (std::size_t i = 0; i < 16; ++i) plain |= static_cast<uint32_t>(block[i] == c) << i;
      const uint32_t portable = PortableGroup(block.data()).Match(c) | PortableGroup(block.data() + 8).Match(c) << 8;
      ASSERT_EQ(portable, plain) << round;
      const uint32_t chosen = text_scan::ScanGroup::kWidth == 16
                                  ? text_scan::ScanGroup(block.data()).Match(c)
                                  : portable;
      ASSERT_EQ(chosen, plain) << round;
    }
  }
}

// Every byte value in every place: each kernel marks exactly the bytes that
// are not ASCII, and those below a limit.
TEST(TextScan, GroupKernelsMarkExactlyTheClassifiedBytes) {
  struct Mark {
    const char* what;
    bool (*plain)(unsigned char);
    uint32_t (*portable)(const PortableGroup&);
    uint32_t (*chosen)(const text_scan::ScanGroup&);
  };
  const Mark marks[] = {
      {"non-ASCII", [](unsigned char b) { return b >= 0x80; }, [](const PortableGroup& g) { return g.NonAscii(); },
       [](const text_scan::ScanGroup& g) { return g.NonAscii(); }},
      {"below 0x01", [](unsigned char b) { return b < 0x01; }, [](const PortableGroup& g) { return g.Below(0x01); },
       [](const text_scan::ScanGroup& g) { return g.Below(0x01); }},
      {"below 0x20", [](unsigned char b) { return b < 0x20; }, [](const PortableGroup& g) { return g.Below(0x20); },
       [](const text_scan::ScanGroup& g) { return g.Below(0x20); }},
      {"below 0x80", [](unsigned char b) { return b < 0x80; }, [](const PortableGroup& g) { return g.Below(0x80); },
       [](const text_scan::ScanGroup& g) { return g.Below(0x80); }},
      {"lead range", [](unsigned char b) { return cp932::IsLeadByte(b); },
       [](const PortableGroup& g) { return g.LeadBytes(); },
       [](const text_scan::ScanGroup& g) { return g.LeadBytes(); }},
  };
  for (int value = 0; value < 256; ++value) {
    for (std::size_t place = 0; place < 16; ++place) {
      std::string block(16, ' ');
      block[place] = static_cast<char>(value);
      block[(place + 5) % 16] = static_cast<char>(255 - value);
      for (const Mark& m : marks) {
        uint32_t plain = 0;
        for (std::size_t i = 0; i < 16; ++i) plain |= static_cast<uint32_t>(m.plain(static_cast<unsigned char>(block[i]))) << i;
        const uint32_t portable = m.portable(PortableGroup(block.data())) | m.portable(PortableGroup(block.data() + 8)) << 8;
        ASSERT_EQ(portable, plain) << m.what << " " << value << " at " << place;
        if (text_scan::ScanGroup::kWidth == 16) {
          ASSERT_EQ(m.chosen(text_scan::ScanGroup(block.data())), plain) << m.what << " " << value << " at " << place;
        }
      }
    }
  }
}

// Every separator of `line` as the character walk finds them, one search
// after the other.
std::vector<std::size_t> WalkedSeparators(std::string_view line) {
  std::vector<std::size_t> separators;
  for (std::size_t pos = cp932::FindChar(line, ','); pos != std::string_view::npos;
       pos = cp932::FindChar(line, ',', pos + 1)) {
    separators.push_back(pos);
  }
  return separators;
}

// The separators both kernels find in one pass, and the byte-by-byte form,
// are the ones of the character walk.
void ExpectSeparatorsOfTheCharacterWalk(std::string_view line) {
  const std::vector<std::size_t> walked = WalkedSeparators(line);
  std::vector<std::size_t> found[3];
  text_scan::ForEachSeparator<PortableGroup>(line, [&](std::size_t pos) { found[0].push_back(pos); });
  text_scan::ForEachSeparator(line, [&](std::size_t pos) { found[1].push_back(pos); });
  text_scan::ForEachSeparatorBytewise(line, [&](std::size_t pos) { found[2].push_back(pos); });
  for (const std::vector<std::size_t>& separators : found) {
    ASSERT_EQ(separators, walked) << ::testing::PrintToString(std::string(line));
  }
}

// The second bytes a group marks at once are those the byte-by-byte reading
// of its characters finds, for every set of lead-range bytes and either
// state carried in, with the state carried out.
TEST(TextScan, SecondBytesOfEveryGroup) {
  for (uint32_t leads = 0; leads < (1u << 16); ++leads) {
    for (const uint32_t carried : {0u, 1u}) {
      ASSERT_EQ(text_scan::SecondBytes(leads, carried), text_scan::SecondBytesBitwise(leads, carried, 16))
          << leads << " " << carried;
    }
  }
}

// Lines of every length across the groups' widths, with runs of lead-range
// bytes before commas (odd runs swallow the comma, even runs do not), commas
// that begin a line, a lead byte alone at the end, and lines of nothing
// but lead bytes and commas.
TEST(TextScan, SeparatorsAcrossGroupBoundaries) {
  const std::string_view fills[] = {"a", ",", "\x81", "\x81,", ",\x81", "\x81\x81,", "\x9F\xE0\xFC,",
                                    "\x81\x81\x81,", "\x82\x40,a", "\xA0,\xFD,\x80,\xFF,"};
  for (const std::string_view fill : fills) {
    std::string line;
    while (line.size() < 3 * 16 + 2) {
      line.append(fill);
      for (const std::string& text : {line, line + "\x81", "a" + line, "\x81" + line, line.substr(1)}) {
        ExpectSeparatorsOfTheCharacterWalk(text);
      }
    }
  }
  // A run of lead-range bytes of every length before a comma, at every place
  // in a line of every length up to three groups.
  for (std::size_t length = 1; length <= 3 * 16 + 1; ++length) {
    for (std::size_t run = 0; run < length; ++run) {
      for (std::size_t at = 0; at + run < length; ++at) {
        std::string line(length, 'x');
        std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(at), run, '\x88');
        line[at + run] = ',';
        line.back() = ',';
        ExpectSeparatorsOfTheCharacterWalk(line);
      }
    }
  }
}

// Both kernels must split lines as the plain form does and find the
// separators the character walk finds, also where a group ends inside a
// double-byte character or between a CR and its LF.
TEST(TextScan, BothKernelsAgreeWithThePlainForms) {
  const std::string_view alphabet(",\x81\x9F\xE0\xFC\x40" "1\xB1\0,\r\n", 12);
  test::RandomTexts texts(777);
  for (int round = 0; round < 3000; ++round) {
    const std::string in = texts.Next(alphabet, 70);
    const Lines lines = PlainLines(in);
    std::vector<SourceLine> seen[2];
    const std::size_t counts[2] = {
        text_scan::ForEachSourceLine<PortableGroup>(in, [&](const SourceLine& l) { seen[0].push_back(l); }),
        text_scan::ForEachSourceLine(in, [&](const SourceLine& l) { seen[1].push_back(l); }),
    };
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(counts[k], lines.size()) << round;
      ASSERT_EQ(seen[k].size(), lines.size()) << round;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& text = lines[i];
        ASSERT_EQ(seen[k][i].text, text) << round;
        ASSERT_EQ(seen[k][i].anyCommaByte, text.find(',') != std::string::npos) << round;
        const std::size_t first = cp932::FindChar(text, ',');
        ASSERT_EQ(seen[k][i].comma1, first) << round;
        if (first != std::string::npos) {
          ASSERT_EQ(seen[k][i].comma2, cp932::FindChar(text, ',', first + 1)) << round;
        }
        ExpectSeparatorsOfTheCharacterWalk(text);
      }
    }
    Lines ended[2];
    const std::size_t rests[2] = {
        text_scan::ForEachEndedLine<PortableGroup>(in, [&](std::string_view l) { ended[0].emplace_back(l); }),
        text_scan::ForEachEndedLine(in, [&](std::string_view l) { ended[1].emplace_back(l); }),
    };
    EXPECT_EQ(ended[0], ended[1]) << round;
    EXPECT_EQ(rests[0], rests[1]) << round;
    EXPECT_EQ(text_scan::EndOfEndedLines(in), rests[1]) << round;
    EXPECT_EQ(text_scan::CountLines<PortableGroup>(in), lines.size()) << round;
    EXPECT_EQ(text_scan::CountLines(in), lines.size()) << round;
    // Five copies reach past the four groups counted at once, with a rest.
    for (const std::string& text : {in, in + in + in + in + in}) {
      const std::array<std::size_t, 2> plain = {static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')),
                                                static_cast<std::size_t>(std::count(text.begin(), text.end(), ','))};
      EXPECT_EQ(text_scan::CountEach<PortableGroup>(text, {'\n', ','}), plain) << round;
      EXPECT_EQ(text_scan::CountEach(text, {'\n', ','}), plain) << round;
      const std::size_t bound = std::min(PlainLines(text).size(), plain[1]);
      EXPECT_EQ(text_scan::PairLinesBound<PortableGroup>(text), bound) << round;
      EXPECT_EQ(text_scan::PairLinesBound(text), bound) << round;
    }
  }
}

// Long runs of one byte fill every counter of a tally: counts stay exact
// past the groups a tally can hold, at every length around a group's width.
TEST(TextScan, CountsOfLongTexts) {
  test::RandomTexts texts(99);
  for (const std::size_t length : {4079u, 4080u, 4081u, 8160u, 8177u, 40000u}) {
    for (const std::string& text : {std::string(length, '\n'), std::string(length, ','),
                                    texts.Next(std::string_view("\n,a\x82", 4), length) + std::string(length, ',')}) {
      const std::array<std::size_t, 2> plain = {static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')),
                                                static_cast<std::size_t>(std::count(text.begin(), text.end(), ','))};
      EXPECT_EQ(text_scan::CountEach<PortableGroup>(text, {'\n', ','}), plain) << length;
      EXPECT_EQ(text_scan::CountEach(text, {'\n', ','}), plain) << length;
      EXPECT_EQ(text_scan::CountByte(text, ','), plain[1]) << length;
    }
  }
}

TEST(TextScan, FieldsPastTheLastSeparator) {
  const std::size_t seps[] = {1, 3};
  EXPECT_EQ(text_scan::RawField("a,b,c", seps, 0), "a");
  EXPECT_EQ(text_scan::RawField("a,b,c", seps, 1), "b");
  EXPECT_EQ(text_scan::RawField("a,b,c", seps, 2), "c");
  EXPECT_EQ(text_scan::RawField("a,b,c", std::span(seps, 1), 1), "b,c");
  EXPECT_EQ(text_scan::RawField("a,b,c", std::span(seps, 1), 5), "b,c");
  EXPECT_EQ(text_scan::RawField("abc", {}, 3), "abc");
  std::string buffer;
  EXPECT_EQ(text_scan::FieldText("abc", buffer), "abc");
  EXPECT_TRUE(buffer.empty());  // nothing to strip, nothing copied
  EXPECT_EQ(text_scan::FieldText("\" x \"", buffer), "x");
}

struct StripCase {
  const char* in;
  const char* out;
};

TEST(StripQuotes, Table) {
  const StripCase cases[] = {
      {"", ""},
      {"\"abc\"", "abc"},
      {"\"  abc  \"", "abc"},
      {" abc ", " abc "},  // no quotes: blanks stay
      {"\"", ""},
      {"\"\"", ""},
      {"\"\"abc\"\"", "\"abc\""},
      {"abc\"", "abc"},
      {" \"abc\"", " \"abc"},  // the leading quote is not first: only the trailing one goes
      {"\"\t\r\n\v\fabc", "abc"},
      {"a\"b", "a\"b"},
      // 　 (ideographic space, 81 40) is not white space and is never cut.
      {"\"\x81\x40x\x81\x40\"", "\x81\x40x\x81\x40"},
      // The blank before the trailing quote is the second byte of a double-byte
      // character (invalid, but it must not be cut on its own).
      {"\"\x81 \"", "\x81 "},
  };
  for (const StripCase& c : cases) EXPECT_EQ(StripQuotes(c.in), c.out) << "input: " << c.in;
}

}  // namespace
}  // namespace numora
