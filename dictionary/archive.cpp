/*
 * Turns values and object graphs into one little-endian byte stream and back. On the way out the
 * typed writers all end in Write, which gathers small pieces in the buffer and passes full ones to
 * the CFile. On the way in the readers move a cursor through the same buffer, and Need or Read
 * refills it. Both directions number classes and objects from one counter in the order they
 * appear, so a reader must take the fields in exactly the order they were written, or back
 * references name the wrong entries. An object's body goes through its own Exchange, which may
 * call back into the archive for nested objects.
 */
#include "archive.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "encoding.h"

namespace numora {

namespace {

const char* CauseText(CArchiveException::Cause cause) {
  switch (cause) {
    case CArchiveException::kBadData: return "malformed data";
    case CArchiveException::kEndOfData: return "end of data";
    case CArchiveException::kTagOutOfRange: return "tag out of range";
    case CArchiveException::kClassNotFound: return "class not found";
    case CArchiveException::kSchemaMismatch: return "schema mismatch";
  }
  return "archive fault";
}

constexpr uint16_t kNullTag = 0x0000;
constexpr uint16_t kLongTag = 0x7FFF;
// The top bit marks a class index: the class with index 5 is written 0x8005, the object with index
// 5 is 0x0005. Indexes from 0x7FFF on need the long form, because as words they would read as
// kLongTag or kNewClassTag.
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint32_t kLongClassTag = 0x80000000;
constexpr uint16_t kWideMarker = 0xFFFE;
constexpr std::size_t kMaxClassName = 64;  // a name of this length or more is refused

}  // namespace

CArchiveException::CArchiveException(Cause cause, const std::string& path)
    : m_cause(cause), m_strFileName(cause == kEndOfData ? std::string() : path) {
  m_strWhat = CauseText(cause);
  if (!m_strFileName.empty()) m_strWhat += " in " + m_strFileName;
}

CArchive::CArchive(CFile& file, Mode mode, std::span<const CRuntimeClass* const> registry)
    : m_file(file), m_mode(mode), m_buffer(new unsigned char[kBufferSize]) {
  m_registry.assign(registry.begin(), registry.end());
  m_cur = m_buffer.get();
  // m_end has two meanings. Storing, it is the end of the buffer's room; loading, it is the end of
  // the bytes read so far, so a fresh loading archive starts empty and its first read fills the
  // buffer.
  if (mode == kStore) {
    m_end = m_cur + kBufferSize;
  } else {
    m_end = m_cur;
    m_fileLeft = file.GetBytesLeft();
  }
}

CArchive::~CArchive() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; callers that care close explicitly.
  }
}

void CArchive::Close() {
  if (m_bClosed) return;
  // Set before the flush, so that when the flush throws, the destructor's own Close returns at
  // once.
  m_bClosed = true;
  if (IsStoring()) FlushBuffer();
}

void CArchive::Fail(CArchiveException::Cause cause) const { throw CArchiveException(cause, GetFilePath()); }

// ---- storing -------------------------------------------------------------

void CArchive::FlushBuffer() {
  // Empty the buffer before writing, so that after a failed write a later
  // close does not try the same bytes again.
  const auto count = static_cast<std::size_t>(m_cur - m_buffer.get());
  m_cur = m_buffer.get();
  if (count != 0) m_file.Write(m_buffer.get(), count);
}

void CArchive::Write(const void* data, std::size_t count) {
  const auto* in = static_cast<const unsigned char*>(data);
  if (count <= static_cast<std::size_t>(m_end - m_cur)) {
    std::memcpy(m_cur, in, count);
    m_cur += count;
    return;
  }
  FlushBuffer();
  // The flush above comes first in either case, which keeps the bytes in order. With 4000 bytes
  // buffered, a write of 200 flushes the 4000 and then starts the empty buffer, while one of 5000
  // goes to the file without being copied.
  if (count >= kBufferSize) {
    m_file.Write(in, count);
    return;
  }
  std::memcpy(m_cur, in, count);
  m_cur += count;
}

void CArchive::WriteByte(uint8_t value) { Write(&value, 1); }

