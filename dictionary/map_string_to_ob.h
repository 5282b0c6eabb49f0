// The dictionary's map from key text to value list.
//
// The dictionary files list the keys in "bucket order": 17 buckets by a fixed
// hash, buckets 0 to 16, and within a bucket the most recently inserted key
// first. The map keeps its keys in order of first insertion, which is all
// that order needs: it is worked out from it when the keys are listed, so
// that building a dictionary never pays for it. Beside the keys, an
// open-addressing index finds a whole key in O(1).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "huge_page_allocator.h"
#include "prefix_index.h"
#include "tel_item.h"

namespace numora {

class CArchive;

class CMapStringToOb {
 public:
  static constexpr uint32_t kBucketCount = 17;

  // H = H * 33 + byte, the byte taken as signed, modulo 2^32.
  static uint32_t HashKey(std::string_view key);
  static uint32_t BucketOf(std::string_view key) { return HashKey(key) % kBucketCount; }

  CMapStringToOb() = default;

  std::size_t GetCount() const { return m_entries.size(); }
  bool IsEmpty() const { return m_entries.empty(); }
  // Byte length of the longest key held: no longer prefix of a text can be a
  // key, which bounds the prefix searches.
  std::size_t GetMaxKeyLength() const { return m_maxKeyLength; }

  // The list stored under exactly `key`, or null.
  const CTelItem* Lookup(std::string_view key) const;
  CTelItem* Lookup(std::string_view key);

  // The list under the longest leading part of `text` that is a key, trying
  // lengths from min(text length, longest key) down to 1; null when none is.
  // `length` receives the key's length (0 when none). Answered by the prefix
  // index when it is built, otherwise by LookupLongestPrefixByHash.
  const CTelItem* LookupLongestPrefix(std::string_view text, std::size_t* length = nullptr) const;
  // The same, always by whole-key probes of the hash index, one per length;
  // the prefixes are hashed side by side and probed together.
  const CTelItem* LookupLongestPrefixByHash(std::string_view text, std::size_t* length = nullptr) const;

  // Asks for the index for longest-prefix searches over the keys held now (at
  // start-up, once the keys are all in). The first longest-prefix search
  // after it builds the index, not this call: a start-up that builds and
  // saves a dictionary without looking anything up would otherwise pay for
  // an index as large as the map's own and never read it. Searches from
  // several threads at once wait for one build. A key added later drops the
  // index again, so answers never depend on whether it is built; when there
  // is no memory for it, the searches go on by whole-key probes.
  void BuildPrefixIndex();
  // Whether longest-prefix searches go through the index (building it now
  // if it was asked for).
  bool HasPrefixIndex() const { return ReadyPrefixIndex() == PrefixIndexState::kReady; }

  // Appends `value` to the list under `key`, creating the key (at the front
  // of its bucket) when it is new.
  void AddValue(std::string_view key, std::string_view value);

  // AddValue for a run of pairs, in order. Faster than one call per pair on a
  // large map: the probes of a small group are fetched from memory together.
  struct KeyValue {
    std::string_view key;
    std::string_view value;
  };
  void AddValues(const KeyValue* pairs, std::size_t count);

  // Stores `item` under `key`: a new key goes to the front of its bucket; an
  // existing key has its list replaced and keeps its place.
  void SetAt(std::string_view key, CTelItem item);

  // Calls f(key, item) for every key in bucket order; the key is a
  // std::string_view.
  template <class F>
  void ForEachInBucketOrder(F&& f) const {
    for (const uint32_t i : BucketOrder()) f(m_entries[i].Key(), static_cast<const CTelItem&>(m_entries[i].item));
  }
  // The same in the order the keys were first inserted: no ordering to work
  // out, and the entries' memory is read straight through, for a pass over
  // every value where the order does not matter.
  template <class F>
  void ForEachInInsertionOrder(F&& f) const {
    for (const Entry& entry : m_entries) f(entry.Key(), static_cast<const CTelItem&>(entry.item));
  }

  // Storing: the count and every key with its value list, in bucket order.
  // Loading: adds the entries read; keys already present and not in the file
  // stay, and a key read again has its list replaced (SetAt).
  void Exchange(CArchive& ar);

  // Fills an empty map with one run of keys, as a dictionary file is read at
  // start-up: each key is appended with an empty list that is filled in
  // place, and the index over all of them is built once, when the load ends
  // (by Finish, or by the destructor when an exception ends it), which
  // touches the index in one tight loop instead of once between every two
  // reads of the file. Until then the map must not be used. A key appended
  // twice keeps its first place and takes the later list, as SetAt does.
  class CBulkLoad {
   public:
    // `map` must be empty; room is made for `expected` keys.
    CBulkLoad(CMapStringToOb& map, std::size_t expected);
    CBulkLoad(const CBulkLoad&) = delete;
    CBulkLoad& operator=(const CBulkLoad&) = delete;
    // Builds the index if Finish did not; should that fail for want of
    // memory, the map is left empty rather than half-built.
    ~CBulkLoad();

    // Appends `key` with an empty list and calls fill(list) to fill it in
    // place; returns the new list. When fill throws, the key goes again and
    // the exception goes on: the keys appended before it stay.
    template <class Fill>
    CTelItem& Append(std::string_view key, Fill&& fill) {
      CTelItem& item = m_map.NewEntry(key);
      try {
        fill(item);
      } catch (...) {
        m_map.m_entries.pop_back();
        throw;
      }
      return item;
    }
    // Builds the index; the map is usable again.
    void Finish();

   private:
    CMapStringToOb& m_map;
    bool m_bFinished = false;
  };

  // Makes room for `count` keys in total without rehashing on the way.
  void Reserve(std::size_t count);

