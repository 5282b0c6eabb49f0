#include "map_string_to_ob.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <new>
#include <random>
#include <stdexcept>

#include "short_bytes.h"

namespace numora {

namespace {

// Hash for the lookup index only (the bucket hash is far too weak for it).
// It reads the key a word at a time: the first and last eight bytes of a key
// of 8 to 16 bytes (every telephone number prefix), overlapping as needed,
// folded by one wide multiply. Every byte reaches both the low bits (the
// slot) and the high bits (the tag). The hashes of several prefixes of one
// text do not depend on each other, so they are worked out side by side.
//
// The keys come from files anyone can write, so the hash is keyed with
// secrets drawn once per process, and each fold hands on both of its
// operands besides their product: a word that cancels a secret (which only
// luck can find) zeroes the product but still leaves the other word in the
// hash, so no family of keys can share one hash in every process.
inline uint64_t Fold(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64) ^ a ^ b;
}

inline uint64_t IndexHash(const char* p, std::size_t n, const CMapStringToOb::HashKeys& keys) {
  uint64_t seed = keys.seed;
  uint64_t a = 0;
  uint64_t b = 0;
  if (n > 16) {
    // 16 bytes a round while more than 16 are left, then the key's last 16
    // bytes, which may overlap the last round.
    const char* end = p + n;
    for (; end - p > 16; p += 16) seed = Fold(Load8(p) ^ keys.first, Load8(p + 8) ^ seed);
    a = Load8(end - 16);
    b = Load8(end - 8);
  } else if (n >= 8) {
    a = Load8(p);
    b = Load8(p + n - 8);
  } else if (n >= 4) {
    a = Load4(p);
    b = Load4(p + n - 4);
  } else if (n > 0) {
    const auto byte = [p](std::size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(p[i])); };
    a = byte(0) << 16 | byte(n >> 1) << 8 | byte(n - 1);
  }
  return Fold(keys.last ^ n, Fold(a ^ keys.first, b ^ seed));
}

inline uint64_t IndexHash(std::string_view key, const CMapStringToOb::HashKeys& keys) {
  return IndexHash(key.data(), key.size(), keys);
}

}  // namespace

const CMapStringToOb::HashKeys& CMapStringToOb::ProcessHashKeys() {
  static const HashKeys keys = [] {
    std::random_device device;
    auto draw = [&device] { return uint64_t{device()} << 32 | device(); };
    HashKeys drawn;
    drawn.seed = draw();
    drawn.first = draw();
    drawn.last = draw() | uint64_t{1} << 63;  // never cancelled by a key length
    return drawn;
  }();
  return keys;
}

CMapStringToOb::Entry::Entry(std::string_view key) {
  std::memset(m_key, 0, sizeof m_key);
  if (key.size() <= kNearKey) {
    CopyShort(m_key, key.data(), key.size());
    m_key[kNearKey] = static_cast<char>(key.size());
    return;
  }
  if (key.size() > UINT32_MAX) throw std::length_error("dictionary key too long");
  char* data = new char[key.size()];
  std::memcpy(data, key.data(), key.size());
  const auto length = static_cast<uint32_t>(key.size());
  std::memcpy(m_key, &data, sizeof data);
  std::memcpy(m_key + sizeof data, &length, sizeof length);
  m_key[kNearKey] = static_cast<char>(kFarKey);
}

uint32_t CMapStringToOb::HashKey(std::string_view key) {
  // Four bytes a step: h*33^4 + c0*33^3 + c1*33^2 + c2*33 + c3 is four steps
  // of h*33 + c, modulo 2^32 alike, with one multiply on the chain instead of
  // four.
  const auto byte = [&key](std::size_t i) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(key[i])));
  };
  uint32_t h = 0;
  std::size_t i = 0;
  for (; i + 4 <= key.size(); i += 4) {
    h = h * 1185921u + (byte(i) * 35937u + byte(i + 1) * 1089u + byte(i + 2) * 33u + byte(i + 3));
  }
  for (; i < key.size(); ++i) h = h * 33u + byte(i);
  return h;
}

