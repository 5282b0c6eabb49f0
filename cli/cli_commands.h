// The commands of numora-cli. Each takes its parsed arguments and returns the
// exit status; usage and file errors are thrown as UsageError.
#pragma once

#include <string>
#include <vector>

#include "cli_common.h"

namespace numora::cli {

struct Command {
  const char* name;
  const char* summary;
  std::string (*help)();
  OptionTable options;  // the command's own, without the common ones
  int (*run)(const Args&);
};

// The command table, in the order `numora-cli --help` lists it.
const std::vector<Command>& Commands();

extern const char* const kKeysHelp;
int RunKeys(const Args& args);
extern const char* const kGetHelp;
int RunGet(const Args& args);
std::string LookupHelp();
int RunLookup(const Args& args);
std::string LiveHelp();
int RunLive(const Args& args);
std::string ReverseHelp();
int RunReverse(const Args& args);
std::string HarvestHelp();
int RunHarvest(const Args& args);
std::string FormatHelp();
int RunFormat(const Args& args);
extern const char* const kBuildHelp;
int RunBuild(const Args& args);
extern const char* const kDumpHelp;
int RunDump(const Args& args);
// import and serve live in the whole program (WholeProgramPath); in
// numora-cli itself these hand the command line over to it.
std::string ImportHelp();
int RunImport(const Args& args);
std::string ServeHelp();
int RunServe(const Args& args);

// The command line as main was given it, for handing it on whole.
void KeepCommandLine(char** argv);
char** KeptCommandLine();

}  // namespace numora::cli
