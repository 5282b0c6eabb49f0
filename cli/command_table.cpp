// The command table of numora-cli: each command's name, summary, help,
// options and handler.
#include "cli_commands.h"
#include "harvest_options.h"
#include "row_format.h"

namespace numora::cli {

namespace {

// The help of a command whose text has no generated part.
template <const char* const& kText>
std::string Fixed() {
  // A string literal cannot be a template argument, so kText is a reference to a named constant
  // pointer. Each instantiation is an ordinary function that fits the table beside LookupHelp.
  return kText;
}

}  // namespace

// The table is built once, on the first call, and lives until the program ends, so references into
// it stay valid.
const std::vector<Command>& Commands() {
  // Of the two option lists, the first holds flags and the second options with a value: import has
  // --check in the first, serve has --listen in the second. The harvest options come from
  // kHarvestOptions, so a row added there needs no edit here.
  static const std::vector<Command> commands = {
      {"keys", "count the keys and carriers of a dictionary", Fixed<kKeysHelp>, {{"--reverse"}, {}}, RunKeys},
      {"get", "look keys up as whole keys", Fixed<kGetHelp>, {{"--reverse"}, {}}, RunGet},
      {"lookup", "look numbers up by their longest known prefix", LookupHelp,
       RowFormatOptions({{"--normalize"}, {}}), RunLookup},
      {"live", "feed texts to the live lookup as typing would", LiveHelp, RowFormatOptions({}), RunLive},
      {"reverse", "list the number prefixes of a region or carrier", ReverseHelp, RowFormatOptions({}),
       RunReverse},
      {"harvest", "look up every number in text files", HarvestHelp,
       RowFormatOptions(OptionsOf(kHarvestOptions)), RunHarvest},
      {"format", "write numbers in their hyphenated groups and check them", FormatHelp,
       {{"--normalize", "--header", "--crlf"}, {"--format", "--input-encoding", "--threads"}}, RunFormat},
      {"build", "start both dictionaries, writing database.dat and reverse.dat", Fixed<kBuildHelp>, {},
       RunBuild},
      {"dump", "show what a dictionary file holds", Fixed<kDumpHelp>, {{}, {"--limit"}}, RunDump},
      {"import", "bring the sources up to date from the ministry's allocation files", ImportHelp,
       {{"--check"}, {}}, RunImport},
      {"serve", "answer telephone systems' caller-ID lookups over HTTP", ServeHelp,
       {{}, {"--listen", "--token-file", "--unknown", "--access-log"}}, RunServe},
  };
  return commands;
}

}  // namespace numora::cli
