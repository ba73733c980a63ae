/*
 * Drives a KbLightClient on the sysfs back-end over a throw-away LED tree, then checks the
 * brightness file, the answers and the log. Levels run from 0 to 4095; set answers 1 when the
 * request is taken, 0 when there is no light and -1 after a failure. The device level may change
 * only after set has returned, so tests poll with eventually. The tree is laid out before the
 * client is made, and the last test runs a separate probe program instead of a client of its own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "backlight/KbLightClient.h"
#include "backlight/LightBackends.h"
#include "backlight/SysfsLeds.h"
#include "tests/backlight/Polling.h"
#include "tests/fakes/RecordingLog.h"
#include "tests/support/TempSysfs.h"

namespace lumiwand {
namespace {

using testing::eventually;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using testing::TempSysfs;

constexpr char kSmc[] = "smc::kbd_backlight";
constexpr char kThinkpad[] = "tpacpi::kbd_backlight";
// Long enough that a fade still runs while the test looks, whatever the machine's load.
constexpr int kLongFadeMs = 20000;
// How long a cut-short fade gets to show that it no longer writes.
constexpr std::chrono::milliseconds kQuietSpell{300};

class SysfsBackendTest : public ::testing::Test {
 protected:
  KbLightClient& client() {
    // Call this once per test and keep the reference: a second call would destroy the client that
    // the first reference points to.
    client_ = std::make_unique<KbLightClient>(
        [this] { return openSysfsKeyboardLight(sysfs_.root()); }, messages_);
    return *client_;
  }

  // Members are destroyed in reverse order, so the client goes first. It writes the found level
  // back as it goes and opens its LED through sysfs_, so the tree and the log must outlive it.
  TempSysfs sysfs_;
  testing::RecordingLogSink messages_;
  std::unique_ptr<KbLightClient> client_;
};

TEST_F(SysfsBackendTest, NoKeyboardLedIsNoLight) {
  // None of the three can serve: the first is not a keyboard backlight by name, the second has a
  // maximum that is not a number, and the third has a maximum of 0, which leaves no level to show.
  sysfs_.addLed("input3::capslock", "1");
  sysfs_.addLed("bad::kbd_backlight", "many");
  sysfs_.addLed("dark::kbd_backlight", "0");
  EXPECT_EQ(client().set(4095, 0), 0);
  EXPECT_EQ(messages_.str(), "failed to find ambient light sensor (0)\n");
  EXPECT_EQ(sysfs_.brightness("input3::capslock"), 0);
}

TEST_F(SysfsBackendTest, NoLedClassAtAllIsNoLight) {
  std::filesystem::remove_all(sysfs_.root() / "sys");
  // A dark keyboard reads 0 too, so the logged message is what shows that no light was found.
  EXPECT_EQ(client().get(), 0);
  EXPECT_THAT(messages_.str(), StartsWith("failed to find ambient light sensor"));
}

// One row of the scaling table: level is on the 0 to 4095 scale, written is the device level
// expected in the file, and readBack is that device level scaled up again. maxBrightness is text
// because it goes into the file as it stands.
struct MappingCase {
  const char* led;
  const char* maxBrightness;
  int level;
  int written;
  int readBack;
};

// GoogleTest prints a failing row through this operator.
std::ostream& operator<<(std::ostream& out, const MappingCase& c) {
  return out << c.led << " max " << c.maxBrightness << " level " << c.level;
}

class SysfsMappingTest : public SysfsBackendTest,
                         public ::testing::WithParamInterface<MappingCase> {};

TEST_P(SysfsMappingTest, SetWritesTheDeviceLevelAndGetMapsItBack) {
  const MappingCase c = GetParam();
  sysfs_.addLed(c.led, c.maxBrightness);
  KbLightClient& light = client();
  EXPECT_EQ(light.set(c.level, 0), 1);
  EXPECT_TRUE(eventually([&] { return sysfs_.brightness(c.led) == c.written; }));
  // get may still answer with an older reading just after the write, so it is polled as well.
  EXPECT_TRUE(eventually([&] { return light.get() == c.readBack; }));
  EXPECT_THAT(light.backendName(), HasSubstr(c.led));
  EXPECT_THAT(messages_.str(), IsEmpty());
}

// Both directions round to the nearest step. With a maximum of 255, level 2048 gives 127.53,
// written as 128, which reads back as 2055.53, so 2056. Levels above 4095 are clamped. With a
// maximum of 2, level 1000 gives 0.49, yet 1 is written: a level above 0 must not turn the light
// off.
INSTANTIATE_TEST_SUITE_P(Table, SysfsMappingTest,
                         ::testing::Values(MappingCase{kSmc, "255", 4095, 255, 4095},
                                           MappingCase{kSmc, "255", 4079, 254, 4079},
                                           MappingCase{kSmc, "255", 2048, 128, 2056},
                                           MappingCase{kSmc, "255", 0, 0, 0},
                                           MappingCase{kSmc, "255", 99999, 255, 4095},
                                           MappingCase{kThinkpad, "2", 4079, 2, 4095},
                                           MappingCase{kThinkpad, "2", 2048, 1, 2048},
                                           MappingCase{kThinkpad, "2", 1000, 1, 2048}));

TEST_F(SysfsBackendTest, OfTwoLedsTheFirstByNameIsDrivenAlone) {
  // Added in reverse name order, so the choice cannot come from the order of creation.
  sysfs_.addLed(kThinkpad, "2");
  sysfs_.addLed(kSmc, "255");
  KbLightClient& light = client();
  EXPECT_EQ(light.set(4095, 0), 1);
  EXPECT_TRUE(eventually([&] { return sysfs_.brightness(kSmc) == 255; }));
  // Looked at only after the first LED has changed, when a write to both would have had its chance
  // to show.
  EXPECT_EQ(sysfs_.brightness(kThinkpad), 0);
}

TEST_F(SysfsBackendTest, ReadReportsTheLevelSetOutsideTheApp) {
  sysfs_.addLed(kSmc, "255", 51);
  KbLightClient& light = client();
  // 51 of 255 is one fifth, and one fifth of 4095 is 819. No set comes before this, so the value
  // can only come from the file.
  EXPECT_TRUE(eventually([&] { return light.get() == 819; }));
}

TEST_F(SysfsBackendTest, FadeAnswersAtOnceAndReachesItsTarget) {
  sysfs_.addLed(kSmc, "255");
  KbLightClient& light = client();
  EXPECT_EQ(light.set(4095, 500), 1);
  EXPECT_TRUE(eventually([&] { return sysfs_.brightness(kSmc) == 255; }));
  EXPECT_EQ(light.set(0, 150), 1);
  EXPECT_TRUE(eventually([&] { return sysfs_.brightness(kSmc) == 0; }));
  EXPECT_THAT(messages_.str(), IsEmpty());
}

TEST_F(SysfsBackendTest, FadeOnAFewLevelDeviceReachesItsTarget) {
  sysfs_.addLed(kThinkpad, "2");
  KbLightClient& light = client();
  EXPECT_EQ(light.set(4095, 300), 1);
  // With two steps above dark, a fade has almost no levels in between and must still end on the
  // last one.
  EXPECT_TRUE(eventually([&] { return sysfs_.brightness(kThinkpad) == 2; }));
}

TEST_F(SysfsBackendTest, FlashRiseCutShortAtOnceStillLightsTheKeyboard) {
  sysfs_.addLed(kSmc, "255");
  KbLightClient& light = client();
  // What a strike asks: a 10 ms rise, then at once a slower fall.
  EXPECT_EQ(light.set(4079, 10), 1);
  EXPECT_EQ(light.set(0, kLongFadeMs), 1);
  // 4079 is device level 254, so passing 200 proves that the rise took effect although the fall
  // was asked for at once. The fall lasts 20 seconds, which leaves the poll time to see the high
  // level.
  EXPECT_TRUE(eventually([&] { return sysfs_.brightness(kSmc) > 200; }));
}

TEST_F(SysfsBackendTest, SetCutsARunningFadeShort) {
  sysfs_.addLed(kSmc, "255");
  KbLightClient& light = client();
  EXPECT_EQ(light.set(4095, kLongFadeMs), 1);
  // Waiting for a level of 2 makes sure the fade is really under way before it is cut short.
  EXPECT_TRUE(eventually([&] { return sysfs_.brightness(kSmc) >= 2; }));
  EXPECT_EQ(light.set(0, 0), 1);
  EXPECT_TRUE(eventually([&] { return sysfs_.brightness(kSmc) == 0; }));
  // A fade that was still alive would raise the level again during this pause, so 0 is checked
  // once more after it.
  std::this_thread::sleep_for(kQuietSpell);
  EXPECT_EQ(sysfs_.brightness(kSmc), 0);
}

TEST_F(SysfsBackendTest, NewFadeCutsARunningFadeShortFromWhereItGot) {
  sysfs_.addLed(kSmc, "255");
  KbLightClient& light = client();
  EXPECT_EQ(light.set(4095, kLongFadeMs), 1);
  EXPECT_TRUE(eventually([&] { return sysfs_.brightness(kSmc) >= 2; }));
  // The new fade lasts 200 ms, far less than what is left of the old one, so reaching 0 and
  // staying there shows that the old one has stopped.
  EXPECT_EQ(light.set(0, 200), 1);
  EXPECT_TRUE(eventually([&] { return sysfs_.brightness(kSmc) == 0; }));
  std::this_thread::sleep_for(kQuietSpell);
  EXPECT_EQ(sysfs_.brightness(kSmc), 0);
}

TEST_F(SysfsBackendTest, LedThatDisappearsMakesRequestsFailWithoutEndingTheLight) {
  sysfs_.addLed(kSmc, "255");
  KbLightClient& light = client();
  // The long fade is still running when the LED goes away.
  EXPECT_EQ(light.set(4095, kLongFadeMs), 1);
  sysfs_.removeLed(kSmc);
  // The failure of each call comes with the request after it.
  EXPECT_TRUE(eventually([&] { return light.get() == -1; }));
  EXPECT_TRUE(eventually([&] { return light.set(0, 0) == -1; }));
  EXPECT_TRUE(eventually([&] { return light.set(0, 500) == -1; }));
  EXPECT_THAT(messages_.str(), StartsWith("I/O Kit error: No such file or directory (2): "));
  // Back again (a module reloaded): the same connection works on.
  sysfs_.addLed(kSmc, "255", 0);
  // The request is repeated because the first answer after the LED returns may still carry an
  // earlier failure.
  EXPECT_TRUE(
      eventually([&] { return light.set(4095, 0) == 1 && sysfs_.brightness(kSmc) == 255; }));
  EXPECT_TRUE(eventually([&] { return light.get() == 4095; }));
}

TEST_F(SysfsBackendTest, GarbageInTheBrightnessFileIsAFailedRead) {
  sysfs_.addLed(kSmc, "255");
  KbLightClient& light = client();
  // Opens the light while the file still holds a number, so the garbage is met by later reads and
  // not by the opening.
  ASSERT_EQ(light.init(), 1);
  { std::ofstream(sysfs_.brightnessFile(kSmc)) << "bright\n"; }
  EXPECT_TRUE(eventually([&] { return light.get() == -1; }));
  EXPECT_TRUE(eventually([&] { return light.set(4095, 300) == -1; }));
  EXPECT_THAT(messages_.str(), HasSubstr("does not hold a number"));
}

// A full flash from a class-1 hit, then the quiet ticks that follow it every 100 ms: the light
// must go dark in the flash's own fall (421 ms), long before the ticks end.
TEST_F(SysfsBackendTest, FlashGoesDarkInItsFallWhileQuietTicksGoOn) {
  // If every quiet tick restarted a 500 ms fade, the light would lose only a fifth of its level
  // per tick: from 254 to about 194 after the first 100 ms of the fall, then still about 26 at the
  // tenth tick. Left alone, the fall ends by about the fifth tick.
  constexpr int kFlashTarget = 4079;
  constexpr int kRiseMs = 10;
  constexpr int kFallMs = 421;
  constexpr int kQuietFadeMs = 500;
  constexpr int kTicks = 10;
  constexpr std::chrono::milliseconds kTick{100};
  sysfs_.addLed(kSmc, "255");
  KbLightClient& light = client();
  ASSERT_EQ(light.set(kFlashTarget, kRiseMs), 1);
  ASSERT_EQ(light.set(0, kFallMs), 1);
  bool dark = false;
  for (int tick = 0; tick < kTicks && !dark; ++tick) {
    std::this_thread::sleep_for(kTick);
    light.set(0, kQuietFadeMs);
    dark = sysfs_.brightness(kSmc) == 0;
  }
  EXPECT_TRUE(dark) << "still at " << sysfs_.brightness(kSmc) << " after " << kTicks
                    << " quiet ticks";
}

TEST_F(SysfsBackendTest, TheLevelFoundAtStartIsBackWhenTheClientGoes) {
  sysfs_.addLed(kSmc, "255", 93);
  KbLightClient& light = client();
  ASSERT_EQ(light.set(0, 500), 1);
  ASSERT_TRUE(eventually([&] { return sysfs_.brightness(kSmc) == 0; }));
  ASSERT_EQ(light.set(4079, 10), 1);
  // Leaves a long fall running, so the client has to stop it before it puts the level back; a late
  // fade step would overwrite 93.
  ASSERT_EQ(light.set(0, kLongFadeMs), 1);
  ASSERT_TRUE(eventually([&] { return sysfs_.brightness(kSmc) > 200; }));
  // The level is read right after this without polling, so the destructor must have finished its
  // write when it returns. The reference light is dangling from here on.
  client_.reset();
  EXPECT_EQ(sysfs_.brightness(kSmc), 93);
}

// Root may write any file, so the refusal is seen through the eyes of an unprivileged user.
TEST_F(SysfsBackendTest, UnwritableBrightnessIsRefusedWithOneMessage) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
  sysfs_.addLed(kSmc, "255", 17);
  // Standard error is merged into the pipe, so the message and the answers are compared as one
  // text, in order.
  const std::string command = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups " +
                              std::string(LUMIWAND_SYSFS_PROBE) + " " + sysfs_.root().string() +
                              " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 256> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  const int status = ::pclose(pipe);
  // A refusal without the back-end's own prefix means the probe itself could not be started, for
  // instance because its directory is closed to that user. That says nothing about the light, so
  // the test is skipped.
  if (output.find("Permission denied") != std::string::npos &&
      output.find("IOServiceOpen:") == std::string::npos) {
    GTEST_SKIP() << "the unprivileged user cannot run the probe here: " << output;
  }
  EXPECT_EQ(status, 0) << output;
  // Comparing the whole output proves that three requests log the refusal once and that each
  // answers 0.
  EXPECT_EQ(output,
            "IOServiceOpen: Permission denied (13): " + sysfs_.brightnessFile(kSmc).string() +
                " is not writable and neither UPower nor logind would set it\n"
                "set 0\nget 0\nset 0\n");
  EXPECT_EQ(sysfs_.brightness(kSmc), 17);
}

}  // namespace
}  // namespace lumiwand
