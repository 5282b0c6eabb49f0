// numora-cli lookup: the longest-prefix lookup of numbers.
#include "cli_commands.h"
#include "cli_dictionaries.h"
#include "cli_rows.h"

namespace numora::cli {

const char* const kLookupHelp =
    "usage: numora-cli lookup [--dir DIR] [--cp932] [--kinds] NUMBER...\n"
    "Looks each NUMBER up by its longest leading part that is a dictionary key\n"
    "and prints the rows it adds as export lines: number, name (carrier or\n"
    "region) and data, separated by commas; a second value of the same key\n"
    "repeats the number. --kinds puts the row's kind (0-4) and a tab first.\n"
    "Exit status 1 when no number was found.\n";

int RunLookup(const Args& args) {
  if (args.positional.empty()) throw UsageError("lookup needs at least one NUMBER");
  const std::vector<std::string> numbers = ArgsToCp932(args);

  LookupSession session(args.Dir(), false);
  return SearchEachAndPrint(args, session.doc, numbers,
                            [&](const std::string& text) { session.lookup.PrefixLookup(text); });
}

}  // namespace numora::cli
