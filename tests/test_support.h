// Helpers shared by the tests: scratch directories, small files written by
// the test itself, and how the core's values print in failure messages.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <string>
#include <ostream>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "value_list.h"

namespace numora {

inline void PrintTo(const CValueList& list, std::ostream* os) {
  *os << "{";
  const char* sep = " ";
  for (std::string_view v : list) {
    *os << sep << '"' << v << '"';
    sep = ", ";
  }
  *os << " }";
}

}  // namespace numora

namespace numora::test {

// A repeatable stream of random texts for tests that compare two ways of
// doing the same thing: each text has a length below `maxLength` and bytes
// drawn from `alphabet`.
class RandomTexts {
 public:
  explicit RandomTexts(uint32_t seed) : m_state(seed) {}
  std::string Next(std::string_view alphabet, std::size_t maxLength) {
    std::string text(Draw() % maxLength, '\0');
    for (char& c : text) c = alphabet[Draw() % alphabet.size()];
    return text;
  }

 private:
  uint32_t Draw() {
    m_state = m_state * 1103515245u + 12345u;
    return m_state >> 16;
  }
  uint32_t m_state;
};

// A fresh directory under the system's temporary directory, removed with the
// object.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "numora-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    m_path = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  std::string File(std::string_view name) const { return (m_path / name).string(); }

  // Writes `bytes` exactly as given; returns the file's path.
  std::string Write(std::string_view name, std::string_view bytes) const {
    const std::string path = File(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

 private:
  std::filesystem::path m_path;
};

// The names of the files in a scratch directory, sorted.
inline std::vector<std::string> FileNames(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `work` in a child process, which a hang of more than `seconds` ends;
// returns the child's exit status, or 128 plus the signal that ended it.
inline int RunInChild(const std::function<int()>& work, unsigned seconds = 60) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(seconds);
    ::_exit(work());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Makes this process an ordinary user: nobody (uid and gid 65534) when it
// runs as root, for root may write anything. False when the user could not
// be changed. Only for a child process: there is no way back.
inline bool BecomeOrdinaryUser() {
  return ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
}

// Runs `work` in a child process as an ordinary user (BecomeOrdinaryUser).
// Returns the child's exit status (as RunInChild); 77 when the user could
// not be changed, or cannot reach the scratch folders (a TMPDIR inside a
// folder of root's alone): a test that went on would fail, or pass on a
// refusal that was not the one it meant. Whatever the child must reach in
// its scratch folder has to be open to that user.
inline int RunAsOrdinaryUser(const std::function<int()>& work, unsigned seconds = 60,
                             const std::function<int(const std::function<int()>&, unsigned)>& run = RunInChild) {
  return run(
      [&] {
        if (!BecomeOrdinaryUser()) return 77;
        std::error_code ec;
        const std::filesystem::path scratch = std::filesystem::temp_directory_path(ec);
        if (ec || ::access(scratch.c_str(), X_OK) != 0) return 77;
        return work();
      },
      seconds);
}

// Limits this process's address space to what it uses now plus `more`
// bytes, so that a larger allocation fails; false when that cannot be done.
inline bool LimitAddressSpace(std::size_t more) {
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + more;
  const rlimit rl{limit, limit};
  return pages != 0 && ::setrlimit(RLIMIT_AS, &rl) == 0;
}

// `arg` as one word of a POSIX shell command line, whatever it holds: the
// scratch folders sit wherever TMPDIR says, spaces and quotes included.
inline std::string ShellQuote(std::string_view arg) {
  std::string quoted = "'";
  for (char c : arg) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

// Bytes from a hex string such as "FF FE 00"; spaces are ignored.
inline std::string Hex(std::string_view hex) {
  std::string out;
  int nibbles = 0;
  unsigned value = 0;
  for (char c : hex) {
    unsigned v;
    if (c >= '0' && c <= '9') v = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') v = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v = static_cast<unsigned>(c - 'A' + 10);
    else continue;
    value = value * 16 + v;
    if (++nibbles == 2) {
      out.push_back(static_cast<char>(value));
      nibbles = 0;
      value = 0;
    }
  }
  return out;
}

}  // namespace numora::test
