// numora-cli serve as telephone systems meet it: the real service started on
// a loopback port the system picks, asked over HTTP with libcurl, reloaded
// with SIGHUP while requests run and stopped with SIGTERM.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "cli_runner.h"

namespace numora::test {
namespace {

using namespace std::chrono_literals;

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The service answers in UTF-8, so these are the bytes a body is compared with. The sample's
// ntt.txt holds the same name in CP932, as 93 8C 8B 9E; the SIGHUP test needs that form to find
// the row.
constexpr const char* kTokyo = "\xE6\x9D\xB1\xE4\xBA\xAC";  // 東京
constexpr const char* kTollFree = "\xE7\x9D\x80\xE4\xBF\xA1\xE8\xAA\xB2\xE9\x87\x91(\xE3\x83\x95\xE3\x83\xAA"
                                  "\xE3\x83\xBC\xE3\x83\x80\xE3\x82\xA4\xE3\x83\xA4\xE3\x83\xAB\xE7\xAD\x89)";
// 着信課金(フリーダイヤル等)

// The sample's sources, format.txt, a user.txt with one whole number and a
// README naming the dates its sources were last changed.
void WriteData(const ScratchDir& dir) {
  CopySample(dir);
  dir.Write("format.txt", ReadFileBytes(std::string(NUMORA_SAMPLE_DIR) + "/format.txt"));
  // One digit away from 0312345678, which most tests ask for: the whole number here must name its
  // own caller and leave the other to the 03 row.
  dir.Write("user.txt", "0312345679,Yamada\r\n");
  // The health test expects 2026-02-25 from this text: the later of the two "last changed" dates,
  // and not the still later date on the "released" line. Changing a date here changes what that
  // test must expect.
  dir.Write("README.md",
            "# data\n- geocoding last changed in 4d36f35 2025-08-13\n- carrier last changed in 865d394 "
            "2026-02-25\n- released 2027-01-01 (no source)\n");
}

// A 4xx reply is still a reply: ok is true and status says what came. When the transfer itself
// fails, ok stays false and status stays 0, though body and headers may hold what arrived before
// the failure.
struct HttpReply {
  long status = 0;
  std::string body;
  std::string headers;
  bool ok = false;  // a reply came at all
};

// libcurl's callback for both the body and the header lines; `to` is the string set as WRITEDATA
// or HEADERDATA. It may be called many times for one reply, so it appends. Returning anything but
// the size handed in would make curl abort the transfer.
size_t Append(char* data, size_t size, size_t count, void* to) {
  static_cast<std::string*>(to)->append(data, size * count);
  return size * count;
}

// One client, one kept-alive connection, as a telephone system holds it.
class HttpClient {
 public:
  HttpClient() : m_curl(curl_easy_init()) {}
  ~HttpClient() { curl_easy_cleanup(m_curl); }
  // A copy would hold the same handle, and both destructors would clean it up.
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  HttpReply Send(const std::string& url, const std::string& method = "GET",
                 const std::vector<std::string>& headers = {}) {
    HttpReply reply;
    // Reset drops the options of the last request but keeps the handle's open connections. Without
    // it the NOBODY of a HEAD, or a custom method, would still hold for the next GET; with a fresh
    // handle instead, the connection would not be kept alive.
    curl_easy_reset(m_curl);
    curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
    // The reload test runs clients in several threads, where curl must not use signals for its
    // timeouts.
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(m_curl, CURLOPT_PATH_AS_IS, 1L);  // /cid/../.. goes out as it is
    curl_easy_setopt(m_curl, CURLOPT_PROXY, "");       // whatever the environment says
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &Append);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, &reply.headers);
    // HEAD needs NOBODY. Set as a custom method, it would only change the word sent, and curl
    // would then wait for the body that Content-Length announces.
    if (method == "HEAD") {
      curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
    } else if (method != "GET") {
      curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    curl_slist* list = nullptr;
    // curl_slist_append returns the head of the list, so it has to be assigned back. With no
    // headers the list stays null, which curl takes as no extra headers.
    for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, list);
    const CURLcode code = curl_easy_perform(m_curl);
    // curl does not copy the list, so it can be freed only after the transfer. The handle's stale
    // pointer to it goes with the reset at the start of the next Send.
    curl_slist_free_all(list);
    if (code == CURLE_OK) {
      curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &reply.status);
      reply.ok = true;
    }
    return reply;
  }

 private:
  CURL* m_curl;
};

