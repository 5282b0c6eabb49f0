// numora: the desktop window.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if NUMORA_HAVE_X11
#include <X11/Xlib.h>
#endif

#include "command_line.h"
#include "data_dir.h"
#include "numora_app.h"
#include "string_table.h"

namespace {

// Whether a window can be shown at all; Qt would otherwise abort with its
// own message.
bool HasDisplay(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // Only the exact spelling "-platform" counts here; its value is not looked at, and no display
    // is probed.
    if (arg == "-platform") return true;  // the caller chose the platform
  }
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // The rfind at position 0 is a prefix test: "offscreen" returns true at once, while "xcb" goes
  // on to the DISPLAY check below.
  if (platform != nullptr && platform[0] != '\0' && std::string(platform).rfind("xcb", 0) != 0) return true;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Wayland counts only while QT_QPA_PLATFORM is unset; set but empty, it still leaves the
  // decision to DISPLAY.
  if (wayland != nullptr && wayland[0] != '\0' && platform == nullptr) return true;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') return false;
#if NUMORA_HAVE_X11
  // DISPLAY can name a server that does not answer, so a connection is tried and closed again at
  // once.
  Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) return false;
  XCloseDisplay(x);
#endif
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const numora::CCommandLine line = numora::ParseCommandLine(args);
  // Errors, help and version are answered before the display check, so they work in a plain
  // terminal too.
  if (!line.strError.empty()) {
    std::fprintf(stderr, "numora: %s (see numora --help)\n", line.strError.c_str());
    return 2;
  }
  if (line.bHelp) {
    std::fputs(numora::UsageText().c_str(), stdout);
    return 0;
  }
  if (line.bVersion) {
    std::printf("numora %s\n", NUMORA_VERSION);
    return 0;
  }
  if (!HasDisplay(args)) {
    std::fprintf(stderr, "numora: no graphical display to show the window on; numora-cli works without one\n");
    return 2;
  }
  if (!line.strDataDir.empty()) {
    std::string error;
    if (!numora::EnterDataDir(line.strDataDir, error)) {
      std::fprintf(stderr, "numora: %s\n", error.c_str());
      return 2;
    }
  }
  // QApplication keeps references to argc and argv and removes the options it handles itself; args
  // was copied earlier and still holds them.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(numora::strings::LoadString(numora::strings::AFX_IDS_APP_TITLE)));
  QApplication::setApplicationVersion(NUMORA_VERSION);
  return numora::RunNumora(app, line.strFileName);
}