namespace {

// A slot is 32 bits: the entry number + 1 in its low bits, as many as the
// index has slots (the index is never full, so every entry number fits), and
// as many high bits of the key's index hash as are left, so that probing past
// other keys rarely has to touch their entries. 0 marks a free slot. Half the
// size of a slot with a full 32-bit tag keeps twice the index in cache and
// in the TLB, and the tag still has 11 bits at a million keys.
class SlotCode {
 public:
  explicit SlotCode(std::size_t slotCount) : m_indexMask(static_cast<uint32_t>(slotCount - 1)) {}
  uint32_t Make(uint64_t hash, uint32_t index) const { return Tag(hash) | (index + 1); }
  bool SameTag(uint32_t slot, uint64_t hash) const { return (slot & ~m_indexMask) == Tag(hash); }
  uint32_t Index(uint32_t slot) const { return (slot & m_indexMask) - 1; }

 private:
  uint32_t Tag(uint64_t hash) const { return static_cast<uint32_t>(hash >> 32) & ~m_indexMask; }
  uint32_t m_indexMask;
};

// The index is kept at most three quarters full: a probe past an occupied
// slot mostly stays in the same cache line (sixteen slots to a line), and a
// million keys fit an 8 MiB index rather than a 16 MiB one.
constexpr bool HasRoom(std::size_t keys, std::size_t slots) { return keys * 4 <= slots * 3; }

constexpr std::size_t kMaxSlots = std::size_t{1} << 32;

}  // namespace

std::size_t SlotCountFor(std::size_t keys) {
  std::size_t slots = 16;
  while (!HasRoom(keys, slots)) slots *= 2;
  if (slots > kMaxSlots) throw std::length_error("too many dictionary keys");
  return slots;
}

uint32_t CMapStringToOb::Find(std::string_view key, std::size_t& slot) const {
  return FindHashed(key, IndexHash(key, m_hashKeys), slot);
}

template <class Match>
std::size_t CMapStringToOb::Probe(const SlotArray& slots, uint64_t hash, Match&& match) {
  const SlotCode code(slots.size());
  const std::size_t mask = slots.size() - 1;
  std::size_t s = hash & mask;
  for (; slots[s] != 0; s = (s + 1) & mask) {
    if (code.SameTag(slots[s], hash) && match(code.Index(slots[s]))) break;
  }
  return s;
}

uint32_t CMapStringToOb::FindHashed(std::string_view key, uint64_t hash, std::size_t& slot) const {
  if (m_slots.empty()) {
    slot = 0;
    return kNone;
  }
  slot = Probe(m_slots, hash, [&](uint32_t index) {
    const std::string_view held = m_entries[index].Key();
    return held.size() == key.size() && EqualShort(held.data(), key.data(), key.size());
  });
  const uint32_t v = m_slots[slot];
  return v == 0 ? kNone : SlotCode(m_slots.size()).Index(v);
}

void CMapStringToOb::Rehash(std::size_t slotCount) {
  if (slotCount > kMaxSlots) throw std::length_error("too many dictionary keys");
  SlotArray slots(slotCount, 0);
  const SlotCode code(slotCount);
  for (uint32_t i = 0; i < m_entries.size(); ++i) {
    const uint64_t hash = IndexHash(m_entries[i].Key(), m_hashKeys);
    slots[Probe(slots, hash, [](uint32_t) { return false; })] = code.Make(hash, i);
  }
  m_slots.swap(slots);
}

std::size_t CMapStringToOb::GetLongestProbe() const {
  std::size_t longest = 0;
  if (m_slots.empty()) return longest;
  for (uint32_t i = 0; i < m_entries.size(); ++i) {
    std::size_t steps = 0;
    Probe(m_slots, IndexHash(m_entries[i].Key(), m_hashKeys), [&](uint32_t index) {
      ++steps;
      return index == i;
    });
    longest = std::max(longest, steps);
  }
  return longest;
}

