// Rows made on one thread for a result list that belongs to another: the
// calls a list receives while lines are harvested (AddEntry,
// BeginSharedData, EndSharedData) kept as a compact log of bytes, and the
// same calls given again, in the same order, to the list that owns the rows.
// The window's list belongs to the window's thread; the threads that
// harvest a file record, and the window's thread replays.
//
// The prefix lookup only appends rows: it never changes one and never reads
// the list (the return value of AddEntry included), so the list that hears
// the replayed calls ends with the very rows, and the one shared copy of
// each line, that it would have had from the lookup itself.
//
// The log is a run of records, each its length (LEB128, as
// length_prefix.h writes it) and then that many bytes:
//   'A' LEB128 n, the number's n bytes, LEB128 m, the name's m bytes, then
//       the data: '-' none, '=' the text shared since the last 'B', or '+'
//       followed by the data's bytes to the end of the record
//   'K' the row's kind (a byte), the number and the name as for 'A', the
//       mail domain (LEB128 and its bytes), then the data as for 'A': a row
//       classified where it was recorded
//   'B' the text                 BeginSharedData
//   'E'                          EndSharedData
// A shared text is logged only once a row takes it as its data: a line
// that finds nothing logs nothing (its empty scope changes no list).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "result_entry.h"
#include "result_list.h"

namespace numora {

class CRowLogRecorder : public CResultList {
 public:
  // `spill` hears the log whenever it has reached `most` bytes, at the end
  // of a record; the log then starts again. It may throw; the call that
  // made the log grow then fails with that.
  using Spill = std::function<void(std::string_view bytes)>;
  CRowLogRecorder(Spill spill, std::size_t most) : m_spill(std::move(spill)), m_nMost(most) {}

  // From now on each row is classified here, by the carrier table
  // `carrier`, as the list would classify it (ClassifyEntryTexts): the
  // thread that replays is then spared that part of every row. Null: the
  // list classifies.
  void SetClassifyBy(const CCarrier* carrier) { m_pClassifyBy = carrier; }

  int32_t AddEntry(std::string_view number, std::string_view name, std::string_view data) override;
  // A harvest only appends. Changing a row would need the rows, which are
  // the other list's, so this throws std::logic_error.
  bool UpdateEntry(std::string_view oldNumber, std::string_view newNumber) override;
  void BeginSharedData(std::string_view text) override;
  // Allocates nothing (it runs from a scope's destructor, also while a
  // failure unwinds): the record that ends the scope is written with the
  // next one.
  void EndSharedData() override;

  // The log since the last spill, with the end of a scope that has ended,
  // swapped into `log` (whose old contents are dropped, its buffer kept).
  void TakeLog(std::string& log);

 private:
  // A 'B' or 'E' record.
  void WriteRecord(char op, std::string_view text);
  // An 'A' record, or with `cls` a 'K' one.
  void WriteRow(std::string_view number, std::string_view name, const CEntryClass* cls, char dataTag,
                std::string_view data);
  void WritePendingEnd();

  Spill m_spill;
  std::size_t m_nMost;
  std::string m_log;
  std::string_view m_sharedText;
  bool m_bSharing = false;       // a scope is open
  bool m_bSharedLogged = false;  // its text is in the log
  bool m_bEndPending = false;    // a logged scope has ended, not yet logged
  int32_t m_nRows = 0;
  const CCarrier* m_pClassifyBy = nullptr;
};

// Gives a log's calls to `list`, the log coming in pieces that may cut a
// record anywhere.
class CRowLogReplay {
 public:
  // The rows classified where they were recorded are given to `list` as
  // classified by `classifiedBy`, the recorder's carrier table.
  explicit CRowLogReplay(CResultList& list, const CCarrier* classifiedBy = nullptr)
      : m_list(list), m_pClassifiedBy(classifiedBy) {}
  // A scope still open (the log ended part-way, on a failure) is ended, so
  // that the list keeps no view of the text shared.
  ~CRowLogReplay() { EndScope(); }
  CRowLogReplay(const CRowLogReplay&) = delete;
  CRowLogReplay& operator=(const CRowLogReplay&) = delete;

  // Replays the records of `bytes` from `at` on, at most `most` of them,
  // and moves `at` past what was taken; a record cut at the end of `bytes`
  // is kept (copied) until the next piece completes it. Whatever the list
  // throws goes through.
  void Replay(std::string_view bytes, std::size_t& at, std::size_t most);
  // The log has ended: a cut record is dropped, a scope left open ended.
  void Finish();
  int64_t GetRecordCount() const { return m_nRecords; }

 private:
  void ReplayRecord(std::string_view body);
  // Appends to the cut record from `bytes` at `at`; true once it is whole.
  bool CompleteCut(std::string_view bytes, std::size_t& at);
  void EndScope();

  CResultList& m_list;
  const CCarrier* m_pClassifiedBy;
  std::string m_shared;  // the text of the open scope, in place until it ends
  bool m_bSharing = false;
  std::string m_cut;  // a record cut by the end of a piece
  int64_t m_nRecords = 0;
};

}  // namespace numora
