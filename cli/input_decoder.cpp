#include "input_decoder.h"

#include <cstdio>
#include <utility>

namespace numora::cli {

InputEncoding InputEncodingFromArgs(const Args& args) {
  const std::string encoding = args.Value("--input-encoding", "auto");
  if (encoding == "auto") return InputEncoding::kAuto;
  if (encoding == "cp932") return InputEncoding::kCp932;
  if (encoding == "utf-8") return InputEncoding::kUtf8;
  throw UsageError("--input-encoding must be auto, cp932 or utf-8, not '" + encoding + "'");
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
  if (GetUnconvertedCount() > kReported) {
    std::fprintf(stderr, "numora-cli: %s: %lld lines in all were %s unconverted\n", m_label.c_str(),
                 static_cast<long long>(GetUnconvertedCount()), m_strVerb.c_str());
  }
}

}  // namespace numora::cli
