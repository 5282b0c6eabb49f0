// numora-cli: Numora's lookups and dictionaries on a terminal.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "cli_commands.h"

namespace numora::cli {

namespace {

// Null until KeepCommandLine runs; it holds the caller's pointer, not a copy, so the array must
// outlive every use of KeptCommandLine.
char** s_argv = nullptr;

void PrintUsage(std::FILE* to) {
  std::fputs("usage: numora-cli COMMAND [options] [arguments]\n\ncommands:\n", to);
  for (const Command& c : Commands()) std::fprintf(to, "  %-9s %s\n", c.name, c.summary);
  std::fputs(
      "\ncommon options:\n"
      "  --dir DIR   where the sources or dictionary files are (default: .)\n"
      "  --cp932     print the stored Shift-JIS bytes instead of UTF-8\n"
      "  --help      help for a command\n"
      "\n"
      "numora-cli --version prints the version.\n",
      to);
}

}  // namespace

void KeepCommandLine(char** argv) { s_argv = argv; }
char** KeptCommandLine() { return s_argv; }

int Main(int argc, char** argv) {
  KeepCommandLine(argv);
  // Keeps argv[1] from being read when no command was given. Usage shown for this mistake goes to
  // stderr with a failing code; usage asked for goes to stdout with kExitOk.
  if (argc < 2) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (name == "--version") {
    std::fputs("numora-cli (Numora) " NUMORA_VERSION "\n", stdout);
    return kExitOk;
  }
  for (const Command& c : Commands()) {
    if (name != c.name) continue;
    try {
      // For "numora-cli harvest --cp932 a.txt" the name is "harvest" and the vector holds the
      // other two. Parsing stands inside the try so that a UsageError it throws is reported like
      // one from the command.
      const Args args = ParseArgs(name, std::vector<std::string>(argv + 2, argv + argc), CommonOptions(c.options));
      if (args.Has("--help")) {
        std::fputs(c.help().c_str(), stdout);
        return kExitOk;
      }
      SetRawMessages(args.Has("--cp932"));
      return c.run(args);
    } catch (const UsageError& e) {
      std::fprintf(stderr, "numora-cli: %s\n", e.what());
      return kExitUsage;
    } catch (const std::bad_alloc&) {
      // Caught ahead of std::exception, its base class, which would otherwise take it. The text is
      // fixed, so nothing has to be built while memory is short.
      std::fputs("numora-cli: not enough memory\n", stderr);
      return kExitUsage;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "numora-cli: %s\n", e.what());
      return kExitUsage;
    }
  }
  // Only an unmatched name gets here: once a command matches, the try and its handlers all return.
  std::fprintf(stderr, "numora-cli: unknown command '%s' (see numora-cli --help)\n", name.c_str());
  return kExitUsage;
}

}  // namespace numora::cli

// Whatever the command, its output is checked once more as it is closed.
int main(int argc, char** argv) { return numora::cli::CloseOutput(numora::cli::Main(argc, argv)); }
