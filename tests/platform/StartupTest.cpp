// runApplication end to end on the offscreen platform: exit codes, the offscreen fallback and a
// clean end on SIGTERM. Each case starts its own QApplication through runApplication.
#include <gtest/gtest.h>
#include <signal.h>

#include <QTimer>
#include <cstdlib>

#include "platform/qt/CommandLine.h"
#include "platform/qt/QtApplication.h"
#include "support/StubDelegate.h"

namespace lumiwand::qt {
namespace {

using lumiwand::testing::StubDelegate;

int run(std::vector<std::string> arguments, const ControllerFactory& factory) {
  arguments.insert(arguments.begin(), "lumiwand");
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return runApplication(static_cast<int>(arguments.size()), argv.data(), factory);
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  ControllerFactory countingFactory() {
    return [this](Desktop&, const LaunchOptions& options) {
      ++factoryCalls;
      given = options;
      return ControllerOrError{std::make_unique<StubDelegate>(), {}};
    };
  }
  int factoryCalls = 0;
  LaunchOptions given;
};

TEST_F(StartupTest, RefusedControllerEndsWithItsMessageAndTheUsageCode) {
  ::testing::internal::CaptureStderr();
  const int code = run({}, [](Desktop&, const LaunchOptions&) {
    return ControllerOrError{nullptr, "motion.txt:3: expected three numbers"};
  });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, kUsageExitCode);
  EXPECT_NE(err.find("lumiwand: motion.txt:3: expected three numbers\n"), std::string::npos) << err;
}

TEST_F(StartupTest, BadOptionEndsBeforeTheControllerExists) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({"--no-such-option"}, countingFactory()), kUsageExitCode);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no-such-option"), std::string::npos) << err;
  EXPECT_EQ(factoryCalls, 0);
}

TEST_F(StartupTest, VersionPrintsAndEndsSuccessfully) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run({"--version"}, countingFactory()), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "lumiwand 1.0.0\n");
  EXPECT_EQ(factoryCalls, 0);
}

TEST_F(StartupTest, WithoutADisplayFallsBackToOffscreenAndSaysSo) {
  ::unsetenv("QT_QPA_PLATFORM");
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({"--version"}, countingFactory()), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("offscreen"), std::string::npos) << err;
  EXPECT_EQ(std::string(std::getenv("QT_QPA_PLATFORM")), "offscreen");
}

TEST_F(StartupTest, SigtermEndsTheEventLoopCleanly) {
  const int code = run({"--verbose"}, [this](Desktop&, const LaunchOptions& options) {
    ++factoryCalls;
    given = options;
    auto stub = std::make_unique<StubDelegate>();
    stub->onAwake = [] { QTimer::singleShot(0, [] { ::raise(SIGTERM); }); };
    return ControllerOrError{std::move(stub), {}};
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(factoryCalls, 1);
  EXPECT_TRUE(given.verbose);
}

}  // namespace
}  // namespace lumiwand::qt