// Held as a static local in Service's constructor, so the global set-up runs once per process. The
// tests create their Service before any HttpClient, which puts it ahead of every curl_easy_init
// and of the client threads.
struct CurlOnce {
  CurlOnce() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// The service, started in the background on a port the system picks; killed
// if a test leaves it running.
class Service {
 public:
  // Forks the service and polls its output until the port appears, the process ends, or 60 seconds
  // pass. After an early end m_pid is -1 and m_status holds the reason; after a timeout m_pid is
  // still set but m_port is 0. Running() is false in both cases, so tests assert it first and
  // print Err().
  explicit Service(const ScratchDir& data, std::vector<std::string> extra = {}, rlim_t addressSpace = 0)
      : m_errPath(m_io.File("stderr")) {
    static CurlOnce once;
    std::vector<std::string> args = {"serve", "--dir", data.Path().string(), "--listen", "127.0.0.1:0"};
    // The extra arguments follow the default ones, so a test can pass a second --listen that comes
    // after the loopback one.
    args.insert(args.end(), extra.begin(), extra.end());
    m_pid = ::fork();
    if (m_pid == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int err = ::open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // _exit, not exit: the child is a copy of the test process and must not run its exit
      // handlers or flush its buffered output a second time.
      if (in < 0 || err < 0 || ::chdir(m_io.Path().c_str()) != 0) ::_exit(127);
      ::dup2(in, 0);
      ::dup2(err, 1);
      ::dup2(err, 2);
      // Set in the child after the fork, so the test process keeps its own limit; the service
      // inherits this one across exec. 0 means no limit is set.
      if (addressSpace != 0) {
        const rlimit rl{addressSpace, addressSpace};
        ::setrlimit(RLIMIT_AS, &rl);
      }
      ::alarm(240);  // a service that hangs ends, not the test suite
      ExecCli(args);
    }
    // The port is on the line that says it serves: "... on http://HOST:PORT/".
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string err = Err();
      const std::size_t at = err.find(" on http://");
      const std::size_t end = at == std::string::npos ? at : err.find("/\n", at);
      if (end != std::string::npos) {
        m_port = std::stoi(err.substr(err.rfind(':', end) + 1));
        return;
      }
      int status = 0;
      if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        // As a shell reports it: the exit status, or 128 plus the signal, so a process killed by
        // SIGKILL (9) gives 137. The pid is dropped next, because once reaped the number may
        // belong to another process.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        m_pid = -1;
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
  }
  ~Service() {
    // The test on m_pid matters: to kill, -1 means every process it may signal. The waitpid after
    // the kill reaps the child, so it is gone before m_io is destroyed.
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }

  // Tells what the constructor and Wait have recorded and does not ask the system: a service that
  // has died since still counts as running until Wait reaps it.
  bool Running() const { return m_pid > 0 && m_port > 0; }
  int Port() const { return m_port; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
  // Reads the file anew on each call and gives all output since the start. Standard output goes to
  // the same file, so it is covered too.
  std::string Err() const { return ReadFileBytes(m_errPath); }
  // Call it only before Wait has reaped the process: m_pid is -1 afterwards, and kill would take
  // that as every process it may signal.
  void Signal(int signal) const { ::kill(m_pid, signal); }

  // Waits for the process to end; its exit status, or -1 if it has not
  // ended within `limit`.
  int Wait(std::chrono::milliseconds limit) {
    // Already reaped, here or in the constructor: the saved status is given again, so a second
    // call does no harm.
    if (m_pid <= 0) return m_status;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status;
      }
      std::this_thread::sleep_for(5ms);
    }
    // The process is left running and m_pid is kept, so the caller may wait again or leave it to
    // the destructor.
    return -1;
  }

