#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "platform/qt/QtDesktop.h"
#include "tests/support/SilentPlayer.h"

namespace lumiwand::testing {

// A fixture with the real Qt desktop, its preferences kept in a folder of the test's own (so no
// test reads or writes the user's) and its sounds going nowhere.
class SilentDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.isValid());
    ::setenv("XDG_CONFIG_HOME", config.path().toStdString().c_str(), 1);
    qt::DesktopOptions options;
    options.makePlayer = [](const std::string&, auto) { return std::make_unique<SilentPlayer>(); };
    desktop = std::make_unique<qt::QtDesktop>(options);
  }

  QTemporaryDir config;
  std::unique_ptr<qt::QtDesktop> desktop;
};

}  // namespace lumiwand::testing
