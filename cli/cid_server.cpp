#include "cid_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cli_common.h"

namespace numora::cli {

namespace {

// The path and query values reach us as they were sent: the library's own
// unescaping stops at %00 and would shorten the number without a word, so
// the service undoes the escapes itself (UnescapePath) and refuses a NUL.
size_t KeepEscapes(void*, MHD_Connection*, char* s) { return std::strlen(s); }

MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                     const char*, size_t* uploadSize, void** state) {
  // The first call comes when the headers are in. An answer queued then is
  // sent before the request is known to be over, so the library closes the
  // connection after it; answered at the second call, it can be kept alive.
  // Another method is refused at once, its body never read, and the
  // connection closed.
  static int seen;
  const std::string_view verb = method;
  if (*state == nullptr && (verb == "GET" || verb == "HEAD")) {
    *state = &seen;
    return MHD_YES;
  }
  // A body (no method of ours has one) is let through unread.
  if (*uploadSize != 0) {
    *uploadSize = 0;
    return MHD_YES;
  }
  return static_cast<MHD_Result>(static_cast<CCidServer*>(cls)->Handle(connection, url, method));
}

// The library's messages name clients and their requests; only those of
// start-up, before any client, are shown.
std::atomic<bool> g_bLibraryMessages{true};
void OnLibraryMessage(void*, const char* format, va_list ap) {
  if (!g_bLibraryMessages.load(std::memory_order_relaxed)) return;
  std::fputs("numora-cli: ", stderr);
  std::vfprintf(stderr, format, ap);
}

std::optional<std::string_view> ValueOf(MHD_Connection* connection, MHD_ValueKind kind, std::string_view key) {
  const char* value = nullptr;
  size_t length = 0;
  if (MHD_lookup_connection_value_n(connection, kind, key.data(), key.size(), &value, &length) != MHD_YES) {
    return std::nullopt;
  }
  return value == nullptr ? std::string_view() : std::string_view(value, length);
}

std::string ClientAddress(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  char text[INET6_ADDRSTRLEN] = "?";
  if (info == nullptr || info->client_addr == nullptr) return text;
  const sockaddr* addr = info->client_addr;
  if (addr->sa_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, text, sizeof text);
  } else if (addr->sa_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr, text, sizeof text);
  }
  return text;
}

// A text of the request as it may stand in a log line: bytes that could
// break the line or pass for something else are written as %HH.
void AppendLogged(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F || b == '%') {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
}

}  // namespace

CListenAddress ParseListenAddress(const std::string& text) {
  CListenAddress a;
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 == text.size()) {
    throw UsageError("--listen must be ADDR:PORT (for example 127.0.0.1:8563 or [::1]:8563), not '" + text + "'");
  }
  std::string host = text.substr(0, colon);
  const std::string port = text.substr(colon + 1);
  unsigned long value = 0;
  for (char c : port) {
    if (c < '0' || c > '9' || value > 65535) throw UsageError("--listen: '" + port + "' is no port number");
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (value > 65535) throw UsageError("--listen: '" + port + "' is no port number");
  a.m_nPort = static_cast<uint16_t>(value);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&a.m_addr);
    if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) != 1) {
      throw UsageError("--listen: '" + host + "' is no IPv6 address");
    }
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(a.m_nPort);
    a.m_bIpv6 = true;
    a.m_bLoopback = IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
  } else {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&a.m_addr);
    if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) != 1) {
      throw UsageError("--listen: '" + host + "' is no IPv4 address (an IPv6 one goes in brackets)");
    }
    v4->sin_family = AF_INET;
    v4->sin_port = htons(a.m_nPort);
    a.m_bLoopback = (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  a.m_strHost = host;
  return a;
}

namespace {

// Opened without blocking, and kept so: a FIFO with nobody reading it is
// refused at once instead of holding the start for ever, and a slow reader
// of one loses lines instead of holding the answers.
int OpenForAppending(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0640);
}

}  // namespace

CAccessLog::CAccessLog(std::string path) : m_strPath(std::move(path)) {
  m_fd = OpenForAppending(m_strPath);
  if (m_fd < 0) throw UsageError("'" + m_strPath + "' cannot be opened: " + std::strerror(errno));
}

CAccessLog::~CAccessLog() {
  if (m_fd >= 0) ::close(m_fd);
}

void CAccessLog::Write(std::string_view line) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  // A full disk or a removed file loses the line, never the answer.
  while (::write(m_fd, line.data(), line.size()) < 0 && errno == EINTR) {
  }
}

bool CAccessLog::Reopen() {
  const int fd = OpenForAppending(m_strPath);
  if (fd < 0) return false;
  const std::lock_guard<std::mutex> lock(m_mutex);
  ::close(m_fd);
  m_fd = fd;
  return true;
}