  // Waits until stderr holds `text`.
  bool WaitForMessage(const std::string& text, std::chrono::seconds limit = 60s) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      // Searches everything written since the start, so a message left by an earlier event matches
      // at once. A test that waits for the same text twice would not be waiting the second time.
      if (Contains(Err(), text)) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

 private:
  // Also the service's working directory. It must stay declared before m_errPath, whose
  // initializer asks it for a path.
  ScratchDir m_io;
  std::string m_errPath;
  pid_t m_pid = -1;
  int m_port = 0;
  int m_status = -1;
};

bool HasHeader(const HttpReply& reply, const std::string& line) {
  // The line end is part of the match, so "Content-Length: 6" does not accept 60, and
  // "application/json" does not accept a charset after it. Upper and lower case must match as
  // well.
  return Contains(reply.headers, line + "\r\n");
}

TEST(CliServe, EveryNumberFormAnswersTheNameOfItsFirstRow) {
  ScratchDir data;
  WriteData(data);
  Service service(data);
  ASSERT_TRUE(service.Running()) << service.Err();
  struct Case {
    std::string path;
    std::string name;
  };
  // The forms of 0312345678 must all come down to the same number: +81 stands for the leading 0,
  // and a "(0)" written after it adds nothing. The full-width row has six digits only, so an
  // incomplete number must find its name too.
  const Case cases[] = {
      {"/cid/0312345678", kTokyo},
      {"/cid/%2B81312345678", kTokyo},
      {"/cid/+81312345678", kTokyo},
      {"/cid/81312345678", kTokyo},
      {"/cid/03-1234-5678", kTokyo},
      {"/cid/03%201234%205678", kTokyo},
      {"/cid/(03)1234-5678", kTokyo},
      {"/cid/%2B81%20(0)3-1234-5678", kTokyo},
      {"/cid/%EF%BC%90%EF%BC%93%EF%BC%91%EF%BC%92%EF%BC%93%EF%BC%94", kTokyo},  // ０３１２３４
      {"/cid?number=0312345678", kTokyo},
      {"/cid?number=%2B81312345678", kTokyo},
      {"/cid?number=+81312345678", kTokyo},  // a query's plus is a space: 81 still leads
      {"/cid?number=81312345678&other=1", kTokyo},
      {"/cid/09012345678", "au(KDDI)"},          // 09012: a carrier code's name
      {"/cid/090-1234-5678", "au(KDDI)"},
      {"/cid/0120444444", kTollFree},            // a service number's kind
      {"/cid/0312345679", "Yamada"},             // user.txt's whole number wins
      {"/cid/110", "\xE8\xAD\xA6\xE5\xAF\x9F"},  // 警察
  };
  HttpClient client;
  for (const Case& c : cases) {
    const HttpReply r = client.Send(service.Url(c.path));
    EXPECT_EQ(r.status, 200) << c.path << ": " << r.body;
    EXPECT_EQ(r.body, c.name) << c.path;
    EXPECT_TRUE(HasHeader(r, "Content-Type: text/plain; charset=utf-8")) << c.path << r.headers;
  }
}

TEST(CliServe, WithheldAndUnknownCallersGetTheUnknownText) {
  ScratchDir data;
  WriteData(data);
  const std::vector<std::string> paths = {
      "/cid/",          "/cid?number=",  "/cid/anonymous", "/cid/Anonymous", "/cid?number=anonymous",
      "/cid/%E9%9D%9E%E9%80%9A%E7%9F%A5",  // 非通知
      "/cid/0012345678",                   // no key begins it
  };
  // Run without and with --unknown: by default the answer is an empty body, still with status 200,
  // and otherwise exactly the given text with no line end added.
  for (const bool given : {false, true}) {
    std::vector<std::string> extra;
    if (given) extra = {"--unknown", "\xE4\xB8\x8D\xE6\x98\x8E"};  // 不明
    Service service(data, extra);
    ASSERT_TRUE(service.Running()) << service.Err();
    HttpClient client;
    for (const std::string& path : paths) {
      const HttpReply r = client.Send(service.Url(path));
      EXPECT_EQ(r.status, 200) << path;
      EXPECT_EQ(r.body, given ? "\xE4\xB8\x8D\xE6\x98\x8E" : "") << path;
    }
  }
}

