#include "encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

std::string Cp932ToUtf8(std::string_view text) {
  // ASCII reads the same in both, so only the span from the first byte that
  // is not ASCII to the byte after the last one (which may be its second
  // byte) goes through the converter; text is mostly ASCII around its
  // Japanese.
  std::size_t first = 0;
  while (first < text.size() && static_cast<unsigned char>(text[first]) < 0x80) ++first;
  if (first == text.size()) return std::string(text);
  std::size_t last = text.size();
  while (static_cast<unsigned char>(text[last - 1]) < 0x80) --last;
  const std::size_t end = std::min(text.size(), last + 1);

  std::string out;
  Converter& c = FromCp932ToUtf8();
  if (!c.Ok()) return std::string(text);
  out.reserve(text.size() + text.size() / 2);
  out.append(text.substr(0, first));
  std::string_view cp932 = text.substr(first, end - first);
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
  out.append(text.substr(end));
  return out;
}

bool Utf8ToCp932(std::string_view utf8, std::string& out) { return ConvertAll(FromUtf8ToCp932(), utf8, out); }

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + length > n) return false;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if (c < 0x80 || c > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

std::size_t Utf16ToUtf8(std::string_view utf16, bool bigEndian, std::string& out) {
  const auto unitAt = [&](std::size_t i) -> uint32_t {
    const auto a = static_cast<unsigned char>(utf16[i]);
    const auto b = static_cast<unsigned char>(utf16[i + 1]);
    return bigEndian ? (uint32_t{a} << 8 | b) : (uint32_t{b} << 8 | a);
  };
  const auto append = [&out](uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  };
  std::size_t i = 0;
  while (i + 2 <= utf16.size()) {
    const uint32_t unit = unitAt(i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 4 > utf16.size()) break;  // its partner is in the next piece
      const uint32_t next = unitAt(i + 2);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        append(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        i += 4;
        continue;
      }
      append(0xFFFD);
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      append(0xFFFD);
    } else {
      append(unit);
    }
    i += 2;
  }
  return i;
}

bool Utf16LeToCp932(std::string_view utf16le, std::string& out) {
  return ConvertAll(FromUtf16ToCp932(), utf16le, out);
}

}  // namespace numora
