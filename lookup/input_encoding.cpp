#include "input_encoding.h"

#include "encoding.h"

namespace numora {

namespace {

// The longest byte-order mark: what must be seen before a file can be told.
constexpr std::size_t kMarkSize = 3;

}  // namespace

void CInputDecoder::BeginSource() {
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
    // A first piece long enough to tell is looked at where it stands.
    if (m_head.empty() && raw.size() >= kMarkSize) return AfterStart(raw);
    m_head.append(raw);
    if (m_head.size() < kMarkSize) return {};
    return AfterStart(std::string_view(m_head));
  }
  if (!m_head.empty()) std::string().swap(m_head);  // its view has been used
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
    return Convert16(raw);
  }
  return raw;
}

std::string_view CInputDecoder::Convert16(std::string_view raw) {
  m_pending16.append(raw);
  m_bytes.clear();
  const std::size_t used = Utf16ToUtf8(m_pending16, m_utf16 == Utf16::kBig, m_bytes);
  m_pending16.erase(0, used);
  return m_bytes;
}

void CInputDecoder::Decide(std::string_view line) {
  // CP932 text is hardly ever well-formed UTF-8.
  m_mode = IsValidUtf8(line) ? Mode::kUtf8 : Mode::kCp932;
}

LineForm CInputDecoder::FormOf(std::string_view lines) {
  if (m_mode == Mode::kUndecided && !IsAscii(lines)) {
    // The first line that is not plain ASCII tells, without its line end
    // (which is ASCII and changes nothing).
    std::size_t start = 0;
    while (start < lines.size()) {
      std::size_t end = lines.find('\n', start);
      if (end == std::string_view::npos) end = lines.size();
      std::string_view line = lines.substr(start, end - start);
      if (end < lines.size() && line.ends_with('\r')) line.remove_suffix(1);
      if (!IsAscii(line)) {
        Decide(line);
        break;
      }
      start = end + 1;
    }
  }
  return m_mode == Mode::kUtf8 ? LineForm::kUtf8 : LineForm::kAsIs;
}

std::string_view CInputDecoder::Decode(LineForm form, std::string_view line, std::string& converted,
                                       bool& unconverted) {
  unconverted = false;
  if (form == LineForm::kAsIs || IsAscii(line)) return line;
  if (Utf8ToCp932(line, converted)) return converted;
  unconverted = true;
  return line;
}

void CInputDecoder::NoteUnconverted(int64_t lineNumber) {
  ++m_nUnconverted;
  if (m_onUnconverted) m_onUnconverted(lineNumber);
}

std::string_view CInputDecoder::Line(std::string_view line, int64_t lineNumber) {
  bool unconverted = false;
  const std::string_view text = Decode(FormOf(line), line, m_converted, unconverted);
  if (unconverted) NoteUnconverted(lineNumber);
  return text;
}

void CInputDecoder::EndSource() {
  if (!m_pending16.empty()) {
    if (m_onDroppedTail) m_onDroppedTail(m_pending16.size());
    m_pending16.clear();
  }
}

}  // namespace numora
