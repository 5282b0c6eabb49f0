/*
 * Maps the --input-encoding option to an encoding and writes notices on stderr about input that
 * could not be converted. The constructor installs two handlers for the base decoder to call; both
 * read m_label, so BeginSource has to run before a file's lines are decoded. EndSource closes the
 * file and adds the total.
 */
#include "input_decoder.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace numora::cli {

InputEncoding InputEncodingFromArgs(const Args& args) {
  const std::string encoding = args.Value("--input-encoding", std::string(kInputEncodings.front().name));
  std::vector<std::string_view> names;
  for (const InputEncodingName& e : kInputEncodings) {
    if (e.name == encoding) return e.encoding;
    names.push_back(e.name);
  }
  // Reached only after the loop has gathered every name, so the message offers the whole table.
  throw UsageError("--input-encoding must be " + ListOf(names, " or ") + ", not '" + encoding + "'");
}

CInputDecoder::CInputDecoder(InputEncoding choice, std::string verb)
    : numora::CInputDecoder(choice), m_strVerb(std::move(verb)) {
  SetUnconvertedHandler([this](int64_t lineNumber) {
    if (GetUnconvertedCount() > kReported) return;
    std::fprintf(stderr, "numora-cli: %s line %lld is not %s that Shift-JIS can hold; %s unconverted\n",
                 m_label.c_str(), static_cast<long long>(lineNumber), ConvertedFrom(), m_strVerb.c_str());
  });
  SetDroppedTailHandler([this](std::size_t bytes) {
    std::fprintf(stderr, "numora-cli: %s ends inside a UTF-16 character; its last %zu bytes were dropped\n",
                 m_label.c_str(), bytes);
  });
}

void CInputDecoder::BeginSource(const std::string& label) {
  m_label = label;
  numora::CInputDecoder::BeginSource();
}

void CInputDecoder::EndSource() {
  numora::CInputDecoder::EndSource();
  // Five unconverted lines give no total, six do.
  if (GetUnconvertedCount() > kReported) {
    std::fprintf(stderr, "numora-cli: %s: %lld lines in all were %s unconverted\n", m_label.c_str(),
                 static_cast<long long>(GetUnconvertedCount()), m_strVerb.c_str());
  }
}

}  // namespace numora::cli
