// numora-cli lookup: the longest-prefix lookup of numbers.
#include "cli_commands.h"
#include "cli_dictionaries.h"
#include "cli_rows.h"

namespace numora::cli {

std::string LookupHelp() {
  // A hex escape takes in every hex digit that follows it. The escapes in this text are followed
  // by a backslash, a space or a parenthesis; a digit or a letter from a to f there would change
  // the character.
  return "usage: numora-cli lookup [--dir DIR] [--cp932] [--normalize]\n"
         "                         " + RowFormatUsage("lookup") + "\n"
         "                         NUMBER...\n"
    "Looks each NUMBER up by its longest leading part that is a dictionary key\n"
    "and prints the rows it adds as export lines: number, name (carrier or\n"
    "region) and data (for a carrier, the kind of number it was designated:\n"
    "携帯電話, IP電話, 着信課金, ...), separated by commas; a second value of\n"
    "the same key repeats the number.\n"
    "  --normalize  looks up the number as people write it: separators\n"
    "               (hyphens, spaces, dots, parentheses, their full-width\n"
    "               forms, \xE3\x83\xBC and \xEF\xBC\x8D) dropped, full-width digits made ASCII,\n"
    "               +81, +81 (0) and 0081 made a leading 0. Each row shows the\n"
    "               number as written, then the digits looked up.\n" +
         RowFormatHelp("lookup") + "Exit status 1 when no number was found.\n";
}

int RunLookup(const Args& args) {
  const ListCommand lookup{
      .name = "lookup",
      .operand = "NUMBER",
      .normalizable = true,
      .search =
          [](LookupSession& session, const std::string& text) {
            // The kind is worked out from the same text that is searched, so the two arguments
            // cannot disagree.
            session.lookup.PrefixLookup(text, session.lookup.NumberKindOf(text));
          },
      .keyOf = [](LookupSession& session, std::string_view number, std::string_view) {
        // The key is found again from the row's number in the forward dictionary. The name passed
        // as third argument plays no part, since a lookup starts from a number.
        return LongestKey(session.forward, number);
      },
  };
  return RunListCommand(args, lookup);
}

}  // namespace numora::cli
