// The output formats of the row-printing commands: each format's escaping,
// the default output unchanged, and what Python's csv and json modules make
// of the new formats.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "encoding.h"
#include "row_format.h"

namespace numora {
namespace {

using test::Hex;
using test::RunCli;
using test::ScratchDir;
using test::ShellQuote;

struct EscapeCase {
  const char* what;
  std::string field;  // CP932 bytes
  std::string csv;
  std::string tsv;
  std::string json;
};

TEST(RowFormat, EscapingOfEachFormat) {
  // 表 is 95 5C: its second byte is a backslash, which no format may touch.
  const std::string hyou = Hex("95 5C");
  const EscapeCase cases[] = {
      {"plain", "0312345678", "0312345678", "0312345678", "0312345678"},
      {"empty", "", "", "", ""},
      {"comma", "a,b", "\"a,b\"", "a,b", "a,b"},
      {"quotes", "say \"hi\"", "\"say \"\"hi\"\"\"", "say \"hi\"", "say \\\"hi\\\""},
      {"CR and LF", "a\r\nb", "\"a\r\nb\"", "a\\r\\nb", "a\\r\\nb"},
      {"tab", "a\tb", "a\tb", "a\\tb", "a\\tb"},
      {"backslash", "a\\b", "a\\b", "a\\\\b", "a\\\\b"},
      {"leading space", " a", "\" a\"", " a", " a"},
      {"trailing space", "a ", "\"a \"", "a ", "a "},
      {"space inside", "a b", "a b", "a b", "a b"},
      {"double-byte character with a backslash byte", hyou + ",", "\"" + hyou + ",\"", hyou + ",", hyou + ","},
      {"lone lead byte before a backslash", "\x81" "\x5C", "\x81\x5C", "\x81\x5C", "\x81\x5C"},
      {"lone lead byte before a quote", "\x81\"", "\"\x81\"\"\"", "\\x81\"", "\x81\\\""},
      // Kept, TSV's backslash would pair with it: 82 5C 74 is also what 82 5C 74 gives.
      {"lone lead byte before a tab", "\x82\tA", "\x82\tA", "\\x82\\tA", "\x82\\tA"},
      {"lone lead byte at the end", "A\xE0", "A\xE0", "A\\xe0", "A\xE0"},
      {"control bytes and NUL", std::string("a\x01\x7F\0b", 5), std::string("a\x01\x7F\0b", 5),
       std::string("a\x01\x7F\0b", 5), "a\\u0001\\u007f\\u0000b"},
  };
  for (const EscapeCase& c : cases) {
    std::string csv, tsv, json;
    cli::AppendCsvField(csv, c.field);
    cli::AppendTsvField(tsv, c.field);
    cli::AppendJsonString(json, c.field);
    EXPECT_EQ(csv, c.csv) << c.what;
    EXPECT_EQ(tsv, c.tsv) << c.what;
    EXPECT_EQ(json, c.json) << c.what;
  }
}

std::string AsHex(std::string_view bytes) {
  std::string hex;
  for (const char c : bytes) {
    static const char kDigits[] = "0123456789abcdef";
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0xF];
    hex += ' ';
  }
  return hex;
}

// In the stored bytes (--cp932) two different fields never come out alike:
// every short field over the bytes that meet at a character's edge.
TEST(RowFormat, DifferentFieldsNeverEscapeAlikeInCp932) {
  const std::string_view alphabet("\x82\\\t\"tnx8A,\xE0\x40", 12);
  std::vector<std::string> fields{""};
  for (std::size_t from = 0, length = 1; length <= 4; ++length) {
    const std::size_t to = fields.size();
    for (std::size_t i = from; i < to; ++i) {
      for (const char c : alphabet) fields.push_back(fields[i] + c);
    }
    from = to;
  }
  using Append = void (*)(std::string&, std::string_view, bool);
  for (const Append append : {Append{cli::AppendCsvField}, Append{cli::AppendTsvField}}) {
    std::map<std::string, std::string> seen;
    for (const std::string& field : fields) {
      std::string out;
      append(out, field, false);
      const auto [it, fresh] = seen.emplace(out, field);
      EXPECT_TRUE(fresh) << AsHex(field) << " and " << AsHex(it->second) << " both give " << AsHex(out);
    }
  }
}

TEST(RowFormat, AStrayLeadByteBoundForUtf8BecomesNoCharacter) {
  const std::string hyou = Hex("95 5C");
  std::string csv, tsv, json;
  cli::AppendCsvField(csv, "\x81\"" + hyou, true);
  cli::AppendTsvField(tsv, "\x81\t" + hyou, true);
  cli::AppendJsonString(json, "\x81\"" + hyou, true);
  // A quote never pairs with a lead byte: CSV keeps the byte.
  EXPECT_EQ(csv, "\"\x81\"\"" + hyou + "\"");
  EXPECT_EQ(tsv, "\xFF\\t" + hyou);
  EXPECT_EQ(json, "\xFF\\\"" + hyou);
}

// The escapers skip plain runs a group of bytes at a time; over long random
// fields, with lead bytes, escapes and group edges anywhere, they must write
// what the byte-by-byte form writes.
TEST(RowFormat, GroupScanEscapesAsTheBytewiseFormDoes) {
  const std::string_view alphabet("aZ09 ,\"\\\t\r\n\x01\x7F\x81\x95\x5C\xE0\xFC\xB1\xFF\x40\x80", 23);
  test::RandomTexts texts(2718);
  using Append = void (*)(std::string&, std::string_view, bool);
  const struct {
    cli::RowFormat format;
    Append append;
  } escapers[] = {{cli::RowFormat::kCsv, cli::AppendCsvField},
                  {cli::RowFormat::kTsv, cli::AppendTsvField},
                  {cli::RowFormat::kJsonl, cli::AppendJsonString}};
  for (int round = 0; round < 4000; ++round) {
    // Mostly plain text, so that whole groups are skipped between the marks.
    std::string field = texts.Next(alphabet, 90);
    for (std::size_t i = 0; i < field.size(); i += 3) field[i] = 'x';
    for (const auto& e : escapers) {
      for (const bool forUtf8 : {false, true}) {
        std::string fast = "<", plain = "<";
        e.append(fast, field, forUtf8);
        cli::AppendFieldBytewise(e.format, plain, field, forUtf8);
        ASSERT_EQ(fast, plain) << round << " format " << static_cast<int>(e.format);
      }
    }
  }
}

// Rows bound for UTF-8 are escaped while they are converted; that must give
// what escaping the CP932 and converting the result gives, stray lead bytes
// before escaped characters and backslashes as second bytes included.
TEST(RowFormat, OnePassConversionEscapesAsEscapingThenConverting) {
  const std::string_view alphabet("aZ09 ,\"\\\t\r\n\x01\x7F\x81\x95\x5C\xE0\xFC\xB1\xFF\x40\x80\x8E\x52\x85", 26);
  test::RandomTexts texts(1618);
  for (int round = 0; round < 4000; ++round) {
    std::string field = texts.Next(alphabet, 70);
    if (round % 2 == 0) {
      for (std::size_t i = 0; i < field.size(); i += 4) field[i] = 'x';
    }
    for (const cli::RowFormat format : {cli::RowFormat::kCsv, cli::RowFormat::kTsv, cli::RowFormat::kJsonl}) {
      std::string escaped;
      cli::AppendFieldBytewise(format, escaped, field, true);
      std::string onePass = "<";
      cli::AppendFieldAsUtf8(format, onePass, field);
      ASSERT_EQ(onePass, std::string("<").append(Cp932ToUtf8(escaped))) << round << " format " << static_cast<int>(format);
    }
  }
}

// What a row printer writes for `row`, as the output would carry it: a
// stream into memory, for a file would need a folder (tmpfile() takes /tmp,
// whatever TMPDIR says).
std::string PrintedRow(const cli::RowLayout& layout, const cli::RowText& row) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* file = ::open_memstream(&buffer, &size);
  if (file == nullptr) {
    ADD_FAILURE() << "no memory stream";
    return {};
  }
  {
    cli::Output out(layout.cp932, file);
    cli::CRowPrinter printer(out, layout);
    printer.Row(row);
    out.Flush();
  }
  std::fclose(file);
  std::string bytes(buffer, size);
  std::free(buffer);
  return bytes;
}

