// numora-cli build: the start-up of both dictionaries, writing the files.
#include "changed_values.h"
#include "cli_commands.h"
#include "cli_dictionaries.h"
#include "messages.h"

namespace numora::cli {

const char* const kBuildHelp =
    "usage: numora-cli build [--dir DIR] [--cp932]\n"
    "Starts both dictionaries in DIR as the application does: with carrier.txt\n"
    "there, builds them from ntt.txt and mobile.txt and writes database.dat and\n"
    "reverse.dat; without it, loads those two files. user.txt is added in memory\n"
    "only and never written. Messages go to stderr; the number of keys and\n"
    "carriers of each dictionary to stdout. A value that ends in a lone\n"
    "Shift-JIS lead byte comes back changed from the file it is written to;\n"
    "each one is named on stderr with its source line and bytes. Exit status 2\n"
    "when a dictionary is not ready or a file could not be written.\n";

namespace {

// Passes the start-up messages on and notes which dictionaries were built
// from the sources (and so written), by the notice each build begins with.
class CBuildWatch : public IMessageSink {
 public:
  explicit CBuildWatch(IMessageSink& next) : m_next(next) {}
  void ShowMessage(std::string_view cp932Text) override {
    if (cp932Text == messages::kMsgBuildForward) m_bForwardBuilt = true;
    if (cp932Text == messages::kMsgBuildReverse) m_bReverseBuilt = true;
    m_next.ShowMessage(cp932Text);
  }
  bool m_bForwardBuilt = false;
  bool m_bReverseBuilt = false;

 private:
  IMessageSink& m_next;
};

}  // namespace

int RunBuild(const Args& args) {
  if (!args.positional.empty()) throw UsageError("build takes no arguments");
  const std::string dir = args.Dir();
  RequireReadableDir(dir);
  CStartupOptions options;
  options.m_strDir = dir;
  MessagePrinter printer(args.Has("--cp932"));
  CBuildWatch watch(printer);
  Output out(args.Has("--cp932"));

  CTelDataBase forward;
  if (forward.InitForward(watch, options) == 0) throw UsageError("the forward dictionary is not ready");
  out.Plain("forward\tkeys " + std::to_string(forward.m_Map.GetCount()) + "\tcarriers " +
            std::to_string(forward.m_Carrier.GetCount()) + "\n");
  CTelDataBase reverse;
  if (reverse.InitReverse(watch, options) == 0) throw UsageError("the reverse dictionary is not ready");
  out.Plain("reverse\tkeys " + std::to_string(reverse.m_Map.GetCount()) + "\tcarriers " +
            std::to_string(reverse.m_Carrier.GetCount()) + "\n");
  out.Flush();
  WarnAboutChangedValues(dir, watch.m_bForwardBuilt ? &forward : nullptr, watch.m_bReverseBuilt ? &reverse : nullptr);
  if (printer.SaveFailed()) throw UsageError("a dictionary file could not be written in '" + dir + "'");
  return kExitOk;
}

}  // namespace numora::cli
