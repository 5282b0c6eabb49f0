// Dictionary files and start-up for the fuzz targets: saving a dictionary
// into the bytes of its file, loading one from such bytes, and the start-up
// operations run in a directory without writing. Every use of the archive,
// the file exchange and the start-up options by the targets goes through
// here, so that a change to how they are made is met in this one place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tel_database.h"

namespace numora::fuzz {

// The bytes SaveFile would write for `db`, with a fixed time in the info line
// so that two saves of the same dictionary give the same bytes.
std::string SaveDictionaryBytes(CTelDataBase& db);

enum class LoadOutcome {
  kRead,      // the whole file was read
  kRejected,  // a foreign signature or an old version: a message, nothing read
  kFault,     // an archive fault ended the reading; what came before it stays
};

// Reads the bytes of a dictionary file into `db`, as LoadFile reads a file.
LoadOutcome LoadDictionaryBytes(std::string_view bytes, CTelDataBase& db);

// InitForward (or InitReverse) on the sources or the dictionary file in
// `dir`, as the application starts, except that no dictionary file is
// written. Messages are dropped; `report`, when given, gets the start-up's
// report. 1 when the dictionary is ready.
int32_t StartWithoutWriting(CTelDataBase& db, const std::string& dir, bool reverse,
                            CStartupReport* report = nullptr);

}  // namespace numora::fuzz
