// What the start-up operations are told about the disk, what they report
// back, and the names of the dictionary files they write or read.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "locked_file.h"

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

// What a start-up operation did, and why it fell short where it did. A file
// that is simply absent is no fault: carrier.txt and user.txt may be missing.
struct CStartupReport {
  bool m_bBuilt = false;  // carrier.txt had lines: built from the sources
  // Built, and a value of ntt.txt or mobile.txt is one the dictionary file
  // gives back changed (a lone lead byte at its end); user.txt's values are
  // never written, so never counted.
  bool m_bChangedValue = false;
  // The file that kept the dictionary from being ready (result 0) and why:
  // a source missing or empty, or the dictionary file missing, held, damaged;
  // or the dictionary file rejected with its message (kRejected, result 1).
  std::string m_strFailedFile;
  FileFault m_failure = FileFault::kNone;
  bool m_bRejected = false;  // the dictionary file was rejected with its message
  FileFault m_saveFault = FileFault::kNone;  // the save failed with its message
  // carrier.txt not used: kMissing absent, kEmpty there without a line, or
  // why it could not be read.
  FileFault m_carrierFault = FileFault::kNone;
  FileFault m_userFault = FileFault::kNone;     // user.txt not read (kMissing: absent)
};

}  // namespace numora
