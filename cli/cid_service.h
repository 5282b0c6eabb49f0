// The caller-ID service's answers, apart from the HTTP library that carries
// them: the data it answers from (swapped whole on reload), the counters
// /health shows, and the one function that turns a request into a status
// and a body. cid_server.h puts this behind libmicrohttpd.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cid_request.h"
#include "tel_database.h"
#include "written_form.h"

namespace numora::cli {

// One generation of the data: the forward dictionary (and the empty reverse
// one the lookups need beside it) with the written forms, as start-up makes
// them from `dir`. Never changed once made; a reload makes a new one.
struct CServedData {
  CTelDataBase m_dbForward;
  CTelDataBase m_dbReverse;
  CWrittenForms m_forms;
  std::string m_strDataDate;  // DataDateOf the folder
  std::string m_strLoadedAt;  // UTC, ISO 8601
  std::size_t m_nKeys = 0;
};

// Builds or loads the data in `dir` as the lookup commands do; the messages
// of start-up go to stderr. Throws UsageError (naming the file and cause)
// when the dictionary cannot be had, std::bad_alloc without the memory.
std::shared_ptr<const CServedData> LoadServedData(const std::string& dir);

// What the service counts, for /health. Nothing about a request is kept
// beyond these.
struct CServiceCounters {
  std::atomic<uint64_t> m_nRequests{0};
  std::atomic<uint64_t> m_nAnswers{0};   // 200
  std::atomic<uint64_t> m_nUnknown{0};   // 200 with the unknown text
  std::atomic<uint64_t> m_nErrors{0};    // 4xx and 5xx
  std::atomic<uint64_t> m_nReloads{0};
  std::atomic<uint64_t> m_nFailedReloads{0};
};

// A request as the HTTP library hands it over. Texts are as they arrived,
// with no escape undone; a value that was not sent is nullopt.
struct CCidRequest {
  std::string_view m_strMethod;
  std::string_view m_strPath;
  std::optional<std::string_view> m_queryNumber;
  std::optional<std::string_view> m_queryToken;
  std::optional<std::string_view> m_authorization;
};

struct CCidResponse {
  unsigned m_nStatus = 200;
  std::string_view m_strType;  // the Content-Type
  std::string m_strBody;
  bool m_bAllowHeader = false;      // 405: "Allow: GET, HEAD"
  bool m_bAuthenticate = false;     // 401: "WWW-Authenticate: Bearer"
};

inline constexpr std::string_view kTextType = "text/plain; charset=utf-8";
inline constexpr std::string_view kJsonType = "application/json";

struct CServiceSettings {
  std::string m_strUnknown;  // UTF-8: the answer for a number without a row
  std::string m_strToken;    // empty: no token asked for
};

class CCidService {
 public:
  CCidService(CServiceSettings settings, std::shared_ptr<const CServedData> data)
      : m_settings(std::move(settings)), m_data(std::move(data)) {}

  // The answer to one request; safe on any number of threads at once, also
  // while Swap runs. A request answers wholly from the data it began with.
  CCidResponse Answer(const CCidRequest& request);

  // Puts `data` in the place of the current data. Requests already running
  // finish on the old one, which goes when the last of them does.
  void Swap(std::shared_ptr<const CServedData> data) { m_data.store(std::move(data)); }
  std::shared_ptr<const CServedData> Data() const { return m_data.load(); }

  CServiceCounters& Counters() { return m_counters; }

 private:
  CCidResponse AnswerCid(const CServedData& data, const CCallerNumber& caller);
  CCidResponse AnswerLookup(const CServedData& data, const CCallerNumber& caller, std::string_view sent);
  CCidResponse AnswerHealth(const CServedData& data);
  CCidResponse Error(unsigned status, std::string_view reason);

  const CServiceSettings m_settings;
  std::atomic<std::shared_ptr<const CServedData>> m_data;
  CServiceCounters m_counters;
};

}  // namespace numora::cli
