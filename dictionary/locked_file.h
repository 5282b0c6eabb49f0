// Files opened "without sharing". Linux has no mandatory sharing modes, so an
// open file holds an exclusive advisory lock (flock) for as long as the system
// works on it: another Numora process that wants the same file fails to open
// it, as it would on a platform that denies sharing.
#pragma once

#include <string>

namespace numora {

class CLockedFile {
 public:
  enum class Mode { kRead, kWriteNew };

  CLockedFile() = default;
  CLockedFile(const CLockedFile&) = delete;
  CLockedFile& operator=(const CLockedFile&) = delete;
  ~CLockedFile() { Close(); }

  // Opens `path` and takes the lock without waiting. kRead opens an existing
  // file read-only; kWriteNew creates the file or empties an existing one.
  // False when the file cannot be opened or another process holds the lock.
  bool Open(const std::string& path, Mode mode);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  int Descriptor() const { return m_fd; }

  // Reads everything from the current position to the end of the file into
  // `out` (replacing it). False on a read error; `out` then holds nothing.
  bool ReadAll(std::string& out);

 private:
  int m_fd = -1;
};

// Reads a whole file under the lock. False, with `out` empty, when it cannot
// be opened, is locked by another process, or a read fails part-way.
bool ReadWholeFile(const std::string& path, std::string& out);

}  // namespace numora