void CArchive::WriteWord(uint16_t value) {
  const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
  Write(bytes, 2);
}

void CArchive::WriteUInt32(uint32_t value) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                  static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  Write(bytes, 4);
}

void CArchive::WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }

void CArchive::WriteString(std::string_view text) {
  if (text.size() > UINT32_MAX) throw std::length_error("string too long for an archive");
  const auto length = static_cast<uint32_t>(text.size());
  // The prefix grows with the length: 254 is the byte FE, 255 is FF FF 00, and 65534 is FF FF FF
  // FE FF 00 00. The last cannot use the word form, since a reader would take the word 0xFFFE for
  // the wide marker.
  if (length < 0xFF) {
    WriteByte(static_cast<uint8_t>(length));
  } else if (length < kWideMarker) {
    WriteByte(0xFF);
    WriteWord(static_cast<uint16_t>(length));
  } else {
    WriteByte(0xFF);
    WriteWord(0xFFFF);
    WriteUInt32(length);
  }
  Write(text.data(), text.size());
}

void CArchive::WriteCount(uint32_t count) {
  if (count < 0xFFFF) {
    WriteWord(static_cast<uint16_t>(count));
  } else {
    WriteWord(0xFFFF);
    WriteUInt32(count);
  }
}

uint32_t CArchive::TakeIndex() {
  // Classes and objects share this counter, and the limit keeps each index clear of the bit that
  // kLongClassTag sets.
  if (m_nNextIndex >= kIndexLimit) Fail(CArchiveException::kTagOutOfRange);
  return m_nNextIndex++;
}

void CArchive::WriteObject(const CObject* object) {
  m_bTableMade = true;
  if (object == nullptr) {
    WriteWord(kNullTag);
    return;
  }
  // Indexes start at 1, which leaves 0 free to mean "not numbered yet". For two new objects of one
  // class the first takes 1 for the class and 2 for itself; the second is written as 0x8001 and
  // takes 3. Writing the first again gives just 0x0002.
  if (const uint32_t known = m_storeTable.Find(object); known != 0) {
    if (known < kLongTag) {
      WriteWord(static_cast<uint16_t>(known));
    } else {
      WriteWord(kLongTag);
      WriteUInt32(known);
    }
    return;
  }
  const CRuntimeClass* cls = object->GetRuntimeClass();
  if (cls == nullptr) throw std::logic_error("object field for a class without a class record");
  if (const uint32_t known = m_storeTable.Find(cls); known != 0) {
    if (known < kLongTag) {
      WriteWord(static_cast<uint16_t>(kClassTag | known));
    } else {
      WriteWord(kLongTag);
      WriteUInt32(kLongClassTag | known);
    }
  } else {
    const std::size_t nameLength = std::strlen(cls->m_lpszClassName);
    m_storeTable.Add(cls, TakeIndex());
    WriteWord(kNewClassTag);
    WriteWord(static_cast<uint16_t>(cls->m_nSchema));
    WriteWord(static_cast<uint16_t>(nameLength));
    Write(cls->m_lpszClassName, nameLength);
  }
  // Numbered before its body is written, as the loader does it. A body that mentions its own
  // object then writes a reference instead of descending without end.
  m_storeTable.Add(object, TakeIndex());
  // Storing only reads the object; Exchange is one operation for both ways.
  const_cast<CObject*>(object)->Exchange(*this);
}

// ---- loading -------------------------------------------------------------

void CArchive::Need(std::size_t count) {
  auto available = static_cast<std::size_t>(m_end - m_cur);
  if (available >= count) return;
  // Move the unread tail to the front and fill the rest from the file.
  std::memmove(m_buffer.get(), m_cur, available);
  m_cur = m_buffer.get();
  // One read is enough, because a CFile returns fewer bytes than asked only at the end. With 3 of
  // 4 wanted bytes in the buffer, they move to the front and up to 4093 more follow them.
  const std::size_t got = m_file.Read(m_cur + available, kBufferSize - available);
  // The size was taken when the archive was opened and the file may differ from it, so the count
  // stops at zero instead of wrapping, and a read of nothing sets it to zero.
  m_fileLeft = got == 0 ? 0 : m_fileLeft - std::min<uint64_t>(m_fileLeft, got);
  available += got;
  m_end = m_cur + available;
  if (available < count) Fail(CArchiveException::kEndOfData);
}

