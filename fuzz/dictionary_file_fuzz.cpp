// Fuzz target for the dictionary file reader: any bytes must end in a clean
// load, a rejection message or an archive fault, never a crash, a hang or an
// allocation beyond the input's size. Whatever was read must save again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "archive.h"
#include "dictionary_file.h"
#include "tel_database.h"

using namespace numora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  CMemFile in(std::string_view(reinterpret_cast<const char*>(data), size));
  CTelDataBase db;
  CMessageList sink;
  try {
    CArchive ar(in, CArchive::kLoad, DictionaryFileClasses());
    db.ExchangeFile(ar, sink);
  } catch (const CArchiveException&) {
  }
  CMemFile out;
  CArchive ar(out, CArchive::kStore, {});
  db.ExchangeFile(ar, sink);
  ar.Close();
  return 0;
}