TEST(CliServe, WhatIsNoNumberGets400WithAOneLineReason) {
  ScratchDir data;
  WriteData(data);
  Service service(data);
  ASSERT_TRUE(service.Running()) << service.Err();
  // Letters, an encoded NUL, bytes that are not UTF-8, a broken percent escape, a foreign country
  // code, climbing paths and 200 digits. "/cid" without a number belongs here, while "/cid/" with
  // an empty one counts as withheld and gets 200.
  const std::vector<std::string> paths = {
      "/cid/abc",           "/cid/0312345678abc", "/cid/03%001234",        "/cid/%00",
      "/cid/%FF",           "/cid/%C0%AF",        "/cid/../../etc/passwd", "/cid/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd",
      "/cid/03/../../etc",  "/cid/%G0",           "/cid/%2B12125550100",   "/cid?number=03%001234",
      "/cid?number=%FF",    "/cid",               "/lookup/abc",           "/cid/" + std::string(200, '0'),
  };
  HttpClient client;
  for (const std::string& path : paths) {
    const HttpReply r = client.Send(service.Url(path));
    EXPECT_EQ(r.status, 400) << path << ": " << r.body;
    ASSERT_FALSE(r.body.empty()) << path;
    // The first newline is also the last byte, so there is exactly one line. The check for an
    // empty body has to come first: there find gives npos and size() - 1 wraps round to the same
    // value, and this would pass.
    EXPECT_EQ(r.body.find('\n'), r.body.size() - 1) << path << ": " << r.body;
    EXPECT_FALSE(Contains(r.body, "root:")) << path;
  }
  EXPECT_EQ(client.Send(service.Url("/nothing")).status, 404);
  EXPECT_EQ(client.Send(service.Url("/")).status, 404);
}

TEST(CliServe, OnlyGetAndHeadAreAnswered) {
  ScratchDir data;
  WriteData(data);
  Service service(data);
  ASSERT_TRUE(service.Running()) << service.Err();
  HttpClient client;
  // The path is one that GET answers with 200, so the method alone is the reason for the 405.
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS", "TRACE"}) {
    const HttpReply r = client.Send(service.Url("/cid/0312345678"), method);
    EXPECT_EQ(r.status, 405) << method;
    EXPECT_TRUE(HasHeader(r, "Allow: GET, HEAD")) << method << r.headers;
  }
  const HttpReply head = client.Send(service.Url("/cid/0312345678"), "HEAD");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
  EXPECT_TRUE(HasHeader(head, "Content-Length: 6")) << head.headers;  // 東京 in UTF-8
}

TEST(CliServe, LookupAnswersEveryRowAsJson) {
  ScratchDir data;
  WriteData(data);
  Service service(data);
  ASSERT_TRUE(service.Running()) << service.Err();
  HttpClient client;
  HttpReply r = client.Send(service.Url("/lookup/+81-90-1234-5678"));
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(HasHeader(r, "Content-Type: application/json")) << r.headers;
  // The whole body is compared, so the order of the fields and the lack of spaces are fixed here
  // too. "number" is what the caller sent, "normalized" the digits looked up, and "key" the
  // beginning of them that the row matched.
  EXPECT_EQ(r.body,
            "{\"number\":\"+81-90-1234-5678\",\"normalized\":\"09012345678\",\"written\":\"090-1234-5678\","
            "\"shape\":\"complete\",\"kind\":4,\"carrier_is_designated\":true,\"rows\":["
            "{\"number\":\"+81-90-1234-5678\",\"normalized\":\"09012345678\",\"name\":\"au(KDDI)\",\"data\":\"携帯電話\","
            "\"kind\":4,\"key\":\"09012\",\"continuation\":false,\"written\":\"090-1234-5678\","
            "\"shape\":\"complete\",\"extension\":\"\"}]}");

  r = client.Send(service.Url("/lookup/0312345678"));
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(Contains(r.body, std::string("\"name\":\"") + kTokyo + "\"")) << r.body;
  EXPECT_TRUE(Contains(r.body, "\"key\":\"03\"")) << r.body;
  EXPECT_TRUE(Contains(r.body, "\"written\":\"03-1234-5678\"")) << r.body;
  EXPECT_TRUE(Contains(r.body, "\"carrier_is_designated\":true")) << r.body;

  // A number that no key begins is still a valid question: 200 with no rows, unlike the 400 for
  // text that is no number.
  r = client.Send(service.Url("/lookup/0012345678"));
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(Contains(r.body, "\"kind\":0,\"carrier_is_designated\":true,\"rows\":[]}")) << r.body;

  r = client.Send(service.Url("/lookup/anonymous"));
  EXPECT_EQ(r.body, "{\"number\":\"anonymous\",\"withheld\":true,\"rows\":[]}");
}

