// The archive's byte forms against hand-written bytes, and its faults.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "archive.h"
#include "dictionary_file.h"
#include "tel_item.h"
#include "test_support.h"

namespace numora {
namespace {

using test::Hex;

// Runs `fill` on a storing archive over a memory file and returns the bytes that came out. The
// archive gathers small values in a buffer, so Close has to come before Written, or the tail of
// what was written could be absent. No class list is needed to store, hence the empty registry.
std::string Store(const std::function<void(CArchive&)>& fill) {
  CMemFile file;
  CArchive ar(file, CArchive::kStore, {});
  fill(ar);
  ar.Close();
  return file.Written();
}

// Runs `read` on a loading archive over `bytes`; the fault code, or 0.
int LoadFault(const std::string& bytes, const std::function<void(CArchive&)>& read,
              std::span<const CRuntimeClass* const> registry = DictionaryFileClasses()) {
  CMemFile file(bytes);
  CArchive ar(file, CArchive::kLoad, registry);
  try {
    // Only archive faults become a return value. An exception of an unrelated type leaves this
    // function and fails the test that called it.
    read(ar);
  } catch (const CArchiveException& e) {
    return e.m_cause;
  }
  // Zero means `read` ran to its end, which tells a caller nothing about bytes left unread.
  return 0;
}

// The lengths sit on each side of a change of form: one byte up to 254, FF and a word from 255, FF
// FF FF and four bytes from 65534. 65534 cannot use the word form: its word is FE FF, and after
// the leading FF that would read as FF FE FF, the marker of a wide string.
TEST(ArchiveTest, StringPrefixes) {
  const struct {
    std::size_t length;
    const char* prefix;
  } cases[] = {{0, "00"},         {3, "03"},          {254, "FE"},
               {255, "FF FF 00"}, {65533, "FF FD FF"}, {65534, "FF FF FF FE FF 00 00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string text(c.length, 'a');
    const std::string bytes = Hex(c.prefix) + text;
    EXPECT_EQ(Store([&](CArchive& ar) { ar.WriteString(text); }), bytes);
    std::string read;
    EXPECT_EQ(LoadFault(bytes, [&](CArchive& ar) { read = ar.ReadString(); }), 0);
    EXPECT_EQ(read, text);
  }
}

// A count is a word until 65535, whose word FF FF is itself the sign that four bytes follow. So
// 65534 is the last short one, and 70000, which is 0x11170, becomes FF FF and then 70 11 01 00.
TEST(ArchiveTest, Counts) {
  const struct {
    uint32_t count;
    const char* bytes;
  } cases[] = {{5, "05 00"}, {65534, "FE FF"}, {65535, "FF FF FF FF 00 00"}, {70000, "FF FF 70 11 01 00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(Store([&](CArchive& ar) { ar.WriteCount(c.count); }), Hex(c.bytes));
    uint32_t read = 0;
    EXPECT_EQ(LoadFault(Hex(c.bytes), [&](CArchive& ar) { read = ar.ReadCount(); }), 0);
    EXPECT_EQ(read, c.count);
  }
}

// The four values take 1 + 2 + 4 + 4 = 11 bytes with no padding between them; -2 is stored in
// two's complement as FE FF FF FF.
TEST(ArchiveTest, IntegersAreLittleEndian) {
  EXPECT_EQ(Store([](CArchive& ar) {
              ar.WriteByte(0x12);
              ar.WriteWord(0x3456);
              ar.WriteInt32(-2);
              ar.WriteUInt32(0x789ABCDE);
            }),
            Hex("12 56 34 FE FF FF FF DE BC 9A 78"));
  int32_t value = 0;
  uint32_t unsignedValue = 0;
  EXPECT_EQ(LoadFault(Hex("FE FF FF FF DE BC 9A 78"),
                      [&](CArchive& ar) {
                        value = ar.ReadInt32();
                        unsignedValue = ar.ReadUInt32();
                      }),
            0);
  EXPECT_EQ(value, -2);
  EXPECT_EQ(unsignedValue, 0x789ABCDEu);
}

// A, B, A: class record and A's body, class reference and B's body, then a
// reference back to A.
const char* const kObjectsABA =
    "FF FF 78 00 08 00 43 54 65 6C 49 74 65 6D  01 00 00 00 01 78"
    "01 80 00 00 00 00"
    "02 00";

// Classes and objects share one run of indexes, from 1: the class takes 1, A takes 2, B takes 3.
// FF FF opens a class record with schema 0x78 (120), a name length of 8 and the name; A's body is
// a count of 1 and the string "x". B's tag 01 80 is class index 1 with the top bit set, and the
// closing 02 00 is A's index without it.
TEST(ArchiveTest, ObjectFieldsABA) {
  CTelItem a("x");
  CTelItem b;
  EXPECT_EQ(Store([&](CArchive& ar) {
              ar.WriteObject(&a);
              ar.WriteObject(&b);
              ar.WriteObject(&a);
            }),
            Hex(kObjectsABA));

  // ReadObject puts an object it creates in the pointer passed to it, which then owns it, and also
  // returns its address. For a back reference it returns the earlier object and leaves the owner
  // empty, so `first` must stay alive while `again` is used.
  std::unique_ptr<CObject> first, second, third;
  CObject* again = nullptr;
  ASSERT_EQ(LoadFault(Hex(kObjectsABA),
                      [&](CArchive& ar) {
                        ar.ReadObject(first);
                        ar.ReadObject(second);
                        again = ar.ReadObject(third);
                      }),
            0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(third, nullptr);
  EXPECT_EQ(again, first.get());  // the very object, not a copy
  EXPECT_EQ(static_cast<CTelItem&>(*first).m_Values, std::vector<std::string>{"x"});
  EXPECT_TRUE(static_cast<CTelItem&>(*second).m_Values.empty());
}

TEST(ArchiveTest, NullReference) {
  EXPECT_EQ(Store([](CArchive& ar) { ar.WriteObject(nullptr); }), Hex("00 00"));
  std::unique_ptr<CObject> created;
  // Starting from a non-null pointer shows that the null comes from ReadObject and not from the
  // initial value.
  CTelItem sentinel;
  CObject* read = &sentinel;
  EXPECT_EQ(LoadFault(Hex("00 00"), [&](CArchive& ar) { read = ar.ReadObject(created); }), 0);
  EXPECT_EQ(read, nullptr);
  EXPECT_EQ(created, nullptr);
}

TEST(ArchiveTest, LongTagsWhenIndexesReach0x7FFF) {
  // Class 1, objects 2 to 0x7FFF: the last one's reference needs the long form.
  std::vector<CTelItem> items(0x7FFE);
  const std::string bytes = Store([&](CArchive& ar) {
    for (const CTelItem& item : items) ar.WriteObject(&item);
    // The last but one object has index 0x7FFE, the highest that fits the short form, and gives FE
    // 7F. The last has 0x7FFF, whose word FF 7F announces a four-byte tag, so it is written as FF
    // 7F and then FF 7F 00 00.
    ar.WriteObject(&items[items.size() - 2]);
    ar.WriteObject(&items.back());
  });
  EXPECT_EQ(bytes.substr(bytes.size() - 8), Hex("FE 7F  FF 7F FF 7F 00 00"));

  // These pointers own the objects read, so they have to outlive the comparison with `last`.
  std::vector<std::unique_ptr<CObject>> read(items.size());
  CObject* last = nullptr;
  ASSERT_EQ(LoadFault(bytes,
                      [&](CArchive& ar) {
                        for (auto& object : read) ar.ReadObject(object);
                        std::unique_ptr<CObject> none;
                        ar.ReadObject(none);
                        last = ar.ReadObject(none);
                      }),
            0);
  EXPECT_EQ(last, read.back().get());
}

TEST(ArchiveTest, LongClassReference) {
  std::unique_ptr<CObject> first, second;
  // The second object's class tag is in the long form though index 1 would fit the short one: FF
  // 7F, then 0x80000001, where the top bit of the four bytes marks a class and the rest is the
  // index. Its body is one string, "A".
  const std::string bytes = Hex(
      "FF FF 78 00 08 00 43 54 65 6C 49 74 65 6D 00 00 00 00"
      "FF 7F 01 00 00 80 01 00 00 00 01 41");
  ASSERT_EQ(LoadFault(bytes,
                      [&](CArchive& ar) {
                        ar.ReadObject(first);
                        ar.ReadObject(second);
                      }),
            0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(static_cast<CTelItem&>(*second).m_Values, std::vector<std::string>{"A"});
}

// After the marker FF FE FF the length counts 16-bit units, not bytes: 02 is followed by four
// bytes, 42 30 44 30, which are U+3042 and U+3044. The string returned is in code page 932, two
// bytes for each of these characters.
TEST(ArchiveTest, WideMarkerStrings) {
  const struct {
    const char* bytes;
    const char* cp932;
  } cases[] = {
      {"FF FE FF 02 42 30 44 30", "82 A0 82 A2"},           // あい
      {"FF FE FF FF 02 00 41 00 42 00", "41 42"},         // length as a word after the marker
      {"FF FE FF 00", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    // A value no case expects, so that the empty string of the last case must come from the read.
    std::string read = "unset";
    EXPECT_EQ(LoadFault(Hex(c.bytes), [&](CArchive& ar) { read = ar.ReadString(); }), 0);
    EXPECT_EQ(read, Hex(c.cp932));
  }
}

TEST(ArchiveTest, ReadFaults) {
  // A class registry with a 63-byte name, the longest a record may give.
  static const CRuntimeClass longName{"C23456789012345678901234567890123456789012345678901234567890123", 120,
                                      [] { return std::unique_ptr<CObject>(new CTelItem); }};
  static const CRuntimeClass* const longRegistry[] = {&longName};

  // Reading this whole record fills index 1 with the class and index 2 with an empty object. The
  // cases built on it then use an index of the wrong kind: 02 80 asks for a class where the object
  // is, and 01 00 for an object where the class is.
  const std::string telItemRecord = "FF FF 78 00 08 00 43 54 65 6C 49 74 65 6D 00 00 00 00 ";
  // A cut inside the class name counts as a class not found, while a cut in the schema word, the
  // name length or the body is an end of data. The name of 0x40 bytes is one longer than the
  // limit.
  const struct {
    const char* what;
    std::string bytes;
    int fault;
  } objectCases[] = {
      {"tag 0x8000", Hex("00 80"), CArchiveException::kTagOutOfRange},
      {"class reference before any class", Hex("01 80"), CArchiveException::kTagOutOfRange},
      {"object reference past the table", Hex("01 00"), CArchiveException::kTagOutOfRange},
      {"long object reference past the table", Hex("FF 7F FE FF FF 3F"), CArchiveException::kTagOutOfRange},
      {"class reference to an object", Hex(telItemRecord + "02 80 00 00 00 00"), CArchiveException::kTagOutOfRange},
      {"object reference to a class", Hex(telItemRecord + "01 00"), CArchiveException::kTagOutOfRange},
      {"unknown class", Hex("FF FF 78 00 03 00 41 42 43"), CArchiveException::kClassNotFound},
      {"class name of 64 bytes", Hex("FF FF 78 00 40 00") + std::string(64, 'C'), CArchiveException::kClassNotFound},
      {"end inside the class name", Hex("FF FF 78 00 08 00 43 54 65"), CArchiveException::kClassNotFound},
      {"end inside the schema word", Hex("FF FF 78"), CArchiveException::kEndOfData},
      {"end inside the name length", Hex("FF FF 78 00 08"), CArchiveException::kEndOfData},
      {"schema 119", Hex("FF FF 77 00 08 00 43 54 65 6C 49 74 65 6D"), CArchiveException::kSchemaMismatch},
      {"end inside the body", Hex("FF FF 78 00 08 00 43 54 65 6C 49 74 65 6D 01 00"), CArchiveException::kEndOfData},
  };
  for (const auto& c : objectCases) {
    SCOPED_TRACE(c.what);
    // Two reads, because the cases that begin with a full record fault only on the second object.
    // In the others the first read throws and the second is not reached.
    EXPECT_EQ(LoadFault(c.bytes,
                        [](CArchive& ar) {
                          std::unique_ptr<CObject> a, b;
                          ar.ReadObject(a);
                          ar.ReadObject(b);
                        }),
              c.fault);
  }

  // The accepted side of the name limit: 0x3F is 63 bytes. The factory in this registry makes a
  // CTelItem, so the body is that class's empty one, a count of four zero bytes.
  EXPECT_EQ(LoadFault(Hex("FF FF 78 00 3F 00") + longName.m_lpszClassName + Hex("00 00 00 00"),
                      [](CArchive& ar) {
                        std::unique_ptr<CObject> a;
                        ar.ReadObject(a);
                      },
                      longRegistry),
            0);

  // Lengths far beyond the data must end as an end of data. In the 2 GB case the length is
  // 0x80000000 units, and twice that is 2^32, which would wrap to 0 as a 32-bit byte count and
  // pass for an empty string.
  const struct {
    const char* what;
    const char* bytes;
    int fault;
  } stringCases[] = {
      {"empty file", "", CArchiveException::kEndOfData},
      {"short string", "05 41 42", CArchiveException::kEndOfData},
      {"4 GB promised by 7 bytes", "FF FF FF FF FF FF FF", CArchiveException::kEndOfData},
      {"wide string of 2 GB characters", "FF FE FF FF FF FF 00 00 00 80", CArchiveException::kEndOfData},
      {"short wide string", "FF FE FF 05 41 00", CArchiveException::kEndOfData},
      {"two wide markers", "FF FE FF FF FE FF 01 00 41 00", CArchiveException::kBadData},
      {"no Shift-JIS form (euro sign)", "FF FE FF 01 AC 20", CArchiveException::kBadData},
      {"lone surrogate", "FF FE FF 01 00 D8", CArchiveException::kBadData},
      {"end inside a prefix", "FF FF", CArchiveException::kEndOfData},
  };
  for (const auto& c : stringCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoadFault(Hex(c.bytes), [](CArchive& ar) { ar.ReadString(); }), c.fault);
  }
}

// The same path is given to both; an end of data drops it and the other fault keeps it.
TEST(ArchiveTest, FaultsNameTheFileExceptEndOfData) {
  EXPECT_EQ(CArchiveException(CArchiveException::kEndOfData, "/x/database.dat").m_strFileName, "");
  EXPECT_EQ(CArchiveException(CArchiveException::kClassNotFound, "/x/database.dat").m_strFileName,
            "/x/database.dat");
}

// Counts the calls that reach the file, and fails once a byte budget is spent.
class CountingFile : public CFile {
 public:
  // The default budget, SIZE_MAX, in practice lets every write through.
  explicit CountingFile(std::size_t failAfter = SIZE_MAX) : m_failAfter(failAfter) {}
  std::size_t Read(void*, std::size_t) override { return 0; }
  void Write(const void* data, std::size_t count) override {
    // Counted before the budget is checked, so a refused write counts too.
    ++m_writes;
    // A write that would pass the budget is refused whole, with nothing of it kept; one that
    // reaches it exactly still goes through.
    if (m_bytes.size() + count > m_failAfter) throw CFileException(ENOSPC, m_path);
    m_bytes.append(static_cast<const char*>(data), count);
  }
  uint64_t GetBytesLeft() const override { return 0; }
  const std::string& GetFilePath() const override { return m_path; }

  int m_writes = 0;
  std::string m_bytes;

 private:
  std::size_t m_failAfter;
  std::string m_path = "/scratch/counting";
};

TEST(ArchiveTest, SmallValuesGoThroughTheBuffer) {
  CountingFile file;
  {
    CArchive ar(file, CArchive::kStore, {});
    for (int i = 0; i < 3000; ++i) ar.WriteWord(static_cast<uint16_t>(i));  // 6000 bytes
    ar.Close();
  }
  // 3000 calls reach the file as two writes: one when the buffer is full and one for the rest at
  // Close.
  EXPECT_EQ(file.m_writes, 2);
  ASSERT_EQ(file.m_bytes.size(), 6000u);

  // Read back across the buffer boundary, then a raw run longer than the buffer.
  std::string bytes = file.m_bytes + std::string(10000, 'r') + Hex("2A");
  CMemFile in(bytes);
  CArchive ar(in, CArchive::kLoad, DictionaryFileClasses());
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(ar.ReadWord(), i);
  std::string raw(10000, '\0');
  // The raw run has to join what is still buffered to what comes straight after it. The 2A read
  // next shows that the position is right to the byte.
  EXPECT_EQ(ar.Read(raw.data(), raw.size()), raw.size());
  EXPECT_EQ(raw, std::string(10000, 'r'));
  EXPECT_EQ(ar.ReadByte(), 0x2A);
  char more[4];
  EXPECT_EQ(ar.Read(more, 4), 0u);  // a shortfall is the caller's to judge
}

// The 6000 bytes cannot fit in a budget of 5000. Since values are buffered, the refusal may come
// up inside the loop or only at Close, so both stand in the checked block. The exception expected
// is the file's own CFileException, not an archive fault.
TEST(ArchiveTest, AFailedWriteComesFromTheFile) {
  CountingFile file(5000);
  CArchive ar(file, CArchive::kStore, {});
  EXPECT_THROW(
      {
        for (int i = 0; i < 3000; ++i) ar.WriteWord(1);
        ar.Close();
      },
      CFileException);
}

}  // namespace
}  // namespace numora
