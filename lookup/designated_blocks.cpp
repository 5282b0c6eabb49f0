/*
 * Reads designated.txt text into kinds, writes kinds back as text, and finds the date of a
 * folder's data. Parsing depends on line order: a kind line opens an entry, and scope and block
 * lines go to the entry opened last. The folder's date comes from the loaded kinds when there are
 * any, otherwise from a scan of README.md. Dates are compared as plain text, which orders them
 * because YYYY-MM-DD has fixed widths.
 */
#include "designated_blocks.h"

#include <algorithm>
#include <fstream>

#include "text_scan.h"

namespace numora {

void CDesignatedBlocks::LoadBytes(std::string_view bytes) {
  m_Kinds.clear();
  text_scan::ForEachSourceLine(text_scan::ReadableText(bytes), [&](const text_scan::SourceLine& line) {
    const std::string_view text = line.text;
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return;
    const std::string_view keyword = text.substr(0, comma);
    std::string_view rest = text.substr(comma + 1);
    if (keyword == "kind") {
      const std::size_t second = rest.find(',');
      CDesignatedKind kind;
      // Without a second comma `second` is npos and substr takes all of `rest`: "kind,090" gives
      // kind 090 with an empty date.
      kind.m_strKind.assign(rest.substr(0, second));
      if (second != std::string_view::npos) kind.m_strDate.assign(rest.substr(second + 1));
      m_Kinds.push_back(std::move(kind));
      return;
    }
    if (m_Kinds.empty()) return;
    rest = rest.substr(0, rest.find(','));
    if (keyword == "scope") m_Kinds.back().m_Scopes.emplace_back(rest);
    if (keyword == "block") m_Kinds.back().m_Blocks.emplace_back(rest);
  });
}

bool CDesignatedBlocks::LoadFile(const std::string& path, FileFault* fault) {
  std::string bytes;
  const bool present = ReadFileIfPresent(path, bytes, fault);
  // Runs whatever the read returned, so kinds of an earlier load never outlive this one.
  LoadBytes(bytes);
  return present;
}

std::string CDesignatedBlocks::ToBytes() const {
  std::string out;
  for (const CDesignatedKind& kind : m_Kinds) {
    // The comma before the date is written even when the date is empty; "kind,090," loads back as
    // the same kind.
    out += "kind," + kind.m_strKind + "," + kind.m_strDate + "\r\n";
    for (const std::string& scope : kind.m_Scopes) out += "scope," + scope + "\r\n";
    for (const std::string& block : kind.m_Blocks) out += "block," + block + "\r\n";
  }
  return out;
}

const CDesignatedKind* CDesignatedBlocks::Find(std::string_view kind) const {
  for (const CDesignatedKind& k : m_Kinds) {
    if (k.m_strKind == kind) return &k;
  }
  return nullptr;
}

std::string CDesignatedBlocks::NewestDate() const {
  std::string newest;
  // An empty date sorts below every other, so an undated kind never wins.
  for (const CDesignatedKind& kind : m_Kinds) newest = std::max(newest, kind.m_strDate);
  return newest;
}

namespace {

bool IsDateAt(std::string_view text, std::size_t pos) {
  if (pos + 10 > text.size()) return false;
  for (std::size_t i = 0; i < 10; ++i) {
    const char c = text[pos + i];
    const bool dash = i == 4 || i == 7;
    if (dash ? c != '-' : (c < '0' || c > '9')) return false;
  }
  return true;
}

}  // namespace

std::string DataDateOf(const std::string& dir) {
  const auto in = [&](const char* name) { return dir.empty() ? std::string(name) : JoinPath(dir, name); };
  CDesignatedBlocks designated;
  // A true result alone does not promise kinds, hence the second test. Once a kind is held its
  // answer is final, even an empty date.
  if (designated.LoadFile(in(kDesignatedFileName)) && !designated.m_Kinds.empty()) return designated.NewestDate();
  std::ifstream readme(in("README.md"), std::ios::binary);
  std::string newest;
  std::string line;
  // A README of many megabytes is no README of ours: the date is near the top.
  for (int lines = 0; lines < 1000 && std::getline(readme, line); ++lines) {
    const std::size_t at = line.find("last changed in ");
    if (at == std::string::npos) continue;
    // Takes the first date after the phrase on this line; later lines still compete for the
    // newest.
    for (std::size_t pos = at; pos < line.size(); ++pos) {
      if (!IsDateAt(line, pos)) continue;
      newest = std::max(newest, line.substr(pos, 10));
      break;
    }
  }
  return newest;
}

}  // namespace numora
