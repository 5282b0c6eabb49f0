/*
 * Turns list calls into length-prefixed records and back into calls. While recording, each row
 * goes whole into one buffer, which is passed to the spill callback once it reaches its limit;
 * scope calls mostly set flags, and their records wait until a later call needs them. While
 * replaying, a record split between pieces is gathered in a side buffer, and each complete record
 * is turned into calls on the target list. TakeLog after the last row fetches what no spill has
 * passed on, and Finish follows the last piece.
 */
#include "row_log.h"

#include <algorithm>
#include <stdexcept>

#include "length_prefix.h"

namespace numora {

namespace {

constexpr char kRow = 'A';
constexpr char kClassifiedRow = 'K';
constexpr char kBegin = 'B';
constexpr char kEnd = 'E';
constexpr char kNoData = '-';
constexpr char kSharedData = '=';
constexpr char kOwnData = '+';

void AppendLength(std::string& out, std::size_t length) {
  char prefix[kMaxLengthPrefix];
  out.append(prefix, WriteLengthPrefix(prefix, length));
}

// The length prefix at the start of `in`, when it is whole there: its value
// and its size.
bool ReadWholeLength(std::string_view in, std::size_t& length, std::size_t& size) {
  length = 0;
  for (std::size_t i = 0; i < in.size() && i < kMaxLengthPrefix; ++i) {
    const auto byte = static_cast<unsigned char>(in[i]);
    // Seven bits per byte, lowest first: the bytes AC 02 give 44 + (2 << 7) = 300, with size 2.
    length |= static_cast<std::size_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) {
      size = i + 1;
      return true;
    }
  }
  return false;
}

// A text at the start of `body`, by its prefix; `body` moves past it.
std::string_view TakeText(std::string_view& body) {
  std::size_t length = 0;
  std::size_t size = 0;
  // Subtracting size, which is at most body.size() here, keeps the comparison from overflowing
  // however large the length read is.
  if (!ReadWholeLength(body, length, size) || length > body.size() - size) {
    throw std::logic_error("row log: a text runs past its record");
  }
  const std::string_view text = body.substr(size, length);
  body.remove_prefix(size + length);
  return text;
}

}  // namespace

void CRowLogRecorder::WriteRecord(char op, std::string_view text) {
  const std::size_t body = 1 + text.size();
  // Room for the whole record is made first, so a failed allocation leaves the log ending at a
  // record boundary.
  m_log.reserve(m_log.size() + LengthPrefixSize(body) + body);
  AppendLength(m_log, body);
  m_log.push_back(op);
  m_log.append(text);
}

void CRowLogRecorder::WriteRow(std::string_view number, std::string_view name, const CEntryClass* cls, char dataTag,
                               std::string_view data) {
  const auto prefixed = [](std::string_view text) { return LengthPrefixSize(text.size()) + text.size(); };
  // The two ones are the op and the data tag: number "03", name "Tokyo", no class and no own data
  // make 1 + 3 + 6 + 1 = 11.
  std::size_t body = 1 + prefixed(number) + prefixed(name) + 1 + data.size();
  if (cls != nullptr) body += 1 + prefixed(cls->m_strMailDomain);
  m_log.reserve(m_log.size() + LengthPrefixSize(body) + body);
  AppendLength(m_log, body);
  const auto append = [this](std::string_view text) {
    AppendLength(m_log, text.size());
    m_log.append(text);
  };
  m_log.push_back(cls != nullptr ? kClassifiedRow : kRow);
  if (cls != nullptr) m_log.push_back(static_cast<char>(cls->m_nKind));
  append(number);
  append(name);
  if (cls != nullptr) append(cls->m_strMailDomain);
  m_log.push_back(dataTag);
  m_log.append(data);
}

void CRowLogRecorder::WritePendingEnd() {
  if (!m_bEndPending) return;
  WriteRecord(kEnd, {});
  // Cleared only after the write, so an end that could not be written stays pending.
  m_bEndPending = false;
}

int32_t CRowLogRecorder::AddEntry(std::string_view number, std::string_view name, std::string_view data) {
  WritePendingEnd();
  char tag = kOwnData;
  if (data.empty()) {
    tag = kNoData;
  } else if (m_bSharing && data.data() == m_sharedText.data() && data.size() == m_sharedText.size()) {
    // The list knows the shared text by its place: the replay gives it one
    // place of its own.
    if (!m_bSharedLogged) {
      WriteRecord(kBegin, m_sharedText);
      m_bSharedLogged = true;
    }
    tag = kSharedData;
  }
  const std::string_view own = tag == kOwnData ? data : std::string_view();
  if (m_pClassifyBy != nullptr) {
    // Starts from kindNone, as CNumoraDoc::AddEntry does, so the same carrier table gives the same
    // class.
    const CEntryClass cls = ClassifyEntryTexts(number, name, kindNone, m_pClassifyBy);
    WriteRow(number, name, &cls, tag, own);
  } else {
    WriteRow(number, name, nullptr, tag, own);
  }
  ++m_nRows;
  // Tested after a complete row, so a spill never cuts a record, though it may exceed the limit. A
  // scope's 'B' can leave in one spill and its rows in later ones. If the callback throws, the log
  // keeps its bytes.
  if (m_log.size() >= m_nMost) {
    m_spill(m_log);
    m_log.clear();
  }
  return m_nRows;
}

