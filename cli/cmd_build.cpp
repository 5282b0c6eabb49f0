// numora-cli build: the start-up of both dictionaries, writing the files.
#include "changed_values.h"
#include "cli_commands.h"
#include "cli_dictionaries.h"
#include "locked_file.h"

namespace numora::cli {

const char* const kBuildHelp =
    "usage: numora-cli build [--dir DIR] [--cp932]\n"
    "Starts both dictionaries in DIR as the application does: with carrier.txt\n"
    "there, builds them from ntt.txt and mobile.txt and writes database.dat and\n"
    "reverse.dat; without it, loads those two files. user.txt is added in memory\n"
    "only and never written. Messages go to stderr; the number of keys and\n"
    "carriers of each dictionary to stdout. Exit status 2 when a dictionary is\n"
    "not ready, a dictionary file was rejected, or a file could not be written.\n"
    "A value that ends in a lone Shift-JIS lead byte comes back changed from\n"
    "the file it is written to; each one is named on stderr with its source\n"
    "line and bytes.\n";

int RunBuild(const Args& args) {
  if (!args.positional.empty()) throw UsageError("build takes no arguments");
  const std::string dir = args.Dir();
  RequireReadableDir(dir);
  CStartupOptions options;
  options.m_strDir = dir;
  MessagePrinter printer(args.Has("--cp932"));
  Output out(args.Has("--cp932"));

  // Each file that could not be written, with its own cause.
  std::vector<std::string> saveFailures;
  // Which dictionaries were built with a value their file changes.
  bool changedValue[2] = {false, false};
  auto start = [&](CTelDataBase& db, bool reverse) {
    CStartupReport report;
    const int32_t ready = reverse ? db.InitReverse(printer, options, &report) : db.InitForward(printer, options, &report);
    WarnAboutStartup(report, dir);
    changedValue[reverse] = report.m_bChangedValue;
    if (ready == 0 || report.m_bRejected) {
      out.Flush();
      throw UsageError(std::string("the ") + (reverse ? "reverse" : "forward") +
                       " dictionary is not ready: " + StartupFailure(report));
    }
    if (report.m_saveFault != FileFault::kNone) {
      std::string failure = "'";
      failure += JoinPath(dir, reverse ? kReverseFileName : kForwardFileName);
      failure += "' ";
      failure += DescribeFault(report.m_saveFault);
      saveFailures.push_back(std::move(failure));
    }
    out.Plain(std::string(reverse ? "reverse" : "forward") + "\tkeys " + std::to_string(db.m_Map.GetCount()) +
              "\tcarriers " + std::to_string(db.m_Carrier.GetCount()) + "\n");
  };
  CTelDataBase forward;
  start(forward, false);
  CTelDataBase reverse;
  start(reverse, true);
  out.Flush();
  WarnAboutChangedValues(dir, changedValue[0], changedValue[1]);
  if (saveFailures.empty()) return kExitOk;
  // The last ends the command as every fault does; the ones before it go
  // first, in the order the files were written.
  for (std::size_t i = 0; i + 1 < saveFailures.size(); ++i) {
    std::fprintf(stderr, "numora-cli: %s\n", saveFailures[i].c_str());
  }
  throw UsageError(saveFailures.back());
  return kExitOk;
}

}  // namespace numora::cli
