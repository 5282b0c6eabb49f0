#include "encoding.h"

#include <cerrno>
#include <iconv.h>

#include "cp932.h"

namespace numora {

namespace {

// One iconv descriptor per direction and thread, opened on first use.
class Converter {
 public:
  Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Converter() {
    if (Ok()) iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  // Converts as much as possible; returns the number of input bytes consumed
  // (all of them unless an invalid or unconvertible sequence stopped it).
  std::size_t Convert(std::string_view in, std::string& out) {
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char buffer[4096];
    while (srcLeft > 0) {
      char* dst = buffer;
      std::size_t dstLeft = sizeof buffer;
      const std::size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) break;
    }
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    return in.size() - srcLeft;
  }

 private:
  iconv_t m_cd;
};

Converter& FromCp932ToUtf8() {
  thread_local Converter c("UTF-8", "CP932");
  return c;
}
Converter& FromUtf8ToCp932() {
  thread_local Converter c("CP932", "UTF-8");
  return c;
}
Converter& FromUtf16ToCp932() {
  thread_local Converter c("CP932", "UTF-16LE");
  return c;
}

bool ConvertAll(Converter& c, std::string_view in, std::string& out) {
  out.clear();
  if (!c.Ok()) return false;
  return c.Convert(in, out) == in.size();
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
  std::string out;
  Converter& c = FromCp932ToUtf8();
  if (!c.Ok()) return std::string(cp932);
  out.reserve(cp932.size() + cp932.size() / 2);
  while (!cp932.empty()) {
    const std::size_t done = c.Convert(cp932, out);
    cp932.remove_prefix(done);
    if (cp932.empty()) break;
    // Skip the character that has no Unicode form: a well-formed pair whole,
    // anything else one byte, so a following ASCII byte still shows.
    const auto lead = static_cast<unsigned char>(cp932[0]);
    const bool pair = cp932::IsLeadByte(lead) && cp932.size() > 1 && cp932::IsTrailByte(static_cast<unsigned char>(cp932[1]));
    out += "\xEF\xBF\xBD";
    cp932.remove_prefix(pair ? 2 : 1);
  }
  return out;
}

bool Utf8ToCp932(std::string_view utf8, std::string& out) { return ConvertAll(FromUtf8ToCp932(), utf8, out); }

bool Utf16LeToCp932(std::string_view utf16le, std::string& out) {
  return ConvertAll(FromUtf16ToCp932(), utf16le, out);
}

}  // namespace numora