bool CRowLogRecorder::UpdateEntry(std::string_view, std::string_view) {
  throw std::logic_error("a harvest changes no row");
}

void CRowLogRecorder::BeginSharedData(std::string_view text) {
  WritePendingEnd();
  m_sharedText = text;
  m_bSharing = true;
  m_bSharedLogged = false;
}

void CRowLogRecorder::EndSharedData() {
  // A scope whose text was never logged leaves no end record either.
  if (m_bSharedLogged) m_bEndPending = true;
  m_sharedText = {};
  m_bSharing = false;
  m_bSharedLogged = false;
}

void CRowLogRecorder::TakeLog(std::string& log) {
  WritePendingEnd();
  log.clear();
  // The recorder goes on with the caller's emptied buffer, so repeated calls reuse the memory of
  // both.
  log.swap(m_log);
}

void CRowLogReplay::Replay(std::string_view bytes, std::size_t& at, std::size_t most) {
  if (!m_cut.empty()) {
    if (!CompleteCut(bytes, at)) return;
    std::size_t length = 0;
    std::size_t size = 0;
    // CompleteCut has just found this length whole, so the result needs no test.
    ReadWholeLength(m_cut, length, size);
    ReplayRecord(std::string_view(m_cut).substr(size));
    m_cut.clear();
    if (most > 0) --most;
  }
  for (; most > 0 && at < bytes.size(); --most) {
    const std::string_view rest = bytes.substr(at);
    std::size_t length = 0;
    std::size_t size = 0;
    // The piece may end inside the length or inside the body; either way the remainder is copied,
    // because `bytes` need not outlive the call.
    if (!ReadWholeLength(rest, length, size) || length > rest.size() - size) {
      m_cut.assign(rest);
      at = bytes.size();
      return;
    }
    ReplayRecord(rest.substr(size, length));
    // Moves only after the replay, so if the list throws, `at` still points at the record that
    // failed.
    at += size + length;
  }
}

bool CRowLogReplay::CompleteCut(std::string_view bytes, std::size_t& at) {
  std::size_t length = 0;
  std::size_t size = 0;
  // The length first, a byte at a time (it is at most a few bytes), then
  // exactly the rest of the record.
  while (!ReadWholeLength(m_cut, length, size)) {
    if (at == bytes.size()) return false;
    m_cut.push_back(bytes[at++]);
  }
  // If 5 bytes were kept of a record with a 1-byte length of 11, 1 + 11 - 5 = 7 are missing.
  // Taking no more than that leaves `at` on the next record's first byte.
  const std::size_t missing = size + length - m_cut.size();
  const std::size_t n = std::min(missing, bytes.size() - at);
  m_cut.append(bytes.substr(at, n));
  at += n;
  return n == missing;
}

void CRowLogReplay::ReplayRecord(std::string_view body) {
  if (body.empty()) throw std::logic_error("row log: an empty record");
  const char op = body.front();
  body.remove_prefix(1);
  ++m_nRecords;
  switch (op) {
    case kRow:
    case kClassifiedRow: {
      CEntryClass cls;
      if (op == kClassifiedRow) {
        if (body.empty()) throw std::logic_error("row log: a row without its kind");
        // Through unsigned char, so that a byte above 127 does not become a negative kind.
        cls.m_nKind = static_cast<unsigned char>(body.front());
        body.remove_prefix(1);
      }
      // Each TakeText moves `body` on, so these reads must keep the order in which WriteRow
      // appends the fields.
      const std::string_view number = TakeText(body);
      const std::string_view name = TakeText(body);
      if (op == kClassifiedRow) cls.m_strMailDomain = TakeText(body);
      if (body.empty()) throw std::logic_error("row log: a row without its data");
      const char tag = body.front();
      body.remove_prefix(1);
      std::string_view data;
      // The view must be of m_shared itself, the place given to BeginSharedData, since a list may
      // recognise shared data by address. A '-' tag leaves `data` empty.
      if (tag == kSharedData && m_bSharing) data = m_shared;
      if (tag == kOwnData) data = body;
      if (op == kClassifiedRow) {
        m_list.AddClassifiedEntry(number, name, data, cls, m_pClassifiedBy);
      } else {
        m_list.AddEntry(number, name, data);
      }
      return;
    }
    case kBegin:
      // The old scope ends before m_shared is overwritten, because the list may still hold a view
      // of that text.
      EndScope();
      m_shared.assign(body);
      m_list.BeginSharedData(m_shared);
      m_bSharing = true;
      return;
    case kEnd:
      EndScope();
      return;
    default:
      throw std::logic_error("row log: an unknown record");
  }
}

void CRowLogReplay::EndScope() {
  if (!m_bSharing) return;
  // Lowered before the call, so the list is told of each end once, even if that call throws.
  m_bSharing = false;
  m_list.EndSharedData();
}

void CRowLogReplay::Finish() {
  m_cut.clear();
  // The destructor's own EndScope then finds no open scope and does nothing.
  EndScope();
}

}  // namespace numora
