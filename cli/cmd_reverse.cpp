// numora-cli reverse: the number prefixes of a region or carrier name.
#include "cli_commands.h"
#include "cli_dictionaries.h"
#include "cli_rows.h"

namespace numora::cli {

std::string ReverseHelp() {
  return "usage: numora-cli reverse [--dir DIR] [--cp932]\n"
         "                          " + RowFormatUsage("reverse") + "\n"
         "                          NAME...\n"
    "Lists the number prefixes of each NAME: a carrier's name gives its\n"
    "carrier code's prefixes (with the carrier's data text), any other text\n"
    "the prefixes of its longest leading part that is a region name. Prints\n"
    "one export line per prefix: prefix, NAME and data.\n" +
         RowFormatHelp("reverse") + "Exit status 1 when nothing was found.\n";
}

int RunReverse(const Args& args) {
  // Designated members must stay in the order in which ListCommand declares them, and those left
  // out take their defaults. withReverse is set here, and keyOf below reads session.reverse.
  const ListCommand reverse{
      .name = "reverse",
      .operand = "NAME",
      .withReverse = true,
      .search = [](LookupSession& session, const std::string& text) { session.lookup.ReverseLookup(text); },
      .keyOf = [](LookupSession& session, std::string_view, std::string_view name) {
        // The key belongs to the name searched for, not to the prefix printed, so the number is
        // ignored. The name goes through ReverseSearchText first, and LongestKey works on what
        // that returns.
        return LongestKey(session.reverse, session.lookup.ReverseSearchText(name));
      },
  };
  return RunListCommand(args, reverse);
}

}  // namespace numora::cli
