/*
 * Strips quotes from fields and cuts text at its end mark.
 */
#include "text_scan.h"

#include <algorithm>

namespace numora {

std::string StripQuotes(std::string_view text) {
  std::string out(text);
  if (out.empty()) return out;
  if (out.front() == '"') {
    // As a space, the quote goes in the same trim as the white space after it; a lone quote leaves
    // nothing.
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

}  // namespace text_scan
}  // namespace numora
