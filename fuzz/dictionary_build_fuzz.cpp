// Fuzz target for building a dictionary from its text sources and keeping it
// in a dictionary file. The input holds four sources separated by Ctrl-Z
// bytes (a Ctrl-Z ends a text source anyway): ntt.txt, mobile.txt,
// carrier.txt and user.txt; a missing one is an empty file.
//
// For the forward and the reverse orientation alike:
// - the dictionary built from the sources holds the pairs and carrier records
//   of the plain reading of the rules, its keys listed in bucket order;
// - saved and loaded again, it has the same carrier records and keys, and
//   every value comes back unchanged, except a value whose characters end in
//   a lead byte without its second byte, which the stored character-reversed
//   form cannot give back; a loaded file lists each bucket's keys in the
//   reverse of the file's order, as the keys were inserted in file order;
// - with user.txt added on top of both, every key of every source answers
//   the same way, the user's values after the file's;
// - the start-up operations, run on the sources and on the saved file, give
//   those same two dictionaries, and the build from the sources reports a
//   value that its file changes exactly when the sources hold one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary_checks.h"
#include "dictionary_io.h"
#include "fuzz_support.h"
#include "tel_database.h"
#include "text_reference.h"

using namespace numora;
namespace ref = numora::fuzz::reference;

namespace {

struct Sources {
  std::string_view ntt, mobile, carrier, user;
};

Sources SplitSources(std::string_view input) {
  std::string_view parts[4];
  for (std::string_view& part : parts) {
    const std::size_t end = input.find('\x1A');
    part = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  return {parts[0], parts[1], parts[2], parts[3]};
}

// The plain reading of one input's sources, made once for both
// orientations: index 0 forward, 1 reverse.
struct Expected {
  ref::Dictionary fromSources[2], fromUser[2];
  std::vector<ref::Carrier> carriers;
  bool complete = false;  // start-up is ready: carrier.txt, ntt.txt and mobile.txt have lines
  bool changedValue[2] = {false, false};  // a value of the sources that its file gives back changed

  explicit Expected(const Sources& src) {
    const std::vector<std::string> ntt = ref::Lines(src.ntt);
    const std::vector<std::string> mobile = ref::Lines(src.mobile);
    const std::vector<std::string> carrierLines = ref::Lines(src.carrier);
    ref::ImportPairs(ntt, fromSources[0], fromSources[1]);
    ref::ImportPairs(mobile, fromSources[0], fromSources[1]);
    ref::ImportPairs(ref::Lines(src.user), fromUser[0], fromUser[1]);
    carriers = ref::Carriers(carrierLines);
    complete = !carrierLines.empty() && !ntt.empty() && !mobile.empty();
    for (int reverse = 0; reverse < 2; ++reverse) {
      for (const auto& [key, values] : fromSources[reverse].values) {
        for (const std::string& v : values) {
          changedValue[reverse] = changedValue[reverse] || fuzz::ValueAfterFile(v) != v;
        }
      }
    }
  }
};

// The scratch files' paths, made once.
struct Paths {
  std::string buildDir, loadDir, carrier, ntt, mobile, user;
  Paths() {
    const fuzz::ScratchDir& scratch = fuzz::ScratchDir::Get();
    buildDir = scratch.MakeDir("build");
    loadDir = scratch.MakeDir("load");
    carrier = scratch.File("build/carrier.txt");
    ntt = scratch.File("build/ntt.txt");
    mobile = scratch.File("build/mobile.txt");
    user = scratch.File("build/user.txt");
  }
  static const Paths& Get() {
    static const Paths paths;
    return paths;
  }
};

template <class A, class B>
bool SameKeys(const std::vector<A>& a, const std::vector<B>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return std::string_view(x) == std::string_view(y); });
}

// `db` holds exactly the keys of `expected` with their values; `afterFile`
// gives each value of `fileValues` as its file gives it back.
void CheckHolds(const CTelDataBase& db, const ref::Dictionary& fileValues, const ref::Dictionary& userValues,
                bool afterFile, const char* what) {
  std::size_t keys = fileValues.keys.size();
  for (const std::string& key : userValues.keys) keys += fileValues.Find(key) == nullptr;
  FUZZ_CHECK(db.m_Map.GetCount() == keys, what);
  static const std::vector<std::string> kNone;
  auto check = [&](const std::string& key) {
    const auto* found = fileValues.Find(key);
    const auto* added = userValues.Find(key);
    const std::vector<std::string>& fromFile = found != nullptr ? *found : kNone;
    const std::vector<std::string>& fromUser = added != nullptr ? *added : kNone;
    const CTelItem* item = db.Lookup(key);
    FUZZ_CHECK(item != nullptr && static_cast<std::size_t>(item->GetCount()) == fromFile.size() + fromUser.size(),
               what);
    std::size_t i = 0;
    for (const std::string_view value : item->m_Values) {
      if (i < fromFile.size()) {
        FUZZ_CHECK(afterFile ? fuzz::ComesBackAs(value, fromFile[i]) : value == fromFile[i], what);
      } else {
        FUZZ_CHECK(value == fromUser[i - fromFile.size()], what);
      }
      ++i;
    }
  };
  for (const std::string& key : fileValues.keys) check(key);
  for (const std::string& key : userValues.keys) check(key);
}

