#include "cli_dictionaries.h"

namespace numora::cli {

void OpenDictionary(const std::string& dir, Orientation orientation, CTelDataBase& db) {
  RequireReadableDir(dir);
  const bool reverse = orientation == Orientation::kReverse;
  if (db.m_Carrier.LoadText(InDir(dir, "carrier.txt")) == 0) {
    throw UsageError("no carrier.txt in '" + dir + "'");
  }
  for (const char* source : {"ntt.txt", "mobile.txt"}) {
    if (db.ImportText(InDir(dir, source), reverse) == 0) {
      throw UsageError(std::string(source) + " is missing or empty in '" + dir + "'");
    }
  }
  db.ImportText(InDir(dir, "user.txt"), reverse);
}

}  // namespace numora::cli
