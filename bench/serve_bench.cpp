// numora-cli serve under load, on the dictionary of 1M generated pairs.
//
//   serve_bench [speed] [--server-cpus 4,5] [--client-cpus 6,7] [--seconds 5] [--turns 3]
//     /cid throughput and latency measured by wrk (keep-alive, loopback),
//     against nginx serving a 10-byte file on the same processors with the
//     same wrk settings and the same request paths, in turns that alternate,
//     at 8 and at 64 connections: requests a second, their ratio (at least
//     0.5), and p99 (at most 2 ms, or 1.5 times nginx's on a loaded machine).
//   serve_bench hostile [--server-cpus 4,5] [--client-cpus 6,7]
//     a normal client asks every 10 ms while each hostile load runs: 5,000
//     idle connections, 500 sending their headers a byte a second, a 1 MB
//     request line and a 1 MB header, %00, bad UTF-8 and ../ in the path,
//     10,000 requests on one kept-alive connection, clients that close in
//     the middle of a request. Prints the normal client's slowest answer
//     (at most 100 ms) and the service's memory above the dictionary's (at
//     most 64 MB).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"

namespace numora::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A file that cannot be opened reads as an empty string, without an error. Start relies on this
// when it polls a log that its child may not have created yet.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts `argv` on `cpus`, its output to `out` (appended).
pid_t Spawn(const std::vector<std::string>& argv, const std::string& cpus, const std::string& out) {
  // The parent returns at once with the child's pid, and the caller has to reap it with WaitFor.
  // Everything inside the branch below runs in the child, on its own copy of `argv`.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // If the log cannot be opened, the child keeps the output of the bench itself.
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    // Pinning comes before the exec, so the program is already confined when it starts its threads
    // or workers. An empty list leaves it unpinned. 126 and 127 follow the shell's exit codes for
    // a command that could not be run and one that was not found.
    if (!cpus.empty() && !PinToProcessors(cpus)) ::_exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// Blocks until the child ends. A death by signal is folded into the exit code the way shells do
// it: SIGTERM, 15, comes back as 143.
int WaitFor(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The port is left at 0 in the bind, so the kernel picks an unused one, and getsockname reads it
// back. The socket is closed again so that nginx can bind the port itself.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// `field` carries its colon, as in "VmRSS:" (resident now) or "VmHWM:" (highest so far). atol
// skips the blanks after it and stops at the unit. A process that is gone, or a missing field,
// gives 0.
long StatusKb(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return 0;
}

// The service on the 1M-pair dictionary, and nginx beside it.
struct Servers {
  std::string dir = ScratchFile("data");
  std::string log = ScratchFile("serve.log");
  // -1 means not started. Stop tests for a positive pid before it signals, because kill with -1
  // would go to every process the user may signal.
  pid_t serve = -1;
  int servePort = 0;
  pid_t nginx = -1;
  int nginxPort = 0;
  long dictionaryKb = 0;  // the service's memory with the dictionary loaded, idle

  void Start(const std::string& cpus, bool withNginx) {
    std::filesystem::create_directories(dir);
    for (const char* name : {"carrier.txt", "mobile.txt"}) {
      WriteFileBytes(dir + "/" + name, ReadFile(std::string(NUMORA_SAMPLE_DIR) + "/" + name));
    }
    WriteFileBytes(dir + "/ntt.txt", MakeSyntheticSource(1'000'000));
    // Listening on port 0 lets the system choose the port, so the real one has to be read from the
    // service's log.
    serve = Spawn({NUMORA_CLI_PATH, "serve", "--dir", dir, "--listen", "127.0.0.1:0"}, cpus, log);
    const auto deadline = Clock::now() + 120s;
    while (Clock::now() < deadline) {
      const std::string text = ReadFile(log);
      const std::size_t at = text.find("on http://127.0.0.1:");
      // The closing "/" and line end must be there too. Otherwise a line caught half written, with
      // "41" of 41873, would be taken for the whole port.
      if (at != std::string::npos && text.find("/\n", at) != std::string::npos) {
        servePort = std::atoi(text.c_str() + at + std::strlen("on http://127.0.0.1:"));
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    // Still 0 when the 120 seconds ran out without the address line. The log is printed because it
    // holds whatever the service said about the reason.
    if (servePort == 0) {
      std::fprintf(stderr, "serve_bench: the service did not start:\n%s", ReadFile(log).c_str());
      std::exit(1);
    }
    // A short rest before the memory is read, since this figure is the base that Hostile subtracts
    // from every later one.
    std::this_thread::sleep_for(300ms);
    dictionaryKb = StatusKb(serve, "VmRSS:");
    if (!withNginx) return;

    // nginx as a plain static server at its quickest: a worker for each
    // processor, the 10-byte file for every path (its descriptor kept open),
    // no log, keep-alive without a limit.
    const std::string root = ScratchFile("nginx");
    std::filesystem::create_directories(root + "/html");
    WriteFileBytes(root + "/html/ten", "0123456789");
    nginxPort = FreePort();
    // One worker for each entry of the list: "4,5" has one comma and gives 2.
    const int workers = static_cast<int>(std::count(cpus.begin(), cpus.end(), ',')) + 1;
    // "daemon off" keeps nginx in the process Spawn started, so that its pid can be signalled and
    // waited for. The pid file, the logs and all the temp paths lie under the scratch directory,
    // so it needs no rights to the system's own.
    std::string conf = "worker_processes " + std::to_string(workers) + ";\n" + "pid " + root + "/nginx.pid;\n" +
                       "error_log " + root + "/error.log;\n" + "daemon off;\n" +
                       "events { worker_connections 4096; }\n" + "http {\n  access_log off;\n" +
                       "  keepalive_requests 100000000;\n  default_type text/plain;\n" +
                       "  sendfile on;\n  tcp_nodelay on;\n  open_file_cache max=16;\n" +
                       "  client_body_temp_path " + root + "/body;\n  proxy_temp_path " + root + "/proxy;\n" +
                       "  fastcgi_temp_path " + root + "/fastcgi;\n  uwsgi_temp_path " + root + "/uwsgi;\n" +
                       "  scgi_temp_path " + root + "/scgi;\n" + "  server {\n    listen 127.0.0.1:" +
                       std::to_string(nginxPort) + ";\n    root " + root + "/html;\n" +
                       "    location / { try_files /ten =404; }\n  }\n}\n";
    WriteFileBytes(root + "/nginx.conf", conf);
    // -e names the error log on the command line as well, because nginx opens one before it has
    // read its configuration.
    nginx = Spawn({"nginx", "-p", root, "-c", root + "/nginx.conf", "-e", root + "/error.log"}, cpus,
                  ScratchFile("nginx.log"));
    std::this_thread::sleep_for(500ms);
  }

  // Read the service's figures from /proc before calling this: once the process is reaped its
  // status file is gone. SIGQUIT asks nginx to finish open requests and then end.
  void Stop() {
    if (serve > 0) {
      ::kill(serve, SIGTERM);
      const int status = WaitFor(serve);
      if (status != 0) std::fprintf(stderr, "serve_bench: the service ended with %d\n", status);
    }
    if (nginx > 0) {
      ::kill(nginx, SIGQUIT);
      WaitFor(nginx);
    }
  }
};

// Figures that are not found in wrk's output stay 0.
struct WrkFigures {
  double requestsPerSecond = 0;
  double p99Ms = 0;
  long errors = 0;
};

// Both short units end in "s", so they are tested before plain seconds is assumed: "850.00us"
// gives 0.85, "1.20ms" gives 1.2 and "1.05s" gives 1050.
double ToMs(const std::string& value) {
  const double v = std::atof(value.c_str());
  if (value.find("us") != std::string::npos) return v / 1000;
  if (value.find("ms") != std::string::npos) return v;
  return v * 1000;  // s
}

WrkFigures RunWrk(int port, int connections, int seconds, const std::string& cpus) {
  const std::string script = ScratchFile("numbers.lua");
  // The same random ten-digit numbers for both servers: nginx answers every
  // path with its file, the service looks each one up.
  WriteFileBytes(script,
                 "math.randomseed(20261219)\n"
                 "request = function()\n"
                 "  return wrk.format(nil, \"/cid/0\" .. math.random(100000000, 999999999))\n"
                 "end\n");
  const std::string out = ScratchFile("wrk.out");
  // Spawn appends to its output file, and the searches below take the first match. Without the
  // removal every run would report the figures of the first one.
  std::filesystem::remove(out);
  const int threads = static_cast<int>(std::count(cpus.begin(), cpus.end(), ',')) + 1;
  // wrk refuses to start with more threads than connections, hence the smaller of the two.
  const pid_t pid = Spawn({"wrk", "-t" + std::to_string(std::min(threads, connections)),
                           "-c" + std::to_string(connections), "-d" + std::to_string(seconds) + "s", "--latency",
                           "-s", script, "http://127.0.0.1:" + std::to_string(port) + "/"},
                          cpus, out);
  WaitFor(pid);
  const std::string text = ReadFile(out);
  WrkFigures f;
  // 13 is the length of the label; atof skips the blanks that follow it.
  if (const std::size_t at = text.find("Requests/sec:"); at != std::string::npos) {
    f.requestsPerSecond = std::atof(text.c_str() + at + 13);
  }
  // The leading blanks belong to the match: they single out the line of the latency distribution
  // from other percentages, such as 99.02% in the table above it. The first word after the label
  // is the value with its unit.
  if (const std::size_t at = text.find("     99%"); at != std::string::npos) {
    std::istringstream line(text.substr(at + 8, 32));
    std::string value;
    line >> value;
    f.p99Ms = ToMs(value);
  }
  if (const std::size_t at = text.find("Non-2xx or 3xx responses:"); at != std::string::npos) {
    f.errors = std::atol(text.c_str() + at + 26);
  }
  // A line of socket errors counts as one, whatever its numbers, since Speed only asks whether
  // there were errors at all.
  if (const std::size_t at = text.find("Socket errors:"); at != std::string::npos) f.errors += 1;
  if (f.requestsPerSecond == 0) std::fprintf(stderr, "serve_bench: wrk said:\n%s", text.c_str());
  return f;
}

// Gives 0 when the limits hold at both connection counts and 1 otherwise. A miss does not stop the
// run, so the remaining figures are still printed.
int Speed(const std::string& serverCpus, const std::string& clientCpus, int seconds, int turns) {
  Servers s;
  s.Start(serverCpus, true);
  std::printf("serve_bench: service and nginx on processors %s, wrk on %s, %d s a run, %d turns\n",
              serverCpus.c_str(), clientCpus.c_str(), seconds, turns);
  std::printf("  the service holds %.1f MB with the dictionary of 1M generated pairs\n", s.dictionaryKb / 1024.0);
  bool good = true;
  for (const int connections : {8, 64}) {
    std::vector<double> cid, static_, cidP99, staticP99;
    long errors = 0;
    for (int t = 0; t < turns; ++t) {
      // nginx first in even turns, the service first in odd ones.
      for (int which = 0; which < 2; ++which) {
        // With t = 0 the sum is 0 and then 1, so nginx goes first; with t = 1 it is 1 and then 2,
        // so the service does. A machine that slows down over the run then weighs on both.
        const bool serveNow = (which + t) % 2 == 1;
        const WrkFigures f = RunWrk(serveNow ? s.servePort : s.nginxPort, connections, seconds, clientCpus);
        (serveNow ? cid : static_).push_back(f.requestsPerSecond);
        (serveNow ? cidP99 : staticP99).push_back(f.p99Ms);
        // Only the service's errors decide the result; nginx's are not counted.
        if (serveNow) errors += f.errors;
      }
    }
    const double ratio = MedianOf(cid) / MedianOf(static_);
    const double p99 = MedianOf(cidP99);
    const double nginxP99 = MedianOf(staticP99);
    std::printf("  %2d connections: /cid %9.0f req/s, nginx 10-byte file %9.0f req/s, ratio %.2f (at least 0.5)\n",
                connections, MedianOf(cid), MedianOf(static_), ratio);
    std::printf("                  p99 /cid %.3f ms, nginx %.3f ms (at most 2 ms, or 1.5x nginx)%s\n", p99,
                nginxP99, errors != 0 ? "; the service answered errors" : "");
    if (ratio < 0.5 || errors != 0) good = false;
    // The latency is judged at 8 connections only, and fails only when it is over both limits.
    // With the service at 2.6 ms, nginx at 2.0 ms allows 3.0 and passes, while nginx at 1.5 ms
    // allows 2.25 and fails.
    if (connections == 8 && p99 > 2.0 && p99 > 1.5 * nginxP99) good = false;
  }
  std::printf("  peak memory of the service: %.1f MB\n", StatusKb(s.serve, "VmHWM:") / 1024.0);
  s.Stop();
  return good ? 0 : 1;
}

// ---- hostile loads

int ConnectFrom(int port, const char* source) {
  // Gives a connected socket that the caller must close, or -1. With a null `source` the system
  // picks the local address.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (source != nullptr) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  // Without this, small writes such as the single bytes of the slow clients could be held back
  // until earlier data is acknowledged.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// send may take only part of the bytes, so the rest is offered again. MSG_NOSIGNAL turns a
// connection closed by the other side into a false result instead of a SIGPIPE.
bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads one response with a Content-Length; its status, or 0.
int ReadResponse(int fd, std::string& buffer) {
  // `buffer` belongs to the connection and must be passed again on the next call: bytes received
  // beyond this response stay in it as the start of the next one.
  for (;;) {
    const std::size_t end = buffer.find("\r\n\r\n");
    if (end != std::string::npos) {
      // The status follows the nine characters of "HTTP/1.1 ".
      const int status = std::atoi(buffer.c_str() + 9);
      std::size_t length = 0;
      // The header must lie before the blank line, so the same words in a body are not taken for
      // it. Without one the body counts as empty.
      if (const std::size_t at = buffer.find("Content-Length: "); at != std::string::npos && at < end) {
        length = std::strtoul(buffer.c_str() + at + 16, nullptr, 10);
      }
      // The 4 is the blank line itself: with `end` at 76 and a body of 11 bytes, 91 bytes must
      // have arrived.
      if (buffer.size() >= end + 4 + length) {
        buffer.erase(0, end + 4 + length);
        return status;
      }
    }
    char chunk[65536];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return 0;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

// A telephone system asking every 10 ms on its own kept-alive connection.
class NormalClient {
 public:
  explicit NormalClient(int port) : m_port(port), m_thread([this] { Run(); }) {}
  // Waits for the request in hand and the pause after it before the thread ends.
  ~NormalClient() {
    m_stop = true;
    m_thread.join();
  }
  // The slowest answer since the last call, in ms, and the failures.
  std::pair<double, int> Take() {
    // Reading and clearing under one lock means that an answer falls into exactly one report.
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto r = std::make_pair(m_slowest, m_failures);
    m_slowest = 0;
    m_failures = 0;
    return r;
  }

 private:
  void Run() {
    int fd = -1;
    std::string buffer;
    while (!m_stop) {
      const auto start = Clock::now();
      // The connection is kept between requests and made again only after a failure. The time to
      // connect counts towards the answer.
      if (fd < 0) fd = ConnectFrom(m_port, "127.0.0.1");
      bool ok = fd >= 0 && SendAll(fd, "GET /cid/0312345678 HTTP/1.1\r\nHost: x\r\n\r\n") &&
                ReadResponse(fd, buffer) == 200;
      // The received bytes go with the connection; a partial answer left in the buffer would be
      // read as the start of the next one.
      if (!ok) {
        if (fd >= 0) ::close(fd);
        fd = -1;
        buffer.clear();
      }
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_slowest = std::max(m_slowest, ms);
        if (!ok) ++m_failures;
      }
      // The pause starts after the answer, so a slow answer also makes the requests rarer.
      std::this_thread::sleep_for(10ms);
    }
    if (fd >= 0) ::close(fd);
  }

  int m_port;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  double m_slowest = 0;
  int m_failures = 0;
  // Declared last on purpose: members are initialised in this order, and the thread uses all the
  // others as soon as it starts.
  std::thread m_thread;
};

// 127.0.0.2, 127.0.0.3, ...: one source address for every `per` connections,
// so that the per-address limit lets the load in rather than refusing it.
std::string SourceFor(int i, int per) { return "127.0.0." + std::to_string(2 + i / per); }

std::vector<int> OpenMany(int port, int count, int per) {
  std::vector<int> fds;
  for (int i = 0; i < count; ++i) {
    const int fd = ConnectFrom(port, SourceFor(i, per).c_str());
    if (fd >= 0) fds.push_back(fd);
  }
  return fds;
}

void CloseAll(std::vector<int>& fds) {
  for (int fd : fds) ::close(fd);
  fds.clear();
}

int StatusOfOne(int port, std::string_view request) {
  const int fd = ConnectFrom(port, "127.0.0.200");
  if (fd < 0) return 0;
  // Sending runs on its own thread because the service may answer, and stop reading, before a 1 MB
  // request is through. The shutdown below wakes a send that is still blocked, and the socket is
  // closed only after the join, so the writer never holds a descriptor number that has been given
  // out again.
  std::thread writer([fd, request] { SendAll(fd, request); });
  std::string buffer;
  const int status = ReadResponse(fd, buffer);
  ::shutdown(fd, SHUT_RDWR);
  writer.join();
  ::close(fd);
  return status;
}

int Hostile(const std::string& serverCpus, const std::string& clientCpus) {
  // Done before the normal client's thread is created, so that it inherits the processors. The
  // service is pinned to its own list in Spawn.
  PinToProcessors(clientCpus);
  Servers s;
  s.Start(serverCpus, false);
  std::printf("serve_bench hostile: service on processors %s, the loads on %s; it holds %.1f MB with the "
              "dictionary of 1M generated pairs\n",
              serverCpus.c_str(), clientCpus.c_str(), s.dictionaryKb / 1024.0);
  NormalClient normal(s.servePort);
  bool good = true;
  // Call this while the load is still open, as the memory is the present figure and not the peak.
  // The slowest answer covers everything since the previous report, including the closing of the
  // load before.
  auto report = [&](const char* what, const std::string& seen) {
    std::this_thread::sleep_for(100ms);  // the normal client asks at least a few times
    const auto [slowest, failures] = normal.Take();
    const double aboveMb = (StatusKb(s.serve, "VmRSS:") - s.dictionaryKb) / 1024.0;
    const bool fine = slowest <= 100 && failures == 0 && aboveMb <= 64;
    if (!fine) good = false;
    std::printf("  %-52s normal client: slowest %6.1f ms, %d failed; memory %+6.1f MB above the dictionary's; %s%s\n",
                what, slowest, failures, aboveMb, seen.c_str(), fine ? "" : "  <-- over");
  };

  std::this_thread::sleep_for(300ms);
  report("nothing else", "");

  std::vector<int> idle = OpenMany(s.servePort, 5000, 250);
  std::this_thread::sleep_for(3s);
  report("5,000 idle connections", std::to_string(idle.size()) + " open");
  CloseAll(idle);
  std::vector<int> one = OpenMany(s.servePort, 400, 400);
  std::this_thread::sleep_for(500ms);
  int refusedAfterLimit = 0;
  for (int fd : one) {
    // A refused connection is accepted and closed at once: a read sees the end.
    char c;
    // An open connection with nothing to read gives -1 here, so only those already closed are
    // counted. The number is printed but not judged.
    if (::recv(fd, &c, 1, MSG_DONTWAIT) == 0) ++refusedAfterLimit;
  }
  report("400 connections from one address", std::to_string(refusedAfterLimit) + " closed by the per-address limit");
  CloseAll(one);

  std::vector<int> slow = OpenMany(s.servePort, 500, 250);
  const std::string request = "GET /cid/0312345678 HTTP/1.1\r\nHost: x\r\nX-Slow: ";
  // Eight rounds send "GET /cid", one character a second to each connection, so no request is ever
  // completed. A failed send is ignored and the other connections go on.
  for (std::size_t i = 0; i < 8; ++i) {
    for (int fd : slow) SendAll(fd, std::string_view(&request[i % request.size()], 1));
    std::this_thread::sleep_for(1s);
  }
  report("500 connections sending headers a byte a second", std::to_string(slow.size()) + " for 8 s");
  CloseAll(slow);

  // The statuses are printed for the reader and do not decide the result; 0 means the connection
  // ended without a whole answer. What is judged is how the normal client fared meanwhile.
  const int line = StatusOfOne(s.servePort, "GET /cid/" + std::string(1 << 20, '0') + " HTTP/1.1\r\nHost: x\r\n\r\n");
  const int header =
      StatusOfOne(s.servePort, "GET /cid/03 HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(1 << 20, 'a') + "\r\n\r\n");
  report("a 1 MB request line, a 1 MB header", std::to_string(line) + ", " + std::to_string(header));

  const int nul = StatusOfOne(s.servePort, "GET /cid/03%001234 HTTP/1.1\r\nHost: x\r\n\r\n");
  const int utf8 = StatusOfOne(s.servePort, "GET /cid/%FF%FE HTTP/1.1\r\nHost: x\r\n\r\n");
  // Written straight to the socket, the path reaches the service as it stands; many HTTP clients
  // would resolve the ../ first.
  const int dots = StatusOfOne(s.servePort, "GET /cid/../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n");
  report("%00, bad UTF-8, /cid/../../etc/passwd",
         std::to_string(nul) + ", " + std::to_string(utf8) + ", " + std::to_string(dots));

  {
    const int fd = ConnectFrom(s.servePort, "127.0.0.201");
    std::string buffer;
    int answered = 0;
    const auto start = Clock::now();
    for (int i = 0; i < 10000; ++i) {
      // Each request waits for its answer before the next is sent. The first failure ends the
      // loop, so `answered` shows how far the connection got.
      if (!SendAll(fd, "GET /cid/09012345678 HTTP/1.1\r\nHost: x\r\n\r\n") || ReadResponse(fd, buffer) != 200) break;
      ++answered;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    report("10,000 requests on one kept-alive connection",
           std::to_string(answered) + " answered 200 in " + std::to_string(seconds).substr(0, 5) + " s");
  }

  {
    int done = 0;
    // The three endings and the two ways of closing repeat together every six clients, so each
    // request fragment is ended both by a reset and by a plain close.
    for (int i = 0; i < 2000; ++i) {
      const int fd = ConnectFrom(s.servePort, SourceFor(i, 200).c_str());
      if (fd < 0) continue;
      // Half a request line, half the headers, or all of it unread.
      const char* const parts[] = {"GET /cid/03", "GET /cid/0312345678 HTTP/1.1\r\nHo",
                                   "GET /cid/0312345678 HTTP/1.1\r\nHost: x\r\n\r\n"};
      SendAll(fd, parts[i % 3]);
      if (i % 2 == 0) {
        const linger hard{1, 0};  // a reset rather than a close
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      }
      ::close(fd);
      ++done;
    }
    std::this_thread::sleep_for(500ms);
    report("2,000 clients closing mid-request", std::to_string(done) + " closed, half by a reset");
  }
  // Printed before the reload, which raises the peak by a second dictionary; VmHWM does not come
  // down again by itself.
  std::printf("  peak memory of the service: %.1f MB (%.1f MB above the dictionary's)\n",
              StatusKb(s.serve, "VmHWM:") / 1024.0, (StatusKb(s.serve, "VmHWM:") - s.dictionaryKb) / 1024.0);
  {
    // A reload builds the new dictionary beside the one in use: the peak
    // holds both for a moment, and the answers go on meanwhile.
    const auto start = Clock::now();
    ::kill(s.serve, SIGHUP);
    // The signal gives no answer of its own, so the end of the reload is read from the service's
    // log, for at most 120 seconds.
    while (ReadFile(s.log).find("reloaded") == std::string::npos && Clock::now() - start < 120s) {
      std::this_thread::sleep_for(5ms);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::this_thread::sleep_for(500ms);
    // Taken directly rather than through report, whose 64 MB limit is meant for the loads and not
    // for two dictionaries at once. Only the normal client's answers are judged here.
    const auto [slowest, failures] = normal.Take();
    std::printf("  %-52s normal client: slowest %6.1f ms, %d failed; reloaded in %.2f s; peak %.1f MB\n",
                "SIGHUP: the 1M dictionary built again", slowest, failures, seconds,
                StatusKb(s.serve, "VmHWM:") / 1024.0);
    if (slowest > 100 || failures != 0) good = false;
  }
  s.Stop();
  return good ? 0 : 1;
}

}  // namespace
}  // namespace numora::bench

namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    // With no colon left, find gives npos and the minimum makes it the end of the string.
    // "/bin:/x" yields "/bin", then "/x", after which `start` is 8, past the length of 7, and the
    // loop ends.
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  // nginx lives in /usr/sbin, which an ordinary user's PATH may lack.
  return ::access(("/usr/sbin/" + program).c_str(), X_OK) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace numora::bench;
  std::string mode = "speed";
  std::string serverCpus = "4,5";
  std::string clientCpus = "6,7";
  int seconds = 5;
  int turns = 3;
  // An option that comes last without its value matches none of the branches and ends in the usage
  // text. Exit code 2 stands for a run that could not begin, 1 for limits that were missed.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--server-cpus" && i + 1 < argc) {
      serverCpus = argv[++i];
    } else if (a == "--client-cpus" && i + 1 < argc) {
      clientCpus = argv[++i];
    } else if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atoi(argv[++i]);
    } else if (a == "--turns" && i + 1 < argc) {
      turns = std::atoi(argv[++i]);
    } else if (a == "speed" || a == "hostile") {
      mode = a;
    } else {
      std::fprintf(stderr, "usage: serve_bench [speed|hostile] [--server-cpus LIST] [--client-cpus LIST] "
                           "[--seconds N] [--turns N]\n");
      return 2;
    }
  }
  // An ignored signal stays ignored across exec, so the programs started by Spawn begin with this
  // setting too.
  std::signal(SIGPIPE, SIG_IGN);
  // The hostile mode uses neither tool, so it is not held up by their absence.
  if (mode == "speed" && (!OnPath("wrk") || !OnPath("nginx"))) {
    std::fprintf(stderr, "serve_bench: wrk and nginx are needed beside the service: bash scripts/install-deps.sh --bench\n");
    return 2;
  }
  return mode == "hostile" ? Hostile(serverCpus, clientCpus) : Speed(serverCpus, clientCpus, seconds, turns);
}
