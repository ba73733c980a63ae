// Two instances of the app on one keyboard LED: the user's level comes back whichever quits
// first, through the record both share in the runtime directory. Each instance is a light client
// of its own on the real sysfs back-end, over a throw-away /sys tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>

#include "backlight/KbLightClient.h"
#include "backlight/LightBackends.h"
#include "backlight/SharedLightLevel.h"
#include "backlight/SysfsLeds.h"
#include "platform/Log.h"
#include "tests/backlight/Polling.h"
#include "tests/fakes/RecordingLog.h"
#include "tests/support/TempSysfs.h"

namespace lumiwand {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using ::testing::ElementsAre;
using testing::eventually;
using ::testing::HasSubstr;

constexpr char kLed[] = "smc::kbd_backlight";
constexpr int kMax = 255;
constexpr int kUsersLevel = 93;
constexpr int kFull = 4095;
constexpr milliseconds kCloseDeadline{1500};

class SharedLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    if (before != nullptr) runtimeBefore_ = before;
    runtime_ = sysfs_.root() / "run-user";
    fs::create_directory(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    sysfs_.addLed(kLed, std::to_string(kMax), kUsersLevel);
  }
  void TearDown() override {
    if (runtimeBefore_) {
      ::setenv("XDG_RUNTIME_DIR", runtimeBefore_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }

  // One instance of the app: its own client, opening the LED through the sysfs back-end.
  std::unique_ptr<KbLightClient> instance() {
    const fs::path root = sysfs_.root();
    return std::make_unique<KbLightClient>([root] { return openSysfsKeyboardLight(root); },
                                           messages_);
  }

  // Asks for a level at once and waits until the LED shows it.
  void show(KbLightClient& light, int level, int deviceLevel) {
    ASSERT_EQ(light.set(level, 0), 1);
    ASSERT_TRUE(eventually([&] { return sysfs_.brightness(kLed) == deviceLevel; }))
        << "the LED shows " << sysfs_.brightness(kLed);
  }

  fs::path recordFile() const {
    KeyboardLed led{kLed, sysfs_.root() / "sys/class/leds" / kLed, kMax};
    return runtime_ / "lumiwand" / sharedLevelFileName(ledIdentity(led));
  }

  testing::TempSysfs sysfs_;
  fs::path runtime_;
  std::optional<std::string> runtimeBefore_;
  testing::RecordingLogSink messages_;
};

class QuitOrder : public SharedLevelTest, public ::testing::WithParamInterface<bool> {};

TEST_P(QuitOrder, TheUsersLevelComesBackWhicheverInstanceQuitsFirst) {
  const bool firstQuitsFirst = GetParam();
  auto first = instance();
  show(*first, 0, 0);  // the start darkens the keyboard
  // The second starts on a keyboard the first has darkened, and flashes it.
  auto second = instance();
  show(*second, kFull, kMax);
  (firstQuitsFirst ? first : second)->close(kCloseDeadline);
  (firstQuitsFirst ? second : first)->close(kCloseDeadline);
  EXPECT_EQ(sysfs_.brightness(kLed), kUsersLevel);

  struct stat record {};
  ASSERT_EQ(::lstat(recordFile().c_str(), &record), 0) << recordFile();
  EXPECT_TRUE(S_ISREG(record.st_mode));
  EXPECT_EQ(record.st_mode & 0777, 0600u);
  struct stat directory {};
  ASSERT_EQ(::lstat((runtime_ / "lumiwand").c_str(), &directory), 0);
  EXPECT_EQ(directory.st_mode & 0777, 0700u);
}

INSTANTIATE_TEST_SUITE_P(Orders, QuitOrder, ::testing::Bool(), [](const auto& order) {
  return std::string(order.param ? "FirstQuitsFirst" : "SecondQuitsFirst");
});

TEST_F(SharedLevelTest, AnInstanceAloneRecordsTheLevelItFindsNotAnOldRecord) {
  fs::create_directories(recordFile().parent_path());
  std::ofstream(recordFile().string()) << "200\n";  // left by a run that was killed
  auto only = instance();
  show(*only, 0, 0);
  only->close(kCloseDeadline);
  EXPECT_EQ(sysfs_.brightness(kLed), kUsersLevel);
}

TEST(SharedLevelFileName, StaysOneShortNameInTheDirectory) {
  EXPECT_EQ(sharedLevelFileName("led-2049-117"), "light-led-2049-117.level");
  EXPECT_EQ(sharedLevelFileName("upower unix:path=/../../etc/x"),
            "light-upower_unix_path__.._.._etc_x.level");
  const std::string bus = "upower unix:path=/tmp/dbus-" + std::string(300, 'a');
  const std::string one = sharedLevelFileName(bus + "1");
  const std::string other = sharedLevelFileName(bus + "2");
  EXPECT_LT(one.size(), 160u);
  EXPECT_NE(one, other);
}

// Where the record cannot be kept safely, the light works as it would alone, and says so once.
struct UnsafeCase {
  const char* name;
  void (*prepare)(const fs::path& runtime, const fs::path& record);
};

void PrintTo(const UnsafeCase& c, std::ostream* os) { *os << c.name; }

class UnsafeRecord : public SharedLevelTest, public ::testing::WithParamInterface<UnsafeCase> {};

TEST_P(UnsafeRecord, FallsBackToTheLevelThisInstanceFoundWithOneLine) {
  const fs::path planted = sysfs_.root() / "planted";
  std::ofstream(planted.string()) << "keep\n";
  GetParam().prepare(runtime_, recordFile());
  testing::RecordingLogSink processMessages;
  ScopedProcessLog scoped(processMessages);

  auto only = instance();
  show(*only, 0, 0);
  only->close(kCloseDeadline);
  EXPECT_EQ(sysfs_.brightness(kLed), kUsersLevel);
  EXPECT_THAT(processMessages.str(),
              ::testing::MatchesRegex("Keyboard light \\(sysfs smc::kbd_backlight\\): its level "
                                      "is not shared with other instances \\(.+\\); quitting "
                                      "this one gives back the level it found\n"));
  std::ifstream kept(planted.string());
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "keep") << "the record was written through a link";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, UnsafeRecord, ::testing::Values(
  UnsafeCase{"NoRuntimeDirectory", [](const fs::path&, const fs::path&) {
    ::unsetenv("XDG_RUNTIME_DIR");
  }},
  UnsafeCase{"RecordIsALink", [](const fs::path&, const fs::path& record) {
    fs::create_directories(record.parent_path());
    fs::create_symlink(record.parent_path().parent_path().parent_path() / "planted", record);
  }},
  UnsafeCase{"DirectoryIsALink", [](const fs::path& runtime, const fs::path&) {
    fs::create_directory(runtime.parent_path() / "elsewhere");
    fs::create_directory_symlink(runtime.parent_path() / "elsewhere", runtime / "lumiwand");
  }},
  UnsafeCase{"DirectoryOthersMayWrite", [](const fs::path& runtime, const fs::path&) {
    fs::create_directory(runtime / "lumiwand");
    fs::permissions(runtime / "lumiwand", fs::perms::all, fs::perm_options::replace);
  }}
), [](const auto& tested) { return std::string(tested.param.name); });
// clang-format on

}  // namespace
}  // namespace lumiwand
