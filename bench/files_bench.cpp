// Saving and loading a dictionary file of 1M keys, against a plain copy of
// the same file's bytes (read it whole, write it whole) in the same run. The
// save flushes to the device before its rename, so it is set against a copy
// that flushes too.
//
//   build/bench/files_bench [min-keys]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench_support.h"
#include "locked_file.h"
#include "tel_database.h"
#include "text_lines.h"

using namespace numora;
using namespace numora::bench;

namespace {

void CopyFile(const std::string& from, const std::string& to, bool sync) {
  std::string bytes;
  if (!ReadWholeFile(from, bytes)) std::abort();
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  if (sync) ::fsync(fd);
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t minKeys = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  CTelDataBase db;
  for (uint64_t seed = 1; db.m_Map.GetCount() < minKeys; ++seed) {
    CTextLines lines;
    lines.LoadBytes(MakeSyntheticSource(minKeys - db.m_Map.GetCount() + minKeys / 4, seed));
    db.ImportLines(lines, false);
  }
  std::size_t values = 0;
  db.m_Map.ForEachInBucketOrder([&](const std::string&, const CTelItem& item) { values += item.m_Values.size(); });

  CMessageList sink;
  const std::string path = ScratchFile("database.dat");
  const std::string copy = ScratchFile("copy.dat");
  if (db.SaveFile(path, sink) != 1) return 1;
  std::string bytes;
  ReadWholeFile(path, bytes);

  const int repeats = 5;
  const double copyPlain = BestSeconds(repeats, [&] { CopyFile(path, copy, false); });
  const double copySynced = BestSeconds(repeats, [&] { CopyFile(path, copy, true); });
  const double save = BestSeconds(repeats, [&] {
    if (db.SaveFile(path, sink) != 1) std::abort();
  });
  // The loaded dictionary is destroyed outside the timed part.
  std::size_t loadedKeys = 0;
  double load = 1e300;
  for (int i = 0; i < repeats; ++i) {
    auto loaded = std::make_unique<CTelDataBase>();
    const auto start = std::chrono::steady_clock::now();
    if (loaded->LoadFile(path, sink) != 1) std::abort();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    load = std::min(load, took.count());
    loadedKeys = loaded->m_Map.GetCount();
  }

  std::printf("keys %zu, values %zu, file %.1f MB\n", db.m_Map.GetCount(), values,
              static_cast<double>(bytes.size()) / 1e6);
  std::printf("%-26s %10s %10s\n", "", "ms", "ratio");
  std::printf("%-26s %10.2f %10s\n", "copy (read + write)", copyPlain * 1e3, "1.00");
  std::printf("%-26s %10.2f %10.2f\n", "copy + fsync", copySynced * 1e3, copySynced / copyPlain);
  std::printf("%-26s %10.2f %10.2f  (%.2f x copy + fsync)\n", "save (temp, fsync, rename)", save * 1e3,
              save / copyPlain, save / copySynced);
  std::printf("%-26s %10.2f %10.2f  (%zu keys read; target under 5)\n", "load", load * 1e3, load / copyPlain,
              loadedKeys);
  return loadedKeys == db.m_Map.GetCount() ? 0 : 1;
}
