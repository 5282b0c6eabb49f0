// Fills the dictionaries for a command the way start-up does, in the
// directory the user named, without writing any file.
#pragma once

#include "cli_common.h"
#include "tel_database.h"

namespace numora::cli {

enum class Orientation { kForward, kReverse };

// Builds one dictionary from the sources in `dir` (carrier.txt, ntt.txt,
// mobile.txt, then user.txt). Throws UsageError when it cannot be made ready.
void OpenDictionary(const std::string& dir, Orientation orientation, CTelDataBase& db);

}  // namespace numora::cli
