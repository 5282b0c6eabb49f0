// Saving and loading a dictionary file of 1M keys, against a plain copy of
// the same file's bytes (read it whole, write it whole) in the same run. The
// save flushes to the device before its rename, so it is also set against a
// copy that flushes.
//
// Each figure is the best of several runs. "fresh" takes each run in a new
// process, as the load at start-up runs; "warm" repeats it inside one
// process, whose heap already holds the pages of the run before.
//
//   build/bench/files_bench [min-keys] [repeats]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench_support.h"
#include "locked_file.h"
#include "message_sink.h"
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

// One timed run of `what` on the dictionary file `path`. The loaded
// dictionary is destroyed outside the timed part.
double Measure(const std::string& what, const std::string& path) {
  if (what == "copy") return BestSeconds(1, [&] { CopyFile(path, path + ".copy", false); });
  if (what == "copy-sync") return BestSeconds(1, [&] { CopyFile(path, path + ".copy", true); });
  CMessageList sink;
  auto db = std::make_unique<CTelDataBase>();
  const auto start = std::chrono::steady_clock::now();
  if (db->LoadFile(path, sink) != 1) std::abort();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return ReportFromChild(Measure(argv[2], argv[3]));

  const std::size_t minKeys = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 7;
  CTelDataBase db;
  for (uint64_t seed = 1; db.m_Map.GetCount() < minKeys; ++seed) {
    CTextLines lines;
    lines.LoadBytes(MakeSyntheticSource(minKeys - db.m_Map.GetCount() + minKeys / 4, seed));
    db.ImportLines(lines, false);
  }
  std::size_t values = 0;
  db.m_Map.ForEachInBucketOrder([&](std::string_view, const CTelItem& item) { values += item.m_Values.size(); });

  CMessageList sink;
  const std::string path = ScratchFile("database.dat");
  if (db.SaveFile(path, sink) != 1) return 1;
  std::string bytes;
  ReadWholeFile(path, bytes);
  const double save = BestSeconds(repeats, [&] {
    if (db.SaveFile(path, sink) != 1) std::abort();
  });

  std::printf("keys %zu, values %zu, file %.1f MB, best of %d\n", db.m_Map.GetCount(), values,
              static_cast<double>(bytes.size()) / 1e6, repeats);
  std::printf("%-6s %10s %12s %10s %10s %10s\n", "mode", "copy ms", "copy+sync ms", "load ms", "load/copy",
              "save ms");
  for (const bool fresh : {true, false}) {
    auto best = [&](const char* what) {
      return fresh ? BestSecondsInChild(repeats, argv[0], {"--child", what, path})
                   : BestSeconds(repeats, [&] { Measure(what, path); });
    };
    const double copy = best("copy");
    const double copySync = best("copy-sync");
    double load = 1e300;
    for (int i = 0; i < (fresh ? 1 : repeats); ++i) {
      load = std::min(load, fresh ? BestSecondsInChild(repeats, argv[0], {"--child", "load", path}) : Measure("load", path));
    }
    std::printf("%-6s %10.2f %12.2f %10.2f %10.2f %10.2f\n", fresh ? "fresh" : "warm", copy * 1e3, copySync * 1e3,
                load * 1e3, load / copy, save * 1e3);
  }
  return 0;
}
