// Fuzz target for harvesting: text from an opened or dropped file, or piped
// to the command-line tool, is searched for numbers, and the rows found go
// out again as export lines.
//
// The input is the harvested text. What follows its first Ctrl-Z (which ends
// the text for the harvest) is read as extra pairs for the dictionary, so that
// the fuzzer can grow keys that its text then finds.
//
// What must hold:
// - the rows are exactly those of the plain reading of the rules: for every
//   field of every line that begins with an ASCII digit, the values of the
//   longest key that begins it; the number of a row is such a field of its
//   line, or empty on a continuation row;
// - the export lines of the rows, read back with the comma rules, give the
//   same numbers and names (where the number or name holds no comma or
//   quote that the reading would take for syntax);
// - the streaming harvest of the command-line tool, fed in pieces, gives the
//   same rows and export lines, and its memory stays within three times the
//   longest line and a constant;
// - the result list holds no more memory than its rows need.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "comma_line.h"
#include "export_lines.h"
#include "fuzz_support.h"
#include "harvest.h"
#include "line_splitter.h"
#include "number_lookup.h"
#include "numora_doc.h"
#include "tel_database.h"
#include "text_lines.h"
#include "text_reference.h"

using namespace numora;
namespace ref = numora::fuzz::reference;

namespace {

struct CarrierRecord {
  const char* code;
  const char* name;
  const char* data;
  const char* mailDomain;
};

// Codes with and without a name (an empty name shows the code itself), a code
// twice (the first answers), names that hold a comma or end in a lone lead
// byte.
constexpr CarrierRecord kCarriers[] = {
    {"D", "\x83h\x83R\x83\x82", "mobile", "docomo.ne.jp"},  // ドコモ
    {"AU", "au", "mobile", "au.com"},
    {"E", "", "no name", "e.example"},
    {"D", "second D", "never shown", "never.example"},
    {"Q", "a,b", "comma in the name", ""},
    {"L", "x\x81", "lone lead byte", "l.example"},
};

// Keys of one and of several values, carrier codes as values, and keys a
// digit-led field can never begin with (a quote, a space, a parenthesis, a
// full-width digit), which only a wrong field would find.
constexpr std::string_view kPairs =
    "0,zero\n"
    "03,\x93\x8C\x8B\x9E\n"  // 東京
    "0312,D\n0312,AU\n0312,E\n"
    "090,D\n0901,AU\n09012,Q\n"
    "1,L\n12,twelve\n"
    "0999,a\n0999,b\n0999,c\n"
    "\"05\",quoted key\n"
    "06 ,key with a space\n"
    "(03,decoy\n+81,decoy\n \"03,decoy\n"
    "\x82\x4F\x82\x52,full-width digits\n"  // ０３
    ",empty key\n"
    "7\x81,lead byte before a comma\n"
    "8\x81\x40,ideographic space\n";

// The name a row shows for a value: the name of the first carrier with that
// code, or the value itself when there is none or its name is empty.
std::string DisplayName(const std::string& value) {
  for (const CarrierRecord& c : kCarriers) {
    if (value == c.code) return *c.name != '\0' ? c.name : value;
  }
  return value;
}

struct Row {
  std::string number, name, data;
};

// The rows of the rules for harvesting `lines` with `dict`. A comma byte that
// is the second byte of a character separates nothing, so a line has one
// field more than it has separating commas, and each is looked up once.
std::vector<Row> ExpectedRows(const std::vector<std::string>& lines, const ref::Dictionary& dict) {
  std::size_t longestKey = 0;
  for (const std::string& key : dict.keys) longestKey = std::max(longestKey, key.size());
  std::vector<Row> rows;
  for (const std::string& line : lines) {
    for (const std::string& field : ref::SeparatedFields(line)) {
      if (field.empty() || !ref::IsDigit(static_cast<unsigned char>(field[0]))) continue;
      const std::string_view text = std::string_view(field).substr(0, longestKey);
      const std::ptrdiff_t length =
          ref::LongestKeyPrefix(text, [&](std::string_view prefix) { return dict.Find(prefix) != nullptr; });
      if (length < 0) continue;
      const std::vector<std::string>& values = *dict.Find(text.substr(0, static_cast<std::size_t>(length)));
      for (std::size_t i = 0; i < values.size(); ++i) {
        rows.push_back({i == 0 ? field : std::string(), DisplayName(values[i]), i == 0 ? line : std::string()});
      }
    }
  }
  return rows;
}

// Whether the last character of `text` is a lead byte without a second byte:
// followed by a comma, the two would read as one character.
bool EndsInLoneLead(std::string_view text) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size(); i += ref::CharAt(text, i)) last = i;
  return !text.empty() && ref::CharAt(text, last) == 1 && ref::IsLead(static_cast<unsigned char>(text[last]));
}

