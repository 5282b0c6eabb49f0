// Entering a data directory: Numora reads its sources and help pages from the
// current directory, so a per-user (or named) data directory is made current
// before anything is read. A directory that is new or empty is first filled
// with the sample data installed beside the program; one that holds anything
// at all is never touched, so a user's own files survive upgrades.
#include "data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace numora {
namespace {

std::string Reason(std::string_view what, const fs::path& path, const std::error_code& ec) {
  return std::string(what) + " " + path.string() + ": " + ec.message();
}

// `path` without "." and ".." steps and without a trailing separator.
fs::path NormalPath(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  if (normal.filename().empty() && normal != normal.root_path()) normal = normal.parent_path();
  return normal;
}

// The installed sample: <prefix>/share/numora for a program in <prefix>/bin.
// Empty when the program does not run from such a layout (a build tree).
fs::path FindSampleDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.is_absolute()) return {};
  const fs::path sample = exe.parent_path().parent_path() / "share" / "numora";
  if (!fs::is_directory(sample, ec)) return {};
  return NormalPath(sample);
}

// Whether `path` is `dir` itself or lies below it (both absolute and normal).
bool IsWithin(const fs::path& path, const fs::path& dir) {
  auto p = path.begin();
  for (auto d = dir.begin(); d != dir.end(); ++d, ++p)
    if (p == path.end() || *p != *d) return false;
  return true;
}

// Copies every entry of `sample` into the existing, empty `dir`. On failure
// whatever was copied is removed again, so the directory is left empty and a
// later start seeds it afresh instead of finding half a sample. Messages name
// `shown`, the directory the user asked for.
bool SeedInPlace(const fs::path& dir, const fs::path& shown, const fs::path& sample, std::string& error) {
  std::vector<fs::path> copied;
  std::error_code ec;
  for (fs::directory_iterator it(sample, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path target = dir / it->path().filename();
    copied.push_back(target);
    fs::copy(it->path(), target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
      error = Reason("cannot copy " + it->path().string() + " into", shown, ec);
      break;
    }
  }
  if (ec && error.empty()) error = Reason("cannot read the sample data in", sample, ec);
  if (!ec) return true;
  std::error_code ignored;
  for (const fs::path& p : copied) fs::remove_all(p, ignored);
  return false;
}

// Creates the missing `dir` already seeded: the sample is copied into a
// hidden directory beside it, which is then renamed to `dir` in one step. A
// failure or a crash part-way therefore never leaves a half-filled `dir`.
// When another process creates `dir` meanwhile, that one is kept.
bool CreateSeeded(const fs::path& dir, const fs::path& sample, std::string& error) {
  std::error_code ec;
  const fs::path parent = dir.parent_path();
  fs::create_directories(parent, ec);
  if (ec) {
    error = Reason("cannot create", parent, ec);
    return false;
  }
  fs::path staging;
  for (unsigned n = 0;; ++n) {
    std::string name = ".";
    name.append(dir.filename().string()).append(".seeding-").append(std::to_string(getpid()));
    name.append("-").append(std::to_string(n));
    staging = parent / name;
    if (fs::create_directory(staging, ec)) break;
    if (ec || n == 100) {
      error = Reason("cannot create", dir, ec ? ec : std::make_error_code(std::errc::file_exists));
      return false;
    }
  }
  std::error_code ignored;
  if (!SeedInPlace(staging, dir, sample, error)) {
    fs::remove_all(staging, ignored);
    return false;
  }
  fs::rename(staging, dir, ec);
  if (!ec) return true;
  fs::remove_all(staging, ignored);
  if (fs::is_directory(dir, ignored)) return true;
  error = Reason("cannot create", dir, ec);
  return false;
}

// Makes sure `dir` (absolute) exists, seeding it when it is new or empty and
// a sample is installed.
bool PrepareDataDir(const fs::path& dir, std::string& error) {
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    error = Reason("cannot use", dir, ec);
    return false;
  }
  const bool exists = fs::exists(status);
  if (exists && !fs::is_directory(status)) {
    error = dir.string() + " is not a directory";
    return false;
  }
  // A directory that cannot be listed counts as holding something.
  if (exists && (!fs::is_empty(dir, ec) || ec)) return true;

  // A new directory is created under its plain name ("a/./b/" is "a/b").
  const fs::path plain = NormalPath(dir);
  const fs::path sample = FindSampleDir();
  // Never seed the sample into itself (`--data-dir` naming a folder below it).
  const bool seed = !sample.empty() && !IsWithin(plain, sample);
  if (exists) return !seed || SeedInPlace(dir, dir, sample, error);
  if (seed) return CreateSeeded(plain, sample, error);
  fs::create_directories(plain, ec);
  if (ec) {
    error = Reason("cannot create", plain, ec);
    return false;
  }
  return true;
}

// The home directory: $HOME, or the password database's entry for this user.
std::string HomeDir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

}  // namespace

bool EnterDataDir(const std::string& dir, std::string& error) {
  error.clear();
  if (dir.empty()) {
    error = "no data directory given";
    return false;
  }
  std::error_code ec;
  const fs::path path = fs::absolute(dir, ec);
  if (ec) {
    error = Reason("cannot use", dir, ec);
    return false;
  }
  if (!PrepareDataDir(path, error)) return false;
  fs::current_path(path, ec);
  if (ec) {
    error = Reason("cannot enter", path, ec);
    return false;
  }
  return true;
}

std::string UserDataDir() {
  // Relative values are invalid by the XDG rules and are ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
    return (fs::path(xdg) / "numora").string();
  const std::string home = HomeDir();
  if (home.empty()) return {};
  return (fs::path(home) / ".local" / "share" / "numora").string();
}

std::string InstalledHelpDir() {
  const fs::path sample = FindSampleDir();
  std::error_code ec;
  if (sample.empty() || !fs::is_directory(sample / "help", ec)) return {};
  return (sample / "help").string();
}

}  // namespace numora
