// Harvested input on the command line: the core's decision of each file's
// encoding (input_encoding.h), as --input-encoding chooses it, with the
// lines that stay unconverted named on stderr: the first few of each file
// one by one, the rest counted at its end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli_common.h"
#include "input_encoding.h"

namespace numora::cli {

// The names --input-encoding takes, in the order the usage line and the
// messages give them; the first is the default. The parser, the option's
// value on the usage line and its error message all read this table.
struct InputEncodingName {
  std::string_view name;
  InputEncoding encoding;
};
inline constexpr std::array<InputEncodingName, 3> kInputEncodings = {{
    {.name = "auto", .encoding = InputEncoding::kAuto},
    {.name = "cp932", .encoding = InputEncoding::kCp932},
    {.name = "utf-8", .encoding = InputEncoding::kUtf8},
}};

namespace detail {

// The names of kInputEncodings between bars, made at compile time so that an
// option row (a constant) can hold them.
constexpr std::size_t InputEncodingChoicesSize() {
  std::size_t size = 0;
  for (const InputEncodingName& e : kInputEncodings) size += e.name.size() + 1;
  return size - 1;
}
inline constexpr std::array<char, InputEncodingChoicesSize()> kInputEncodingChoiceChars = [] {
  std::array<char, InputEncodingChoicesSize()> chars{};
  std::size_t at = 0;
  for (const InputEncodingName& e : kInputEncodings) {
    if (at > 0) chars[at++] = '|';
    for (const char c : e.name) chars[at++] = c;
  }
  return chars;
}();

}  // namespace detail

// "auto|cp932|utf-8", the value of --input-encoding as the usage line names it.
inline constexpr std::string_view kInputEncodingChoices{detail::kInputEncodingChoiceChars.data(),
                                                        detail::kInputEncodingChoiceChars.size()};

// --input-encoding: one of kInputEncodings, by default the first.
InputEncoding InputEncodingFromArgs(const Args& args);

class CInputDecoder : public numora::CInputDecoder {
 public:
  // `verb` says in the notices what the command did with a line kept as its
  // bytes ("harvested").
  CInputDecoder(InputEncoding choice, std::string verb);
  CInputDecoder(const CInputDecoder&) = delete;  // its reports name this object
  CInputDecoder& operator=(const CInputDecoder&) = delete;

  // A new file; `label` names it in messages.
  void BeginSource(const std::string& label);
  void EndSource();

 private:
  static constexpr int64_t kReported = 5;
  std::string m_label;
  std::string m_strVerb;
};

}  // namespace numora::cli
