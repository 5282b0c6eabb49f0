// CArchive: the one-way binary stream the dictionary files are written in.
//
// A storing archive only writes and a loading one only reads, through a
// 4096-byte buffer, over a CFile the caller opened. Besides little-endian
// integers it has length-prefixed strings, a 16-bit count with a 32-bit
// escape, and object fields that number every class and object so that a
// later mention refers back to the first.
//
// Reading never trusts the file: a string length is checked against the bytes
// left before anything is allocated for it, so a short file that claims a
// huge string fails at once with end of data. Faults are raised as
// CArchiveException; errors of the file itself come from the CFile as
// CFileException.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive_file.h"
#include "object_tables.h"
#include "object.h"

namespace numora {

class CArchiveException : public std::exception {
 public:
  enum Cause {
    // A structure the system never writes: a wide-marker string whose UTF-16
    // is invalid or has a character without a Shift-JIS form, a second wide
    // marker right after the first, or (in a dictionary file) a missing value
    // list or one list stored under two keys.
    kBadData = 1,
    kEndOfData = 3,      // a value or the bytes of a string reach past the end
    kTagOutOfRange = 5,  // a tag or index the object table does not hold
    kClassNotFound = 6,  // a class record that names no class of the registry
    kSchemaMismatch = 7, // a class record with another schema number
  };

  // `path` is dropped for end of data, which names no file.
  CArchiveException(Cause cause, const std::string& path);
  const char* what() const noexcept override { return m_strWhat.c_str(); }

  Cause m_cause;
  std::string m_strFileName;

 private:
  std::string m_strWhat;
};

class CArchive {
 public:
  enum Mode { kStore, kLoad };
  static constexpr std::size_t kBufferSize = 4096;
  // Indexes are handed out only below this.
  static constexpr uint32_t kIndexLimit = 0x3FFFFFFE;

  // A loading archive creates objects only of the classes in `registry`, which
  // the format built on the archive supplies; a storing one never looks at it.
  CArchive(CFile& file, Mode mode, std::span<const CRuntimeClass* const> registry);
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;
  // Closes an archive that was not closed, dropping any error.
  ~CArchive();

  bool IsStoring() const { return m_mode == kStore; }
  const std::string& GetFilePath() const { return m_file.GetFilePath(); }

  void WriteByte(uint8_t value);
  void WriteWord(uint16_t value);
  void WriteInt32(int32_t value);
  void WriteUInt32(uint32_t value);
  void Write(const void* data, std::size_t count);
  // Length prefix (1, 3 or 7 bytes), then the bytes. Never the wide marker.
  void WriteString(std::string_view text);
  // A word, or FF FF and a 32-bit count from 65535 on.
  void WriteCount(uint32_t count);
  // Null, a reference to an object written before, or the class (record or
  // reference) and the object's body through its Exchange. Storing leaves the
  // object unchanged.
  void WriteObject(const CObject* object);

  // The small reads take the bytes from the buffer in place when they are
  // there (nearly always), and go through Need otherwise.
  uint8_t ReadByte() {
    if (m_cur == m_end) Need(1);
    return *m_cur++;
  }
  uint16_t ReadWord() {
    if (m_end - m_cur < 2) Need(2);
    const auto value = static_cast<uint16_t>(m_cur[0] | (m_cur[1] << 8));
    m_cur += 2;
    return value;
  }
  int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
  uint32_t ReadUInt32() {
    if (m_end - m_cur < 4) Need(4);
    const uint32_t value = static_cast<uint32_t>(m_cur[0]) | (static_cast<uint32_t>(m_cur[1]) << 8) |
                           (static_cast<uint32_t>(m_cur[2]) << 16) | (static_cast<uint32_t>(m_cur[3]) << 24);
    m_cur += 4;
    return value;
  }
  // Returns how many bytes were there; fewer than `count` only at the end.
  std::size_t Read(void* data, std::size_t count);
  std::string ReadString();
  // The same into `out`, reusing its storage.
  void ReadString(std::string& out);
  // The same as a view, valid until the next read: straight into the buffer
  // when the whole string is there, else through `scratch`.
  std::string_view ReadStringView(std::string& scratch) {
    if (m_cur < m_end) {
      const std::size_t length = *m_cur;
      if (length < 0xFF && length < static_cast<std::size_t>(m_end - m_cur)) {
        const auto* text = reinterpret_cast<const char*>(m_cur + 1);
        m_cur += 1 + length;
        return {text, length};
      }
    }
    ReadString(scratch);
    return scratch;
  }
  uint32_t ReadCount();
  // Reads an object field. A new object is handed over in `created` and is
  // also the result; for a reference the result is the object read earlier
  // under that index (or null) and `created` stays empty. The table keeps
  // only the addresses of the objects it handed out: a caller that lets an
  // object go must not follow a later reference to it.
  CObject* ReadObject(std::unique_ptr<CObject>& created);
  // Reads an object field that must hold a new object of `target`'s class,
  // into `target` (which the caller owns and keeps where it is while the
  // archive lives). False, with nothing read into `target`, when the field is
  // a reference (null or to an earlier object); a new object of another class
  // fails with malformed data.
  bool ReadObjectInto(CObject& target);

