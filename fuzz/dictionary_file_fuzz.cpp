// Fuzz target for the dictionary file reader: any bytes must end in a clean
// load, a rejection message or an archive fault, never a crash, a hang or an
// allocation beyond the input's size. Whatever was read must save again, and
// that file must load whole and answer as the dictionary it was saved from.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dictionary_checks.h"
#include "dictionary_io.h"
#include "fuzz_support.h"
#include "tel_database.h"

using namespace numora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  CTelDataBase db;
  fuzz::LoadDictionaryBytes(std::string_view(reinterpret_cast<const char*>(data), size), db);
  const std::string saved = fuzz::SaveDictionaryBytes(db);

  CTelDataBase again;
  FUZZ_CHECK(fuzz::LoadDictionaryBytes(saved, again) == fuzz::LoadOutcome::kRead, "a saved file loads whole");
  fuzz::CheckLoadedAsSaved(db, again);
  return 0;
}
