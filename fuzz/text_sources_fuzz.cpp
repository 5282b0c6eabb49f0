// Fuzz target for the text sources (carrier.txt, ntt.txt, mobile.txt,
// user.txt). The bytes are read by every reader the system has for them: the
// line list from memory and from a file, the streaming splitter
// fed in pieces, the comma line, the import in both orientations from a file
// and from a line list, and the carrier table. Each must give exactly what the
// plain reading of the rules in text_reference.h gives: the same lines, the
// same fields, the same keys with the same values in the same order, the same
// carrier records; and the import says whether a value is one its dictionary
// file cannot give back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "carrier.h"
#include "comma_line.h"
#include "fuzz_support.h"
#include "line_splitter.h"
#include "tel_database.h"
#include "text_lines.h"
#include "text_reference.h"

using namespace numora;
namespace ref = numora::fuzz::reference;

namespace {

// Fields past this many are checked only at the end of a line: the plain
// reading walks from the start for every field.
constexpr int32_t kFieldsChecked = 40;

void CheckLines(std::string_view bytes, const std::vector<std::string>& expected, const std::string& path) {
  CTextLines fromBytes;
  fromBytes.LoadBytes(bytes);
  FUZZ_CHECK(fromBytes.m_Lines == expected, "the line list from memory has the lines of the rules");

  const CTextLines fromFile(path);
  FUZZ_CHECK(fromFile.m_Lines == expected, "the line list from a file has the lines of the rules");

  // Pieces of sizes the input chooses, so that CR LF pairs and lines are cut
  // at every place some run.
  std::vector<std::string> streamed;
  CLineSplitter splitter([&](std::string_view line) { streamed.emplace_back(line); });
  fuzz::InputChoices choices(bytes);
  bool open = true;
  for (std::size_t pos = 0; pos < bytes.size() && open;) {
    const std::size_t n = 1 + choices.Next(choices.Next(4) == 0 ? 64 : 8);
    open = splitter.Feed(bytes.substr(pos, n));
    pos += n;
  }
  splitter.Finish();
  FUZZ_CHECK(streamed == expected, "the streaming splitter gives the lines of the rules");
  FUZZ_CHECK(open == (bytes.find('\x1A') == std::string_view::npos), "the splitter stops at a Ctrl-Z and only there");
}

void CheckFields(const std::string& line) {
  CCommaLine comma;
  comma.SetLine(line);
  const int32_t count = ref::FieldCount(line);
  FUZZ_CHECK(comma.GetFieldCount() == count, "the field count is one more than the comma bytes");

  std::vector<int32_t> indices = {-1, count, count + 1};
  for (int32_t n = 0; n < count && n < kFieldsChecked; ++n) indices.push_back(n);
  for (int32_t n = std::max(kFieldsChecked, count - 2); n < count; ++n) indices.push_back(n);
  for (int32_t n : indices) {
    const std::string_view raw = ref::RawField(line, n);
    FUZZ_CHECK(comma.GetField(n) == ref::StripQuotes(raw), "a field is the text between its commas, quotes stripped");
    FUZZ_CHECK(StripQuotes(raw) == ref::StripQuotes(raw), "StripQuotes follows the rules");
  }
}

// `db` holds exactly the keys of `expected`, each with its values `times`
// times over, in order.
void CheckDictionary(const CTelDataBase& db, const ref::Dictionary& expected, int times, const char* what) {
  FUZZ_CHECK(db.m_Map.GetCount() == expected.keys.size(), what);
  for (const std::string& key : expected.keys) {
    const CTelItem* item = db.Lookup(key);
    FUZZ_CHECK(item != nullptr, what);
    const std::vector<std::string>& values = expected.values.at(key);
    FUZZ_CHECK(static_cast<std::size_t>(item->GetCount()) == values.size() * static_cast<std::size_t>(times), what);
    for (int32_t i = 0; i < item->GetCount(); ++i) {
      FUZZ_CHECK(item->GetAt(i) == values[static_cast<std::size_t>(i) % values.size()], what);
    }
  }
}

void CheckImport(std::string_view bytes, const std::vector<std::string>& expectedLines, const std::string& path) {
  ref::Dictionary forward, reverse;
  ref::ImportPairs(expectedLines, forward, reverse);
  const auto lineCount = static_cast<int32_t>(expectedLines.size());

  CTextLines lines;
  lines.LoadBytes(bytes);

  // From the file, then once more from the line list: a present key gets the
  // values again, after the ones it has.
  // The forward import also says whether a value is one that a dictionary
  // file gives back changed (reversed twice, it is not itself).
  CTelDataBase fromFile;
  bool changedValue = false;
  FUZZ_CHECK(fromFile.ImportText(path, false, nullptr, &changedValue) == lineCount,
             "the import counts the lines of the file");
  CheckDictionary(fromFile, forward, 1, "the forward import from a file has the pairs of the rules");
  bool anyChanged = false;
  for (const auto& [key, values] : forward.values) {
    for (const std::string& v : values) {
      anyChanged = anyChanged || (ref::EndsInLoneLeadByte(v) && ref::ReverseChars(ref::ReverseChars(v)) != v);
    }
  }
  FUZZ_CHECK(changedValue == anyChanged, "the import finds a value its file changes exactly when there is one");
  fromFile.ImportLines(lines, false);
  CheckDictionary(fromFile, forward, 2, "a second forward import adds every value again");

  CTelDataBase fromLines;
  fromLines.ImportLines(lines, true);
  CheckDictionary(fromLines, reverse, 1, "the reverse import from lines has the pairs of the rules");
  FUZZ_CHECK(fromLines.ImportText(path, true) == lineCount, "the import counts the lines of the file");
  CheckDictionary(fromLines, reverse, 2, "a second reverse import adds every value again");
}

void CheckCarriers(const std::vector<std::string>& lines, const std::string& path) {
  const auto lineCount = static_cast<int32_t>(lines.size());
  const std::vector<ref::Carrier> expected = ref::Carriers(lines);
  CCarrier table;
  CCarrierItem stale;
  stale.m_strCode = "stale";
  table.Add(stale);
  FUZZ_CHECK(table.LoadText(path) == lineCount, "the carrier table counts the lines of the file");
  FUZZ_CHECK(static_cast<std::size_t>(table.GetCount()) == expected.size(),
             "the carrier table has one record per line of three fields or more, and nothing else");
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    const CCarrierItem& item = table.GetAt(i);
    const ref::Carrier& want = expected[static_cast<std::size_t>(i)];
    FUZZ_CHECK(item.m_strCode == want.code && item.m_strName == want.name && item.m_strData == want.data &&
                   item.m_strMailDomain == want.mailDomain,
               "a carrier record holds fields 0 to 3 of its line");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string& path = fuzz::ScratchDir::Get().Write("source.txt", bytes);

  const std::vector<std::string> lines = ref::Lines(bytes);
  CheckLines(bytes, lines, path);
  for (const std::string& line : lines) CheckFields(line);
  CheckImport(bytes, lines, path);
  CheckCarriers(lines, path);
  return 0;
}