  // Loading: room in the object table for `count` more objects, for a
  // caller that knows how many fields follow (bounded by the bytes left).
  void ReserveObjects(std::size_t count);

  // Loading: the bytes still unread, buffered or in the file. What any length
  // or count read from the file is checked against.
  uint64_t GetBytesLeft() const { return static_cast<uint64_t>(m_end - m_cur) + m_fileLeft; }

  // Storing: writes out the buffer. Later closes do nothing.
  void Close();

 private:
  [[noreturn]] void Fail(CArchiveException::Cause cause) const;
  void FlushBuffer();
  // Makes at least `count` (<= buffer size) bytes available in the buffer,
  // or fails with end of data.
  void Need(std::size_t count);
  void ReadExact(void* data, std::size_t count);
  uint32_t ReadStringLength(bool& wideMarker);
  uint32_t TakeIndex();
  const CRuntimeClass* ReadClassRecord();
  // The tag of an object field and, for a new object, its class record or
  // class reference: the class of the object that follows, or null for a
  // reference, whose target (or null) goes to `reference`.
  const CRuntimeClass* ReadObjectTag(CObject*& reference);
  // Numbers `object` and reads its body.
  void ReadObjectBody(CObject& object);

  // One index of the loading table in 8 bytes (a dictionary file numbers a
  // million objects): a class record's address with the low bit set, an
  // object's address as it is, or zero for index 0 (the null reference).
  class LoadedEntry {
   public:
    static LoadedEntry Null() { return LoadedEntry(0); }
    static LoadedEntry Class(const CRuntimeClass* cls) { return LoadedEntry(reinterpret_cast<uintptr_t>(cls) | 1); }
    static LoadedEntry Object(CObject* object) { return LoadedEntry(reinterpret_cast<uintptr_t>(object)); }
    const CRuntimeClass* GetClass() const {
      return (m_bits & 1) != 0 ? reinterpret_cast<const CRuntimeClass*>(m_bits & ~uintptr_t{1}) : nullptr;
    }
    CObject* GetObject() const { return (m_bits & 1) == 0 ? reinterpret_cast<CObject*>(m_bits) : nullptr; }

   private:
    explicit LoadedEntry(uintptr_t bits) : m_bits(bits) {}
    uintptr_t m_bits;
  };
  static_assert(alignof(CRuntimeClass) >= 2 && alignof(CObject) >= 2);

  CFile& m_file;
  Mode m_mode;
  std::vector<const CRuntimeClass*> m_registry;
  std::unique_ptr<unsigned char[]> m_buffer;
  unsigned char* m_cur;
  unsigned char* m_end;
  uint64_t m_fileLeft = 0;
  bool m_bClosed = false;

  bool m_bTableMade = false;
  uint32_t m_nNextIndex = 1;
  CIdentityTable m_storeTable;  // storing: what has been numbered
  CIndexTable<LoadedEntry> m_loadTable;  // loading: what each index names
};

}  // namespace numora
