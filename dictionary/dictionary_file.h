// The dictionary files database.dat and reverse.dat: what a save writes into
// them and what the start-up operations need to know about where and whether
// to write.
//
// Layout: the 163-byte signature string, the format version 120 as int32, an
// info line naming the homepage, the e-mail address and the time of writing,
// the carrier table (int32 count, four strings a record), then the map (count
// form, then key string and value-list object field per key, in bucket
// order, values stored character-reversed).
//
// Reading rejects a file with a message and no fault when the signature does
// not match or the version is below 120. A map entry whose value list is the
// null reference or a reference to a list read earlier is refused with the
// archive fault kBadData: the map never holds a missing list or one list
// under two keys.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace numora {

inline constexpr int kFileVersion = 120;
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

// Whether the first string of a file is the signature: compared as
// zero-terminated text, so bytes after a zero byte do not count.
bool IsFileSignature(std::string_view firstString);

// "homepage:%s email:%s  [%04d/%02d/%02d %02d:%02d:%02d]" in local time.
std::string MakeInfoLine(const CFileSettings& settings);

}  // namespace numora