void CMapStringToOb::Reserve(std::size_t count) {
  m_entries.reserve(count);
  const std::size_t want = SlotCountFor(count);
  if (want > m_slots.size()) Rehash(want);
}

CTelItem& CMapStringToOb::NewEntry(std::string_view key) {
  if (m_entries.size() >= kNone - 1) throw std::length_error("too many dictionary keys");
  m_entries.emplace_back(key);
  if (key.size() > m_maxKeyLength) m_maxKeyLength = key.size();
  DropPrefixIndex();
  return m_entries.back().item;
}

CTelItem& CMapStringToOb::Insert(std::string_view key, uint64_t hash, std::size_t slot) {
  // Keep room in the index: rehash first and find the slot again.
  if (m_slots.empty() || !HasRoom(m_entries.size() + 1, m_slots.size())) {
    Rehash(m_slots.empty() ? 16 : m_slots.size() * 2);
    FindHashed(key, hash, slot);
  }
  const auto index = static_cast<uint32_t>(m_entries.size());
  CTelItem& item = NewEntry(key);
  m_slots[slot] = SlotCode(m_slots.size()).Make(hash, index);
  return item;
}

CMapStringToOb::CBulkLoad::CBulkLoad(CMapStringToOb& map, std::size_t expected) : m_map(map) {
  if (!map.IsEmpty()) throw std::logic_error("a bulk load needs an empty map");
  map.m_slots.clear();
  map.m_entries.reserve(expected);
}

CMapStringToOb::CBulkLoad::~CBulkLoad() {
  if (m_bFinished) return;
  try {
    Finish();
  } catch (...) {
    // No memory for the index: an empty map is still a whole one.
    m_map.m_entries.clear();
    m_map.m_slots.clear();
    m_map.m_maxKeyLength = 0;
  }
}

void CMapStringToOb::CBulkLoad::Finish() {
  m_bFinished = true;
  m_map.IndexAppended();
}

