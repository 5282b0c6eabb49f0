// Fuzz target for pasting: the clipboard's text (as CP932 bytes, after the
// platform layer has converted it) is looked up by its leading ASCII digits
// alone.
//
// The dictionary is made for each input so that a wrong lookup shows: some
// leading parts of the digit run are keys (the input chooses which), and every
// leading part of the text that goes past the digit run is a decoy key. The
// rows must be exactly those of the longest key that begins the digit run,
// the first showing the digit run itself and no data; a text that does not
// begin with a digit adds nothing. Without a result list nothing happens.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "harvest.h"
#include "number_lookup.h"
#include "numora_doc.h"
#include "tel_database.h"
#include "text_reference.h"

using namespace numora;
namespace ref = numora::fuzz::reference;

namespace {

// Leading parts of the text longer than this are neither keys nor decoys:
// a lookup never needs more than the longest key.
constexpr std::size_t kLongestKey = 64;

// Fixed keys beside the ones the input makes; "D" is a carrier code.
constexpr std::string_view kFixedPairs[][2] = {
    {"0", "zero"}, {"03", "Tokyo"}, {"090", "D"}, {"0901", "D"}, {"0901", "second value"}, {"1", "one"},
};
constexpr const char* kCarrierName = "\x83h\x83R\x83\x82";  // ドコモ

std::string DisplayName(std::string_view value) { return value == "D" ? kCarrierName : std::string(value); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t run = 0;
  while (run < text.size() && ref::IsDigit(static_cast<unsigned char>(text[run]))) ++run;

  ref::Dictionary dict;
  for (const auto& pair : kFixedPairs) dict.Add(std::string(pair[0]), std::string(pair[1]));
  fuzz::InputChoices choices(text);
  for (std::size_t n = 1; n <= std::min(text.size(), kLongestKey); ++n) {
    const std::string key(text.substr(0, n));
    if (n > run) {
      dict.Add(key, "decoy");
    } else if (choices.Next(3) == 0) {
      const std::size_t values = 1 + choices.Next(3);
      for (std::size_t v = 0; v < values; ++v) dict.Add(key, std::string("P").append(std::to_string(n)).append(".").append(std::to_string(v)));
    }
  }

  CTelDataBase forward;
  const CTelDataBase reverse;
  CCarrierItem carrier;
  carrier.m_strCode = "D";
  carrier.m_strName = kCarrierName;
  forward.m_Carrier.Add(carrier);
  for (const std::string& key : dict.keys) {
    for (const std::string& value : dict.values.at(key)) forward.m_Map.AddValue(key, value);
  }

  CNumberLookup withoutList(forward, reverse);
  PasteText(text, withoutList);

  CNumoraDoc doc(&forward.m_Carrier);
  CNumberLookup lookup(forward, reverse, &doc);
  PasteText(text, lookup);

  const std::string_view digits = text.substr(0, run);
  const std::ptrdiff_t length =
      ref::LongestKeyPrefix(digits.substr(0, kLongestKey), [&](std::string_view p) { return dict.Find(p) != nullptr; });
  const std::vector<std::string> none;
  const std::vector<std::string>& values =
      length < 0 ? none : *dict.Find(digits.substr(0, static_cast<std::size_t>(length)));

  FUZZ_CHECK(static_cast<std::size_t>(doc.GetEntryCount()) == values.size(),
             "a paste adds one row per value of the longest key that begins the leading digits");
  for (int32_t i = 0; i < doc.GetEntryCount(); ++i) {
    const auto& entry = doc.GetEntry(i);
    FUZZ_CHECK(entry.m_strNumber == (i == 0 ? digits : std::string_view()),
               "the first row shows the leading digits, the others no number");
    FUZZ_CHECK(entry.m_strName == DisplayName(values[static_cast<std::size_t>(i)]),
               "the rows show the key's values in order");
    FUZZ_CHECK(entry.m_strData.empty(), "a pasted number has no data");
  }
  return 0;
}