void CCidServer::Start(const CListenAddress& address, unsigned threads) {
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC | MHD_USE_TURBO | MHD_USE_ERROR_LOG;
  if (address.m_bIpv6) flags |= MHD_USE_IPv6;
  const unsigned pool = threads > 1 ? threads : 0;
  g_bLibraryMessages.store(true);
  m_pDaemon = MHD_start_daemon(
      flags, address.m_nPort, nullptr, nullptr, &OnRequest, this,
      MHD_OPTION_EXTERNAL_LOGGER, &OnLibraryMessage, nullptr,
      MHD_OPTION_SOCK_ADDR, reinterpret_cast<const sockaddr*>(&address.m_addr),
      MHD_OPTION_THREAD_POOL_SIZE, pool,
      MHD_OPTION_CONNECTION_LIMIT, kConnectionLimit,
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, kPerAddressLimit,
      MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,
      MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u,
      // Our handler is shallow; the default of 8 MB a thread is address
      // space a limited process may not have.
      MHD_OPTION_THREAD_STACK_SIZE, static_cast<size_t>(2u << 20),
      MHD_OPTION_UNESCAPE_CALLBACK, &KeepEscapes, nullptr,
      MHD_OPTION_END);
  const int error = errno;
  g_bLibraryMessages.store(false);
  if (m_pDaemon == nullptr) {
    throw UsageError("cannot listen on " + address.m_strHost + ":" + std::to_string(address.m_nPort) +
                     (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
  }
}

uint16_t CCidServer::Port() const {
  const MHD_DaemonInfo* info = MHD_get_daemon_info(m_pDaemon, MHD_DAEMON_INFO_BIND_PORT);
  return info == nullptr ? 0 : info->port;
}

void CCidServer::StopAccepting() {
  if (m_pDaemon == nullptr || m_bClosing.exchange(true)) return;
  const MHD_socket listener = MHD_quiesce_daemon(m_pDaemon);
  if (listener == MHD_INVALID_SOCKET) return;
  // New callers are refused from now on (a listening socket shut down
  // takes no more connections), while the descriptor stays open until the
  // daemon's threads are gone (Stop).
  ::shutdown(listener, SHUT_RDWR);
  m_quiescedListener = listener;
}

unsigned CCidServer::OpenConnections() const {
  const MHD_DaemonInfo* info = MHD_get_daemon_info(m_pDaemon, MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
  return info == nullptr ? 0 : info->num_connections;
}

void CCidServer::Stop() {
  if (m_pDaemon == nullptr) return;
  MHD_stop_daemon(m_pDaemon);
  m_pDaemon = nullptr;
  // Only now: closed before, its number could be taken by a file opened
  // meanwhile while a thread still takes it out of its epoll set.
  if (m_quiescedListener >= 0) ::close(m_quiescedListener);
  m_quiescedListener = -1;
}

int CCidServer::Handle(void* connection, const char* url, const char* method) {
  auto* c = static_cast<MHD_Connection*>(connection);
  CCidRequest request;
  request.m_strMethod = method;
  request.m_strPath = url;
  request.m_queryNumber = ValueOf(c, MHD_GET_ARGUMENT_KIND, "number");
  request.m_queryToken = ValueOf(c, MHD_GET_ARGUMENT_KIND, "token");
  request.m_authorization = ValueOf(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION);
  const CCidResponse answer = m_service.Answer(request);

  MHD_Response* response = MHD_create_response_from_buffer(answer.m_strBody.size(),
                                                           const_cast<char*>(answer.m_strBody.data()),
                                                           MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;  // no memory: the library closes the connection
  const std::string type(answer.m_strType);
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type.c_str());
  if (answer.m_bAllowHeader) MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
  if (answer.m_bAuthenticate) MHD_add_response_header(response, MHD_HTTP_HEADER_WWW_AUTHENTICATE, "Bearer");
  if (m_bClosing.load(std::memory_order_relaxed)) {
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  }
  const MHD_Result queued = MHD_queue_response(c, answer.m_nStatus, response);
  MHD_destroy_response(response);
  if (m_pLog != nullptr) LogRequest(connection, url, method, answer.m_nStatus, request);
  return queued;
}

void CCidServer::LogRequest(void* connection, const char* url, const char* method, unsigned status,
                            const CCidRequest& request) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
  std::string line = when;
  line += ' ';
  line += ClientAddress(static_cast<MHD_Connection*>(connection));
  line += ' ';
  AppendLogged(line, method);
  line += ' ';
  AppendLogged(line, url);
  // The number asked for, never the token.
  if (request.m_queryNumber) {
    line += "?number=";
    AppendLogged(line, *request.m_queryNumber);
  }
  line += ' ';
  line += std::to_string(status);
  line += '\n';
  m_pLog->Write(line);
}

}  // namespace numora::cli
