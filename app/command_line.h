// The command line of the desktop program, read before any window exists:
// --help and --version answer without a display.
#pragma once

#include <string>
#include <vector>

namespace numora {

struct CCommandLine {
  bool bHelp = false;
  bool bVersion = false;
  std::string strDataDir;  // --data-dir DIR, or the user's directory for --user-data
  std::string strFileName;  // opened as the document; made absolute
  std::string strError;     // a usage error, one line
};

// `args` without the program name. Options of the window system (-platform,
// -display, ... with their values) are left for it and skipped here.
CCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text of --help.
std::string UsageText();

}  // namespace numora
