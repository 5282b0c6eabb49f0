// Fuzz target for the caller-ID service's reading of a request: the input is
// a request path as it came off the network (no escape undone), and also the
// value of ?number= and ?token=, and its first byte picks the method.
//
// The escapes undone must be those a plain reading of %HH gives, and what
// comes out is NUL-free UTF-8 or refused; a number read is ASCII digits that
// the --normalize rule gives for the text, and reads the same once more; and
// the service's answer to the request, over a small dictionary, is one of
// its statuses with a body of UTF-8 that is one line where it must be.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cid_request.h"
#include "cid_service.h"
#include "encoding.h"
#include "fuzz_support.h"
#include "number_forms.h"

using namespace numora;
using namespace numora::cli;

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %HH read the plain way; false when an escape is malformed.
bool ReferenceUnescape(std::string_view raw, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      out += raw[i];
      continue;
    }
    if (raw.size() - i < 3 || Hex(raw[i + 1]) < 0 || Hex(raw[i + 2]) < 0) return false;
    out += static_cast<char>(Hex(raw[i + 1]) * 16 + Hex(raw[i + 2]));
    i += 2;
  }
  return true;
}

std::shared_ptr<const CServedData> SmallData() {
  auto data = std::make_shared<CServedData>();
  CCarrierItem carrier;
  carrier.m_strCode = "D";
  carrier.m_strName = "\x83h\x83R\x83\x82";  // ドコモ
  data->m_dbForward.m_Carrier.Add(carrier);
  const char* const pairs[][2] = {{"03", "\x93\x8C\x8B\x9E"}, {"090", "D"}, {"0120", "free"}, {"110", "police"},
                                  {"0312345678", "a \"quoted\"\\name"}};
  for (const auto& pair : pairs) data->m_dbForward.m_Map.AddValue(pair[0], pair[1]);
  data->m_forms.LoadBytes("03,2-4-4\r\n090,3-4-4\r\n");
  data->m_nKeys = data->m_dbForward.m_Map.GetCount();
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  static const char* const kMethods[] = {"GET", "HEAD", "POST", "get", ""};
  const char* method = kMethods[bytes[0] % 5];
  const std::string_view raw(reinterpret_cast<const char*>(bytes) + 1, size - 1);

  std::string path;
  const std::string_view reason = UnescapePath(raw, path);
  std::string reference;
  const bool escapesRead = ReferenceUnescape(raw, reference);
  if (reason.empty()) {
    FUZZ_CHECK(escapesRead && path == reference, "the escapes undone are those %HH gives");
    FUZZ_CHECK(path.find('\0') == std::string::npos, "an accepted path holds no NUL");
    FUZZ_CHECK(IsValidUtf8(path), "an accepted path is UTF-8");
  } else {
    FUZZ_CHECK(!escapesRead || reference.find('\0') != std::string::npos || !IsValidUtf8(reference),
               "a path is refused only for a bad escape, a NUL or bad UTF-8");
  }

  const CCidRoute route = RouteRequest(path);
  if (route.m_bNumberInPath) {
    FUZZ_CHECK(path.ends_with(route.m_strNumber), "the number is the end of the path");
  }

  const CCallerNumber caller = ReadCallerNumber(raw);
  if (caller.m_nKind == CallerKind::kNumber) {
    FUZZ_CHECK(!caller.m_strDigits.empty(), "a number has digits");
    for (char c : caller.m_strDigits) FUZZ_CHECK(c >= '0' && c <= '9', "a number is ASCII digits");
    std::string digits;
    const bool domestic = NormalizeNumber(caller.m_strWritten, digits) && digits == caller.m_strDigits;
    const bool normalized = domestic || (NormalizeNumber("+" + caller.m_strWritten, digits) && digits == caller.m_strDigits);
    FUZZ_CHECK(normalized, "the digits are those the --normalize rule gives for the text");
    // Digits that begin 81 or 0081 read as an international form again
    // (+81 0081... gives 0081...): the rule's, not a fault of the reading.
    if (!caller.m_strDigits.starts_with("81") && !caller.m_strDigits.starts_with("0081")) {
      const CCallerNumber again = ReadCallerNumber(caller.m_strDigits);
      FUZZ_CHECK(again.m_nKind == CallerKind::kNumber && again.m_strDigits == caller.m_strDigits,
                 "the digits read as themselves");
    }
  } else if (caller.m_nKind == CallerKind::kInvalid) {
    FUZZ_CHECK(!caller.m_strReason.empty(), "a refusal has a reason");
  }

  static CCidService service({"unknown", "t0ken"}, SmallData());
  CCidRequest request;
  request.m_strMethod = method;
  request.m_strPath = raw;
  request.m_queryNumber = raw;
  request.m_queryToken = (bytes[0] & 8) != 0 ? std::string_view("t0ken") : raw;
  if ((bytes[0] & 16) != 0) request.m_authorization = raw;
  const CCidResponse answer = service.Answer(request);
  switch (answer.m_nStatus) {
    case 200:
      FUZZ_CHECK(IsValidUtf8(answer.m_strBody), "an answer is UTF-8");
      if (answer.m_strType == kTextType) {
        FUZZ_CHECK(answer.m_strBody.find_first_of("\r\n") == std::string::npos, "a caller's name is one line");
      }
      break;
    case 400:
    case 401:
    case 404:
    case 405:
      FUZZ_CHECK(answer.m_strBody.ends_with("\n") && answer.m_strBody.find('\n') == answer.m_strBody.size() - 1,
                 "a refusal is one line");
      break;
    default:
      FUZZ_CHECK(false, "the status is one the service gives");
  }
  return 0;
}
