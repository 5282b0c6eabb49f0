// Files opened "without sharing". Linux has no mandatory sharing modes, so an
// open file holds an advisory lock (flock) for as long as the system works on
// it, taken without waiting: a file that another Numora process is writing
// cannot be read, and a file being read cannot be written or replaced. Readers
// share their lock with each other: two instances starting at once must both
// read carrier.txt, or the second would take it for missing and load the
// dictionary files instead of building.
#pragma once

#include <string>

namespace numora {

class CLockedFile {
 public:
  // kRead: an existing file, read-only, lock shared with other readers.
  // kReadExclusive: the same, but excluding readers too.
  // kWriteNew: created or emptied, write-only, exclusive.
  enum class Mode { kRead, kReadExclusive, kWriteNew };

  CLockedFile() = default;
  CLockedFile(const CLockedFile&) = delete;
  CLockedFile& operator=(const CLockedFile&) = delete;
  ~CLockedFile() { Close(); }

  // Opens `path` and takes the lock without waiting. False when the file
  // cannot be opened or another process holds a lock that excludes this one.
  bool Open(const std::string& path, Mode mode);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  int Descriptor() const { return m_fd; }
  // Takes over an open descriptor and locks it; false (and the descriptor
  // closed) when another process holds the lock.
  bool Adopt(int fd);

  // Reads everything from the current position to the end of the file into
  // `out` (replacing it). False on a read error; `out` then holds nothing.
  bool ReadAll(std::string& out);

 private:
  int m_fd = -1;
};

// A file that replaces its target only when complete. Open locks the target
// (if it exists) as CLockedFile does and creates a locked temporary file
// beside it; the caller writes through Descriptor(); Commit flushes the bytes
// to the device, renames the temporary file over the target and flushes the
// directory. Until Commit succeeds the target is untouched, and a temporary
// file that is abandoned (or whose commit fails) is removed.
class CReplacingFile {
 public:
  CReplacingFile() = default;
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;
  ~CReplacingFile() { Abandon(); }

  // False when the directory cannot take a new file or another process holds
  // the target.
  bool Open(const std::string& target);
  int Descriptor() const { return m_temp.Descriptor(); }
  const std::string& TempPath() const { return m_strTempPath; }
  // True when the target now holds exactly the bytes written.
  bool Commit();
  void Abandon();

 private:
  CLockedFile m_target;
  CLockedFile m_temp;
  std::string m_strTarget;
  std::string m_strTempPath;
};

// Reads a whole file under the lock. False, with `out` empty, when it cannot
// be opened, is locked by another process, or a read fails part-way.
bool ReadWholeFile(const std::string& path, std::string& out);

}  // namespace numora