// A text of a row written whole, as the printer writes a short one.
std::string EscapedWhole(const cli::RowLayout& layout, std::string text) {
  if (layout.spreadsheetSafe && cli::LooksLikeFormula(text)) text = "'" + text;
  std::string out;
  const bool forUtf8 = !layout.cp932;
  if (layout.format == cli::RowFormat::kExport) return forUtf8 ? Cp932ToUtf8(text) : text;
  if (forUtf8 && !IsAscii(text)) {
    cli::AppendFieldAsUtf8(layout.format, out, text);
    return out;
  }
  // The escaper of the row's format, whichever it is: its own bytes are
  // held by the cases above.
  cli::AppendField(layout.format, out, text, forUtf8);
  return out;
}

// Long texts are escaped and converted piece by piece, straight to the
// output; whatever stands where the pieces are cut (a character, a stray
// lead byte, an escaped byte, a long run with no byte below 0x40), the row
// must be the row of the whole texts.
TEST(RowFormat, LongTextsGoOutInPiecesAsTheyWouldWhole) {
  const std::string_view alphabet("aZ09 ,\"\\\t\r\n\x01\x7F\x81\x95\x5C\xE0\xFC\xB1\xFF\x40\x80\x8E\x52\x85", 26);
  const std::string_view noLowBytes("\x81\x95\x5C\xE0\xFC\xB1\xFF\x40\x80\x8E\x52\x85", 12);
  test::RandomTexts texts(3141);
  const auto longText = [&](std::string text) {
    while (text.size() < 300000) text += texts.Next(text.size() % 3 == 0 ? noLowBytes : alphabet, 9000);
    return text;
  };
  for (int round = 0; round < 6; ++round) {
    const std::string number = longText(round % 2 == 0 ? "03" : "=03");
    const std::string data = longText(round % 3 == 0 ? "+x" : " x");
    for (const cli::RowFormatInfo& info : cli::kRowFormats) {
      for (const bool cp932 : {false, true}) {
        for (const bool safe : {false, true}) {
          if ((cp932 && !info.cp932) || (safe && !info.spreadsheetSafe)) continue;
          cli::RowLayout layout;
          layout.format = info.format;
          layout.cp932 = cp932;
          layout.spreadsheetSafe = safe;
          cli::RowText row;
          row.name = "\x93\x8C\x8B\x9E";  // 東京
          row.key = "03";
          row.number = "NUMBER";
          row.data = "DATA";
          std::string expected = PrintedRow(layout, row);
          expected.replace(expected.find("DATA"), 4, EscapedWhole(layout, data));
          expected.replace(expected.find("NUMBER"), 6, EscapedWhole(layout, number));
          row.number = number;
          row.data = data;
          ASSERT_TRUE(PrintedRow(layout, row) == expected)
              << "round " << round << " " << info.name << (cp932 ? " --cp932" : "") << (safe ? " safe" : "");
        }
      }
    }
  }
}

