// numora-cli dump: what a dictionary file holds, in the order it holds it.
#include <cstdlib>

#include "archive.h"
#include "cli_commands.h"
#include "dictionary_file.h"
#include "carrier.h"
#include "locked_file.h"
#include "tel_item.h"

namespace numora::cli {

const char* const kDumpHelp =
    "usage: numora-cli dump [--limit N] [--cp932] FILE\n"
    "Reads a dictionary file (database.dat or reverse.dat) and prints its\n"
    "signature check, format version, info line, carrier records, number of\n"
    "keys and the first N entries (default 10, 0 for all) with their values,\n"
    "in the order the file holds them. The whole file is read and checked.\n"
    "Exit status 2 when the file cannot be read or is rejected or damaged.\n";

namespace {

// Turns --limit into the index at which printing stops. 0 becomes SIZE_MAX, which the 32-bit entry
// index in RunDump never reaches, so all entries are printed.
std::size_t LimitOf(const Args& args) {
  const std::string text = args.Value("--limit", "10");
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // strtoll stops at the first character it cannot use, so "10x" leaves `end` on the x and is
  // refused. Empty text needs its own test, because there `end` already points at the terminator
  // and the value is 0.
  if (text.empty() || *end != '\0' || value < 0) throw UsageError("--limit takes a number of 0 or more");
  return value == 0 ? SIZE_MAX : static_cast<std::size_t>(value);
}

// Prints one tab-separated line. The fields go through Text rather than Plain because names read
// from the file may hold CP932 characters.
void Fields(Output& out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) out.Plain("\t");
    out.Text(field);
    first = false;
  }
  out.Plain("\n");
}

}  // namespace

// The archive is read strictly forward, so the calls below must keep the order of the file:
// signature, version, info line, carriers, then keys with their values. Each part is printed as
// soon as it is read, so a file that breaks off halfway still shows what came before.
int RunDump(const Args& args) {
  if (args.positional.size() != 1) throw UsageError("dump needs one FILE");
  const std::size_t limit = LimitOf(args);
  const std::string& path = args.positional[0];
  CLockedFile file;
  if (!file.Open(path, CLockedFile::Mode::kRead)) throw UsageError("'" + path + "' " + DescribeFault(file.GetFault()));
  Output out(args.Has("--cp932"));
  try {
    CFdFile in(file.Descriptor(), path);
    CArchive ar(in, CArchive::kLoad, DictionaryFileClasses());
    if (!dictionary_file::ReadSignature(ar)) {
      out.Plain("signature\tforeign\n");
      throw UsageError("'" + path + "' is not a dictionary file");
    }
    out.Plain("signature\tok\n");
    const int32_t version = dictionary_file::ReadVersion(ar);
    // Printed before the version is judged, so a refused file still shows which version it has.
    out.Plain("version\t" + std::to_string(version) + "\n");
    if (!dictionary_file::IsReadableVersion(version)) {
      throw UsageError("'" + path + "' has an old format that cannot be read");
    }
    Fields(out, {"info", dictionary_file::ReadInfoLine(ar)});

    const int32_t carriers = dictionary_file::ReadCarrierCount(ar);
    // A negative count is shown as 0, and the loop below then runs zero times, so the two agree.
    out.Plain("carriers\t" + std::to_string(carriers < 0 ? 0 : carriers) + "\n");
    for (int32_t i = 0; i < carriers; ++i) {
      CCarrierItem item;
      item.Exchange(ar);
      Fields(out, {"carrier", item.m_strCode, item.m_strName, item.m_strData, item.m_strMailDomain});
    }

    const uint32_t keys = dictionary_file::ReadKeyCount(ar);
    out.Plain("keys\t" + std::to_string(keys) + "\n");
    std::string scratch;
    for (uint32_t i = 0; i < keys; ++i) {
      // Copied into a string of its own, so the key stays valid while the value list is read,
      // whatever happens to `scratch`.
      const std::string key(dictionary_file::ReadKey(ar, scratch));
      CTelItem item;
      dictionary_file::ReadValueList(ar, item);
      // Tested after the entry has been read, not before: entries past the limit must still be
      // consumed, so that damage near the end of the file is found even with a small limit.
      if (i >= limit) continue;
      out.Plain("key\t");
      out.Text(key);
      for (std::string_view value : item.m_Values) {
        out.Plain("\t");
        out.Text(value);
      }
      out.Plain("\n");
    }
  } catch (const CArchiveException& e) {
    // Sends out the lines already made before the error message is raised, so the output ends
    // where the reading failed.
    out.Flush();
    throw UsageError("'" + path + "': " + e.what());
  } catch (const CFileException& e) {
    out.Flush();
    throw UsageError(e.what());
  }
  return kExitOk;
}

}  // namespace numora::cli
