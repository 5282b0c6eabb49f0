// numora-cli's import and serve, in the program that starts for every
// command. Their libraries (spreadsheets, zip, HTTP with its TLS) take
// longer to load than a lookup or a harvest of a small file takes to run,
// and every command would load them at its start. So they are linked into
// a second build of the same program, the whole program, which this one
// becomes for them: the same command line, standard streams, environment
// and process, as git hands its commands on.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli_commands.h"

namespace numora::cli {

namespace {

// Where the whole program lies from this one: beside the build tree's
// numora-cli as it lies beside /usr/bin/numora-cli once installed. Only
// this program's own location decides it, never the command line or the
// environment.
constexpr const char* kWholeProgramFromHere = "/../libexec/numora/numora-cli";

[[noreturn]] void BecomeWholeProgram() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    std::fprintf(stderr, "numora-cli: cannot find where numora-cli lies: %s\n", std::strerror(errno));
    std::exit(kExitUsage);
  }
  std::string path(self, static_cast<std::size_t>(n));
  path.erase(path.rfind('/'));
  path += kWholeProgramFromHere;
  std::fflush(nullptr);
  execv(path.c_str(), KeptCommandLine());
  std::fprintf(stderr, "numora-cli: cannot start '%s': %s\n", path.c_str(), std::strerror(errno));
  std::exit(kExitUsage);
}

}  // namespace

std::string ImportHelp() { BecomeWholeProgram(); }
int RunImport(const Args&) { BecomeWholeProgram(); }
std::string ServeHelp() { BecomeWholeProgram(); }
int RunServe(const Args&) { BecomeWholeProgram(); }

}  // namespace numora::cli
