// What every fuzz target needs beside the code under test: a check that stops
// the run with a readable reason (the fuzzer keeps the input that broke it),
// a scratch directory for the readers that only take file names, a count of
// the bytes the heap holds, and a cheap repeatable choice drawn from the input.
#pragma once

#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace numora::fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "fuzz: invariant broken: %s (%s:%d)\n", what, file, line);
  std::abort();
}

}  // namespace numora::fuzz

// Stops the run when `cond` is false. `what` says, in a few words, what
// should have held.
#define FUZZ_CHECK(cond, what)                                     \
  do {                                                             \
    if (!(cond)) ::numora::fuzz::Fail((what), __FILE__, __LINE__); \
  } while (0)

// Under AddressSanitizer the heap is the sanitizer's, and only it can say how
// much is in use; without it glibc's counters do.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace numora::fuzz {

// Bytes currently allocated on the heap, the process's whole heap.
inline std::size_t AllocatedBytes() {
  if (__sanitizer_get_current_allocated_bytes != nullptr) return __sanitizer_get_current_allocated_bytes();
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// A directory of the process's own, made on first use and removed at exit,
// for the readers that take a file name.
class ScratchDir {
 public:
  static const ScratchDir& Get() {
    static ScratchDir dir;
    return dir;
  }
  // Writes `bytes` as the file `name` in the directory; returns its path.
  std::string Write(std::string_view name, std::string_view bytes) const {
    const std::string path = File(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr, "the scratch file can be written");
    // An empty view may hold no pointer at all, which fwrite must not be given.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    FUZZ_CHECK(std::fclose(f) == 0 && ok, "the scratch file is written whole");
    return path;
  }
  std::string File(std::string_view name) const { return m_strPath + "/" + std::string(name); }
  // Makes the directory `name` inside it, if it is not there; returns its path.
  std::string MakeDir(std::string_view name) const {
    const std::string path = File(name);
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    FUZZ_CHECK(!ec, "a scratch subdirectory can be made");
    return path;
  }
  const std::string& Path() const { return m_strPath; }

 private:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "numora-fuzz-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "a scratch directory can be made");
    m_strPath = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_strPath, ec);
  }
  std::string m_strPath;
};

// A small repeatable stream of numbers seeded from the input, for choices the
// input should steer without a format of its own (chunk sizes, say).
class InputChoices {
 public:
  explicit InputChoices(std::string_view data) {
    for (unsigned char c : data) m_state = (m_state ^ c) * 0x100000001B3ull;  // FNV-1a
  }
  // A number in 0 .. bound-1 (bound > 0).
  std::size_t Next(std::size_t bound) {
    m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::size_t>((m_state >> 33) % bound);
  }

 private:
  uint64_t m_state = 0xCBF29CE484222325ull;
};

}  // namespace numora::fuzz
