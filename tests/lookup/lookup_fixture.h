// Small dictionaries and a recording observer for the lookup tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <stdexcept>

#include "encoding.h"
#include "numora_doc.h"
#include "tel_database.h"
#include "text_lines.h"

namespace numora::test {

// CP932 bytes of UTF-8 source text, so that tests can be read.
inline std::string Sj(std::string_view utf8) {
  std::string out;
  if (!Utf8ToCp932(utf8, out)) throw std::runtime_error("not convertible: " + std::string(utf8));
  return out;
}

// Carrier lines "code,name,data,domain" and pair lines "prefix,value" (UTF-8),
// imported in both orientations, as start-up does.
struct Dictionaries {
  CTelDataBase forward;
  CTelDataBase reverse;

  Dictionaries(std::string_view carrierLines, std::string_view pairLines) {
    CTextLines carriers;
    carriers.LoadBytes(Sj(carrierLines));
    forward.m_Carrier.LoadLines(carriers);
    reverse.m_Carrier.LoadLines(carriers);
    CTextLines pairs;
    pairs.LoadBytes(Sj(pairLines));
    forward.ImportLines(pairs, false);
    reverse.ImportLines(pairs, true);
  }
};

// The carriers and prefixes most tests share.
inline constexpr std::string_view kCarriers =
    "D,ドコモ,携帯電話,docomo.ne.jp\n"
    "AU,au,携帯電話,au.com\n"
    "PH,ピッチ,PHS,\n";
inline constexpr std::string_view kPairs =
    "03,東京\n"
    "0312,千代田\n"
    "045,横浜\n"
    "09012,AU\n"
    "07010,D\n"
    "0703,PH\n"
    "0999,甲\n"
    "0999,乙\n"
    "0999,丙\n"
    "052,名古屋\n"
    "0521,名古屋\n";

struct Notice {
  int32_t hint;
  CResultEntry entry;
  int32_t index;
  bool operator==(const Notice&) const = default;
};

// Records each notice with the row it names, read from the list while the
// notice is being sent (so the row must be in place by then).
class RecordingObserver : public CEntryObserver {
 public:
  explicit RecordingObserver(const CNumoraDoc& doc) : m_doc(doc) {}
  void OnEntryNotice(int32_t hint, const CEntryNotice* notice) override {
    if (notice == nullptr) {
      notices.push_back({hint, {}, -2});
    } else {
      const bool inList = notice->m_nIndex >= 0 && notice->m_nIndex < m_doc.GetEntryCount();
      notices.push_back({hint, inList ? m_doc.GetEntry(notice->m_nIndex) : CResultEntry{}, notice->m_nIndex});
    }
  }
  std::vector<Notice> notices;

 private:
  const CNumoraDoc& m_doc;
};

// The rows of a list, as values.
inline std::vector<CResultEntry> Entries(const CNumoraDoc& doc) {
  std::vector<CResultEntry> rows;
  for (int32_t i = 0; i < doc.GetEntryCount(); ++i) rows.push_back(doc.GetEntry(i));
  return rows;
}

// The rows of a list as "number|name|data|kind" texts (UTF-8), for compact
// expectations.
inline std::vector<std::string> Rows(const CNumoraDoc& doc) {
  std::vector<std::string> out;
  for (const CResultEntry& e : Entries(doc)) {
    out.push_back(Cp932ToUtf8(e.m_strNumber) + "|" + Cp932ToUtf8(e.m_strName) + "|" + Cp932ToUtf8(e.m_strData) +
                  "|" + std::to_string(e.m_nKind));
  }
  return out;
}

}  // namespace numora::test