std::size_t CArchive::Read(void* data, std::size_t count) {
  auto* out = static_cast<unsigned char*>(data);
  std::size_t done = std::min(count, static_cast<std::size_t>(m_end - m_cur));
  if (done != 0) std::memcpy(out, m_cur, done);
  m_cur += done;
  while (done < count) {
    const std::size_t want = count - done;
    // The buffer is used up here, so a large rest can go directly to the caller without getting
    // ahead of buffered bytes. For 5000 bytes with 100 buffered, the remaining 4900 take this way.
    if (want >= kBufferSize) {
      const std::size_t got = m_file.Read(out + done, want);
      m_fileLeft = got == 0 ? 0 : m_fileLeft - std::min<uint64_t>(m_fileLeft, got);
      return done + got;
    }
    // Marks the buffer empty before the read, so that neither the end of the file nor an exception
    // leaves old bytes to be handed out again.
    m_cur = m_end = m_buffer.get();
    const std::size_t got = m_file.Read(m_cur, kBufferSize);
    m_fileLeft = got == 0 ? 0 : m_fileLeft - std::min<uint64_t>(m_fileLeft, got);
    if (got == 0) break;
    m_end = m_cur + got;
    const std::size_t take = std::min(want, got);
    std::memcpy(out + done, m_cur, take);
    m_cur += take;
    done += take;
  }
  return done;
}

void CArchive::ReadExact(void* data, std::size_t count) {
  if (Read(data, count) != count) Fail(CArchiveException::kEndOfData);
}

uint32_t CArchive::ReadCount() {
  const uint16_t word = ReadWord();
  return word == 0xFFFF ? ReadUInt32() : word;
}

// One length prefix. `wideMarker` tells the word 0xFFFE apart from a 32-bit
// length of the same value, which is a plain length.
uint32_t CArchive::ReadStringLength(bool& wideMarker) {
  wideMarker = false;
  const uint8_t byte = ReadByte();
  if (byte < 0xFF) return byte;
  const uint16_t word = ReadWord();
  if (word == 0xFFFF) return ReadUInt32();
  wideMarker = word == kWideMarker;
  return word;
}

std::string CArchive::ReadString() {
  std::string out;
  ReadString(out);
  return out;
}

void CArchive::ReadString(std::string& out) {
  out.clear();
  bool wide = false;
  uint32_t length = ReadStringLength(wide);
  // After the marker comes a second prefix that counts UTF-16 units, not bytes: FF FE FF 03 is
  // followed by six bytes.
  if (wide) {
    bool again = false;
    length = ReadStringLength(again);
    // Two markers in a row are no string the system writes.
    if (again) Fail(CArchiveException::kBadData);
  }
  if (length == 0) return;
  // Doubled in 64 bits, since a claimed length of 0x80000000 would wrap to zero in 32 and pass the
  // check below.
  const uint64_t bytes = wide ? uint64_t{length} * 2 : uint64_t{length};
  if (bytes > GetBytesLeft()) Fail(CArchiveException::kEndOfData);
  out.resize(static_cast<std::size_t>(bytes));
  ReadExact(out.data(), out.size());
  if (!wide) return;
  std::string converted;
  if (!Utf16LeToCp932(out, converted)) Fail(CArchiveException::kBadData);
  out.swap(converted);
}

const CRuntimeClass* CArchive::ReadClassRecord() {
  const uint16_t schema = ReadWord();
  const uint16_t nameLength = ReadWord();
  // Must come before the read, as the name goes into a fixed array. A name that runs past the end
  // counts as an unknown class here, not as end of data.
  if (nameLength >= kMaxClassName || nameLength > GetBytesLeft()) Fail(CArchiveException::kClassNotFound);
  char name[kMaxClassName];
  ReadExact(name, nameLength);
  const std::string_view wanted(name, nameLength);
  const auto found = std::find_if(m_registry.begin(), m_registry.end(), [&](const CRuntimeClass* c) {
    // Classes without a creator are passed over. That holds for ReadObjectInto too, though it
    // never calls the creator.
    return c->m_pfnCreateObject != nullptr && wanted == c->m_lpszClassName;
  });
  if (found == m_registry.end()) Fail(CArchiveException::kClassNotFound);
  if (schema != static_cast<uint16_t>((*found)->m_nSchema)) Fail(CArchiveException::kSchemaMismatch);
  return *found;
}

