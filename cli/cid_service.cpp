/*
 * Turns one request into a status, a content type and a body, checking the method, the token, the
 * path and the number in that order before any lookup. The answers come from a snapshot that is
 * filled completely before it is shared and is constant from then on. Each request takes the
 * snapshot once and holds it to the end, so a reload meanwhile cannot change the data under it.
 * Every request counts as either an answer or an error; the unknown ones are a part of the
 * answers.
 */
#include "cid_service.h"

#include "designated_blocks.h"

#include <ctime>
#include <fstream>

#include "cli_dictionaries.h"
#include "cli_rows.h"
#include "locked_file.h"
#include "encoding.h"
#include "number_lookup.h"
#include "numora_doc.h"
#include "row_format.h"

namespace numora::cli {

namespace {

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

void AppendJsonText(std::string& out, std::string_view key, std::string_view utf8OrAscii) {
  out += '"';
  out += key;
  out += "\":\"";
  for (char c : utf8OrAscii) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

void AppendJsonCount(std::string& out, std::string_view key, uint64_t value) {
  out += '"';
  out += key;
  out += "\":";
  out += std::to_string(value);
}

}  // namespace

// Only the forward dictionary is opened; the reverse one stays as constructed and is merely handed
// to the lookups. If a step throws, the half-filled object is released and the caller gets no
// data.
std::shared_ptr<const CServedData> LoadServedData(const std::string& dir) {
  auto data = std::make_shared<CServedData>();
  OpenDictionary(dir, Orientation::kForward, data->m_dbForward);
  LoadWrittenForms(dir, data->m_forms, false);
  data->m_strDataDate = DataDateOf(dir);
  data->m_strLoadedAt = UtcNow();
  data->m_nKeys = data->m_dbForward.m_Map.GetCount();
  // The first lookup may build the prefix index; let that happen here, not
  // in the first request after a reload.
  FindLongestPrefix(data->m_dbForward, "0");
  return data;
}

// The 405 and 401 answers need a header too, whose flag the caller sets on the result.
CCidResponse CCidService::Error(unsigned status, std::string_view reason) {
  m_counters.m_nErrors.fetch_add(1, std::memory_order_relaxed);
  CCidResponse r;
  r.m_nStatus = status;
  r.m_strType = kTextType;
  r.m_strBody.assign(reason);
  r.m_strBody += '\n';
  return r;
}

CCidResponse CCidService::Answer(const CCidRequest& request) {
  m_counters.m_nRequests.fetch_add(1, std::memory_order_relaxed);
  if (request.m_strMethod != "GET" && request.m_strMethod != "HEAD") {
    CCidResponse r = Error(405, "only GET and HEAD are answered");
    r.m_bAllowHeader = true;
    return r;
  }

  // Holds the unescaped token first and the number later. It must live until the end, because the
  // number is passed on as a view into it.
  std::string text;
  // An empty setting turns the check off. Otherwise it comes before routing, so without a token
  // /health and unknown paths are answered 401 as well.
  if (!m_settings.m_strToken.empty()) {
    bool allowed = false;
    if (request.m_queryToken && UnescapePath(*request.m_queryToken, text).empty()) {
      allowed = TokensMatch(m_settings.m_strToken, text);
    }
    // The header is tried even after a wrong or malformed query token, and its token is compared
    // as sent, with no percent escapes undone.
    if (!allowed && request.m_authorization) {
      const std::optional<std::string_view> bearer = BearerToken(*request.m_authorization);
      allowed = bearer && TokensMatch(m_settings.m_strToken, *bearer);
    }
    if (!allowed) {
      CCidResponse r = Error(401, "a valid token is needed (?token= or Authorization: Bearer)");
      r.m_bAuthenticate = true;
      return r;
    }
  }

  std::string path;
  if (const std::string_view reason = UnescapePath(request.m_strPath, path); !reason.empty()) {
    return Error(400, reason);
  }
  const CCidRoute route = RouteRequest(path);
  const std::shared_ptr<const CServedData> data = m_data.load();
  if (route.m_nEndpoint == CidEndpoint::kNotFound) {
    return Error(404, "no such endpoint: /cid/NUMBER, /cid?number=NUMBER, /lookup/NUMBER or /health");
  }
  if (route.m_nEndpoint == CidEndpoint::kHealth) return AnswerHealth(*data);

  std::string_view sent = route.m_strNumber;
  // A path of "/cid/" has an empty number in it and is answered as withheld, while "/cid" with no
  // query number is refused with 400.
  if (!route.m_bNumberInPath) {
    if (!request.m_queryNumber) return Error(400, "no number: ask /cid/NUMBER or /cid?number=NUMBER");
    if (const std::string_view reason = UnescapePath(*request.m_queryNumber, text); !reason.empty()) {
      return Error(400, reason);
    }
    sent = text;
  }
  const CCallerNumber caller = ReadCallerNumber(sent);
  if (caller.m_nKind == CallerKind::kInvalid) return Error(400, caller.m_strReason);
  if (route.m_nEndpoint == CidEndpoint::kLookup) return AnswerLookup(*data, caller, sent);
  return AnswerCid(*data, caller);
}

// A withheld number and one without rows both end at the configured unknown text. The document is
// made anew for each call, so concurrent requests share no result rows.
CCidResponse CCidService::AnswerCid(const CServedData& data, const CCallerNumber& caller) {
  CCidResponse r;
  r.m_strType = kTextType;
  m_counters.m_nAnswers.fetch_add(1, std::memory_order_relaxed);
  if (caller.m_nKind == CallerKind::kNumber) {
    CNumoraDoc doc(&data.m_dbForward.m_Carrier);
    CNumberLookup lookup(data.m_dbForward, data.m_dbReverse, &doc);
    lookup.PrefixLookup(caller.m_strDigits);
    if (doc.GetEntryCount() > 0) {
      r.m_strBody = Cp932ToUtf8(doc.GetEntryView(0).m_strName);
      return r;
    }
  }
  m_counters.m_nUnknown.fetch_add(1, std::memory_order_relaxed);
  r.m_strBody = m_settings.m_strUnknown;
  return r;
}

CCidResponse CCidService::AnswerLookup(const CServedData& data, const CCallerNumber& caller, std::string_view sent) {
  CCidResponse r;
  r.m_strType = kJsonType;
  m_counters.m_nAnswers.fetch_add(1, std::memory_order_relaxed);
  std::string& body = r.m_strBody;
  body.assign(1, '{');
  AppendJsonText(body, "number", sent);
  // Invalid numbers were refused before this call, so what is left here is a withheld one.
  if (caller.m_nKind != CallerKind::kNumber) {
    m_counters.m_nUnknown.fetch_add(1, std::memory_order_relaxed);
    body += ",\"withheld\":true,\"rows\":[]}";
    return r;
  }
  CNumoraDoc doc(&data.m_dbForward.m_Carrier);
  CNumberLookup lookup(data.m_dbForward, data.m_dbReverse, &doc);
  lookup.PrefixLookup(caller.m_strDigits, lookup.NumberKindOf(caller.m_strDigits));
  // The key is the leading part of the digits that the lookup matched, so its length is read after
  // the lookup: a length of 4 makes 0312345678 give 0312.
  const std::string key = caller.m_strDigits.substr(0, lookup.GetPrefixKeyLength());
  if (doc.GetEntryCount() == 0) m_counters.m_nUnknown.fetch_add(1, std::memory_order_relaxed);

  // The rows as `numora-cli lookup --normalize --format jsonl` prints them.
  RowLayout layout;
  layout.format = RowFormat::kJsonl;
  layout.normalized = true;
  // This pointer shares no ownership: it is built on an empty owner and only points into the
  // snapshot. It stays valid because Answer holds the snapshot until this call returns.
  layout.forms = std::shared_ptr<const CWrittenForms>(std::shared_ptr<const CServedData>(), &data.m_forms);
  std::string rows;
  {
    Output out(false, [&rows](std::string_view bytes) { rows.append(bytes); }, 1 << 16);
    CRowPrinter printer(out, layout);
    for (int32_t i = 0; i < doc.GetEntryCount(); ++i) {
      RowText row = RowOfEntry(doc.GetEntryView(i));
      row.key = key;
      row.written = caller.m_strWritten;
      printer.Row(row);
    }
    // Bytes still buffered must reach the rows before they are edited below.
    out.Flush();
  }
  // One object a line, each line end a separator of the array.
  if (!rows.empty() && rows.back() == '\n') rows.pop_back();
  // The last line end is already gone, so two lines become two objects with one comma between them
  // and none after. JSON escapes a line end inside a string, so no text is altered.
  for (char& c : rows) {
    if (c == '\n') c = ',';
  }

  std::string written;
  const NumberShape shape = data.m_forms.Describe(caller.m_strDigits, &written);
  body += ',';
  AppendJsonText(body, "normalized", caller.m_strDigits);
  body += ',';
  AppendJsonText(body, "written", written);
  body += ',';
  AppendJsonText(body, "shape", ShapeName(shape));
  body += ",\"kind\":";
  // The kind is that of the first row; without rows it is 0, and no entry is read.
  body += std::to_string(doc.GetEntryCount() > 0 ? doc.GetEntryView(0).m_nKind : 0);
  // Numbers move between carriers and keep their digits: the carrier a
  // block was given to may not be the one serving the number today.
  body += ",\"carrier_is_designated\":true,\"rows\":[";
  body += rows;
  body += "]}";
  return r;
}

// This request is already in the requests and answers it reports. The counters are read one after
// another while other threads may raise them, so they need not add up exactly.
CCidResponse CCidService::AnswerHealth(const CServedData& data) {
  CCidResponse r;
  r.m_strType = kJsonType;
  m_counters.m_nAnswers.fetch_add(1, std::memory_order_relaxed);
  std::string& body = r.m_strBody;
  body = "{\"status\":\"ok\",";
  AppendJsonText(body, "data_date", data.m_strDataDate);
  body += ',';
  AppendJsonText(body, "loaded_at", data.m_strLoadedAt);
  body += ',';
  AppendJsonCount(body, "keys", data.m_nKeys);
  const auto count = [&](std::string_view key, const std::atomic<uint64_t>& value) {
    body += ',';
    AppendJsonCount(body, key, value.load(std::memory_order_relaxed));
  };
  count("requests", m_counters.m_nRequests);
  count("answers", m_counters.m_nAnswers);
  count("unknown", m_counters.m_nUnknown);
  count("errors", m_counters.m_nErrors);
  count("reloads", m_counters.m_nReloads);
  count("failed_reloads", m_counters.m_nFailedReloads);
  body += '}';
  return r;
}

}  // namespace numora::cli
