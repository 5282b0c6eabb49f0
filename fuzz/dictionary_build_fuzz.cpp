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
//   those same two dictionaries.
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

// `db` holds exactly the keys of `expected` with their values; `afterFile`
// gives each value of `fileValues` as its file gives it back.
void CheckHolds(const CTelDataBase& db, const ref::Dictionary& fileValues, const ref::Dictionary& userValues,
                bool afterFile, const char* what) {
  std::size_t keys = fileValues.keys.size();
  for (const std::string& key : userValues.keys) keys += fileValues.Find(key) == nullptr;
  FUZZ_CHECK(db.m_Map.GetCount() == keys, what);
  auto check = [&](const std::string& key) {
    std::vector<std::string> want;
    if (const auto* values = fileValues.Find(key)) {
      for (const std::string& v : *values) want.push_back(afterFile ? fuzz::ValueAfterFile(v) : v);
    }
    if (const auto* values = userValues.Find(key)) want.insert(want.end(), values->begin(), values->end());
    const CTelItem* item = db.Lookup(key);
    FUZZ_CHECK(item != nullptr && static_cast<std::size_t>(item->GetCount()) == want.size(), what);
    for (int32_t i = 0; i < item->GetCount(); ++i)
      FUZZ_CHECK(item->GetAt(i) == want[static_cast<std::size_t>(i)], what);
  };
  for (const std::string& key : fileValues.keys) check(key);
  for (const std::string& key : userValues.keys) check(key);
}

void CheckOrientation(const Sources& src, bool reverse, const std::string& buildDir, const std::string& loadDir) {
  ref::Dictionary fromSources, fromUser;
  ref::ImportPairs(src.ntt, reverse, fromSources);
  ref::ImportPairs(src.mobile, reverse, fromSources);
  ref::ImportPairs(src.user, reverse, fromUser);
  const std::vector<ref::Carrier> carriers = ref::Carriers(src.carrier);

  // Built as start-up builds, before user.txt.
  CTelDataBase built;
  built.m_Carrier.LoadText(buildDir + "/carrier.txt");
  built.ImportText(buildDir + "/ntt.txt", reverse);
  built.ImportText(buildDir + "/mobile.txt", reverse);
  CheckHolds(built, fromSources, {}, false, "the built dictionary holds the pairs of the sources");
  FUZZ_CHECK(fuzz::KeysInFileOrder(built) == ref::BucketOrder(fromSources.keys),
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
  FUZZ_CHECK(fuzz::KeysInFileOrder(loaded) == ref::BucketOrder(fuzz::KeysInFileOrder(built)),
             "a loaded dictionary has its keys as inserted in the file's order");

  built.ImportText(buildDir + "/user.txt", reverse);
  loaded.ImportText(buildDir + "/user.txt", reverse);
  CheckHolds(built, fromSources, fromUser, false, "user.txt adds its values after the built ones");
  CheckHolds(loaded, fromSources, fromUser, true, "user.txt adds its values after the loaded ones");

  // The start-up operations: from the sources, and from the saved file in a
  // directory without carrier.txt.
  const bool builds = !ref::Lines(src.carrier).empty();
  const bool complete = builds && !ref::Lines(src.ntt).empty() && !ref::Lines(src.mobile).empty();
  CTelDataBase started;
  const int32_t result = fuzz::StartWithoutWriting(started, buildDir, reverse);
  FUZZ_CHECK(result == (complete ? 1 : 0),
             "start-up is ready exactly when carrier.txt, ntt.txt and mobile.txt have lines");
  if (complete) fuzz::CheckSameDictionary(built, started, "start-up from the sources builds the same dictionary");

  fuzz::ScratchDir::Get().Write(reverse ? "load/reverse.dat" : "load/database.dat", file);
  CTelDataBase fromFile;
  FUZZ_CHECK(fuzz::StartWithoutWriting(fromFile, loadDir, reverse) == 1, "start-up loads a saved dictionary file");
  fuzz::CheckSameDictionary(loaded, fromFile, "start-up from the file loads the same dictionary");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const Sources src = SplitSources(std::string_view(reinterpret_cast<const char*>(data), size));
  const fuzz::ScratchDir& scratch = fuzz::ScratchDir::Get();
  const std::string buildDir = scratch.MakeDir("build");
  const std::string loadDir = scratch.MakeDir("load");
  scratch.Write("build/ntt.txt", src.ntt);
  scratch.Write("build/mobile.txt", src.mobile);
  scratch.Write("build/carrier.txt", src.carrier);
  scratch.Write("build/user.txt", src.user);
  scratch.Write("load/user.txt", src.user);

  CheckOrientation(src, false, buildDir, loadDir);
  CheckOrientation(src, true, buildDir, loadDir);
  return 0;
}
