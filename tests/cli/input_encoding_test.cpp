// numora-cli harvest --input-encoding auto (the default): each file read as
// its byte-order mark or its first non-ASCII line says, and the forced
// choices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "test_support.h"

namespace numora::test {
namespace {

// "0312345678,山田\n045\n" in each encoding.
const std::string kUtf8 = "0312345678,山田\n045\n";
const std::string kCp932 = "0312345678," + Hex("8E 52 93 63") + "\n045\n";
std::string Utf16(bool big) {
  const std::u16string text = u"0312345678,山田\n045\n";
  std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t u : text) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += big ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

struct EncodingCase {
  const char* what;
  const char* choice;  // --input-encoding, or null for the default
  std::string input;
  bool converted;  // 山田 came through as such
  bool reported;
};

TEST(CliHarvestEncoding, EachChoice) {
  const ScratchDir dir;
  CopySample(dir);
  const std::string first = "0312345678,東京,0312345678,山田\n045,横浜,045\n";
  const EncodingCase cases[] = {
      {"UTF-8 without a mark", nullptr, kUtf8, true, false},
      {"UTF-8 with a mark", nullptr, "\xEF\xBB\xBF" + kUtf8, true, false},
      {"CP932", nullptr, kCp932, true, false},
      {"UTF-16LE with a mark", nullptr, Utf16(false), true, false},
      {"UTF-16BE with a mark", nullptr, Utf16(true), true, false},
      {"UTF-8 after ASCII lines", nullptr, "045\n" + kUtf8, true, false},
      {"auto by name", "auto", kUtf8, true, false},
      {"forced cp932 reads UTF-8 as bytes", "cp932", kUtf8, false, false},
      // Kept as its bytes, which are CP932 and so show right; but reported.
      {"forced utf-8 reports CP932", "utf-8", kCp932, true, true},
      {"forced utf-8 reads UTF-16 with a mark", "utf-8", Utf16(false), true, false},
  };
  for (const EncodingCase& c : cases) {
    std::vector<std::string> args = {"harvest"};
    if (c.choice != nullptr) args.insert(args.end(), {"--input-encoding", c.choice});
    const std::string file = dir.Write("in.txt", c.input);
    args.push_back(file);
    const CliResult r = RunCli(args, dir.Path().string());
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out.find("山田") != std::string::npos, c.converted) << c.what << ": " << r.out;
    if (c.converted) {
      EXPECT_NE(r.out.find(c.input.starts_with("045") ? "045,横浜,045\n" + first : first), std::string::npos)
          << c.what << ": " << r.out;
    }
    EXPECT_EQ(r.err.find("harvested unconverted") != std::string::npos, c.reported) << c.what << ": " << r.err;
  }
}

TEST(CliHarvestEncoding, EachFileDecidesForItselfAndReportsItsOwnLines) {
  const ScratchDir dir;
  CopySample(dir);
  // The emoji has no Shift-JIS form: that line is kept as it is and named.
  dir.Write("a.txt", "045,\xF0\x9F\x98\x80\n0312345678,山田\n");
  dir.Write("b.txt", kCp932);
  const CliResult r = RunCli({"harvest", "a.txt", "b.txt"}, dir.Path().string());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("0312345678,東京,0312345678,山田\n0312345678,東京,0312345678,山田\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "numora-cli: a.txt line 1 is not UTF-8 that Shift-JIS can hold; harvested unconverted\n");
}

// The notice names the encoding the line was read in and what the command
// did with it.
TEST(CliHarvestEncoding, TheNoticeNamesTheEncodingReadAndTheCommandsVerb) {
  const ScratchDir dir;
  CopySample(dir);
  dir.Write("format.txt", "03,2-4-4\r\n");
  // 045,😀 and a line end; the emoji has no Shift-JIS form.
  const std::string utf16le("\xFF\xFE" "0\0" "4\0" "5\0" ",\0" "\x3D\xD8\x00\xDE" "\n\0", 16);
  const std::string utf16be("\xFE\xFF" "\0" "0" "\0" "4" "\0" "5" "\0" "," "\xD8\x3D\xDE\x00" "\0\n", 16);
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string input;  // the file, or standard input when args name none
    std::string err;
  } cases[] = {
      {"UTF-16LE", {"harvest", "in.txt"}, utf16le,
       "numora-cli: in.txt line 1 is not UTF-16LE that Shift-JIS can hold; harvested unconverted\n"},
      {"UTF-16BE", {"harvest", "in.txt"}, utf16be,
       "numora-cli: in.txt line 1 is not UTF-16BE that Shift-JIS can hold; harvested unconverted\n"},
      {"UTF-8", {"harvest", "in.txt"}, "045,\xF0\x9F\x98\x80\n",
       "numora-cli: in.txt line 1 is not UTF-8 that Shift-JIS can hold; harvested unconverted\n"},
      {"format, UTF-8", {"format"}, "03\n\xF0\x9F\x98\x80\n",
       "numora-cli: standard input line 2 is not UTF-8 that Shift-JIS can hold; formatted unconverted\n"},
      {"format, UTF-16LE", {"format"}, utf16le,
       "numora-cli: standard input line 1 is not UTF-16LE that Shift-JIS can hold; formatted unconverted\n"},
  };
  for (const auto& c : cases) {
    const bool fromFile = c.args.size() > 1;
    if (fromFile) dir.Write("in.txt", c.input);
    const CliResult r = RunCli(c.args, dir.Path().string(), fromFile ? "" : c.input);
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

TEST(CliHarvestEncoding, HostileUtf16EndsAndShortFiles) {
  const ScratchDir dir;
  CopySample(dir);
  struct Case {
    const char* what;
    std::string input;
    std::string out;
  };
  const Case cases[] = {
      {"odd last byte", std::string("\xFF\xFE" "0\x00" "3\x00" "\n\x00" "4", 9), "03,東京,03\n"},
      {"lone surrogate", std::string("\xFF\xFE" "0\x00" "3\x00" "\x00\xD8" "\n\x00", 10), "03\xEF\xBF\xBD"},
      {"two bytes only", "03", "03,東京,03\n"},
      {"a mark alone", "\xEF\xBB\xBF", ""},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli({"harvest", dir.Write("in.txt", c.input)}, dir.Path().string());
    EXPECT_LE(r.status, 1) << c.what;
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.what << ": " << r.out;
  }
}

}  // namespace
}  // namespace numora::test