// Export lines bound for UTF-8 convert a line's data once for all of its
// numbers; each line must still be the whole line converted, whatever the
// data shares with the number or the row before it.
TEST(RowFormat, ExportLinesRepeatingTheirDataConvertAsTheWholeLine) {
  const std::string tokyo = Hex("93 8C 8B 9E");
  const std::string line = "0312345678," + tokyo + ",0451234567";
  struct Row {
    std::string number, name, data;
  };
  const std::vector<Row> rows = {
      {"0312345678", tokyo, line},
      {"0451234567", "x", line},  // the same data again
      {"", "", line},             // a continuation row
      {"045", "y", "045"},        // a line that is only its number
      {"03", tokyo + "\x82", "," + tokyo},  // a stray lead byte before the data's comma
      {"03", "z", ""},                       // no data
      {"03", "z", "\x81"},                   // data of one lead byte
      {"0312345678", tokyo, line},
  };
  std::string expected;
  std::string bytes;
  {
    cli::Output out(false, [&](std::string_view b) { bytes += b; }, 1 << 16);
    const cli::RowLayout layout;
    cli::CRowPrinter printer(out, layout);
    for (const Row& row : rows) {
      // The number may be the data's own bytes, as when a line is one field.
      const std::string_view number =
          row.number == row.data ? std::string_view(row.data) : std::string_view(row.number);
      printer.ExportLine(number, row.name, row.data);
      std::string whole = row.number + "," + row.name;
      if (!row.data.empty()) whole += "," + row.data;
      AppendCp932AsUtf8(expected, whole);
      expected += '\n';
    }
    out.Flush();
  }
  EXPECT_EQ(bytes, expected);
}

class CliFormatTest : public ::testing::Test {
 protected:
  test::CliResult Run(std::vector<std::string> args, const std::string& input = "") {
    args.push_back("--dir");
    args.push_back(NUMORA_SAMPLE_DIR);
    return RunCli(args, dir.Path().string(), input);
  }
  ScratchDir dir;
};