  // The most index slots any key's lookup visits before it reaches its own:
  // a measure of how well the index hash spreads the keys held.
  std::size_t GetLongestProbe() const;

  // The secrets of the index hash, drawn once per process. Nothing that
  // reaches a file or the order of the keys depends on them.
  struct HashKeys {
    uint64_t seed, first, last;
  };

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  // One key with its list: 48 bytes. A key of up to 15 bytes (every
  // telephone number prefix, most names) is held inside the entry, its
  // length in the last byte; a longer one has a heap block of its own, and
  // the entry keeps its address and length with kFarKey in that byte. A key
  // never changes once stored.
  class Entry {
   public:
    static constexpr std::size_t kNearKey = 15;

    explicit Entry(std::string_view key);  // with an empty list
    Entry(Entry&& other) noexcept : item(std::move(other.item)) { TakeKey(other); }
    Entry& operator=(Entry&& other) noexcept {
      if (this != &other) {
        FreeKey();
        item = std::move(other.item);
        TakeKey(other);
      }
      return *this;
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry() { FreeKey(); }

    std::string_view Key() const {
      const auto mark = static_cast<unsigned char>(m_key[kNearKey]);
      if (mark != kFarKey) return {m_key, mark};
      return {FarData(), FarLength()};
    }

    CTelItem item;

   private:
    static constexpr unsigned char kFarKey = 0xFF;

    char* FarData() const {
      char* data;
      std::memcpy(&data, m_key, sizeof data);
      return data;
    }
    uint32_t FarLength() const {
      uint32_t length;
      std::memcpy(&length, m_key + sizeof(char*), sizeof length);
      return length;
    }
    void FreeKey() {
      if (static_cast<unsigned char>(m_key[kNearKey]) == kFarKey) delete[] FarData();
    }
    void TakeKey(Entry& other) {
      std::memcpy(m_key, other.m_key, sizeof m_key);
      other.m_key[kNearKey] = 0;  // the other keeps an empty key and owns nothing
    }

    char m_key[kNearKey + 1];
  };
  static_assert(sizeof(char*) + sizeof(uint32_t) < Entry::kNearKey + 1);

  using EntryArray = std::vector<Entry, HugePageAllocator<Entry>>;
  using SlotArray = std::vector<uint32_t, HugePageAllocator<uint32_t>>;

  static const HashKeys& ProcessHashKeys();

  // The one probe of the index: from the home slot of `hash` onwards over
  // the occupied slots until match(entry index) accepts one whose tag is
  // that of `hash`; gives the slot where it stopped, which is free when
  // nothing was accepted.
  template <class Match>
  static std::size_t Probe(const SlotArray& slots, uint64_t hash, Match&& match);

  // Entry numbers in bucket order.
  std::vector<uint32_t> BucketOrder() const;

  // Index of the entry holding `key`, or kNone; `slot` receives the index slot
  // where it is, or where it would go.
  uint32_t Find(std::string_view key, std::size_t& slot) const;
  uint32_t FindHashed(std::string_view key, uint64_t hash, std::size_t& slot) const;
  void AddValueHashed(std::string_view key, uint64_t hash, std::string_view value);
  // Probes for keys of lengths `longest` down to `shortest` that begin `text`.
  const CTelItem* ProbePrefixes(std::string_view text, std::size_t longest, std::size_t shortest,
                                std::size_t* length) const;
  // The one place a key is added: a new entry at the end, with an empty
  // list to be filled. Insert indexes it at once; a bulk load indexes all of
  // its entries when it ends.
  CTelItem& NewEntry(std::string_view key);
  // A new entry for `key` at `slot` (as FindHashed gave it), indexed.
  CTelItem& Insert(std::string_view key, uint64_t hash, std::size_t slot);
  void Rehash(std::size_t slotCount);
  // Builds the index over all entries; a key that stands twice keeps its
  // first place and takes the later list.
  void IndexAppended();

  // Where the prefix index stands: not asked for (or dropped, or not
  // buildable), asked for and not built yet, or built.
  enum class PrefixIndexState : uint8_t { kNone, kWanted, kReady };
  // The state, with the index built first if it was asked for.
  PrefixIndexState ReadyPrefixIndex() const {
    const PrefixIndexState state = m_prefixIndexState.load(std::memory_order_acquire);
    return state == PrefixIndexState::kWanted ? MakePrefixIndex() : state;
  }
  PrefixIndexState MakePrefixIndex() const;
  void DropPrefixIndex();

  HashKeys m_hashKeys = ProcessHashKeys();
  EntryArray m_entries;  // in order of first insertion
  SlotArray m_slots;  // hash tag | entry index + 1; 0 marks a free slot (SlotCode)
  std::size_t m_maxKeyLength = 0;
  // Built by the first search after the request (so by a const search,
  // under one lock); the keys it does not hold are up to this long.
  mutable CPrefixIndex m_prefixIndex;
  mutable std::size_t m_maxUnindexedKeyLength = 0;
  // The state goes with the map when it is moved; the map it was moved from
  // is left without an index, as it is left without keys.
  class PrefixIndexFlag : public std::atomic<PrefixIndexState> {
   public:
    PrefixIndexFlag() : std::atomic<PrefixIndexState>(PrefixIndexState::kNone) {}
    PrefixIndexFlag(PrefixIndexFlag&& other) noexcept
        : std::atomic<PrefixIndexState>(other.exchange(PrefixIndexState::kNone, std::memory_order_relaxed)) {}
    PrefixIndexFlag& operator=(PrefixIndexFlag&& other) noexcept {
      store(other.exchange(PrefixIndexState::kNone, std::memory_order_relaxed), std::memory_order_relaxed);
      return *this;
    }
  };
  mutable PrefixIndexFlag m_prefixIndexState;
};

}  // namespace numora
