#include "cli_dictionaries.h"

#include "messages.h"

namespace numora::cli {

void MessagePrinter::ShowMessage(std::string_view cp932Text) {
  if (cp932Text == messages::kMsgSaveFailed) m_saveFailed = true;
  // Commands that only read say nothing about building: they write no file.
  const bool buildNotice = cp932Text == messages::kMsgBuildForward || cp932Text == messages::kMsgBuildReverse;
  if (buildNotice && !m_showBuildNotices) return;
  Output err(m_raw, stderr);
  err.Plain("numora-cli: ");
  err.Line(cp932Text);
}

void OpenDictionary(const std::string& dir, Orientation orientation, CTelDataBase& db) {
  RequireReadableDir(dir);
  const bool reverse = orientation == Orientation::kReverse;
  CStartupOptions options;
  options.m_strDir = dir;
  options.m_bWriteFile = false;
  MessagePrinter printer(false, false);
  CStartupReport report;
  const int32_t ready = reverse ? db.InitReverse(printer, options, &report) : db.InitForward(printer, options, &report);
  if (ready != 0) return;
  if (report.m_bBuilt) throw UsageError("ntt.txt or mobile.txt is missing or empty in '" + dir + "'");
  const char* file = reverse ? kReverseFileName : kForwardFileName;
  throw UsageError(std::string("no carrier.txt, and ") + file + " is missing, locked or damaged in '" + dir + "'");
}

LookupSession::LookupSession(const std::string& dir, bool withReverse) {
  OpenDictionary(dir, Orientation::kForward, forward);
  if (withReverse) OpenDictionary(dir, Orientation::kReverse, reverse);
}

}  // namespace numora::cli
