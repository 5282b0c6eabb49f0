// What every fuzz target needs beside the code under test: a check that stops
// the run with a readable reason (the fuzzer keeps the input that broke it),
// a scratch directory in memory for the readers that only take file names, a count of
// the bytes the heap holds, and a cheap repeatable choice drawn from the input.
#pragma once

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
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
// for the readers that take a file name. Its files live in memory: each name
// is a link, made once, to a memory file (memfd) that every later Write
// fills anew, so an input costs no file on disk (a disk file emptied and
// written again is flushed to the device on close, hundreds of times a
// second). The readers open the name as they would any file: the link leads
// to the same memory file, a regular file that takes their locks.
class ScratchDir {
 public:
  static const ScratchDir& Get() {
    static ScratchDir dir;
    return dir;
  }
  // Writes `bytes` as the file `name` in the directory; returns its path.
  std::string Write(std::string_view name, std::string_view bytes) const {
    const std::string path = File(name);
    auto [at, added] = m_files.try_emplace(path, -1);
    if (added) {
      at->second = ::memfd_create("numora-fuzz", MFD_CLOEXEC);
      FUZZ_CHECK(at->second >= 0, "a memory file can be made");
      std::error_code ec;
      std::filesystem::remove(path, ec);
      std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(at->second), path, ec);
      FUZZ_CHECK(!ec, "the scratch file's name can be linked to its memory file");
    }
    const int fd = at->second;
    FUZZ_CHECK(::ftruncate(fd, 0) == 0, "the scratch file can be emptied");
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      FUZZ_CHECK(n > 0, "the scratch file is written whole");
      done += static_cast<std::size_t>(n);
    }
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
    for (const auto& [path, fd] : m_files) ::close(fd);
    std::error_code ec;
    std::filesystem::remove_all(m_strPath, ec);
  }
  std::string m_strPath;
  mutable std::map<std::string, int> m_files;  // path: its memory file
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
