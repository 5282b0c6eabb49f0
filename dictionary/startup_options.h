// What the start-up operations are told about the disk, and the names of the
// dictionary files they write or read.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace numora {

inline constexpr const char* kForwardFileName = "database.dat";
inline constexpr const char* kReverseFileName = "reverse.dat";

// The fixed settings a saved file carries in its info line.
struct CFileSettings {
  std::string m_strHomepage = "https://numora.example.jp/";
  std::string m_strEmail = "support@numora.example.jp";
  // The time the info line shows; unset: the moment of writing.
  std::optional<std::time_t> m_timeWritten;
};

// How a start-up operation treats the disk.
struct CStartupOptions {
  std::string m_strDir = ".";  // where the sources and the dictionary file are
  bool m_bWriteFile = true;    // false: build in memory only, never write
  CFileSettings m_settings;
};

}  // namespace numora
