// Harvested input on the command line: the core's decision of each file's
// encoding (input_encoding.h), as --input-encoding chooses it, with the
// lines that stay unconverted named on stderr: the first few of each file
// one by one, the rest counted at its end.
#pragma once

#include <cstdint>
#include <string>

#include "cli_common.h"
#include "input_encoding.h"

namespace numora::cli {

// --input-encoding: auto (the default), cp932 or utf-8.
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
