// The caller-ID service on the network: CCidService behind libmicrohttpd,
// which reads the requests (a pool of threads, each with its own epoll; a
// limit on connections in all and per address; a time-out for idle ones;
// a small memory pool per connection, so that a huge request line or header
// is refused with 414 or 431 instead of growing). Nothing here reads HTTP.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "cid_service.h"

struct MHD_Daemon;

namespace numora::cli {

// Where the service listens: "ADDR:PORT" or "[IPV6]:PORT", numeric only.
struct CListenAddress {
  sockaddr_storage m_addr{};
  bool m_bIpv6 = false;
  bool m_bLoopback = false;
  std::string m_strHost;  // as given, without brackets
  uint16_t m_nPort = 0;
};

// Throws UsageError for anything else than a numeric address and a port.
CListenAddress ParseListenAddress(const std::string& text);

// The --access-log file: one line per request, written whole by one write
// so that lines of several threads never mix; opened again on reload, so
// that a rotated log is let go.
class CAccessLog {
 public:
  // Throws UsageError when `path` cannot be opened for appending.
  explicit CAccessLog(std::string path);
  ~CAccessLog();
  CAccessLog(const CAccessLog&) = delete;
  CAccessLog& operator=(const CAccessLog&) = delete;
  void Write(std::string_view line);
  // False (the old file kept) when the path cannot be opened now.
  bool Reopen();

 private:
  std::string m_strPath;
  std::mutex m_mutex;
  int m_fd = -1;
};

class CCidServer {
 public:
  // How many connections are held at most, in all and from one address,
  // and how long an idle one is kept.
  static constexpr unsigned kConnectionLimit = 10000;
  static constexpr unsigned kPerAddressLimit = 256;
  static constexpr unsigned kIdleSeconds = 10;
  // A connection's request line and headers must fit in this; a longer
  // line is answered 414, longer headers 431.
  static constexpr std::size_t kConnectionMemory = 16 * 1024;

  CCidServer(CCidService& service, CAccessLog* log) : m_service(service), m_pLog(log) {}
  ~CCidServer() { Stop(); }
  CCidServer(const CCidServer&) = delete;
  CCidServer& operator=(const CCidServer&) = delete;

  // Starts listening with `threads` threads; throws UsageError naming the
  // cause when it cannot.
  void Start(const CListenAddress& address, unsigned threads);
  // The port listened on (the one the system chose for port 0).
  uint16_t Port() const;
  // Takes no new connection; every answer from now on closes its
  // connection, so that kept-alive ones end after their next request.
  void StopAccepting();
  // The connections open now.
  unsigned OpenConnections() const;
  // Closes every connection and ends the threads.
  void Stop();

  // libmicrohttpd's callbacks.
  int Handle(void* connection, const char* url, const char* method);

 private:
  void LogRequest(void* connection, const char* url, const char* method, unsigned status,
                  const CCidRequest& request);

  CCidService& m_service;
  CAccessLog* m_pLog;
  MHD_Daemon* m_pDaemon = nullptr;
  std::atomic<bool> m_bClosing{false};
  // The listening socket once the daemon stopped accepting: its threads may
  // still have it in their epoll sets, so it is closed after they end.
  int m_quiescedListener = -1;
};

}  // namespace numora::cli
