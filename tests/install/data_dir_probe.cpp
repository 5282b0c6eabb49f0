// Runs EnterDataDir as the application does, from wherever this program has
// been copied to, so that the tests can place it in a made-up install tree
// (<prefix>/bin beside <prefix>/share/numora). Prints the directory it ended
// in, or the reason it could not.
#include <filesystem>
#include <iostream>
#include <string>

#include "data_dir.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: numora_data_dir_probe DIR\n";
    return 2;
  }
  std::string error;
  if (!numora::EnterDataDir(argv[1], error)) {
    std::cerr << error << "\n";
    return 1;
  }
  std::cout << std::filesystem::current_path().string() << "\n";
  return 0;
}
