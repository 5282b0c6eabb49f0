// numora-cli reverse: the number prefixes of a region or carrier name.
#include "cli_commands.h"
#include "cli_dictionaries.h"
#include "cli_rows.h"

namespace numora::cli {

std::string ReverseHelp() {
  return "usage: numora-cli reverse [--dir DIR] [--cp932]\n"
         "                          " + RowFormatUsage() + "\n"
         "                          NAME...\n"
    "Lists the number prefixes of each NAME: a carrier's name gives its\n"
    "carrier code's prefixes (with the carrier's data text), any other text\n"
    "the prefixes of its longest leading part that is a region name. Prints\n"
    "one export line per prefix: prefix, NAME and data.\n" +
         RowFormatHelp() + "Exit status 1 when nothing was found.\n";
}

int RunReverse(const Args& args) {
  if (args.positional.empty()) throw UsageError("reverse needs at least one NAME");
  const std::vector<std::string> names = ArgsToCp932(args);

  const RowLayout layout = RowLayoutFromArgs(args, false, false);

  LookupSession session(args.Dir(), true);
  return SearchEachAndPrint(
      args, layout, session.doc, names, [&](const std::string& text) { session.lookup.ReverseLookup(text); },
      [&](std::string_view, std::string_view name) {
        return LongestKey(session.reverse, session.lookup.ReverseSearchText(name));
      });
}

}  // namespace numora::cli
