// The encoding of harvested input: CP932, UTF-8 or UTF-16, chosen per file
// (by a byte-order mark, or by the first line that is not plain ASCII) or
// forced by --input-encoding. Lines reach the harvest as CP932.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli_common.h"
#include "harvest_options.h"

namespace numora::cli {

// --input-encoding: auto (the default), cp932 or utf-8.
InputEncoding InputEncodingFromArgs(const Args& args);

class CInputDecoder {
 public:
  explicit CInputDecoder(InputEncoding choice) : m_choice(choice) {}

  // A new file; `label` names it in messages.
  void BeginSource(const std::string& label);
  // The bytes as read, made ready for the line splitter: a byte-order mark
  // is removed and UTF-16 becomes UTF-8. The view lives until the next call.
  std::string_view Bytes(std::string_view raw);
  // What is held back at the end of the file (a start too short to tell).
  std::string_view FinishBytes();
  // One line of the file as CP932. A line that cannot be converted is given
  // back unchanged and reported: the first few of each file one by one, the
  // rest counted in EndSource.
  std::string_view Line(std::string_view line, int64_t lineNumber);
  void EndSource();

  // For tests: whether the current file is being read as UTF-8.
  bool ReadingUtf8() const { return m_mode == Mode::kUtf8; }

 private:
  enum class Mode { kUndecided, kCp932, kUtf8 };
  enum class Utf16 { kNone, kLittle, kBig };

  std::string_view AfterStart(std::string_view raw);
  std::string_view Convert16(std::string_view raw);

  static constexpr int64_t kReported = 5;
  InputEncoding m_choice;
  std::string m_label;
  Mode m_mode = Mode::kUndecided;
  Utf16 m_utf16 = Utf16::kNone;
  bool m_started = false;  // the byte-order mark has been looked for
  std::string m_head;      // the first bytes, until there are enough to tell
  std::string m_pending16;  // an unfinished UTF-16 unit or pair
  std::string m_bytes;
  std::string m_converted;
  int64_t m_nUnconverted = 0;
};

}  // namespace numora::cli
