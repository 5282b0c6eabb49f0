// numora-cli build: the start-up of both dictionaries, writing the files.
#include "changed_values.h"
#include "cli_commands.h"
#include "cli_dictionaries.h"

namespace numora::cli {

const char* const kBuildHelp =
    "usage: numora-cli build [--dir DIR] [--cp932]\n"
    "Starts both dictionaries in DIR as the application does: with carrier.txt\n"
    "there, builds them from ntt.txt and mobile.txt and writes database.dat and\n"
    "reverse.dat; without it, loads those two files. user.txt is added in memory\n"
    "only and never written. Messages go to stderr; the number of keys and\n"
    "carriers of each dictionary to stdout. Exit status 2 when a dictionary is\n"
    "not ready or a file could not be written.\n"
    "A value that ends in a lone Shift-JIS lead byte comes back changed from\n"
    "the file it is written to; each one is named on stderr with its source\n"
    "line and bytes.\n";

int RunBuild(const Args& args) {
  if (!args.positional.empty()) throw UsageError("build takes no arguments");
  const std::string dir = args.Dir();
  RequireReadableDir(dir);
  CStartupOptions options;
  options.m_strDir = dir;
  BuildNoticePrinter printer(args.Has("--cp932"));
  Output out(args.Has("--cp932"));

  CTelDataBase forward;
  if (forward.InitForward(printer, options) == 0) throw UsageError("the forward dictionary is not ready");
  out.Plain("forward\tkeys " + std::to_string(forward.m_Map.GetCount()) + "\tcarriers " +
            std::to_string(forward.m_Carrier.GetCount()) + "\n");
  CTelDataBase reverse;
  if (reverse.InitReverse(printer, options) == 0) throw UsageError("the reverse dictionary is not ready");
  out.Plain("reverse\tkeys " + std::to_string(reverse.m_Map.GetCount()) + "\tcarriers " +
            std::to_string(reverse.m_Carrier.GetCount()) + "\n");
  out.Flush();
  WarnAboutChangedValues(dir, printer.ForwardBuilt() ? &forward : nullptr, printer.ReverseBuilt() ? &reverse : nullptr);
  if (printer.SaveFailed()) throw UsageError("a dictionary file could not be written in '" + dir + "'");
  return kExitOk;
}

}  // namespace numora::cli
