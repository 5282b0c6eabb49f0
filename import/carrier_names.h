// The carriers' legal names as the allocation files write them, and the
// carrier code each stands for: a small source the user may edit
// (carrier_names.txt), shipped with the spellings and renames known to us.
//
// Each line is "legal name,code" or "legal name,code,short name" (CP932,
// the text rules of every source). A name is matched whatever the width of
// its letters and digits and with 株式会社 left out, so ＮＴＴドコモ,
// NTTドコモ and 株式会社ＮＴＴドコモ are one name; two spellings that differ
// otherwise (ZIP Telecom and ZIPTelecom) or a company under its old and its
// new name are two lines with one code. The short name is the name its new
// records get when carrier.txt has no record of the code yet.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "locked_file.h"

namespace numora::allocation {

inline constexpr const char* kCarrierNamesFileName = "carrier_names.txt";

struct CCarrierName {
  std::string m_strCode;
  std::string m_strShortName;  // may be empty
};

class CCarrierNames {
 public:
  void LoadBytes(std::string_view bytes);
  // A missing file gives no names and is no fault.
  bool LoadFile(const std::string& path, FileFault* fault = nullptr);
  const CCarrierName* Find(std::string_view legalName) const;
  std::size_t GetCount() const { return m_names.size(); }

  // What names are compared by: width folded, 株式会社 left out, trimmed.
  static std::string MatchKey(std::string_view legalName);
  // The short name of a company the table does not know: its legal name
  // without 株式会社, width folded.
  static std::string ShortName(std::string_view legalName);
  // The code of a company the table does not know: the same for the same
  // name on every import and every machine, as it is made from the name.
  static std::string NewCode(std::string_view legalName);

 private:
  std::map<std::string, CCarrierName> m_names;
};

}  // namespace numora::allocation
