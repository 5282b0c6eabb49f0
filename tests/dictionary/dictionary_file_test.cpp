// The dictionary file layout against hand-written bytes, and how reading
// rejects or refuses a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "archive.h"
#include "dictionary_file.h"
#include "file_fixtures.h"
#include "map_string_to_ob.h"
#include "messages.h"
#include "tel_database.h"

namespace numora {
namespace {

using test::FileHead;
using test::Hex;

const std::string k03 = "03", k06 = "06";
// CP932 bytes of 東京 and 大阪 in reading order. The file stores them character by character from the
// back, so 東京 is written as 8B 9E 93 8C.
const std::string kTokyo = Hex("93 8C 8B 9E"), kOsaka = Hex("91 E5 8D E3");

// The archive is closed before the bytes are taken, because it may still be holding output in its
// buffer.
std::string Save(CTelDataBase& db, const CFileSettings& settings = {}) {
  CMemFile file;
  CArchive ar(file, CArchive::kStore, {});
  CMessageList sink;
  db.ExchangeFile(ar, sink, settings);
  ar.Close();
  return file.Written();
}

// Loads `bytes` into `db`; the fault code, or 0.
int Load(CTelDataBase& db, const std::string& bytes, CMessageList& sink) {
  // A fault keeps whatever was read into `db` before it, and the tests count on that. A file
  // turned away for its signature or version is no fault: the result is 0 and the reason is in
  // `sink`.
  CMemFile file(bytes);
  CArchive ar(file, CArchive::kLoad, DictionaryFileClasses());
  try {
    db.ExchangeFile(ar, sink);
  } catch (const CArchiveException& e) {
    return e.m_cause;
  }
  return 0;
}

std::size_t MapStart(const std::string& file) {
  // Signature field, version, info line (one-byte prefix), no carriers.
  return 164 + 4 + 1 + static_cast<unsigned char>(file[168]) + 4;
}

TEST(DictionaryFileTest, BucketHash) {
  // The numbers follow from hash = hash * 33 + byte, starting at 0, and bucket = hash % 17. For
  // "03" that is 48 * 33 + 51 = 1635, and 1635 % 17 = 3. Bytes from 0x80 up count as negative,
  // which is why the hash of 東京 is close to 2^32.
  const struct {
    std::string key;
    uint32_t hash;
    uint32_t bucket;
  } cases[] = {{"03", 1635, 3},     {"06", 1638, 6},          {"090", 54201, 5},
               {"0120", 1780035, 16}, {Hex("93 8C 8B 9E"), 0xFFC23DC8, 13}};
  for (const auto& c : cases) {
    EXPECT_EQ(CMapStringToOb::HashKey(c.key), c.hash) << c.key;
    EXPECT_EQ(CMapStringToOb::BucketOf(c.key), c.bucket) << c.key;
  }
}

// The zone is set to UTC because the info line shows the time of writing as text, which would
// otherwise vary with the machine's own zone.
TEST(DictionaryFileTest, EmptyDictionary) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  CFileSettings settings;
  settings.m_strHomepage = "http://h/";
  settings.m_strEmail = "e@m";
  settings.m_timeWritten = 1781480404;  // 2026/06/14 23:40:04 UTC
  CTelDataBase db;
  const std::string info = "homepage:http://h/ email:e@m  [2026/06/14 23:40:04]";
  // The fixed text takes 39 bytes, the homepage 9 and the address 3. The sum, 51, is the length
  // byte 33 in the expected bytes below.
  ASSERT_EQ(info.size(), 39u + 9 + 3);
  // A3 is the signature's length, 163, and 78 00 00 00 is version 120, low byte first. The file
  // ends with a four-byte carrier count and a two-byte key count, both zero.
  EXPECT_EQ(Save(db, settings), Hex(std::string("A3") + test::kSignatureHex + "78 00 00 00 33") + info +
                                    Hex("00 00 00 00  00 00"));
}

TEST(DictionaryFileTest, TwoKeysInEitherOrder) {
  // The keys fall in buckets 3 and 6, so the order of adding must not show in the file.
  for (bool sixFirst : {false, true}) {
    CTelDataBase db;
    if (sixFirst) db.m_Map.AddValue(k06, kOsaka);
    db.m_Map.AddValue(k03, kTokyo);
    if (!sixFirst) db.m_Map.AddValue(k06, kOsaka);
    db.m_Map.AddValue(k06, "x");
    const std::string file = Save(db);
    EXPECT_EQ(file.substr(MapStart(file)), Hex(test::kTwoKeyMapHex)) << sixFirst;
  }
}

TEST(DictionaryFileTest, CarriersAndLongForms) {
  CTelDataBase db;
  CCarrierItem item;
  item.m_strCode = "D";
  item.m_strName = "N";
  item.m_strMailDomain = "m.jp";
  db.m_Carrier.Add(item);
  db.m_Map.AddValue("03", std::string(300, 'v'));
  CFileSettings settings;
  settings.m_strHomepage = std::string(300, 'h');
  settings.m_strEmail = "e@m";
  const std::string file = Save(db, settings);
  // An info line of 39 + 300 + 3 bytes takes the word prefix.
  const std::size_t infoLength = 342;
  // FF announces a two-byte length, and 56 01 is 0x0156 = 342.
  EXPECT_EQ(file.substr(168, 3), Hex("FF 56 01"));
  const std::size_t carriers = 168 + 3 + infoLength;
  // One carrier: code "D", name "N", data empty as a single zero byte, then the four-byte domain.
  EXPECT_EQ(file.substr(carriers, 14), Hex("01 00 00 00  01 44  01 4E  00  04 6D 2E 6A 70"));
  // One key, "03", then the class record: FF FF for a new class, schema 120, a name length of 8
  // and "CTelItem". One value follows, whose length 300 is written as FF 2C 01.
  EXPECT_EQ(file.substr(carriers + 14, 2 + 3 + 14 + 4 + 3), Hex("01 00  02 30 33") +
                                                               Hex("FF FF 78 00 08 00 43 54 65 6C 49 74 65 6D") +
                                                               Hex("01 00 00 00  FF 2C 01"));
}

TEST(DictionaryFileTest, BucketOrderPutsTheLaterKeyFirst) {
  // 03 and 14 share bucket 3; 090 is in bucket 5, 0120 in 16.
  CTelDataBase db;
  // "14" is added after "03" and goes ahead of it within bucket 3. Between buckets the lower
  // number comes first.
  for (const char* key : {"0120", "03", "090", "14"}) db.m_Map.AddValue(key, "v");
  db.m_Map.AddValue("03", "w");  // a growing list keeps its place
  const std::string file = Save(db);
  // The first list spells out its class. The later ones refer back to it with 01 80, a class mark
  // on number 1.
  EXPECT_EQ(file.substr(MapStart(file)),
            Hex("04 00"
                "02 31 34  FF FF 78 00 08 00 43 54 65 6C 49 74 65 6D 01 00 00 00 01 76"
                "02 30 33  01 80 02 00 00 00 01 76 01 77"
                "03 30 39 30  01 80 01 00 00 00 01 76"
                "04 30 31 32 30  01 80 01 00 00 00 01 76"));
}

TEST(DictionaryFileTest, ValuesAreStoredCharacterReversed) {
  const struct {
    const char* value;
    const char* stored;
    // This differs from the value only for 41 81. Stored as 81 41, the two bytes now form one
    // double-byte character, so reversing again leaves them as they are.
    const char* readBack;
  } cases[] = {
      {"93 8C 8B 9E", "8B 9E 93 8C", "93 8C 8B 9E"},        // 東京
      {"61 62 63 93 8C", "93 8C 63 62 61", "61 62 63 93 8C"},  // abc東
      {"41 81", "81 41", "81 41"},                          // a lone lead byte at the end
      {"B1 B2 41", "41 B2 B1", "B1 B2 41"},                 // half-width katakana are single bytes
      {"61 62 00 63", "62 61 00 63", "61 62 00 63"},        // from the zero byte on nothing moves
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    CTelDataBase db;
    db.m_Map.AddValue("k", Hex(c.value));
    const std::string file = Save(db);
    const std::string stored = Hex(c.stored);
    // The only value ends the file, so the tail can be compared without working out where it
    // starts.
    EXPECT_EQ(file.substr(file.size() - stored.size()), stored);

    CTelDataBase loaded;
    CMessageList sink;
    ASSERT_EQ(Load(loaded, file, sink), 0);
    EXPECT_EQ(loaded.Lookup("k")->m_Values, std::vector<std::string>{Hex(c.readBack)});
  }
}

TEST(DictionaryFileTest, KeyCountFormFrom65535Keys) {
  // FF FF in the two-byte count marks that a four-byte count follows, so 65535 itself already
  // needs the long form. 70000 is 0x00011170, written 70 11 01 00.
  for (uint32_t keys : {65535u, 70000u}) {
    CTelDataBase db;
    for (uint32_t i = 0; i < keys; ++i) db.m_Map.AddValue(std::to_string(i), "v");
    const std::string file = Save(db);
    const std::string expected = keys == 65535 ? "FF FF FF FF 00 00" : "FF FF 70 11 01 00";
    EXPECT_EQ(file.substr(MapStart(file), 6), Hex(expected));

    CTelDataBase loaded;
    CMessageList sink;
    ASSERT_EQ(Load(loaded, file, sink), 0);
    EXPECT_EQ(loaded.m_Map.GetCount(), keys);
    // This is the last key added in the smaller dictionary, and it is present in the larger one
    // too.
    EXPECT_NE(loaded.Lookup("65534"), nullptr);
  }
}

TEST(DictionaryFileTest, ReadsAHandWrittenFile) {
  CTelDataBase db;
  db.m_Map.AddValue("keep", "me");  // reading adds to what is there
  CMessageList sink;
  // The carrier is written as code "D", name "N" and two empty fields.
  ASSERT_EQ(Load(db, FileHead() + Hex("01 00 00 00  01 44 01 4E 00 00") + Hex(test::kTwoKeyMapHex), sink), 0);
  EXPECT_TRUE(sink.m_Messages.empty());
  ASSERT_EQ(db.m_Carrier.GetCount(), 1);
  EXPECT_EQ(db.m_Carrier.GetNameByCode("D"), "N");
  EXPECT_EQ(db.Lookup(k03)->m_Values, std::vector<std::string>{kTokyo});
  EXPECT_EQ(db.Lookup(k06)->m_Values, (std::vector<std::string>{kOsaka, "x"}));
  EXPECT_NE(db.Lookup("keep"), nullptr);
}

TEST(DictionaryFileTest, SignatureAndVersionChecks) {
  const std::string body = Hex("00 00 00 00") + Hex(test::kTwoKeyMapHex);
  const std::string signature = Hex(test::kSignatureHex);
  // One byte changes and the length stays 163, so the content alone has to give the file away.
  std::string foreign = signature;
  foreign[10] = 'X';
  // A length of A6 is 166: the signature and the three bytes 00 41 42, which do not count because
  // the comparison ends at the zero byte. A2 is 162, one byte short. FF FF FF FF is read as -1 and
  // so falls below version 120. The bytes 01 69 are an info line of one letter.
  const struct {
    const char* what;
    std::string file;
    std::string_view message;  // empty: read in full
  } cases[] = {
      {"version 120", FileHead("78 00 00 00") + body, {}},
      {"version 121", FileHead("79 00 00 00") + body, {}},
      {"version 119", FileHead("77 00 00 00") + body, messages::kMsgOldFormat},
      {"negative version", FileHead("FF FF FF FF") + body, messages::kMsgOldFormat},
      {"bytes after a zero byte", Hex("A6") + signature + Hex("00 41 42 78 00 00 00 01 69") + body, {}},
      {"foreign signature", Hex("A3") + foreign + Hex("78 00 00 00 01 69") + body, messages::kMsgBadSignature},
      {"signature cut short", Hex("A2") + signature.substr(0, 162) + Hex("78 00 00 00 01 69") + body,
       messages::kMsgBadSignature},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CTelDataBase db;
    // The carrier put in here shows which way it went: a file read in full replaces it with its
    // own empty list.
    db.m_Carrier.Add(CCarrierItem{});  // a rejected file leaves the dictionary as it was
    CMessageList sink;
    EXPECT_EQ(Load(db, c.file, sink), 0);
    if (c.message.empty()) {
      EXPECT_TRUE(sink.m_Messages.empty());
      EXPECT_EQ(db.m_Map.GetCount(), 2u);
      EXPECT_EQ(db.m_Carrier.GetCount(), 0);
    } else {
      EXPECT_EQ(sink.m_Messages, std::vector<std::string>{std::string(c.message)});
      EXPECT_EQ(db.m_Map.GetCount(), 0u);
      EXPECT_EQ(db.m_Carrier.GetCount(), 1);
    }
  }
}

TEST(DictionaryFileTest, MapEntryFaults) {
  // Loading numbers what it meets: the class becomes 1 and the first list 2. In the cases below,
  // 01 80 therefore names the class, 02 00 points back to the first list, and 02 80 wrongly uses
  // that list as a class.
  const std::string record = "FF FF 78 00 08 00 43 54 65 6C 49 74 65 6D";
  // `keysKept` counts the entries that were complete before the fault. A key whose list fails is
  // not added, so "B" is missing in the cases that break at the second entry.
  const struct {
    const char* what;
    std::string map;
    int fault;
    std::size_t keysKept;
  } cases[] = {
      {"same key twice keeps the second list",
       "02 00  01 41 " + record + " 01 00 00 00 01 31  01 41 01 80 01 00 00 00 01 32", 0, 1},
      {"null reference as a list", "02 00  01 41 " + record + " 00 00 00 00  01 42 00 00", CArchiveException::kBadData,
       1},
      {"reference back to an earlier list", "02 00  01 41 " + record + " 00 00 00 00  01 42 02 00",
       CArchiveException::kBadData, 1},
      {"class of another schema", "01 00  01 41 FF FF 79 00 08 00 43 54 65 6C 49 74 65 6D 00 00 00 00",
       CArchiveException::kSchemaMismatch, 0},
      {"unknown class", "01 00  01 41 FF FF 78 00 08 00 43 54 65 6C 49 74 65 4E 00 00 00 00",
       CArchiveException::kClassNotFound, 0},
      {"class reference to the list", "02 00  01 41 " + record + " 00 00 00 00  01 42 02 80 00 00 00 00",
       CArchiveException::kTagOutOfRange, 1},
      {"cut inside the map keeps the entries before", "03 00  01 41 " + record + " 00 00 00 00  01 42 01 80 01",
       CArchiveException::kEndOfData, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CTelDataBase db;
    CMessageList sink;
    EXPECT_EQ(Load(db, FileHead() + Hex("00 00 00 00") + Hex(c.map), sink), c.fault);
    EXPECT_EQ(db.m_Map.GetCount(), c.keysKept);
  }
  // The first case is loaded again to see which list won: the second replaces the first and does
  // not add to it.
  CTelDataBase db;
  CMessageList sink;
  Load(db, FileHead() + Hex("00 00 00 00") + Hex(cases[0].map), sink);
  EXPECT_EQ(db.Lookup("A")->m_Values, std::vector<std::string>{"2"});
}

TEST(DictionaryFileTest, HugeCountsEndInEndOfData) {
  // Each count or length promises far more than the few bytes that follow, so reading has to stop
  // where the data ends. The key count and the key length reach their widest form through the
  // markers: FF FF before four bytes for the count, FF and then FF FF for the length.
  const struct {
    const char* what;
    const char* rest;
  } cases[] = {
      {"carrier count 2^31-1", "FF FF FF 7F 00 00"},
      {"key count 2^32-1", "00 00 00 00 FF FF FF FF FF FF 01 41"},
      {"value count 2^31-1",
       "00 00 00 00 01 00 01 41 FF FF 78 00 08 00 43 54 65 6C 49 74 65 6D FF FF FF 7F 01 41"},
      {"key of 4 GB", "00 00 00 00 01 00 FF FF FF FF FF FF FF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CTelDataBase db;
    CMessageList sink;
    EXPECT_EQ(Load(db, FileHead() + Hex(c.rest), sink), CArchiveException::kEndOfData);
  }
  // A negative carrier count means no carriers.
  CTelDataBase db;
  CMessageList sink;
  // FF FF FF FF is -1 as a signed count, so the next two bytes are read as a key count of zero.
  EXPECT_EQ(Load(db, FileHead() + Hex("FF FF FF FF 00 00"), sink), 0);
}

TEST(DictionaryFileTest, EveryCutOfAValidFile) {
  CTelDataBase db;
  CCarrierItem item;
  item.m_strCode = "D";
  db.m_Carrier.Add(item);
  db.m_Map.AddValue(k03, kTokyo);
  db.m_Map.AddValue(k06, kOsaka);
  db.m_Map.AddValue(k06, "x");
  const std::string file = Save(db);
  // A cut inside the class name is a class record that names no class.
  const std::size_t name = file.find("CTelItem");
  // The loop covers every length from 0 up to one byte short of the whole file.
  for (std::size_t cut = 0; cut < file.size(); ++cut) {
    CTelDataBase loaded;
    CMessageList sink;
    // At cut == name the length 8 has been read but no letter follows. At name + 8 the name is
    // complete and the value count is missing, which is an end of data again.
    const int expected = cut >= name && cut < name + 8 ? CArchiveException::kClassNotFound
                                                        : CArchiveException::kEndOfData;
    ASSERT_EQ(Load(loaded, file.substr(0, cut), sink), expected) << cut;
    // A file cut inside its signature ends in a fault before the signature is judged, so no
    // message appears.
    EXPECT_TRUE(sink.m_Messages.empty());
  }
  CTelDataBase loaded;
  CMessageList sink;
  // The uncut file must load, which shows that the faults above came from the cuts.
  EXPECT_EQ(Load(loaded, file, sink), 0);
  EXPECT_EQ(loaded.m_Map.GetCount(), 2u);
}

}  // namespace
}  // namespace numora
