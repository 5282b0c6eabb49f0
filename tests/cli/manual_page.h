// numora-cli(1) as the tests read it, to hold it to the CLI's tables.
#pragma once

#include <string>
#include <string_view>

#include "test_support.h"

namespace numora::test {

// The source of the manual page.
inline std::string ManualPage() { return ReadFileBytes(NUMORA_MANUAL_PAGE); }

// A text as the manual page writes it: a minus is \-.
inline std::string InRoff(std::string_view text) {
  std::string roff;
  for (const char c : text) roff += c == '-' ? std::string("\\-") : std::string(1, c);
  return roff;
}

}  // namespace numora::test