TEST_F(CliFormatTest, TheDefaultIsTheExportLineByteForByte) {
  // 東京 is 93 8C 8B 9E; 山田 8E 52 93 63; au(KDDI) and 携帯電話 from the sample.
  const std::string input = "0312345678," + Hex("8E 52 93 63") + "\r\n\"x,\"09012345678\n";
  const std::string expected = "0312345678," + Hex("93 8C 8B 9E") + ",0312345678," + Hex("8E 52 93 63") + "\n" +
                               "09012345678,au(KDDI),\"x,\"09012345678\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"harvest", "--cp932"}, {"harvest", "--cp932", "--format", "export"},
        {"harvest", "--cp932", "--input-encoding", "cp932"}}) {
    const auto r = Run(args, input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected) << args.back();
  }
  const auto lookup = Run({"lookup", "--cp932", "0312345678", "0999"});
  EXPECT_EQ(lookup.out, "0312345678," + Hex("93 8C 8B 9E") + "\n");
  EXPECT_EQ(Run({"lookup", "--format=export", "--cp932", "0312345678", "0999"}).out, lookup.out);
}

TEST_F(CliFormatTest, EachFormatOfALookup) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"lookup", "--format", "csv", "--header", "0312345678"},
       "number,name,data,kind,key,continuation,written,shape\n0312345678,東京,,3,03,0,03-1234-5678,complete\n"},
      {{"lookup", "--format", "csv", "--crlf", "0312345678"}, "0312345678,東京,,3,03,0,03-1234-5678,complete\r\n"},
      {{"lookup", "--format", "tsv", "--header", "0312345678"},
       "number\tname\tdata\tkind\tkey\tcontinuation\twritten\tshape\n0312345678\t東京\t\t3\t03\t0\t03-1234-5678\tcomplete\n"},
      {{"lookup", "--format", "jsonl", "0312345678"},
       "{\"number\":\"0312345678\",\"name\":\"東京\",\"data\":\"\",\"kind\":3,\"key\":\"03\",\"continuation\":false,\"written\":\"03-1234-5678\",\"shape\":\"complete\"}\n"},
      {{"lookup", "--normalize", "--kinds", "+81 3-1234-5678", "110"}, "3\t+81 3-1234-5678\t0312345678,東京\n3\t110\t110,警察\n"},
      {{"lookup", "--normalize", "--format", "csv", "--header", "(03) 1234-5678"},
       "number,normalized,name,data,kind,key,continuation,written,shape,extension\n(03) 1234-5678,0312345678,東京,,3,03,0,03-1234-5678,complete,\n"},
      {{"lookup", "--format", "csv", "--cp932", "0312345678"}, "0312345678," + Hex("93 8C 8B 9E") + ",,3,03,0,03-1234-5678,complete\n"},
      {{"live", "--format", "tsv", "0", "03"}, "03\t東京\t\t3\t03\t0\t\tunknown\n"},
      {{"lookup", "--format", "csv", "110", "0467123456"}, "110,警察,,3,110,0,,short\n0467123456,藤沢,,3,0467,0,0467-12-3456,complete\n"},
      {{"reverse", "--format", "jsonl", "東京都"},
       "{\"number\":\"03\",\"name\":\"東京都\",\"data\":\"\",\"kind\":3,\"key\":\"東京\",\"continuation\":false,\"written\":\"\",\"shape\":\"unknown\"}\n"},
  };
  for (const Case& c : cases) {
    const auto r = Run(c.args);
    EXPECT_EQ(r.status, 0) << c.args.back() << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args.back();
  }
}

TEST_F(CliFormatTest, AStrayLeadByteNeverSwallowsAnEscape) {
  // In CP932 a lead byte before the backslash of an escape would make one
  // character of the two; in UTF-8 output the stray byte is U+FFFD and the
  // escape stays whole.
  const std::string input = "03\x81\"\x81\t\n";
  const auto json = Run({"harvest", "--format", "jsonl", "--input-encoding", "cp932"}, input);
  EXPECT_NE(json.out.find("\"data\":\"03\xEF\xBF\xBD\\\"\xEF\xBF\xBD\\t\""), std::string::npos) << json.out;
  const auto tsv = Run({"harvest", "--format", "tsv", "--input-encoding", "cp932"}, input);
  EXPECT_NE(tsv.out.find("\t03\xEF\xBF\xBD\"\xEF\xBF\xBD\\t\t"), std::string::npos) << tsv.out;
}

