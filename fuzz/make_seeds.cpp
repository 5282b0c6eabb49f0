// Writes the fuzzer's seed corpus into a directory: a few valid dictionary
// files of different shapes and cuts of them.
//
//   make_fuzz_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>

#include "archive.h"
#include "tel_database.h"

using namespace numora;

namespace {

// Stores the dictionary through an archive into memory and returns the bytes. The time is fixed at
// 0 so that it does not vary the seeds from run to run, and the archive is closed before the bytes
// are taken.
std::string Save(CTelDataBase& db) {
  CMemFile file;
  CArchive ar(file, CArchive::kStore, {});
  CMessageList sink;
  CFileSettings settings;
  settings.m_timeWritten = 0;
  db.ExchangeFile(ar, sink, settings);
  ar.Close();
  return file.Written();
}

void WriteSeed(const std::string& dir, const std::string& name, const std::string& bytes) {
  std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_fuzz_seeds DIR\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];

  CTelDataBase empty;
  WriteSeed(dir, "empty.dat", Save(empty));

  CTelDataBase small;
  CCarrierItem item;
  item.m_strCode = "D";
  item.m_strName = "\x83h\x83R\x83\x82";  // ドコモ
  item.m_strData = "mobile";
  item.m_strMailDomain = "docomo.ne.jp";
  small.m_Carrier.Add(item);
  small.m_Map.AddValue("03", "\x93\x8C\x8B\x9E");  // 東京
  small.m_Map.AddValue("06", "\x91\xE5\x8D\xE3");  // 大阪
  // A second value under "06" gives the file a key with more than one value.
  small.m_Map.AddValue("06", "x");
  small.m_Map.AddValue("090", "D");
  const std::string smallFile = Save(small);
  WriteSeed(dir, "small.dat", smallFile);
  // Two cuts at fixed places near the start and two counted back from the end. A 400-byte file
  // would be cut to 100, 170, 360 and 397 bytes.
  for (std::size_t cut : {std::size_t{100}, std::size_t{170}, smallFile.size() - 40, smallFile.size() - 3}) {
    WriteSeed(dir, "small-cut-" + std::to_string(cut) + ".dat", smallFile.substr(0, cut));
  }

  CTelDataBase larger;
  // 7919 shares no factor with 100000, so the 300 keys differ: i = 0 gives "00", i = 13 gives
  // "02947" with value "v0".
  for (int i = 0; i < 300; ++i) larger.m_Map.AddValue("0" + std::to_string(i * 7919 % 100000), "v" + std::to_string(i % 13));
  larger.m_Map.AddValue("long", std::string(300, 'L'));
  WriteSeed(dir, "larger.dat", Save(larger));
  return 0;
}
