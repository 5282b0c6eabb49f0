#include "text_scan.h"

#include <algorithm>

namespace numora {

std::string StripQuotes(std::string_view text) {
  std::string out(text);
  if (out.empty()) return out;
  if (out.front() == '"') {
    out.front() = ' ';
    out.erase(0, out.size() - cp932::TrimLeft(out).size());
  }
  if (!out.empty() && out.back() == '"') {
    out.back() = ' ';
    out.resize(cp932::TrimRight(out).size());
  }
  return out;
}

namespace text_scan {

std::string_view ReadableText(std::string_view bytes) {
  return bytes.substr(0, std::min(bytes.find(kCtrlZ), bytes.size()));
}

std::size_t NextSeparator(std::string_view line, std::size_t from) {
  for (std::size_t pos = line.find(',', from); pos != std::string_view::npos; pos = line.find(',', pos + 1)) {
    if (IsSeparatorAt(line, from, pos)) return pos;
  }
  return std::string_view::npos;
}

}  // namespace text_scan
}  // namespace numora