// Whether `text`, standing as a field between commas, reads back as itself.
bool ReadsBackAsField(std::string_view text) {
  return ref::SeparatorCount(text) == 0 && !EndsInLoneLead(text) &&
         (text.empty() || (text.front() != '"' && text.back() != '"'));
}

// The heap bytes one row may hold: the entry in a vector that may have
// doubled, and its texts with their terminating zeros.
template <class Entry>
std::size_t RowAllowance(const Entry& entry) {
  return 2 * sizeof(Entry) + 2 * (entry.m_strNumber.size() + entry.m_strName.size() + entry.m_strData.size() +
                                  entry.m_strMailDomain.size() + 4);
}

void CheckExport(const CNumoraDoc& doc) {
  CTextLines lines;
  lines.AddLine("kept in front");
  doc.ExportLines(lines);
  FUZZ_CHECK(lines.GetCount() == doc.GetEntryCount() + 1, "one export line per row, after the lines already there");

  std::string lastNumber;
  std::string stored = "kept in front\n";
  std::string clipboard = "kept in front\n\r";
  for (int32_t i = 0; i < doc.GetEntryCount(); ++i) {
    const auto& entry = doc.GetEntry(i);
    if (!entry.m_strNumber.empty()) lastNumber = entry.m_strNumber;
    const std::string& line = lines.GetLine(i + 1);
    std::string expected = lastNumber + "," + entry.m_strName;
    if (!entry.m_strData.empty()) expected += "," + entry.m_strData;
    FUZZ_CHECK(line == expected, "an export line is number, name and data joined by commas, nothing quoted");
    stored += line + "\n";
    clipboard += line + "\n\r";

    CCommaLine readBack;
    readBack.SetLine(line);
    if (ReadsBackAsField(lastNumber)) {
      FUZZ_CHECK(readBack.GetField(0) == lastNumber, "an export line reads back with its number");
      if (ReadsBackAsField(entry.m_strName)) {
        FUZZ_CHECK(readBack.GetField(1) == entry.m_strName, "an export line reads back with its name");
      }
    }
  }
  FUZZ_CHECK(StoredForm(lines) == stored, "the stored form is every line followed by LF");
  clipboard.push_back('\0');
  FUZZ_CHECK(ClipboardForm(lines) == clipboard, "the clipboard form is every line followed by LF CR, then a zero");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t ctrlZ = input.find('\x1A');
  const std::string_view extraPairs = ctrlZ == std::string_view::npos ? std::string_view() : input.substr(ctrlZ + 1);

  CTelDataBase forward;
  const CTelDataBase reverse;
  for (const CarrierRecord& c : kCarriers) {
    CCarrierItem item;
    item.m_strCode = c.code;
    item.m_strName = c.name;
    item.m_strData = c.data;
    item.m_strMailDomain = c.mailDomain;
    forward.m_Carrier.Add(item);
  }
  CTextLines pairLines;
  pairLines.LoadBytes(kPairs);
  forward.ImportLines(pairLines, false);
  pairLines.LoadBytes(extraPairs);
  forward.ImportLines(pairLines, false);
  // Start-up builds the prefix index; without it the map probes whole keys.
  // Inputs of either kind of length take one of the two searches each.
  if (size % 2 == 0) forward.m_Map.BuildPrefixIndex();

  ref::Dictionary dict;
  ref::ImportPairs(kPairs, false, dict);
  ref::ImportPairs(extraPairs, false, dict);
  FUZZ_CHECK(forward.m_Map.GetCount() == dict.keys.size(), "the dictionary holds the keys of its pairs");

  // The result list of the application.
  CTextLines lines;
  lines.LoadBytes(input);
  const std::vector<std::string> expectedLines = ref::Lines(input);
  FUZZ_CHECK(lines.m_Lines == expectedLines, "the harvested text has the lines of the rules");

  const std::size_t before = fuzz::AllocatedBytes();
  CNumoraDoc doc(&forward.m_Carrier);
  CNumberLookup lookup(forward, reverse, &doc);
  FUZZ_CHECK(HarvestLines(lines, lookup) == lines.GetCount(), "the harvest counts the lines");
  const std::size_t after = fuzz::AllocatedBytes();
  const std::size_t held = after > before ? after - before : 0;

  const std::vector<Row> expected = ExpectedRows(expectedLines, dict);
  FUZZ_CHECK(static_cast<std::size_t>(doc.GetEntryCount()) == expected.size(),
             "the harvest finds the rows of the rules");
  std::size_t allowance = 512 * 1024;            // and what the allocator may count as in use while it keeps it
  std::string rowLine;                           // of the last row with data
  std::unordered_set<std::string> fieldsOfLine;  // of that line
  for (int32_t i = 0; i < doc.GetEntryCount(); ++i) {
    const auto& entry = doc.GetEntry(i);
    const Row& want = expected[static_cast<std::size_t>(i)];
    FUZZ_CHECK(entry.m_strNumber == want.number && entry.m_strName == want.name && entry.m_strData == want.data,
               "every row is the row of the rules, in order");
    if (!entry.m_strData.empty() && entry.m_strData != rowLine) {
      rowLine = entry.m_strData;
      const std::vector<std::string> fields = ref::SeparatedFields(rowLine);
      fieldsOfLine = std::unordered_set<std::string>(fields.begin(), fields.end());
    }
    if (!entry.m_strNumber.empty()) {
      FUZZ_CHECK(
          fieldsOfLine.count(entry.m_strNumber) == 1 && ref::IsDigit(static_cast<unsigned char>(entry.m_strNumber[0])),
          "a row's number is a digit-led field of its line");
    }
    allowance += RowAllowance(entry);
  }
  FUZZ_CHECK(held <= allowance, "the result list holds no more than its rows");
  CheckExport(doc);

  // The streaming harvest of the command-line tool, fed in pieces; its rows
  // are compared as they come, part by part, so that nothing here holds them
  // or a copy of them.
  CTextLines exported;
  doc.ExportLines(exported);
  std::size_t longestLine = 0;
  for (const std::string& line : expectedLines) longestLine = std::max(longestLine, line.size());
  int32_t row = 0;
  std::size_t peak = 0;
  const std::size_t streamBefore = fuzz::AllocatedBytes();
  {
    std::string_view numberAbove;  // the text the rows' lookup went by, alive until its last row
    CExportStream stream(&forward.m_Carrier, [&](const CEntryView& entry) {
      FUZZ_CHECK(row < doc.GetEntryCount(), "the streaming harvest finds no more rows");
      const CEntryView kept = doc.GetEntryView(row);
      FUZZ_CHECK(entry.m_strNumber == kept.m_strNumber && entry.m_strName == kept.m_strName &&
                     entry.m_strData == kept.m_strData && entry.m_strMailDomain == kept.m_strMailDomain &&
                     entry.m_nKind == kept.m_nKind,
                 "the streaming harvest gives the rows of the result list");
      if (!entry.m_strNumber.empty()) numberAbove = entry.m_strNumber;
      std::string_view line = exported.GetLine(row);
      bool same = true;
      CExportLineBuilder::ForEachPart(numberAbove, entry.m_strName, entry.m_strData, [&](std::string_view part) {
        same = same && line.starts_with(part);
        if (same) line.remove_prefix(part.size());
      });
      FUZZ_CHECK(same && line.empty(), "the streaming harvest gives the export lines of the result list");
      ++row;
      peak = std::max(peak, fuzz::AllocatedBytes());
    });
    CNumberLookup streamLookup(forward, reverse, &stream);
    CHarvester harvester(streamLookup);
    CLineSplitter splitter([&](std::string_view line) {
      harvester.HarvestLine(line);
      peak = std::max(peak, fuzz::AllocatedBytes());
    });
    fuzz::InputChoices choices(input);
    for (std::size_t pos = 0; pos < input.size();) {
      const std::size_t n = 1 + choices.Next(choices.Next(4) == 0 ? 256 : 16);
      if (!splitter.Feed(input.substr(pos, n))) break;
      pos += n;
    }
    splitter.Finish();
    FUZZ_CHECK(harvester.GetLineCount() == lines.GetCount(), "the streaming harvest reads the same lines");
    FUZZ_CHECK(stream.GetRowCount() == doc.GetEntryCount(), "the streaming harvest finds as many rows");
  }
  // The line being harvested (with a CR the line rules drop), a quoted
  // field's text, and a joined line beside its parts for a moment: no row
  // and no line is ever copied on top of that.
  FUZZ_CHECK(peak <= streamBefore || peak - streamBefore <= 3 * (longestLine + 1) + 256 * 1024,
             "the streaming harvest's memory stays within three times the longest line");
  return 0;
}