void CArchive::ReserveObjects(std::size_t count) {
  // Each object field takes at least a two-byte tag, so half the bytes left bounds how many can
  // follow: a count of a million with 200 bytes left reserves room for 100. The extra one is for
  // the null entry at index 0.
  m_loadTable.reserve(m_loadTable.size() + 1 + static_cast<std::size_t>(std::min<uint64_t>(count, GetBytesLeft() / 2)));
}

const CRuntimeClass* CArchive::ReadObjectTag(CObject*& reference) {
  reference = nullptr;
  if (!m_bTableMade) {
    m_bTableMade = true;
    m_loadTable.push_back(LoadedEntry::Null());  // index 0: the null reference
  }
  const uint16_t word = ReadWord();
  uint32_t tag;
  if (word == kLongTag) {
    tag = ReadUInt32();
  } else {
    // Widens the short form to the long one, so that 0x8005 becomes 0x80000005 and the checks
    // below serve both.
    tag = (word & 0x7FFFu) | ((word & kClassTag) != 0 ? kLongClassTag : 0u);
  }

  if ((tag & kLongClassTag) == 0) {
    // A reference back. It must name an object: the index of a class is no
    // object, and taking it for one would hand out the class record.
    if (tag >= m_loadTable.size()) Fail(CArchiveException::kTagOutOfRange);
    CObject* const object = m_loadTable[tag].GetObject();
    if (tag != 0 && object == nullptr) Fail(CArchiveException::kTagOutOfRange);
    reference = object;
    return nullptr;
  }

  // Tests the word and not the tag: 0xFFFF widens to 0x8000 7FFF, which in the long form is a
  // proper reference to the class with index 0x7FFF.
  if (word == kNewClassTag) {
    const CRuntimeClass* cls = ReadClassRecord();
    // Called for the limit check; the index itself is not needed, because the table grows by one
    // entry with each number taken and its size stays equal to the next index.
    TakeIndex();
    m_loadTable.push_back(LoadedEntry::Class(cls));
    return cls;
  }
  // A class reference must name a class, never an object.
  const uint32_t index = tag & ~kLongClassTag;
  if (index == 0 || index >= m_loadTable.size() || m_loadTable[index].GetClass() == nullptr) {
    Fail(CArchiveException::kTagOutOfRange);
  }
  return m_loadTable[index].GetClass();
}

void CArchive::ReadObjectBody(CObject& object) {
  // The object is numbered before its body is read, so that the body could
  // refer back to it.
  TakeIndex();
  m_loadTable.push_back(LoadedEntry::Object(&object));
  object.Exchange(*this);
}

CObject* CArchive::ReadObject(std::unique_ptr<CObject>& created) {
  created.reset();
  CObject* reference;
  const CRuntimeClass* cls = ReadObjectTag(reference);
  if (cls == nullptr) return reference;
  // The creator is never null here, as ReadClassRecord lets no class without one into the table.
  // The caller's pointer owns the object before its body is read, so it is not lost if the body
  // throws.
  created = cls->m_pfnCreateObject();
  ReadObjectBody(*created);
  return created.get();
}

bool CArchive::ReadObjectInto(CObject& target) {
  CObject* reference;
  const CRuntimeClass* cls = ReadObjectTag(reference);
  if (cls == nullptr) return false;
  // Comparing addresses suffices because the class came from the registry's own records. On a
  // mismatch the body is still unread and the object has no number, so reading cannot go on from
  // here.
  if (cls != target.GetRuntimeClass()) Fail(CArchiveException::kBadData);
  ReadObjectBody(target);
  return true;
}

}  // namespace numora
