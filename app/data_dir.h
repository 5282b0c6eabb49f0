// Where the program keeps its data: the directory it works in.
#pragma once

#include <string>

namespace numora {
// Makes `dir` the current directory, creating it when missing and seeding a new or empty one with the
// installed sample data; false with a one-line reason in `error` when it cannot.
bool EnterDataDir(const std::string& dir, std::string& error);
// The per-user data directory: $XDG_DATA_HOME/numora, or ~/.local/share/numora.
std::string UserDataDir();
// The installed help pages (<prefix>/share/numora/help beside the program's
// <prefix>/bin); empty when the program does not run from an installation.
std::string InstalledHelpDir();
}