TEST_F(CliFormatTest, ContinuationRowsAreMarked) {
  ScratchDir data;
  data.Write("carrier.txt", "D,Docomo,mobile,docomo.ne.jp\r\n");
  data.Write("ntt.txt", "03,A\r\n03,B\r\n");
  data.Write("mobile.txt", "090,D\r\n");
  const auto r = RunCli({"harvest", "--format", "csv", "--dir", data.Path().string()}, "", "x,0312\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0312,A,\"x,0312\",3,03,0,-,1,1,,\n0312,B,,0,03,1,-,1,1,,\n");
}

TEST_F(CliFormatTest, WrittenFormOfHarvestedRowsAndContinuations) {
  ScratchDir data;
  data.Write("carrier.txt", "D,Docomo,mobile,docomo.ne.jp\r\n");
  data.Write("ntt.txt", "03,A\r\n03,B\r\n");
  data.Write("mobile.txt", "090,D\r\n");
  data.Write("format.txt", "03,2-4-4\r\n");
  const auto r = RunCli({"harvest", "--format", "tsv", "--dir", data.Path().string()}, "", "0312345678\n03-1234-5678\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // The number as harvested: hyphens make it no number of the table
  // unless --normalize takes the digits out.
  EXPECT_EQ(r.out,
            "0312345678\tA\t0312345678\t3\t03\t0\t-\t1\t0\t03-1234-5678\tcomplete\n"
            "0312345678\tB\t\t0\t03\t1\t-\t1\t0\t03-1234-5678\tcomplete\n"
            "03-1234-5678\tA\t03-1234-5678\t3\t03\t0\t-\t2\t0\t\tunknown\n"
            "03-1234-5678\tB\t\t0\t03\t1\t-\t2\t0\t\tunknown\n");
  const auto n = RunCli({"harvest", "--normalize", "--format", "csv", "--dir", data.Path().string()}, "",
                        "03-1234-5678\n");
  EXPECT_EQ(n.out,
            "03-1234-5678,0312345678,A,03-1234-5678,3,03,0,-,1,0,03-1234-5678,complete,\n"
            "03-1234-5678,0312345678,B,,0,03,1,-,1,0,03-1234-5678,complete,\n");
  // The export lines know nothing of it.
  EXPECT_EQ(RunCli({"harvest", "--dir", data.Path().string()}, "", "0312345678\n").out,
            "0312345678,A,0312345678\n0312345678,B\n");
}

// A harvested mail-link row (an 11-digit 090 number of a carrier with a mail
// domain) is of kind 4 in every format that shows kinds, and a row without
// a mail domain of its own kind.
TEST_F(CliFormatTest, HarvestedRowsShowTheKindTheirCarrierGives) {
  ScratchDir data;
  data.Write("carrier.txt", "D,Docomo,mobile,docomo.ne.jp\r\nP,Phs,phs,\r\n");
  data.Write("ntt.txt", "03,A\r\n");
  data.Write("mobile.txt", "090,D\r\n070,P\r\n");
  const std::string input = "09012345678,07012345678,0312345678\n";
  const struct {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"--kinds"},
       "4\t09012345678,Docomo," + input + "2\t07012345678,Phs," + input + "3\t0312345678,A," + input},
      {{"--format", "tsv"},
       "09012345678\tDocomo\t09012345678,07012345678,0312345678\t4\t090\t0\t-\t1\t0\t\t\n"
       "07012345678\tPhs\t09012345678,07012345678,0312345678\t2\t070\t0\t-\t1\t1\t\t\n"
       "0312345678\tA\t09012345678,07012345678,0312345678\t3\t03\t0\t-\t1\t2\t\t\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"harvest", "--dir", data.Path().string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = RunCli(args, "", input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.expected) << c.args.back();
  }
  const auto jsonl = RunCli({"harvest", "--format", "jsonl", "--dir", data.Path().string()}, "", input);
  EXPECT_NE(jsonl.out.find("\"name\":\"Docomo\",\"data\":\"09012345678,07012345678,0312345678\",\"kind\":4,"),
            std::string::npos)
      << jsonl.out;
}

