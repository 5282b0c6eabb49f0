// The start-up operations: build a dictionary from the text sources and save
// it, or load it from its dictionary file, then add the user's own pairs.
#include <string_view>

#include "messages.h"
#include "tel_database.h"

namespace numora {

namespace {

struct CStartupKind {
  bool bReverse;
  std::string_view buildMessage;
  const char* fileName;
};

int32_t RunStartup(CTelDataBase& db, const CStartupKind& kind, IMessageSink& sink, const CStartupOptions& options,
                   CStartupReport& report) {
  const std::string& dir = options.m_strDir;
  auto fail = [&report](const std::string& file, FileFault fault) {
    report.m_strFailedFile = file;
    report.m_failure = fault;
    return 0;
  };
  int32_t result;
  if (db.m_Carrier.LoadText(JoinPath(dir, "carrier.txt"), &report.m_carrierFault) != 0) {
    report.m_bBuilt = true;
    sink.ShowMessage(kind.buildMessage);
    // Without both sources the dictionary cannot be ready: stop before
    // anything is written or user.txt is read.
    for (const char* source : {"ntt.txt", "mobile.txt"}) {
      const std::string path = JoinPath(dir, source);
      FileFault fault = FileFault::kNone;
      bool changedValue = false;
      if (db.ImportText(path, kind.bReverse, &fault, &changedValue) == 0) {
        return fail(path, fault == FileFault::kNone ? FileFault::kEmpty : fault);
      }
      report.m_bChangedValue = report.m_bChangedValue || changedValue;
    }
    // A failed save has shown its message; the dictionary in memory is
    // complete all the same.
    if (options.m_bWriteFile) {
      db.SaveFile(JoinPath(dir, kind.fileName), sink, options.m_settings, &report.m_saveFault);
    }
    result = 1;
  } else {
    // Read, but without a line: it counts as absent, and the report says it
    // was there.
    if (report.m_carrierFault == FileFault::kNone) report.m_carrierFault = FileFault::kEmpty;
    const std::string path = JoinPath(dir, kind.fileName);
    FileFault fault = FileFault::kNone;
    result = db.LoadFile(path, sink, &fault);
    report.m_bRejected = fault == FileFault::kRejected;
    if (result == 0 || report.m_bRejected) fail(path, fault);
  }
  // After the save, so that the user's pairs never reach the file.
  db.ImportText(JoinPath(dir, "user.txt"), kind.bReverse, &report.m_userFault);
  // Numbers are looked up by their longest prefix in the forward dictionary
  // only; the reverse one is searched by names.
  if (!kind.bReverse) db.m_Map.BuildPrefixIndex();
  return result;
}

}  // namespace

int32_t CTelDataBase::InitForward(IMessageSink& sink, const CStartupOptions& options, CStartupReport* report) {
  CStartupReport ignored;
  return RunStartup(*this, {false, messages::kMsgBuildForward, kForwardFileName}, sink, options,
                    report != nullptr ? *report : ignored);
}

int32_t CTelDataBase::InitReverse(IMessageSink& sink, const CStartupOptions& options, CStartupReport* report) {
  CStartupReport ignored;
  return RunStartup(*this, {true, messages::kMsgBuildReverse, kReverseFileName}, sink, options,
                    report != nullptr ? *report : ignored);
}

}  // namespace numora
