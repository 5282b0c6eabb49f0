#include "carrier_names.h"

#include <cstdio>

#include "allocation_layout.h"
#include "comma_line.h"
#include "text_lines.h"

namespace numora::allocation {

void CCarrierNames::LoadBytes(std::string_view bytes) {
  m_names.clear();
  CTextLines lines;
  lines.LoadBytes(bytes);
  CCommaLine line;
  for (const std::string& text : lines.m_Lines) {
    line.SetLine(text);
    if (line.GetFieldCount() < 2) continue;
    const std::string key = MatchKey(line.GetField(0));
    CCarrierName name{std::string(cp932::TrimRight(cp932::TrimLeft(line.GetField(1)))),
                      std::string(cp932::TrimRight(cp932::TrimLeft(line.GetField(2))))};
    if (key.empty() || name.m_strCode.empty()) continue;
    m_names.emplace(key, std::move(name));  // the first line of a name decides
  }
}

bool CCarrierNames::LoadFile(const std::string& path, FileFault* fault) {
  std::string bytes;
  const bool present = ReadFileIfPresent(path, bytes, fault);
  LoadBytes(bytes);
  return present;
}

const CCarrierName* CCarrierNames::Find(std::string_view legalName) const {
  const auto it = m_names.find(MatchKey(legalName));
  return it == m_names.end() ? nullptr : &it->second;
}

std::string CCarrierNames::ShortName(std::string_view legalName) {
  static const std::string kCompany = Cp932("株式会社");
  std::string name = FoldWidth(legalName);
  for (std::size_t at = name.find(kCompany); at != std::string::npos; at = name.find(kCompany, at)) {
    // Only where the match starts a character: the second byte of one
    // character and the first of the next never make a word here.
    if (cp932::IsSecondByte(name, 0, at)) {
      ++at;
      continue;
    }
    name.erase(at, kCompany.size());
  }
  return FoldWidth(name);
}

std::string CCarrierNames::MatchKey(std::string_view legalName) { return ShortName(legalName); }

std::string CCarrierNames::NewCode(std::string_view legalName) {
  // FNV-1a over the match key: short, stable, and the same whatever the
  // spelling's width.
  uint32_t hash = 2166136261u;
  for (const char c : MatchKey(legalName)) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "N%08X", hash);
  return buffer;
}

}  // namespace numora::allocation