void CheckOrientation(const Expected& expected, bool reverse) {
  const Paths& paths = Paths::Get();
  const ref::Dictionary& fromSources = expected.fromSources[reverse];
  const ref::Dictionary& fromUser = expected.fromUser[reverse];
  const std::vector<ref::Carrier>& carriers = expected.carriers;

  // Built as start-up builds, before user.txt.
  CTelDataBase built;
  built.m_Carrier.LoadText(paths.carrier);
  built.ImportText(paths.ntt, reverse);
  built.ImportText(paths.mobile, reverse);
  CheckHolds(built, fromSources, {}, false, "the built dictionary holds the pairs of the sources");
  const std::vector<std::string_view> builtOrder = fuzz::KeysInFileOrder(built);
  FUZZ_CHECK(SameKeys(builtOrder, ref::BucketOrder(fromSources.keys)),
             "the built dictionary lists its keys in bucket order");
  FUZZ_CHECK(static_cast<std::size_t>(built.m_Carrier.GetCount()) == carriers.size(),
             "the built dictionary holds the carrier records of carrier.txt");
  for (std::size_t i = 0; i < carriers.size(); ++i) {
    const CCarrierItem& item = built.m_Carrier.GetAt(static_cast<int32_t>(i));
    FUZZ_CHECK(item.m_strCode == carriers[i].code && item.m_strName == carriers[i].name &&
                   item.m_strData == carriers[i].data && item.m_strMailDomain == carriers[i].mailDomain,
               "the built dictionary holds the carrier records of carrier.txt");
  }

  const std::string file = fuzz::SaveDictionaryBytes(built);
  CTelDataBase loaded;
  FUZZ_CHECK(fuzz::LoadDictionaryBytes(file, loaded) == fuzz::LoadOutcome::kRead, "a saved dictionary loads whole");
  fuzz::CheckLoadedAsSaved(built, loaded);
  FUZZ_CHECK(SameKeys(fuzz::KeysInFileOrder(loaded), ref::BucketOrder(builtOrder)),
             "a loaded dictionary has its keys as inserted in the file's order");

  built.ImportText(paths.user, reverse);
  loaded.ImportText(paths.user, reverse);
  CheckHolds(built, fromSources, fromUser, false, "user.txt adds its values after the built ones");
  CheckHolds(loaded, fromSources, fromUser, true, "user.txt adds its values after the loaded ones");

  // The start-up operations: from the sources, and from the saved file in a
  // directory without carrier.txt.
  CTelDataBase started;
  CStartupReport report;
  const int32_t result = fuzz::StartWithoutWriting(started, paths.buildDir, reverse, &report);
  FUZZ_CHECK(result == (expected.complete ? 1 : 0),
             "start-up is ready exactly when carrier.txt, ntt.txt and mobile.txt have lines");
  if (expected.complete) {
    fuzz::CheckSameDictionary(built, started, "start-up from the sources builds the same dictionary");
    FUZZ_CHECK(report.m_bChangedValue == expected.changedValue[reverse],
               "start-up finds a value its file changes exactly when the sources hold one");
  }

  fuzz::ScratchDir::Get().Write(reverse ? "load/reverse.dat" : "load/database.dat", file);
  CTelDataBase fromFile;
  FUZZ_CHECK(fuzz::StartWithoutWriting(fromFile, paths.loadDir, reverse) == 1,
             "start-up loads a saved dictionary file");
  fuzz::CheckSameDictionary(loaded, fromFile, "start-up from the file loads the same dictionary");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const Sources src = SplitSources(std::string_view(reinterpret_cast<const char*>(data), size));
  const fuzz::ScratchDir& scratch = fuzz::ScratchDir::Get();
  Paths::Get();  // the folders first
  scratch.Write("build/ntt.txt", src.ntt);
  scratch.Write("build/mobile.txt", src.mobile);
  scratch.Write("build/carrier.txt", src.carrier);
  scratch.Write("build/user.txt", src.user);
  scratch.Write("load/user.txt", src.user);

  const Expected expected(src);
  CheckOrientation(expected, false);
  CheckOrientation(expected, true);
  return 0;
}
