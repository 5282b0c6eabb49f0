/*
 * Opens the dictionaries and written forms a command needs from one directory, and turns what went
 * wrong into stderr warnings or a UsageError. LookupSession calls OpenDictionary for each
 * direction wanted; that runs the dictionary's own start-up with file writing off, and the report
 * it fills feeds first the warnings, then the failure text. LoadWrittenForms stands apart and lets
 * its caller decide whether a lack of forms ends the command.
 */
#include "cli_dictionaries.h"

#include <cstdio>
#include <set>

#include "locked_file.h"
#include "messages.h"

namespace numora::cli {

void MessagePrinter::ShowMessage(std::string_view cp932Text) {
  // Commands that only read say nothing about building: they write no file.
  const bool buildNotice = cp932Text == messages::kMsgBuildForward || cp932Text == messages::kMsgBuildReverse;
  if (buildNotice && !m_showBuildNotices) return;
  // Lives for one message only: its destructor flushes, so the line is out before the caller goes
  // on.
  Output err(m_raw, stderr);
  err.Plain("numora-cli: ");
  err.Line(cp932Text);
}

void WarnAboutStartup(const CStartupReport& report, const std::string& dir) {
  // Each file once, however many dictionaries read it.
  static std::set<std::string> warned;
  auto warn = [](const std::string& path, FileFault fault, const char* consequence) {
    // The insert comes last in the test, so a path is remembered only once it has a fault worth
    // telling; an absent file is normal and stays silent.
    if (fault == FileFault::kNone || fault == FileFault::kMissing || !warned.insert(path).second) return;
    std::fprintf(stderr, "numora-cli: warning: '%s' %s; %s\n", path.c_str(), DescribeFault(fault), consequence);
  };
  warn(JoinPath(dir, "carrier.txt"), report.m_carrierFault, "it counts as absent and the dictionary files are read");
  warn(JoinPath(dir, "user.txt"), report.m_userFault, "its pairs are not added");
}

std::string StartupFailure(const CStartupReport& report) {
  std::string text = "'" + report.m_strFailedFile + "' " + DescribeFault(report.m_failure);
  // Tells why a stored dictionary was tried at all, as in "no carrier.txt, and 'x/database.dat'
  // ..."; a dictionary that was built gets no such prefix.
  if (!report.m_bBuilt && report.m_carrierFault == FileFault::kMissing) text = "no carrier.txt, and " + text;
  if (!report.m_bBuilt && report.m_carrierFault == FileFault::kEmpty) {
    text = "carrier.txt is empty and counts as absent, and " + text;
  }
  return text;
}

void OpenDictionary(const std::string& dir, Orientation orientation, CTelDataBase& db) {
  RequireReadableDir(dir);
  const bool reverse = orientation == Orientation::kReverse;
  CStartupOptions options;
  options.m_strDir = dir;
  options.m_bWriteFile = false;
  MessagePrinter printer(RawMessages(), false);
  CStartupReport report;
  const int32_t ready = reverse ? db.InitReverse(printer, options, &report) : db.InitForward(printer, options, &report);
  // Comes before the throw, so that the warnings are seen even when opening fails.
  WarnAboutStartup(report, dir);
  // A rejected file leaves the dictionary without its pairs: after its
  // message, that is a failure to a script, whatever the window makes of it.
  if (ready == 0 || report.m_bRejected) throw UsageError(StartupFailure(report));
}

void LoadWrittenForms(const std::string& dir, CWrittenForms& forms, bool required) {
  RequireReadableDir(dir);
  const std::string path = JoinPath(dir, kFormatFileName);
  FileFault fault = FileFault::kNone;
  std::vector<CFormatLineFault> skipped;
  if (!forms.LoadFile(path, &fault, &skipped)) {
    if (required) throw UsageError("'" + path + "' " + DescribeFault(fault) + ": numbers have no written form");
    if (fault != FileFault::kMissing) {
      std::fprintf(stderr, "numora-cli: warning: '%s' %s; numbers have no written form\n", path.c_str(),
                   DescribeFault(fault));
    }
    return;
  }
  constexpr std::size_t kNamed = 5;
  for (std::size_t i = 0; i < skipped.size() && i < kNamed; ++i) {
    const std::string reason(skipped[i].m_strReason);
    std::fprintf(stderr, "numora-cli: warning: '%s' line %lld skipped: %s\n", path.c_str(),
                 static_cast<long long>(skipped[i].m_nLine), reason.c_str());
  }
  // With 8 skipped lines, five are named and this reports "3 more lines skipped".
  if (skipped.size() > kNamed) {
    std::fprintf(stderr, "numora-cli: warning: '%s': %zu more lines skipped\n", path.c_str(), skipped.size() - kNamed);
  }
  // A file that loads but yields no prefix fails too, after the warnings above have shown which
  // lines were dropped.
  if (required && forms.IsEmpty()) throw UsageError("'" + path + "' lists no prefix: numbers have no written form");
}

LookupSession::LookupSession(const std::string& dir, bool withReverse) {
  // Fills the members in place, since doc and lookup were already bound to them; a throw here
  // means the reverse one is never tried.
  OpenDictionary(dir, Orientation::kForward, forward);
  if (withReverse) OpenDictionary(dir, Orientation::kReverse, reverse);
}

}  // namespace numora::cli