void CMapStringToOb::IndexAppended() {
  const std::size_t slotCount = SlotCountFor(m_entries.size());
  SlotArray slots(slotCount, 0);
  const SlotCode code(slotCount);
  const std::size_t mask = slotCount - 1;
  std::vector<uint32_t> repeated;
  // The slot of the entry some places ahead is fetched while this one is
  // placed, so the random accesses overlap instead of waiting one by one.
  constexpr std::size_t kAhead = 16;
  uint64_t ahead[kAhead];
  const std::size_t count = m_entries.size();
  for (std::size_t j = 0; j < std::min(kAhead, count); ++j) {
    ahead[j] = IndexHash(m_entries[j].Key(), m_hashKeys);
    __builtin_prefetch(&slots[ahead[j] & mask]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const uint64_t hash = ahead[i % kAhead];
    if (i + kAhead < count) {
      ahead[i % kAhead] = IndexHash(m_entries[i + kAhead].Key(), m_hashKeys);
      __builtin_prefetch(&slots[ahead[i % kAhead] & mask]);
    }
    const std::size_t s = Probe(slots, hash, [&](uint32_t earlier) { return m_entries[earlier].Key() == m_entries[i].Key(); });
    if (slots[s] == 0) {
      slots[s] = code.Make(hash, static_cast<uint32_t>(i));
    } else {
      m_entries[code.Index(slots[s])].item = std::move(m_entries[i].item);
      repeated.push_back(static_cast<uint32_t>(i));
    }
  }
  m_slots.swap(slots);
  if (repeated.empty()) return;

  // Drop the repeated entries; the rest keep their order.
  EntryArray kept;
  kept.reserve(m_entries.size() - repeated.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    if (next < repeated.size() && repeated[next] == i) {
      ++next;
      continue;
    }
    kept.push_back(std::move(m_entries[i]));
  }
  m_entries.swap(kept);
  Rehash(m_slots.size());
}

std::vector<uint32_t> CMapStringToOb::BucketOrder() const {
  // A counting sort by bucket, taking the entries from the newest back.
  const auto count = static_cast<uint32_t>(m_entries.size());
  std::vector<uint8_t> bucketOf(count);
  std::array<uint32_t, kBucketCount + 1> start{};
  for (uint32_t i = 0; i < count; ++i) {
    bucketOf[i] = static_cast<uint8_t>(BucketOf(m_entries[i].Key()));
    ++start[bucketOf[i] + 1];
  }
  for (uint32_t b = 0; b < kBucketCount; ++b) start[b + 1] += start[b];
  std::vector<uint32_t> order(count);
  for (uint32_t i = count; i-- > 0;) order[start[bucketOf[i]]++] = i;
  return order;
}

const CTelItem* CMapStringToOb::Lookup(std::string_view key) const {
  std::size_t slot;
  const uint32_t i = Find(key, slot);
  return i == kNone ? nullptr : &m_entries[i].item;
}

CTelItem* CMapStringToOb::Lookup(std::string_view key) {
  std::size_t slot;
  const uint32_t i = Find(key, slot);
  return i == kNone ? nullptr : &m_entries[i].item;
}

const CTelItem* CMapStringToOb::LookupLongestPrefix(std::string_view text, std::size_t* length) const {
  if (ReadyPrefixIndex() != PrefixIndexState::kReady) return LookupLongestPrefixByHash(text, length);
  const CPrefixIndex::Match match = m_prefixIndex.LongestPrefix(text);
  // Keys the index does not hold can only win by being longer.
  if (m_maxUnindexedKeyLength > match.length) {
    const std::size_t longest = std::min(text.size(), m_maxUnindexedKeyLength);
    if (const CTelItem* item = ProbePrefixes(text, longest, match.length + 1, length)) return item;
  }
  if (length != nullptr) *length = match.length;
  return match.index == CPrefixIndex::kNone ? nullptr : &m_entries[match.index].item;
}

const CTelItem* CMapStringToOb::LookupLongestPrefixByHash(std::string_view text, std::size_t* length) const {
  if (const CTelItem* item = ProbePrefixes(text, std::min(text.size(), m_maxKeyLength), 1, length)) return item;
  if (length != nullptr) *length = 0;
  return nullptr;
}

const CTelItem* CMapStringToOb::ProbePrefixes(std::string_view text, std::size_t longest, std::size_t shortest,
                                              std::size_t* length) const {
  if (m_slots.empty() || longest < shortest) return nullptr;
  constexpr std::size_t kBatch = 32;
  uint64_t hashes[kBatch];
  const std::size_t mask = m_slots.size() - 1;
  const bool batched = longest - shortest < kBatch;
  if (batched) {
    for (std::size_t n = shortest; n <= longest; ++n) {
      hashes[n - shortest] = IndexHash(text.data(), n, m_hashKeys);
      __builtin_prefetch(&m_slots[hashes[n - shortest] & mask]);
    }
  }
  for (std::size_t n = longest; n >= shortest; --n) {
    const std::string_view prefix = text.substr(0, n);
    std::size_t slot;
    const uint32_t i = batched ? FindHashed(prefix, hashes[n - shortest], slot) : Find(prefix, slot);
    if (i != kNone) {
      if (length != nullptr) *length = n;
      return &m_entries[i].item;
    }
  }
  return nullptr;
}

void CMapStringToOb::BuildPrefixIndex() {
  // A built index is still over the keys held: any new one would have
  // dropped it.
  if (m_prefixIndexState.load(std::memory_order_relaxed) == PrefixIndexState::kReady) return;
  m_prefixIndexState.store(PrefixIndexState::kWanted, std::memory_order_relaxed);
}

void CMapStringToOb::DropPrefixIndex() {
  if (m_prefixIndexState.load(std::memory_order_relaxed) == PrefixIndexState::kNone) return;
  m_prefixIndexState.store(PrefixIndexState::kNone, std::memory_order_relaxed);
  m_prefixIndex.Clear();
}

CMapStringToOb::PrefixIndexState CMapStringToOb::MakePrefixIndex() const {
  // One lock for every map: the builds are rare, and only the forward
  // dictionary asks for one.
  static std::mutex building;
  const std::lock_guard<std::mutex> lock(building);
  PrefixIndexState state = m_prefixIndexState.load(std::memory_order_acquire);
  if (state != PrefixIndexState::kWanted) return state;  // another thread built it
  m_maxUnindexedKeyLength = 0;
  try {
    m_prefixIndex.Build(static_cast<uint32_t>(m_entries.size()), [this](uint32_t i) {
      const std::string_view key = m_entries[i].Key();
      if (!CPrefixIndex::Holds(key)) m_maxUnindexedKeyLength = std::max(m_maxUnindexedKeyLength, key.size());
      return key;
    });
  } catch (const std::bad_alloc&) {
    // A search must not fail for want of the memory that only speeds it up.
    m_prefixIndex.Clear();
  }
  state = m_prefixIndex.IsBuilt() ? PrefixIndexState::kReady : PrefixIndexState::kNone;
  m_prefixIndexState.store(state, std::memory_order_release);
  return state;
}

void CMapStringToOb::AddValue(std::string_view key, std::string_view value) {
  AddValueHashed(key, IndexHash(key, m_hashKeys), value);
}

void CMapStringToOb::AddValueHashed(std::string_view key, uint64_t hash, std::string_view value) {
  std::size_t slot;
  const uint32_t i = FindHashed(key, hash, slot);
  if (i != kNone) {
    m_entries[i].item.AddValue(value);
  } else {
    if (m_entries.size() < m_entries.capacity()) {
      Insert(key, hash, slot).AddValue(value);
    } else {
      // Growing moves every list, and the value may lie in one of them:
      // take it first.
      CTelItem item(value);
      Insert(key, hash, slot) = std::move(item);
    }
  }
}

void CMapStringToOb::AddValues(const KeyValue* pairs, std::size_t count) {
  // A pipeline over the pairs: the key some places ahead is hashed and its
  // slot fetched; the slot of a nearer one, fetched by now, names the entry
  // to fetch; the pair in hand finds both in cache. The fetches are hints
  // only: an insert may move things, and the ordinary probe stays correct.
  constexpr std::size_t kSlotAhead = 16;
  constexpr std::size_t kEntryAhead = 8;
  constexpr std::size_t kRing = 32;  // a power of two above kSlotAhead
  uint64_t hashes[kRing];
  auto fetchSlot = [&](std::size_t i) {
    hashes[i % kRing] = IndexHash(pairs[i].key, m_hashKeys);
    if (!m_slots.empty()) __builtin_prefetch(&m_slots[hashes[i % kRing] & (m_slots.size() - 1)]);
  };
  auto fetchEntry = [&](std::size_t i) {
    if (m_slots.empty()) return;
    const uint64_t hash = hashes[i % kRing];
    const uint32_t v = m_slots[hash & (m_slots.size() - 1)];
    const SlotCode code(m_slots.size());
    if (v != 0 && code.SameTag(v, hash)) {
      // An entry may straddle two cache lines; the key lies in its second half.
      const auto* entry = reinterpret_cast<const char*>(&m_entries[code.Index(v)]);
      __builtin_prefetch(entry);
      __builtin_prefetch(entry + sizeof(Entry) - 1);
    }
  };
  for (std::size_t i = 0; i < std::min(count, kSlotAhead); ++i) fetchSlot(i);
  for (std::size_t i = 0; i < std::min(count, kEntryAhead); ++i) fetchEntry(i);
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kSlotAhead < count) fetchSlot(i + kSlotAhead);
    if (i + kEntryAhead < count) fetchEntry(i + kEntryAhead);
    AddValueHashed(pairs[i].key, hashes[i % kRing], pairs[i].value);
  }
}

void CMapStringToOb::SetAt(std::string_view key, CTelItem item) {
  std::size_t slot;
  const uint32_t i = Find(key, slot);
  if (i != kNone) {
    m_entries[i].item = std::move(item);
  } else {
    Insert(key, IndexHash(key, m_hashKeys), slot) = std::move(item);
  }
}

}  // namespace numora