// What address books hold around a number: a label before it is skipped,
// an extension after it is kept out of the digits and reported, in every
// format that has fields, as written; a field that is no number stays
// unchanged and finds nothing.
TEST_F(CliFormatTest, NormalizedRowsReportTheExtensionAndSkipTheLabel) {
  ScratchDir data;
  data.Write("carrier.txt", "D,Docomo,mobile,docomo.ne.jp\r\n");
  data.Write("ntt.txt", "03,A\r\n");
  data.Write("mobile.txt", "0901,D\r\n");
  const std::string input = "TEL:03-1234-5678\n携帯 090-1234-5678\n03-1234-5678 内線123\n"
                            "\"03-1234-5678 ext. 45\"\n03-1234-5678(代)\nTEL:\n山田\n";
  const std::string dir = data.Path().string();
  const auto csv = RunCli({"harvest", "--normalize", "--format", "csv", "--header", "--dir", dir}, "", input);
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "number,normalized,name,data,kind,key,continuation,file,line,field,written,shape,extension\n"
            "TEL:03-1234-5678,0312345678,A,TEL:03-1234-5678,3,03,0,-,1,0,,,\n"
            "携帯 090-1234-5678,09012345678,Docomo,携帯 090-1234-5678,4,0901,0,-,2,0,,,\n"
            "03-1234-5678 内線123,0312345678,A,03-1234-5678 内線123,3,03,0,-,3,0,,,内線123\n"
            "03-1234-5678 ext. 45,0312345678,A,\"\"\"03-1234-5678 ext. 45\"\"\",3,03,0,-,4,0,,,ext. 45\n"
            "03-1234-5678(代),0312345678,A,03-1234-5678(代),3,03,0,-,5,0,,,(代)\n");
  const auto tsv = RunCli({"harvest", "--normalize", "--format", "tsv", "--dir", dir}, "", "03-1234-5678 内線123\n");
  EXPECT_EQ(tsv.out, "03-1234-5678 内線123\t0312345678\tA\t03-1234-5678 内線123\t3\t03\t0\t-\t1\t0\t\t\t内線123\n");
  const auto json = RunCli({"lookup", "--normalize", "--format", "jsonl", "--dir", dir,
                            "ＴＥＬ　０３－１２３４－５６７８（内線１２）"});
  EXPECT_EQ(json.out,
            "{\"number\":\"ＴＥＬ　０３－１２３４－５６７８（内線１２）\",\"normalized\":\"0312345678\",\"name\":\"A\","
            "\"data\":\"\",\"kind\":3,\"key\":\"03\",\"continuation\":false,\"written\":\"\",\"shape\":\"\","
            "\"extension\":\"（内線１２）\"}\n");
  // Without --normalize nothing changes: the fields are looked up as written.
  const auto plain = RunCli({"harvest", "--format", "csv", "--dir", dir}, "", "TEL:03-1234-5678\n03-1234-5678 内線123\n");
  EXPECT_EQ(plain.out, "03-1234-5678 内線123,A,03-1234-5678 内線123,3,03,0,-,2,0,,\n");
  // The export lines of --normalize keep their form: the number as written,
  // a tab, and the row.
  const auto lines = RunCli({"harvest", "--normalize", "--dir", dir}, "", "TEL:03-1234-5678\n");
  EXPECT_EQ(lines.out, "TEL:03-1234-5678\t0312345678,A,TEL:03-1234-5678\n");
}

TEST_F(CliFormatTest, AStrayLeadByteInTheStoredBytesKeepsTwoLinesApart) {
  // 82 09 (a lead byte, then a tab) against 82 5C (one character), then 't'.
  const auto r = Run({"harvest", "--format", "tsv", "--cp932", "--input-encoding", "cp932"},
                     Hex("30 33 2C 82 09 41 0A 30 33 2C 82 5C 74 41 0A"));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string rest = "\t3\t03\t0\t-\t";
  EXPECT_EQ(r.out, "03\t" + Hex("93 8C 8B 9E") + "\t" + Hex("30 33 2C 5C 78 38 32 5C 74 41") + rest + "1\t0\t\tunknown\n" +
                       "03\t" + Hex("93 8C 8B 9E") + "\t" + Hex("30 33 2C 82 5C 74 41") + rest + "2\t0\t\tunknown\n");
  // CSV adds no byte that can pair with it: kept as it is.
  const auto csv = Run({"harvest", "--format", "csv", "--cp932", "--input-encoding", "cp932"}, Hex("30 33 2C 82 22 0A"));
  EXPECT_NE(csv.out.find(Hex("22 30 33 2C 82 22 22 22")), std::string::npos) << csv.out;
}

