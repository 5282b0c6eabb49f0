/*
 * Turns the argument list into one CCommandLine in a single left-to-right pass, and holds the
 * usage text. An option known to take a value consumes the next argument too, so that value is not
 * mistaken for a file name. A usage error ends the pass and is returned in strError beside
 * whatever was read before it; nothing is printed here.
 */
#include "command_line.h"

#include <filesystem>
#include <system_error>

#include "data_dir.h"

namespace numora {

namespace {

// The window system's own options that take a value.
bool IsToolkitOptionWithValue(const std::string& arg) {
  // Compared whole, so a joined form such as "-style=fusion" does not match and the caller skips
  // it as a single argument.
  static const char* const options[] = {"-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qmljsdebugger",
                                        "-display", "-geometry", "-style", "-stylesheet", "-title", "-qwindowgeometry",
                                        "-qwindowtitle", "-qwindowicon", "-session", "-name"};
  for (const char* option : options) {
    if (arg == option) return true;
  }
  return false;
}

// The file need not exist: the path is joined to the current directory and tidied as text, so in
// /home/a "../b.txt" becomes /home/b.txt. On an error the name stays as given.
std::string Absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

}  // namespace

CCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CCommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      line.bHelp = true;
    } else if (arg == "--version") {
      line.bVersion = true;
    } else if (arg == "--data-dir") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        line.strError = "--data-dir needs a directory";
        return line;
      }
      // The next argument is taken whatever it looks like, even "--help"; a later --data-dir or
      // --user-data replaces it.
      line.strDataDir = args[++i];
    } else if (arg == "--user-data") {
      line.strDataDir = UserDataDir();
    } else if (IsToolkitOptionWithValue(arg)) {
      ++i;
    } else if (arg == "--") {
      // After "--" a leading dash is part of the name: "-- -x.txt" names the file -x.txt.
      if (i + 1 < args.size()) line.strFileName = Absolute(args[i + 1]);
      if (i + 2 < args.size()) line.strError = "only one file can be opened";
      return line;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" does not get here: the size test leaves it to be a file name.
      if (arg.rfind("--", 0) == 0) {
        line.strError = "unknown option " + arg;
        return line;
      }
      // A single-dash option of the window system without a value.
    } else if (!line.strFileName.empty()) {
      line.strError = "only one file can be opened";
      return line;
    } else {
      // Before the working directory changes, so the name keeps its meaning.
      line.strFileName = Absolute(arg);
    }
  }
  return line;
}

std::string UsageText() {
  return "Usage: numora [--data-dir DIR | --user-data] [FILE]\n"
         "The Numora window: type a Japanese telephone number, or its first digits, to see its carrier or region.\n"
         "\n"
         "  FILE            the file Save writes the result list to\n"
         "  --data-dir DIR  work in DIR (created when missing): the dictionary sources carrier.txt, ntt.txt,\n"
         "                  mobile.txt and user.txt, and the dictionary files database.dat and reverse.dat\n"
         "  --user-data     work in the per-user data directory ($XDG_DATA_HOME/numora or ~/.local/share/numora)\n"
         "  --help          show this text\n"
         "  --version       show the version\n"
         "\n"
         "Without --data-dir or --user-data, Numora works in the current directory.\n"
         "The window needs a graphical display; numora-cli does the same lookups on a terminal.\n";
}

}  // namespace numora
