// Fills the dictionaries for a command the way start-up does, in the
// directory the user named, without writing any file; and the printer that
// shows the dictionaries' messages on a terminal.
#pragma once

#include "cli_common.h"
#include "message_sink.h"
#include "number_lookup.h"
#include "numora_doc.h"
#include "tel_database.h"
#include "written_form.h"

namespace numora::cli {

enum class Orientation { kForward, kReverse };

// Prints each message on stderr as one line, UTF-8 unless `rawCp932`.
class MessagePrinter : public IMessageSink {
 public:
  explicit MessagePrinter(bool rawCp932, bool showBuildNotices = true)
      : m_raw(rawCp932), m_showBuildNotices(showBuildNotices) {}
  void ShowMessage(std::string_view cp932Text) override;

 private:
  bool m_raw;
  bool m_showBuildNotices;
};

// Start-up for one dictionary in `dir`, never writing: with carrier.txt there
// it builds from ntt.txt and mobile.txt, otherwise it loads database.dat (or
// reverse.dat); user.txt goes on top. Rejection messages are printed; a
// dictionary that is not ready, or whose file was rejected, throws UsageError
// naming the file and the cause.
void OpenDictionary(const std::string& dir, Orientation orientation, CTelDataBase& db);

// Warns on stderr about carrier.txt or user.txt that was there but could not
// be read (each file once).
void WarnAboutStartup(const CStartupReport& report, const std::string& dir);
// "'<file>' <cause>" for a start-up that fell short.
std::string StartupFailure(const CStartupReport& report);

// Reads format.txt from `dir` into `forms`, naming each skipped line on
// stderr (the first few one by one, then how many more). Without the file
// the table stays empty: with `required` that ends the command (UsageError),
// otherwise numbers simply have no written form. A file that is there but
// cannot be read is a UsageError when `required`, a warning otherwise.
void LoadWrittenForms(const std::string& dir, CWrittenForms& forms, bool required);

// What the lookup commands work on: the dictionaries opened from `dir` (the
// reverse one only when `withReverse`; an empty one stands in otherwise), the
// result list, and the lookups that fill it.
struct LookupSession {
  LookupSession(const std::string& dir, bool withReverse);

  CTelDataBase forward;
  CTelDataBase reverse;
  CNumoraDoc doc{&forward.m_Carrier};
  CNumberLookup lookup{forward, reverse, &doc};
};

}  // namespace numora::cli
