// numora-cli serve: the caller-ID service for telephone systems.
#include <pthread.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <new>
#include <thread>

#include "cid_server.h"
#include "cli_commands.h"
#include "encoding.h"
#include "harvest_engine.h"
#include "locked_file.h"

namespace numora::cli {

namespace {

constexpr const char* kDefaultListen = "127.0.0.1:8563";
// What is in flight at SIGTERM has this long to finish (an answer takes
// microseconds; a client still sending its request gets a second), so the
// process is gone well within 2 s even when kept-alive connections idle.
constexpr auto kStopGrace = std::chrono::milliseconds(1000);
// A token is a line; a token file larger than this is no token file.
constexpr int64_t kLongestTokenFile = 4096;

std::string ReadToken(const std::string& path) {
  // A regular file of a few bytes: a FIFO would hold the start for ever, and
  // /dev/zero would never end.
  CLockedFile file;
  std::string token;
  if (!file.Open(path, CLockedFile::Mode::kRead)) {
    throw UsageError("'" + path + "' " + DescribeFault(file.GetFault()));
  }
  if (file.StatedSize() > kLongestTokenFile) throw UsageError("'" + path + "' is too large for a token");
  if (!file.ReadAll(token)) throw UsageError("'" + path + "' " + DescribeFault(file.GetFault()));
  while (!token.empty() && (token.back() == '\n' || token.back() == '\r' || token.back() == ' ' ||
                            token.back() == '\t')) {
    token.pop_back();
  }
  if (token.empty()) throw UsageError("'" + path + "' holds no token");
  if (token.find_first_of("\r\n") != std::string::npos) throw UsageError("'" + path + "' holds more than one line");
  return token;
}


// Thousands of connections need thousands of descriptors: the soft limit
// goes up to the hard one.
void RaiseDescriptorLimit() {
  rlimit rl{};
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur >= rl.rlim_max) return;
  rl.rlim_cur = rl.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &rl);
}

void Reload(const std::string& dir, CCidService& service, CAccessLog* log) {
  CServiceCounters& counters = service.Counters();
  try {
    // Built beside the data in use; requests go on meanwhile.
    std::shared_ptr<const CServedData> data = LoadServedData(dir);
    const std::size_t keys = data->m_nKeys;
    service.Swap(std::move(data));
    counters.m_nReloads.fetch_add(1, std::memory_order_relaxed);
    std::fprintf(stderr, "numora-cli: reloaded '%s': %zu keys\n", dir.c_str(), keys);
  } catch (const std::bad_alloc&) {
    counters.m_nFailedReloads.fetch_add(1, std::memory_order_relaxed);
    std::fputs("numora-cli: reload failed: not enough memory; the data loaded before is still answered\n", stderr);
  } catch (const std::exception& e) {
    counters.m_nFailedReloads.fetch_add(1, std::memory_order_relaxed);
    std::fprintf(stderr, "numora-cli: reload failed: %s; the data loaded before is still answered\n", e.what());
  }
  if (log != nullptr && !log->Reopen()) std::fputs("numora-cli: warning: the access log cannot be opened again\n", stderr);
}

}  // namespace

std::string ServeHelp() {
  return std::string("usage: numora-cli serve [--dir DIR] [--listen ADDR:PORT] [--token-file FILE]\n"
                     "                        [--unknown TEXT] [--access-log FILE]\n"
                     "Answers telephone systems (FreeSWITCH, FreePBX, Asterisk, 3CX) over HTTP\n"
                     "with the name of a caller's number, until SIGTERM. GET and HEAD only:\n"
                     "  /cid/NUMBER, /cid?number=NUMBER  the name of the number's first row\n"
                     "                     (region, carrier or kind), text/plain, no line end\n"
                     "  /lookup/NUMBER     every row as JSON, with carrier_is_designated\n"
                     "  /health            the data's date and the counters, as JSON\n"
                     "NUMBER as telephone systems send it: 0312345678, +81312345678,\n"
                     "81312345678, with hyphens, spaces or parentheses, in full-width digits;\n"
                     "anonymous, \xE9\x9D\x9E\xE9\x80\x9A\xE7\x9F\xA5 or nothing gets the unknown text. Anything else: 400.\n"
                     "  --listen ADDR:PORT  where to listen (default ") +
         kDefaultListen +
         "; [::1]:8563 for IPv6);\n"
         "                      any address beyond this machine is warned about\n"
         "  --token-file FILE   every request must carry the token in FILE, as\n"
         "                      ?token=TOKEN or Authorization: Bearer TOKEN (else 401)\n"
         "  --unknown TEXT      the answer for a number without a row (default: empty)\n"
         "  --access-log FILE   one line per request (time, address, path, status);\n"
         "                      without it nothing about a request is written\n"
         "SIGHUP reads the data again and swaps it in whole (the old data stays when\n"
         "that fails); SIGTERM lets what is in flight finish and exits 0.\n";
}

int RunServe(const Args& args) {
  if (!args.positional.empty()) throw UsageError("serve takes no arguments, only options");
  const std::string dir = args.Dir();
  RequireReadableDir(dir);
  const CListenAddress address = ParseListenAddress(args.Value("--listen", kDefaultListen));

  CServiceSettings settings;
  settings.m_strUnknown = args.Value("--unknown");
  if (!IsValidUtf8(settings.m_strUnknown) || settings.m_strUnknown.find_first_of("\r\n") != std::string::npos) {
    throw UsageError("--unknown must be one line of UTF-8 text");
  }
  if (args.values.count("--token-file") != 0) settings.m_strToken = ReadToken(args.Value("--token-file"));
  std::unique_ptr<CAccessLog> log;
  if (args.values.count("--access-log") != 0) log = std::make_unique<CAccessLog>(args.Value("--access-log"));

  // The signals are taken by this thread alone, with sigwait; every thread
  // started from here on inherits them blocked.
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGHUP, SIGTERM, SIGINT}) sigaddset(&signals, s);
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  RaiseDescriptorLimit();

  CCidService service(std::move(settings), LoadServedData(dir));
  CCidServer server(service, log.get());
  // One thread for each processor the process may use.
  server.Start(address, static_cast<unsigned>(UsableCpuCount()));
  if (!address.m_bLoopback) {
    std::fprintf(stderr,
                 "numora-cli: warning: listening on %s, which is reachable beyond this machine: phone numbers are "
                 "personal data%s\n",
                 address.m_strHost.c_str(),
                 args.values.count("--token-file") == 0 ? "; consider --token-file and a firewall" : "");
  }
  const std::string shown = address.m_bIpv6 ? "[" + address.m_strHost + "]" : address.m_strHost;
  std::fprintf(stderr, "numora-cli: serving '%s' (%zu keys) on http://%s:%u/\n", dir.c_str(),
               service.Data()->m_nKeys, shown.c_str(), static_cast<unsigned>(server.Port()));

  for (;;) {
    int signal = 0;
    if (::sigwait(&signals, &signal) != 0) continue;
    if (signal == SIGHUP) {
      Reload(dir, service, log.get());
      continue;
    }
    break;
  }
  server.StopAccepting();
  const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
  while (server.OpenConnections() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  server.Stop();
  std::fputs("numora-cli: stopped\n", stderr);
  return kExitOk;
}

}  // namespace numora::cli