TEST_F(CliFormatTest, SpreadsheetSafeDefusesFormulasInCsvAndTsv) {
  const std::string input = "=HYPERLINK(\"x\"),03\n@SUM(1),0312345678\nx,+81 3-1234-5678\n-1,045\n";
  const auto csv = Run({"harvest", "--normalize", "--format", "csv", "--spreadsheet-safe"}, input);
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "03,03,東京,\"'=HYPERLINK(\"\"x\"\"),03\",3,03,0,'-,1,1,,unknown,\n"
            "0312345678,0312345678,東京,\"'@SUM(1),0312345678\",3,03,0,'-,2,1,03-1234-5678,complete,\n"
            "'+81 3-1234-5678,0312345678,東京,\"x,+81 3-1234-5678\",3,03,0,'-,3,1,03-1234-5678,complete,\n"
            "045,045,横浜,\"'-1,045\",3,045,0,'-,4,1,,too-short,\n");
  const auto tsv = Run({"harvest", "--format", "tsv", "--spreadsheet-safe"}, "\t03,03\n");
  EXPECT_EQ(tsv.out, "03\t東京\t'\\t03,03\t3\t03\t0\t'-\t1\t1\t\tunknown\n");
  // Without the option the text stays exact.
  EXPECT_EQ(Run({"harvest", "--format", "csv"}, "=1,03\n").out, "03,東京,\"=1,03\",3,03,0,-,1,1,,unknown\n");
}

// What the guard takes for the start of a formula: =, +, -, @, tab and CR
// in the first byte, and nothing else.
TEST(RowFormat, SpreadsheetGuardTakesEachFormulaStartAndNothingElse) {
  const struct {
    std::string text;
    bool formula;
  } cases[] = {
      {"=1", true},   {"+1", true},  {"-1", true},   {"@A", true},  {"\t1", true}, {"\r1", true},
      {"\r", true},   {"", false},   {"1", false},   {" =1", false}, {"'=1", false}, {"\n1", false},
      {"a=1", false}, {"1\r", false}, {"\x81=", false},
  };
  for (const auto& c : cases) EXPECT_EQ(cli::LooksLikeFormula(c.text), c.formula) << Hex(c.text);
}

TEST_F(CliFormatTest, SpreadsheetSafeGuardsAFieldBeginningWithCr) {
  // A CR alone inside a line is no line end: the line, the data of the row
  // that its second field finds, begins with it.
  const auto csv = Run({"harvest", "--format", "csv", "--spreadsheet-safe"}, "\r03,03\n");
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out, "03,東京,\"'\r03,03\",3,03,0,'-,1,1,,unknown\n");
  const auto tsv = Run({"harvest", "--format", "tsv", "--spreadsheet-safe"}, "\r03,03\n");
  EXPECT_EQ(tsv.out, "03\t東京\t'\\r03,03\t3\t03\t0\t'-\t1\t1\t\tunknown\n");
}

// A flag as long as the column of option texts has its text on the next
// line, never run into it ("--spreadsheet-safecsv and tsv:").
TEST(RowFormat, HelpPutsTheTextOfAFlagThatFillsTheColumnOnTheNextLine) {
  for (const char* command : {"lookup", "live", "reverse", "harvest"}) {
    const auto help = RunCli({command, "--help"});
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_NE(help.out.find("\n  --spreadsheet-safe\n                    csv and tsv: "), std::string::npos)
        << command << "\n" << help.out;
  }
}