TEST(CliServe, HealthShowsTheDataDateAndTheCounters) {
  ScratchDir data;
  WriteData(data);
  Service service(data);
  ASSERT_TRUE(service.Running()) << service.Err();
  HttpClient client;
  // One found, one unknown, one refused. The unknown caller counts under "answers" as well as
  // "unknown", so with the health request itself there are three answers and one error.
  client.Send(service.Url("/cid/0312345678"));
  client.Send(service.Url("/cid/0012345678"));
  client.Send(service.Url("/cid/abc"));
  const HttpReply r = client.Send(service.Url("/health"));
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(HasHeader(r, "Content-Type: application/json")) << r.headers;
  EXPECT_TRUE(Contains(r.body, "\"data_date\":\"2026-02-25\"")) << r.body;
  // The health request itself is counted: four requests, three answers.
  EXPECT_TRUE(Contains(r.body, "\"requests\":4,\"answers\":3,\"unknown\":1,\"errors\":1,\"reloads\":0,"
                               "\"failed_reloads\":0}"))
      << r.body;
}

TEST(CliServe, NothingIsLoggedUnlessAskedAndTheTokenNever) {
  ScratchDir data;
  WriteData(data);
  ScratchDir logs;
  const std::string log = logs.File("access.log");
  logs.Write("token", "s3cret\n");
  {
    Service service(data);
    ASSERT_TRUE(service.Running()) << service.Err();
    HttpClient client;
    client.Send(service.Url("/cid/0312345678"));
    service.Signal(SIGTERM);
    // Waiting for the exit before reading means nothing more can be written to the output, so the
    // absence of the number is final. The same order is kept for the access log below.
    EXPECT_EQ(service.Wait(5s), 0);
    EXPECT_FALSE(Contains(service.Err(), "0312345678")) << service.Err();
  }
  Service service(data, {"--access-log", log, "--token-file", logs.File("token")});
  ASSERT_TRUE(service.Running()) << service.Err();
  HttpClient client;
  EXPECT_EQ(client.Send(service.Url("/cid?number=0312345678&token=s3cret")).status, 200);
  service.Signal(SIGTERM);
  EXPECT_EQ(service.Wait(5s), 0);
  const std::string lines = ReadFileBytes(log);
  // The token is cut out of the logged query while the number stays. The leading space leaves open
  // what stands before the address.
  EXPECT_TRUE(Contains(lines, " 127.0.0.1 GET /cid?number=0312345678 200\n")) << lines;
  EXPECT_FALSE(Contains(lines, "s3cret")) << lines;
}

