// The start-up operations: build a dictionary from the text sources and save
// it, or load it from its dictionary file, then add the user's own pairs.
#include <string_view>

#include "messages.h"
#include "tel_database.h"

namespace numora {

namespace {

std::string InDir(const std::string& dir, const char* name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

struct CStartupKind {
  bool bReverse;
  std::string_view buildMessage;
  const char* fileName;
};

int32_t RunStartup(CTelDataBase& db, const CStartupKind& kind, IMessageSink& sink, const CStartupOptions& options) {
  const std::string& dir = options.m_strDir;
  int32_t result;
  if (db.m_Carrier.LoadText(InDir(dir, "carrier.txt")) != 0) {
    sink.ShowMessage(kind.buildMessage);
    // Without both sources the dictionary cannot be ready: stop before
    // anything is written or user.txt is read.
    if (db.ImportText(InDir(dir, "ntt.txt"), kind.bReverse) == 0) return 0;
    if (db.ImportText(InDir(dir, "mobile.txt"), kind.bReverse) == 0) return 0;
    // A failed save has shown its message; the dictionary in memory is
    // complete all the same.
    if (options.m_bWriteFile) db.SaveFile(InDir(dir, kind.fileName), sink, options.m_settings);
    result = 1;
  } else {
    result = db.LoadFile(InDir(dir, kind.fileName), sink);
  }
  // After the save, so that the user's pairs never reach the file.
  db.ImportText(InDir(dir, "user.txt"), kind.bReverse);
  return result;
}

}  // namespace

int32_t CTelDataBase::InitForward(IMessageSink& sink, const CStartupOptions& options) {
  return RunStartup(*this, {false, messages::kMsgBuildForward, kForwardFileName}, sink, options);
}

int32_t CTelDataBase::InitReverse(IMessageSink& sink, const CStartupOptions& options) {
  return RunStartup(*this, {true, messages::kMsgBuildReverse, kReverseFileName}, sink, options);
}

}  // namespace numora
