// runApplication end to end on the offscreen platform: exit codes, the offscreen fallback, what
// answers before the application object exists, and how SIGTERM and SIGINT end it before and
// after the event loop runs. Each case starts its own QApplication through runApplication.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/qt/CommandLine.h"
#include "platform/qt/startup/QtApplication.h"
#include "tests/support/StubDelegate.h"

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

// Every refused start reads the same on standard error: the problem on one line after the
// program's name, then the pointer to --help; and ends with the usage code before the
// controller exists.
struct RefusedStartCase {
  const char* name;
  std::vector<std::string> arguments;  // "@" stands for an empty temporary folder
  const char* problem;                 // the first line after "lumiwand: "; "@" as above
};

void PrintTo(const RefusedStartCase& c, std::ostream* os) { *os << c.name; }

class RefusedStartTest : public StartupTest,
                         public ::testing::WithParamInterface<RefusedStartCase> {};

// The last `count` lines of a captured stream: what the environment says first (Qt about its
// runtime folder, the sound server) is not the start's to word.
std::string lastLines(const std::string& text, int count) {
  std::size_t at = text.size();
  for (int line = 0; line <= count && at != std::string::npos && at > 0; ++line) {
    at = text.rfind('\n', at - 1);
  }
  return at == std::string::npos ? text : text.substr(at + 1);
}

std::string withFolder(std::string text, const std::string& folder) {
  for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + folder.size())) {
    text.replace(at, 1, folder);
  }
  return text;
}

TEST_P(RefusedStartTest, SaysWhatIsWrongAndWhereHelpIs) {
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  const std::string folder = empty.path().toStdString();
  std::vector<std::string> arguments;
  for (const std::string& argument : GetParam().arguments) {
    arguments.push_back(withFolder(argument, folder));
  }
  ::testing::internal::CaptureStderr();
  const int code = run(arguments, countingFactory());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, kUsageExitCode);
  EXPECT_EQ(lastLines(err, 2), "lumiwand: " + withFolder(GetParam().problem, folder) +
                                   "\nTry 'lumiwand --help' for more information.\n");
  EXPECT_EQ(factoryCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedStartTest,
    ::testing::Values(
        RefusedStartCase{"UnknownShortOption", {"-V"}, "unknown option '-V'"},
        RefusedStartCase{"UnknownLongOption", {"--bogus"}, "unknown option '--bogus'"},
        RefusedStartCase{"MissingValue", {"--replay"}, "missing value after '--replay'"},
        RefusedStartCase{"MissingReplayFile",
                         {"--replay", "@/none.motion"},
                         "--replay: no such file: \"@/none.motion\""},
        RefusedStartCase{"SoundsFolderWithNoSound",
                         {"--sounds", "@"},
                         "--sounds: \"@\" holds none of the 20 sounds (start0.wav or .ogg, "
                         "idle0, ...)"}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(StartupTest, RefusedControllerReadsLikeARefusedOption) {
  ::testing::internal::CaptureStderr();
  const int code = run({}, [](Desktop&, const LaunchOptions&) {
    return ControllerOrError{nullptr, "--sensor: no accelerometer named \"pad\""};
  });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, kUsageExitCode);
  EXPECT_EQ(lastLines(err, 2),
            "lumiwand: --sensor: no accelerometer named \"pad\"\n"
            "Try 'lumiwand --help' for more information.\n");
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
  EXPECT_EQ(run({},
                [](Desktop&, const LaunchOptions&) {
                  return ControllerOrError{nullptr, "refused once the window exists"};
                }),
            kUsageExitCode);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("offscreen"), std::string::npos) << err;
  EXPECT_EQ(std::string(std::getenv("QT_QPA_PLATFORM")), "offscreen");
}

// The X11 platform aborts the process when it finds no display: a run that gets through
// answered without creating the application object.
TEST_F(StartupTest, HelpAndVersionAnswerWithoutADisplay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* option;
    const char* expected;
  };
  for (const Case& c :
       {Case{"--version", "lumiwand 1.0.0\n"}, Case{"--help", "Usage: lumiwand "}}) {
    EXPECT_EXIT(
        {
          ::unsetenv("DISPLAY");
          ::unsetenv("WAYLAND_DISPLAY");
          ::setenv("QT_QPA_PLATFORM", "xcb", 1);
          ::testing::internal::CaptureStdout();
          const int code = run({c.option}, countingFactory());
          const std::string out = ::testing::internal::GetCapturedStdout();
          const bool answered = code == 0 && out.starts_with(c.expected) && factoryCalls == 0;
          std::fprintf(stderr, "%s", answered ? "answered\n" : ("wrong answer: " + out).c_str());
          std::fflush(stderr);
          // Without exit handlers: a leak checker's verdict on Qt's statics is not the question.
          std::_Exit(answered ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "answered")
        << c.option;
  }
}

// Start-up can wait in calls that a handler cannot cut short; a quit signal then must still end
// the process rather than wait for an event loop that has not started.
TEST_F(StartupTest, QuitSignalDuringStartUpEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr unsigned kStuckSeconds = 20;
  for (const int number : {SIGTERM, SIGINT}) {
    EXPECT_EXIT(
        {
          run({}, [number](Desktop&, const LaunchOptions&) {
            ::raise(number);
            // Stuck as a start-up waiting on something that never answers; the alarm only
            // bounds the test when the signal did not end the process.
            ::alarm(kStuckSeconds);
            int never[2];
            if (::pipe(never) == 0) {
              char byte;
              [[maybe_unused]] const auto got = ::read(never[0], &byte, 1);
            }
            return ControllerOrError{nullptr, "start-up went on after the signal"};
          });
          std::_Exit(0);
        },
        ::testing::KilledBySignal(number), "")
        << strsignal(number);
  }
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
