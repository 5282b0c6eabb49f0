// numora-cli live: the live lookup of the number box, fed from the command
// line as typing would feed it.
#include "cli_commands.h"
#include "cli_dictionaries.h"
#include "cli_rows.h"

namespace numora::cli {

std::string LiveHelp() {
  return "usage: numora-cli live [--dir DIR] [--cp932]\n"
         "                       " + RowFormatUsage("live") + "\n"
         "                       TEXT...\n"
    "Feeds each TEXT to the live lookup in turn, as the number box would see\n"
    "it while a number is typed (for example: live 0 09 090 0901 09012\n"
    "... 09012345678), and prints the resulting list as export lines. A text\n"
    "that is a dictionary key adds its rows (once, until another key has been\n"
    "found); eleven digits beginning 090 or 070 complete the row added last.\n"
    "Kind 4 is a mail link.\n" +
         RowFormatHelp("live") + "Exit status 1 when the list stays empty.\n";
}

int RunLive(const Args& args) {
  // Typing passes through texts that are no key, so a miss is not named.
  const ListCommand live{
      .name = "live",
      .operand = "TEXT",
      .namesMisses = false,
      .search = [](LookupSession& session, const std::string& text) { session.lookup.LiveLookup(text); },
      .keyOf = [](LookupSession& session, std::string_view number, std::string_view) {
        return LongestKey(session.forward, number);
      },
  };
  return RunListCommand(args, live);
}

}  // namespace numora::cli
