#include "input_decoder.h"

#include <cstdio>

#include "encoding.h"

namespace numora::cli {

InputEncoding InputEncodingFromArgs(const Args& args) {
  const std::string encoding = args.Value("--input-encoding", "auto");
  if (encoding == "auto") return InputEncoding::kAuto;
  if (encoding == "cp932") return InputEncoding::kCp932;
  if (encoding == "utf-8") return InputEncoding::kUtf8;
  throw UsageError("--input-encoding must be auto, cp932 or utf-8, not '" + encoding + "'");
}

void CInputDecoder::BeginSource(const std::string& label) {
  m_label = label;
  m_mode = m_choice == InputEncoding::kCp932 ? Mode::kCp932
           : m_choice == InputEncoding::kUtf8 ? Mode::kUtf8
                                               : Mode::kUndecided;
  m_utf16 = Utf16::kNone;
  m_started = m_choice == InputEncoding::kCp932;  // forced CP932 takes every byte as it is
  m_head.clear();
  m_pending16.clear();
  m_nUnconverted = 0;
}

std::string_view CInputDecoder::Bytes(std::string_view raw) {
  if (!m_started) {
    m_head.append(raw);
    if (m_head.size() < 3) return {};
    return AfterStart(std::string_view(m_head));
  }
  return m_utf16 == Utf16::kNone ? raw : Convert16(raw);
}

std::string_view CInputDecoder::FinishBytes() {
  if (!m_started) return AfterStart(std::string_view(m_head));
  return {};
}

std::string_view CInputDecoder::AfterStart(std::string_view raw) {
  m_started = true;
  // Editors on other systems open UTF-8 and UTF-16 files with a byte-order
  // mark; it is no text, and left in place it would hide the first number.
  if (raw.starts_with("\xEF\xBB\xBF")) {
    m_mode = Mode::kUtf8;
    raw.remove_prefix(3);
  } else if (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF")) {
    m_mode = Mode::kUtf8;
    m_utf16 = raw[0] == '\xFF' ? Utf16::kLittle : Utf16::kBig;
    raw.remove_prefix(2);
    m_bytes.assign(raw);
    return Convert16(std::string_view(m_bytes));
  }
  m_bytes.assign(raw);
  return m_bytes;
}

std::string_view CInputDecoder::Convert16(std::string_view raw) {
  m_pending16.append(raw);
  std::string utf8;
  const std::size_t used = Utf16ToUtf8(m_pending16, m_utf16 == Utf16::kBig, utf8);
  m_pending16.erase(0, used);
  m_bytes.swap(utf8);
  return m_bytes;
}

std::string_view CInputDecoder::Line(std::string_view line, int64_t lineNumber) {
  if (m_mode == Mode::kCp932 || IsAscii(line)) return line;
  if (m_mode == Mode::kUndecided) {
    // The first line that is not plain ASCII tells: CP932 text is hardly ever
    // well-formed UTF-8.
    m_mode = IsValidUtf8(line) ? Mode::kUtf8 : Mode::kCp932;
    if (m_mode == Mode::kCp932) return line;
  }
  if (Utf8ToCp932(line, m_converted)) return m_converted;
  if (++m_nUnconverted <= kReported) {
    std::fprintf(stderr, "numora-cli: %s line %lld is not UTF-8 that Shift-JIS can hold; harvested unconverted\n",
                 m_label.c_str(), static_cast<long long>(lineNumber));
  }
  return line;
}

void CInputDecoder::EndSource() {
  if (!m_pending16.empty()) {
    std::fprintf(stderr, "numora-cli: %s ends inside a UTF-16 character; its last %zu bytes were dropped\n",
                 m_label.c_str(), m_pending16.size());
    m_pending16.clear();
  }
  if (m_nUnconverted > kReported) {
    std::fprintf(stderr, "numora-cli: %s: %lld lines in all were harvested unconverted\n", m_label.c_str(),
                 static_cast<long long>(m_nUnconverted));
  }
}

}  // namespace numora::cli
