// The GUI tests run on Qt's offscreen platform: real widgets, no display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

#include <filesystem>

#include "test_support.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt and fontconfig read the user's font settings and caches from the home
  // and XDG folders, and Qt makes /tmp/runtime-$USER when XDG_RUNTIME_DIR is
  // unset: the tests get folders of their own instead, so that what a user
  // has set up neither changes the window nor is changed by the tests.
  const numora::test::ScratchDir home;
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
    const std::filesystem::path folder = home.Path() / name;
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    qputenv(name, folder.string().c_str());
  }
  qputenv("HOME", home.Path().string().c_str());
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
