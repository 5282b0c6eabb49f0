// The rows of the result list, stored compactly: each row is 24 bytes and
// its texts live in a shared byte store. A row's name and mail domain are
// kept once per distinct pair; a data text is kept once for all the rows
// that one harvested line gives (and once for rows in a row that repeat the
// data of the row before). So a line of many numbers costs its bytes once,
// not once per number.
//
// A row is read as a CEntryView (views into the store, no copy), which makes
// a CResultEntry on request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result_entry.h"

namespace numora {

// One row's texts as views into the store; valid until the store changes.
struct CEntryView {
  std::string_view m_strNumber;
  std::string_view m_strName;
  std::string_view m_strData;
  std::string_view m_strMailDomain;
  int32_t m_nKind = kindNone;

  CResultEntry ToEntry() const {
    return CResultEntry{std::string(m_strNumber), std::string(m_strName), std::string(m_strData),
                        std::string(m_strMailDomain), m_nKind};
  }
};

class CEntryStore {
 public:
  CEntryStore() = default;

  std::size_t size() const { return m_rows.size(); }
  bool empty() const { return m_rows.empty(); }
  // Removes every row and gives the memory back.
  void clear();

  CEntryView View(std::size_t index) const;
  std::string_view Number(std::size_t index) const { return Text(m_rows[index].number); }

  // Appends a row. Its data is kept once with the rows before it when it is
  // the shared text (see BeginSharedData) or equals the data stored last.
  void Append(std::string_view number, std::string_view name, std::string_view data, std::string_view mailDomain,
              int32_t kind);
  // Gives row `index` a new number, mail domain and kind; name and data stay.
  void Change(std::size_t index, std::string_view number, std::string_view mailDomain, int32_t kind);
  // Keeps the rows at the indices of `order`, in that order, and drops the
  // others (their bytes stay in the store until a clear). False, with
  // nothing changed, when an index is out of range or named twice. Either
  // all is done or, should memory run out, nothing (std::bad_alloc).
  bool Rearrange(std::span<const int32_t> order);

  // Where the store stands: what RollBack returns it to.
  struct Mark {
    std::size_t rows = 0;
    std::size_t blocks = 0;
    std::size_t used = 0;
    std::size_t labels = 0;
    uint64_t changes = 0;
    uint64_t clears = 0;
  };
  Mark GetMark() const;
  // Drops the rows appended since `mark` and, unless a row was changed
  // since, the bytes and labels they brought, so that their memory is free
  // again. Allocates nothing: it is what runs when memory ran out.
  void RollBack(const Mark& mark) noexcept;

  // Until EndSharedData, a data text that is `text` itself (the same bytes at
  // the same place) is stored once for every row, without comparing bytes.
  // `text` must stay in place and unchanged until then.
  void BeginSharedData(std::string_view text);
  void EndSharedData();

 private:
  // A text in the byte store: the block in the high bits, the place within
  // it in the low ones; the text's length stands before it. kNoText is the
  // empty text, which takes no bytes.
  using TextRef = uint64_t;
  static constexpr TextRef kNoText = ~TextRef{0};
  static constexpr int kPlaceBits = 40;

  struct Row {
    TextRef number;
    TextRef data;
    uint32_t label;  // index into m_labels
    int32_t kind;
  };
  static_assert(sizeof(Row) == 24);

  // A label's texts, as views into the store (its blocks never move) beside
  // their references: LabelOf compares them for every row.
  struct Label {
    std::string_view name;
    std::string_view mailDomain;
  };

  TextRef Store(std::string_view text);
  std::string_view Text(TextRef ref) const;
  uint32_t LabelOf(std::string_view name, std::string_view mailDomain);
  static uint64_t LabelHash(std::string_view name, std::string_view mailDomain);
  // Puts label `id` into a free slot (there is one: the table is at most
  // half full).
  void PlaceLabel(uint64_t hash, uint32_t id) noexcept;
  TextRef DataOf(std::string_view data);

  static constexpr uint32_t kNoLabel = ~uint32_t{0};

  // A block of the byte store, made without zeroing the bytes Store writes
  // over anyway. (Huge pages were tried: the kernel clears each 2 MiB page
  // at its first touch, which cost the window's thread more than the small
  // pages' faults it saved.)
  class CByteBlock {
   public:
    explicit CByteBlock(std::size_t size) : m_pData(new char[size]), m_nSize(size) {}
    char* data() { return m_pData.get(); }
    const char* data() const { return m_pData.get(); }
    std::size_t size() const { return m_nSize; }

   private:
    std::unique_ptr<char[]> m_pData;
    std::size_t m_nSize;
  };

  // Rows in blocks: no copy of them all, and no spare half, as they grow.
  std::deque<Row> m_rows;
  // The byte store: blocks that never move once made (a deque leaves its
  // elements in place), so views stay valid while the store grows.
  std::deque<CByteBlock> m_blocks;
  std::size_t m_nUsed = 0;  // bytes used in the last block
  std::vector<Label> m_labels;
  // The labels by their texts: open addressing, at most half full, each
  // slot the high half of the label's hash and its index + 1 (0: free).
  // Most rows name a label already known, and the slots are looked at
  // without a key made or a node followed for them.
  std::vector<uint64_t> m_labelSlots;
  uint32_t m_lastLabel = kNoLabel;
  TextRef m_lastData = kNoText;
  std::string_view m_sharedText;
  TextRef m_sharedData = kNoText;
  bool m_bSharing = false;
  uint64_t m_nChanges = 0;  // rows changed in place, ever
  uint64_t m_nClears = 0;  // clears and rearrangements: no mark of before them holds
};

}  // namespace numora
