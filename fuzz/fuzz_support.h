// What every fuzz target needs beside the code under test: a check that stops
// the run with a readable reason (the fuzzer keeps the input that broke it),
// a scratch directory in memory for the readers that only take file names, a count of
// the bytes the heap holds, and a cheap repeatable choice drawn from the input.
#pragma once

#include <fcntl.h>
#include <linux/magic.h>
#include <malloc.h>
#include <sys/statfs.h>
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
// for the readers that take a file name. Its files live in memory, so an
// input costs no file on disk (a disk file emptied and written again is
// flushed to the device on close, hundreds of times a second). On a tmpfs
// (the temporary folder, or else Linux's /dev/shm) its files are ordinary
// files; elsewhere each name is a link, made once, to a memory file
// (memfd), which costs a reader's open twice as much (the link through
// /proc is resolved each time). Either way the file is made once and every
// later Write fills it anew through the descriptor kept for it, and the
// readers open the name as they would any file: a regular file that takes
// their locks.
class ScratchDir {
 public:
  static const ScratchDir& Get() {
    static ScratchDir dir;
    return dir;
  }
  // Writes `bytes` as the file `name` in the directory (its folder made
  // first); returns its path, which stays valid. Nothing in the directory
  // writes its files but this, so a file that already holds `bytes` (an
  // empty source, the part of an input a mutation left alone) is not written
  // again: each write is two calls into the kernel, and inputs come by the
  // thousand a second.
  const std::string& Write(std::string_view name, std::string_view bytes) const {
    auto at = m_files.find(name);
    if (at == m_files.end()) {
      ScratchFile file;
      file.path = File(name);
      const std::size_t slash = file.path.rfind('/');
      if (slash > m_strPath.size()) {
        MakeDir(std::string_view(file.path).substr(m_strPath.size() + 1, slash - m_strPath.size() - 1));
      }
      if (m_bInTmpfs) {
        file.fd = ::open(file.path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        FUZZ_CHECK(file.fd >= 0, "a scratch file can be made");
      } else {
        file.fd = ::memfd_create("numora-fuzz", MFD_CLOEXEC);
        FUZZ_CHECK(file.fd >= 0, "a memory file can be made");
        std::error_code ec;
        std::filesystem::remove(file.path, ec);
        std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(file.fd), file.path, ec);
        FUZZ_CHECK(!ec, "the scratch file's name can be linked to its memory file");
      }
      at = m_files.emplace(std::string(name), std::move(file)).first;
    } else if (at->second.bytes == bytes) {
      return at->second.path;
    }
    ScratchFile& file = at->second;
    FUZZ_CHECK(::ftruncate(file.fd, 0) == 0, "the scratch file can be emptied");
    file.bytes.clear();  // should a write fail, the next one is made in full
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::pwrite(file.fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      FUZZ_CHECK(n > 0, "the scratch file is written whole");
      done += static_cast<std::size_t>(n);
    }
    file.bytes.assign(bytes);
    return file.path;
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
  struct ScratchFile {
    std::string path;   // its name
    int fd = -1;        // the file, open for writing
    std::string bytes;  // what the file holds
  };

  // The temporary folder when it is a tmpfs; else, unless TMPDIR names the
  // folder to use, /dev/shm when that is one; else the temporary folder with
  // links to memory files.
  ScratchDir() {
    auto isTmpfs = [](const std::string& dir) {
      struct statfs fs {};
      return ::statfs(dir.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC;
    };
    const std::string temp = std::filesystem::temp_directory_path().string();
    const char* chosen = std::getenv("TMPDIR");
    std::string base = temp;
    m_bInTmpfs = isTmpfs(temp);
    if (!m_bInTmpfs && (chosen == nullptr || *chosen == '\0') && isTmpfs("/dev/shm")) {
      base = "/dev/shm";
      m_bInTmpfs = true;
    }
    std::string pattern = base + "/numora-fuzz-XXXXXX";
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "a scratch directory can be made");
    m_strPath = pattern;
  }
  ~ScratchDir() {
    for (const auto& [name, file] : m_files) ::close(file.fd);
    std::error_code ec;
    std::filesystem::remove_all(m_strPath, ec);
  }
  std::string m_strPath;
  bool m_bInTmpfs = false;  // ordinary files on a tmpfs, not links to memory files
  mutable std::map<std::string, ScratchFile, std::less<>> m_files;  // by name in the directory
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