TEST_F(CliFormatTest, RefusedCombinations) {
  const std::vector<std::string> cases[] = {
      {"lookup", "--format", "jsonl", "--cp932", "03"},
      {"harvest", "--format", "jsonl", "--cp932"},
      {"lookup", "--format", "xml", "03"},
      {"lookup", "--header", "03"},
      {"lookup", "--format", "jsonl", "--header", "03"},
      {"lookup", "--crlf", "03"},
      {"lookup", "--spreadsheet-safe", "03"},
      {"harvest", "--format", "jsonl", "--spreadsheet-safe"},
      {"live", "--normalize", "03"},
      {"harvest", "--input-encoding", "latin1"},
  };
  for (const auto& args : cases) {
    const auto r = Run(args);
    EXPECT_EQ(r.status, 2) << args[1] << " " << args[2];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  EXPECT_NE(Run(cases[0]).err.find("JSON"), std::string::npos);
}

// The hostile fields a CSV or JSON reader must get back whole.
const char kHostileBook[] =
    "name,tel,note\n"
    "\"Doe, John\",03-1234-5678,\"say \"\"hi\"\"\"\n"
    "山田 太郎,+81 (0)45 222 3333,a\\b\tc\r\n"
    "\"x\",0452223333,\"\x01\"\n"
    "lone\rcr,03\n";

bool HavePython() { return std::system("python3 -c 'import csv, json' >/dev/null 2>&1") == 0; }

TEST_F(CliFormatTest, CsvRoundTripsThroughPythonsCsvModule) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not available";
  const std::string book = dir.Write("book.csv", kHostileBook);
  const std::string out = dir.File("rows.csv");
  const std::string script = dir.Write("check.py",
                                       "import csv, sys\n"
                                       "book = open(sys.argv[1], encoding='utf-8', newline='').read()\n"
                                       "lines = book.replace('\\r\\n', '\\n').split('\\n')\n"
                                       "with open(sys.argv[2], encoding='utf-8', newline='') as f:\n"
                                       "    rows = list(csv.DictReader(f))\n"
                                       "assert len(rows) == 4, rows\n"
                                       "for row in rows:\n"
                                       "    assert row['data'] == lines[int(row['line']) - 1], row\n"
                                       "    assert row['number'].startswith(('0', '+')), row\n"
                                       "print(len(rows))\n");
  for (const char* lineEnd : {"", "--crlf"}) {
    std::string command = ShellQuote(NUMORA_CLI_PATH) + " harvest --normalize --format csv --header " + lineEnd +
                          " --dir " + ShellQuote(NUMORA_SAMPLE_DIR) + " " + ShellQuote(book) + " >" + ShellQuote(out);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(std::system(("python3 " + ShellQuote(script) + " " + ShellQuote(book) + " " + ShellQuote(out) +
                           " >/dev/null").c_str()),
              0)
        << lineEnd;
  }
}

TEST_F(CliFormatTest, EveryJsonlLineParses) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not available";
  // Invalid CP932 and UTF-8 bytes too: they come out as U+FFFD.
  const std::string book = dir.Write("book.txt", std::string(kHostileBook) + "03\xFF\x81,\"\\\"\n");
  const std::string out = dir.File("rows.jsonl");
  const std::string script = dir.Write("check.py",
                                       "import json, sys\n"
                                       "n = 0\n"
                                       "for line in open(sys.argv[1], encoding='utf-8', newline=''):\n"
                                       "    row = json.loads(line)\n"
                                       "    assert set(row) >= {'number', 'normalized', 'name', 'data', 'kind', 'key',"
                                       " 'file', 'line', 'field'}, row\n"
                                       "    n += 1\n"
                                       "assert n == 5, n\n");
  const std::string command = ShellQuote(NUMORA_CLI_PATH) + " harvest --normalize --format jsonl --dir " +
                              ShellQuote(NUMORA_SAMPLE_DIR) + " " + ShellQuote(book) + " >" + ShellQuote(out);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(std::system(("python3 " + ShellQuote(script) + " " + ShellQuote(out)).c_str()), 0);
}

TEST_F(CliFormatTest, HostileInputInEveryFormat) {
  // Binary noise weighted towards what the formats and the normalizer look
  // at, a line of endless digits, and stray pluses and parentheses.
  std::string input;
  uint32_t state = 12345;
  const char alphabet[] = "0123456789+()-,\"\r\n\t\\ \x81\x82\x4F\xEF\xBB\xBF\xFF\x00\x1A";
  for (int i = 0; i < 200000; ++i) {
    state = state * 1103515245u + 12345u;
    const char c = (state >> 16) % 4 == 0 ? static_cast<char>(state >> 8) : alphabet[(state >> 16) % (sizeof alphabet - 1)];
    input.push_back(c == '\x1A' ? ',' : c);  // no Ctrl-Z: the whole input is read
  }
  input += "\n" + std::string(1 << 20, '9') + "\n+81(((+)))+81 (0)\n";
  for (const char* format : {"export", "csv", "tsv", "jsonl"}) {
    const auto r = Run({"harvest", "--normalize", "--format", format}, input);
    EXPECT_LE(r.status, 1) << format << ": " << r.err;
    if (std::string(format) != "jsonl") continue;
    const std::string out = dir.Write("rows.jsonl", r.out);
    if (!HavePython()) continue;
    EXPECT_EQ(std::system(("python3 -c 'import json, sys\nfor l in open(sys.argv[1], encoding=\"utf-8\", newline=\"\"): "
                           "json.loads(l)' " + ShellQuote(out)).c_str()),
              0);
  }
}

}  // namespace
}  // namespace numora
