// Shared pieces of the import tests: the committed fixtures, UTF-8 literals
// as the CP932 the core holds, and a scratch copy of the sample sources.
#pragma once

#include <string>
#include <vector>

#include "allocation_layout.h"
#include "test_support.h"

namespace numora::test {

inline std::string Fixture(const std::string& name) { return std::string(NUMORA_FIXTURE_DIR) + "/" + name; }

inline std::string Sj(std::string_view utf8) { return allocation::Cp932(utf8); }

// Every fixture, in a fixed order.
inline std::vector<std::string> AllFixtures() {
  std::vector<std::string> paths;
  for (const char* name : {"060.xlsx", "070.xlsx", "080.xlsx", "090.xlsx", "020.xlsx", "050.xlsx", "0120.xlsx",
                           "0800.xlsx", "0570.xlsx", "0990.xlsx", "fixed-01.xls", "fixed-03.xls"}) {
    paths.push_back(Fixture(name));
  }
  return paths;
}

inline void CopySampleSources(const ScratchDir& dir) {
  for (const char* name : {"carrier.txt", "ntt.txt", "mobile.txt", "format.txt", "carrier_names.txt"}) {
    dir.Write(name, ReadFileBytes(std::string(NUMORA_SAMPLE_DIR) + "/" + name));
  }
}

}  // namespace numora::test