TEST(CliServe, ATokenFileAsksEveryRequestForTheToken) {
  ScratchDir data;
  WriteData(data);
  ScratchDir secret;
  secret.Write("token", "s3cr%t+/=\n");
  Service service(data, {"--token-file", secret.File("token")});
  ASSERT_TRUE(service.Running()) << service.Err();
  HttpClient client;
  struct Case {
    std::string path;
    std::vector<std::string> headers;
    long status;
  };
  // In a query the token's special characters must be percent-encoded; in the header they go as
  // they are. The scheme's name may be in either case, a token one character short is refused, and
  // a right header is enough even beside a wrong token in the query. /health asks for the token
  // too.
  const Case cases[] = {
      {"/cid/0312345678", {}, 401},
      {"/health", {}, 401},
      {"/cid/0312345678?token=wrong", {}, 401},
      {"/cid/0312345678?token=s3cr%25t", {}, 401},
      {"/cid/0312345678?token=s3cr%25t%2B%2F%3D", {}, 200},
      {"/cid?number=0312345678&token=s3cr%25t%2B%2F%3D", {}, 200},
      {"/cid/0312345678", {"Authorization: Bearer s3cr%t+/="}, 200},
      {"/cid/0312345678", {"Authorization: bearer s3cr%t+/="}, 200},
      {"/cid/0312345678", {"Authorization: Bearer s3cr%t+/"}, 401},
      {"/cid/0312345678", {"Authorization: Basic czNjciV0Ky89"}, 401},
      {"/cid/0312345678?token=wrong", {"Authorization: Bearer s3cr%t+/="}, 200},
      {"/health", {"Authorization: Bearer s3cr%t+/="}, 200},
  };
  for (const Case& c : cases) {
    const HttpReply r = client.Send(service.Url(c.path), "GET", c.headers);
    EXPECT_EQ(r.status, c.status) << c.path << (c.headers.empty() ? "" : " " + c.headers[0]);
    if (c.status == 401) {
      // HTTP requires a 401 to name the scheme it wants.
      EXPECT_TRUE(HasHeader(r, "WWW-Authenticate: Bearer")) << r.headers;
    }
    if (c.status == 200 && Contains(c.path, "/cid")) {
      EXPECT_EQ(r.body, kTokyo);
    }
  }
}

