// numora-cli keys / get: the dictionary as start-up makes it.
#include "cli_commands.h"
#include "cli_dictionaries.h"
#include "cli_rows.h"
#include "designated_blocks.h"

namespace numora::cli {

namespace {

Orientation OrientationOf(const Args& args) {
  return args.Has("--reverse") ? Orientation::kReverse : Orientation::kForward;
}

}  // namespace

const char* const kKeysHelp =
    "usage: numora-cli keys [--reverse] [--dir DIR]\n"
    "Builds the forward (or reverse) dictionary from the sources in DIR and\n"
    "prints its number of keys and of carrier records, and for each kind of\n"
    "number imported from the ministry's allocation files (numora-cli import)\n"
    "the date its file was current on. No file is written.\n";

int RunKeys(const Args& args) {
  if (!args.positional.empty()) throw UsageError("keys takes no arguments");
  CTelDataBase db;
  // Opened before the Output is made, so a dictionary that cannot be opened leaves stdout empty.
  OpenDictionary(args.Dir(), OrientationOf(args), db);
  Output out(args.Has("--cp932"));
  out.Plain("keys\t" + std::to_string(db.m_Map.GetCount()) + "\n");
  out.Plain("carriers\t" + std::to_string(db.m_Carrier.GetCount()) + "\n");
  CDesignatedBlocks designated;
  FileFault fault = FileFault::kNone;
  // A failed load is reported on stderr but does not change the exit status: the two counts above
  // do not depend on this file.
  if (!designated.LoadFile(JoinPath(args.Dir(), kDesignatedFileName), &fault)) {
    std::fprintf(stderr, "numora-cli: %s %s\n", kDesignatedFileName, DescribeFault(fault));
  }
  for (const CDesignatedKind& kind : designated.m_Kinds) {
    out.Plain("data as of\t" + kind.m_strKind + "\t" + kind.m_strDate + "\n");
  }
  return kExitOk;
}

const char* const kGetHelp =
    "usage: numora-cli get [--reverse] [--dir DIR] [--cp932] KEY...\n"
    "Looks each KEY up as a whole key and prints one line per value:\n"
    "KEY, the value and, when the value is a carrier code, the carrier's name,\n"
    "separated by tabs. Exit status 1 when no key was found.\n";

// Each key is looked up whole, with no fallback to a shorter prefix. Misses are named on stderr
// and hits go to stdout, so the two can be separated; one hit among several keys is enough for
// kExitOk.
int RunGet(const Args& args) {
  if (args.positional.empty()) throw UsageError("get needs at least one KEY");
  // The keys are converted once here, and the same CP932 text serves the lookup, the output line
  // and the miss message.
  const std::vector<std::string> keys = ArgsToCp932(args);

  CTelDataBase db;
  OpenDictionary(args.Dir(), OrientationOf(args), db);
  Output out(args.Has("--cp932"));
  Output err(args.Has("--cp932"), stderr);
  bool found = false;
  for (const std::string& key : keys) {
    const CTelItem* item = db.Lookup(key);
    if (item == nullptr) {
      err.Plain("numora-cli: ");
      err.Text(key);
      err.Plain(": not found\n");
      continue;
    }
    // Set by the key's presence, not by its values: a key with an empty value list prints no line
    // but still counts as found.
    found = true;
    for (std::string_view value : item->m_Values) {
      out.Text(key);
      out.Plain("\t");
      out.Text(value);
      // A value need not be a carrier code. An empty name leaves the line at two fields, with no
      // trailing tab, so a line has either two or three.
      const std::string& name = db.m_Carrier.GetNameByCode(value);
      if (!name.empty()) {
        out.Plain("\t");
        out.Text(name);
      }
      out.Plain("\n");
    }
  }
  return found ? kExitOk : kExitNotFound;
}

}  // namespace numora::cli