TEST(CliServe, BadCommandLinesAndDataAreRefusedAtStart) {
  ScratchDir data;
  WriteData(data);
  ScratchDir empty;
  ScratchDir secret;
  secret.Write("token", "\n");
  secret.Write("large", std::string(5000, 'x'));
  // A FIFO would hold the start for ever, waiting for a writer.
  ASSERT_EQ(::mkfifo(secret.File("fifo").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each row is a command line with one thing wrong. 65536 is one above the highest port, and
  // /dev/zero has no end, so it must be refused for what it is and not read until it stops.
  const Case cases[] = {
      {{"serve", "--dir", empty.Path().string(), "--listen", "127.0.0.1:0"}, "no carrier.txt"},
      {{"serve", "--dir", data.Path().string(), "--listen", "localhost:8563"}, "no IPv4 address"},
      {{"serve", "--dir", data.Path().string(), "--listen", "127.0.0.1"}, "--listen must be ADDR:PORT"},
      {{"serve", "--dir", data.Path().string(), "--listen", "127.0.0.1:65536"}, "no port number"},
      {{"serve", "--dir", data.Path().string(), "--token-file", secret.File("token")}, "holds no token"},
      {{"serve", "--dir", data.Path().string(), "--token-file", secret.File("none")}, "is missing"},
      {{"serve", "--dir", data.Path().string(), "--token-file", secret.File("fifo")}, "is not a regular file"},
      {{"serve", "--dir", data.Path().string(), "--token-file", "/dev/zero"}, "is not a regular file"},
      {{"serve", "--dir", data.Path().string(), "--token-file", secret.File("large")}, "too large for a token"},
      {{"serve", "--dir", data.Path().string(), "--access-log", secret.File("fifo")}, "cannot be opened"},
      {{"serve", "--dir", data.Path().string(), "--unknown", "a\nb"}, "one line"},
      {{"serve", "--dir", data.Path().string(), "extra"}, "takes no arguments"},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args, "", "", {.seconds = 60});
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
  }
}

TEST(CliServe, AnAddressBeyondThisMachineIsWarnedAbout) {
  ScratchDir data;
  WriteData(data);
  // Port 0 on every address, for a moment: nothing else needs to be free.
  Service open(data, {"--listen", "0.0.0.0:0"});
  // Two --listen options reach the service here, the loopback default first. The later one must
  // win for the warning to name 0.0.0.0.
  ASSERT_TRUE(open.Running()) << open.Err();
  EXPECT_TRUE(Contains(open.Err(), "warning: listening on 0.0.0.0")) << open.Err();
  Service loopback(data);
  ASSERT_TRUE(loopback.Running());
  EXPECT_FALSE(Contains(loopback.Err(), "warning")) << loopback.Err();
}

TEST(CliServe, SighupSwapsNewDataInWhileRequestsRun) {
  ScratchDir data;
  WriteData(data);
  Service service(data);
  ASSERT_TRUE(service.Running()) << service.Err();

  std::atomic<bool> stop{false};
  std::atomic<bool> sawNew{false};
  std::atomic<int> failures{0};
  std::atomic<int> wrong{0};
  std::atomic<int> backwards{0};
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 3; ++t) {
    clients.emplace_back([&] {
      HttpClient client;
      // Kept per thread: the order of old and new data is claimed within one client, not between
      // clients, whose replies may overtake each other.
      bool mine = false;
      while (!stop.load()) {
        const HttpReply r = client.Send(service.Url("/cid/0312345678"));
        // Counted apart from wrong answers, and the body is not judged: a request that fails or is
        // refused during a reload is a fault of its own kind.
        if (!r.ok || r.status != 200) {
          ++failures;
          continue;
        }
        ++answered;
        if (r.body == "NewTokyo") {
          mine = true;
          sawNew = true;
        } else if (r.body != kTokyo) {
          ++wrong;
        } else if (mine) {
          ++backwards;  // once a client has the new data, it never sees the old again
        }
      }
    });
  }
  while (answered.load() < 50) std::this_thread::sleep_for(1ms);

  // A reload that fails keeps the data: carrier.txt gone and no dictionary
  // file to fall back on.
  std::filesystem::rename(data.File("carrier.txt"), data.File("carrier.txt.aside"));
  service.Signal(SIGHUP);
  // The file may go back only after the failure is reported. Put back sooner, it could still be
  // found by the reload, which would then succeed and upset the counts checked at the end.
  EXPECT_TRUE(service.WaitForMessage("reload failed")) << service.Err();
  std::filesystem::rename(data.File("carrier.txt.aside"), data.File("carrier.txt"));

  // 03 gets a new name; the file is replaced whole, as an editor or an
  // import would.
  std::string ntt = ReadFileBytes(data.File("ntt.txt"));
  // With the line ends on both sides only the whole row "03,東京" matches, not a longer key that
  // ends in 03 or a longer name.
  const std::string old = std::string("\r\n03,") + "\x93\x8C\x8B\x9E" + "\r\n";  // 東京 in CP932
  ASSERT_NE(ntt.find(old), std::string::npos);
  ntt.replace(ntt.find(old), old.size(), "\r\n03,NewTokyo\r\n");
  // Written under another name and then renamed over the old file, so a reload finds either the
  // old file or the complete new one, not half of it.
  data.Write("ntt.txt.new", ntt);
  std::filesystem::rename(data.File("ntt.txt.new"), data.File("ntt.txt"));
  const int before = answered.load();
  service.Signal(SIGHUP);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!sawNew.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  // More answers than `before` shows that requests went on during the reload. The 50 answers
  // awaited next give a client that has seen the new name time to be handed the old one, which
  // `backwards` would count.
  const int at = answered.load();
  while (answered.load() < at + 50 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  stop = true;
  // Joined before the counters are checked, so their values are final.
  for (std::thread& t : clients) t.join();

  EXPECT_TRUE(sawNew.load()) << service.Err();
  EXPECT_GT(at, before);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(backwards.load(), 0);
  HttpClient client;
  EXPECT_EQ(client.Send(service.Url("/cid/0312345678")).body, "NewTokyo");
  // The failed reload is counted under "failed_reloads" and not under "reloads", so each stands at
  // 1.
  EXPECT_TRUE(Contains(client.Send(service.Url("/health")).body, "\"reloads\":1,\"failed_reloads\":1}"));
}

// A raw connection, to send a request in pieces.
int ConnectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // -1 when no connection is made; the SIGTERM test takes that as the sign that the service has
  // stopped listening.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection closed
    // by the service into an error return; without it SIGPIPE would end the test process. An error
    // ends the sending silently, and the caller sees it in the reply.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string ReadUntilClosed(int fd) {
  // Ten seconds for each recv, not for the whole reply. A close, an error and a timeout all end
  // the loop alike with what has arrived, so the caller must judge the bytes.
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

TEST(CliServe, SigtermLetsTheRequestInFlightFinishAndExitsZero) {
  ScratchDir data;
  WriteData(data);
  Service service(data);
  ASSERT_TRUE(service.Running()) << service.Err();
  const int fd = ConnectTo(service.Port());
  ASSERT_GE(fd, 0);
  // A first request answered: the service holds the connection. The second
  // is half sent when SIGTERM comes.
  const std::string request = "GET /cid/0312345678 HTTP/1.1\r\nHost: x\r\n\r\n";
  SendAll(fd, request);
  // Read byte by byte up to the end of the name, so the first reply is fully consumed and what is
  // read later belongs to the second request alone.
  std::string first;
  char c;
  while (!first.ends_with(kTokyo) && ::recv(fd, &c, 1, 0) == 1) first += c;
  ASSERT_TRUE(first.starts_with("HTTP/1.1 200 OK\r\n")) << first;
  // All but the last CRLF: the header lines are complete but the blank line that ends them is
  // missing, so the service cannot answer yet.
  SendAll(fd, request.substr(0, request.size() - 2));
  const auto signalled = std::chrono::steady_clock::now();
  service.Signal(SIGTERM);
  bool refused = false;
  // The listener may take a moment to close after the signal, so connecting is tried again for up
  // to 800 ms. The half-sent request stays open all the while and is completed only afterwards.
  while (!refused && std::chrono::steady_clock::now() - signalled < 800ms) {
    const int other = ConnectTo(service.Port());
    refused = other < 0;
    if (other >= 0) ::close(other);
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(refused) << "no new connection after SIGTERM";
  SendAll(fd, "\r\n");
  const std::string reply = ReadUntilClosed(fd);
  ::close(fd);
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 OK\r\n")) << reply;
  EXPECT_TRUE(reply.ends_with(std::string("\r\n\r\n") + kTokyo)) << reply;
  EXPECT_TRUE(Contains(reply, "Connection: close\r\n")) << reply;
  EXPECT_EQ(service.Wait(5s), 0) << service.Err();
  // Includes the time spent trying connections above, and is well under the 10 seconds after which
  // ReadUntilClosed gives up, so the service closed the connection itself.
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 2s);
}

TEST(CliServe, SigtermWithAnIdleKeptAliveConnectionStopsWithin2s) {
  ScratchDir data;
  WriteData(data);
  Service service(data);
  ASSERT_TRUE(service.Running()) << service.Err();
  HttpClient client;  // its connection stays open, idle
  EXPECT_EQ(client.Send(service.Url("/cid/0312345678")).status, 200);
  const auto signalled = std::chrono::steady_clock::now();
  service.Signal(SIGTERM);
  // Wait allows 5 seconds so that a slow stop still gives its exit status; the 2 second rule is
  // checked on its own below.
  EXPECT_EQ(service.Wait(5s), 0) << service.Err();
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 2s);
}

TEST(CliServe, AnswersWithinALimitedAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves a huge range of addresses for its shadow memory, far beyond such a
  // limit.
  GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
  ScratchDir data;
  WriteData(data);
  // 512 << 20 is 536870912 bytes, or 512 MiB, of address space. The reload below has to manage
  // within it as well as the first load.
  Service service(data, {}, 512u << 20);
  ASSERT_TRUE(service.Running()) << service.Err();
  HttpClient client;
  EXPECT_EQ(client.Send(service.Url("/cid/0312345678")).body, kTokyo);
  service.Signal(SIGHUP);
  EXPECT_TRUE(service.WaitForMessage("reloaded")) << service.Err();
  EXPECT_EQ(client.Send(service.Url("/cid/0312345678")).body, kTokyo);
  service.Signal(SIGTERM);
  EXPECT_EQ(service.Wait(5s), 0);
#endif
}

}  // namespace
}  // namespace numora::test
