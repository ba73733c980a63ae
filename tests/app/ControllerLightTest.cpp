// The controller's light as the blade drives it: the keyboard light's requests on top of a glow
// while the blade is on, dark while it is off, three flashes a second at most; on a temporary
// /sys, a hit drives the light bar as it drives the keyboard LED.
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "app/ControllerGlow.h"
#include "backlight/ControllerLight.h"
#include "backlight/FadingLightController.h"
#include "backlight/KbLightClient.h"
#include "backlight/LightScale.h"
#include "backlight/SysfsLeds.h"
#include "tests/app/LumiwandTestSupport.h"
#include "tests/backlight/Polling.h"
#include "tests/fakes/RecordingLog.h"
#include "tests/support/TempSysfs.h"

namespace lumiwand::testing {
namespace {

using ::testing::ElementsAre;

constexpr int kRestRequest = kControllerRestLevel;
constexpr int kDeviceMax = 255;

// Every level written to an LED, while the LED itself is written as usual.
class RecordedLed final : public LedDevice {
 public:
  RecordedLed(std::unique_ptr<LedDevice> led, std::shared_ptr<std::vector<int>> writes,
              std::shared_ptr<std::mutex> mutex)
      : led_(std::move(led)), writes_(std::move(writes)), mutex_(std::move(mutex)) {}
  int maxBrightness() const override { return led_->maxBrightness(); }
  LightStatus read(int& level) override { return led_->read(level); }
  LightStatus write(int level) override {
    {
      std::lock_guard lock(*mutex_);
      writes_->push_back(level);
    }
    return led_->write(level);
  }
  std::string name() const override { return led_->name(); }

 private:
  std::unique_ptr<LedDevice> led_;
  std::shared_ptr<std::vector<int>> writes_;
  std::shared_ptr<std::mutex> mutex_;
};

class ControllerLightFixture : public LumiwandFixture {
 protected:
  // The hardware with a controller light that records what it is asked.
  BladeHardware withLight() {
    BladeHardware hw = hardware();
    hw.setControllerLight = [this](int level, int fadeMs, Rgb colour) {
      requests.push_back({level, fadeMs});
      colours.push_back(colour);
      return 1;
    };
    hw.releaseControllerLight = [this] { ++releases; };
    return hw;
  }

  // A strike on the first tick, three still ticks, then a hit: the hit comes 400 ms after the
  // strike, late enough to flash the controller too.
  void hitAfterAPause() {
    desktop.modelName_ = "MacBook1,1";
    readings = {{1, {-100, -1, -60}}, {1, {-100, -1, -60}}, {1, {-100, -1, -60}},
                {1, {-100, -1, -60}}, {1, {100, 0, 60}},    {1, {100, 0, 60}}};
  }
  void ticks(int count) {
    for (int i = 0; i < count; ++i) tick();
  }

  std::vector<ControllerLightRequest> requests;
  std::vector<Rgb> colours;
  int releases = 0;
};

TEST_F(ControllerLightFixture, AHitFlashesOverTheGlowAndThePowerSwitchDarkensAndRelights) {
  hitAfterAPause();
  desktop.colour = bladeColourFor("green").rgb;
  BladeHardware hw = withLight();
  std::vector<ControllerLightRequest> keyboard;
  hw.setKbBrightness = [&keyboard](int level, int fadeMs) {
    keyboard.push_back({level, fadeMs});
    return 1;
  };
  start(std::move(hw));
  ticks(4);
  EXPECT_EQ(requests.back(), (ControllerLightRequest{kRestRequest, kQuietFadeMs}));
  requests.clear();
  keyboard.clear();
  tick();
  ASSERT_FALSE(desktop.journalMatching("event play hit").empty());
  ASSERT_EQ(keyboard.size(), 2U);
  EXPECT_THAT(requests,
              ElementsAre(ControllerLightRequest{controllerLightLevel(keyboard[0].level, true),
                                                 keyboard[0].fadeMs},
                          ControllerLightRequest{kRestRequest, keyboard[1].fadeMs}));
  EXPECT_GT(requests[0].level, kRestRequest);
  EXPECT_EQ(colours.back(), bladeColourFor("green").rgb);
  requests.clear();
  controller->check();  // off, as the box or the controller's button does it
  EXPECT_THAT(requests, ElementsAre(ControllerLightRequest{0, kQuietFadeMs}));
  controller->check();
  EXPECT_THAT(requests, ElementsAre(ControllerLightRequest{0, kQuietFadeMs},
                                    ControllerLightRequest{kRestRequest, kQuietFadeMs}));
}

TEST_F(ControllerLightFixture, TurnedOffInPreferencesTheLightIsNeverAskedAndIsGivenBack) {
  hitAfterAPause();
  desktop.controllerLight = false;
  start(withLight());
  ticks(5);
  controller->check();
  EXPECT_FALSE(desktop.journalMatching("event play hit").empty());
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(releases, 0);  // never lit, nothing to give back
  desktop.controllerLight = true;
  controller->check();
  EXPECT_EQ(requests.size(), 1U);
  desktop.controllerLight = false;
  tick();
  EXPECT_EQ(releases, 1);
  tick();
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(requests.size(), 1U);
}

// Like the window's glow: a flash that starts sooner than a third of a second after the last one
// is left out, its fall asked for as usual; lighting up to the glow is no flash.
TEST(ControllerGlowTable, ThreeFlashesASecondAtMost) {
  using Clock = ControllerGlow::Clock;
  const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1);
  struct Step {
    milliseconds at;
    int level;
    int fadeMs;
    bool on;
    std::optional<ControllerLightRequest> expected;
  };
  const int top = controllerLightLevel(kFlashMaxLevel, true);
  const std::vector<Step> steps{
      {milliseconds(0), 0, 500, true, ControllerLightRequest{kRestRequest, 500}},
      {milliseconds(100), kFlashMaxLevel, 10, true, ControllerLightRequest{top, 10}},
      {milliseconds(100), 0, 421, true, ControllerLightRequest{kRestRequest, 421}},
      {milliseconds(300), kFlashMaxLevel, 10, true, std::nullopt},
      {milliseconds(300), 0, 421, true, ControllerLightRequest{kRestRequest, 421}},
      {milliseconds(434), kFlashMaxLevel, 10, true, ControllerLightRequest{top, 10}},
      {milliseconds(434), 0, 421, true, ControllerLightRequest{kRestRequest, 421}},
      {milliseconds(500), kFlashMaxLevel, 10, false, ControllerLightRequest{0, 10}},
      {milliseconds(510), 0, 500, true, ControllerLightRequest{kRestRequest, 500}},
  };
  ControllerGlow glow;
  for (const auto& step : steps) {
    EXPECT_EQ(glow.follow(t0 + step.at, step.level, step.fadeMs, step.on), step.expected)
        << "at " << step.at.count() << " ms, level " << step.level;
  }
  EXPECT_EQ(controllerLightLevel(kLightScaleMax, true), kLightScaleMax);
  EXPECT_EQ(controllerLightLevel(-5, true), kRestRequest);
  EXPECT_EQ(controllerLightLevel(kLightScaleMax, false), 0);
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The keyboard LED and a DualSense's light bar on one temporary /sys, each behind the real client
// and worker: the hit rises both to their top and lets both fall, the keyboard to dark and the
// light bar to its glow, in the blade's colour.
TEST_F(ControllerLightFixture, AHitDrivesTheLightBarAsItDrivesTheKeyboardLed) {
  TempSysfs sys;
  sys.addLed("smc::kbd_backlight", std::to_string(kDeviceMax));
  const auto bar = sys.addLed("input20:rgb:indicator", std::to_string(kDeviceMax)).parent_path();
  std::ofstream(bar / "multi_index") << "red green blue\n";
  std::ofstream(bar / "multi_intensity") << "0 0 128\n";

  auto mutex = std::make_shared<std::mutex>();
  auto keyboardWrites = std::make_shared<std::vector<int>>();
  auto barWrites = std::make_shared<std::vector<int>>();
  RecordingLogSink messages;
  KbLightClient keyboard(
      [&] {
        return FadingLightController::open(std::make_unique<RecordedLed>(
            std::make_unique<SysfsLedDevice>(findKeyboardLeds(sys.root()).front()), keyboardWrites,
            mutex));
      },
      messages);
  ControllerLight light(messages);
  light.setWriterOpener([&](const KeyboardLed& led) -> std::unique_ptr<LedDevice> {
    return std::make_unique<RecordedLed>(openWritableLed(led), barWrites, mutex);
  });

  hitAfterAPause();
  BladeHardware hw = hardware();
  hw.getKbBrightness = [&] { return keyboard.get(); };
  hw.setKbBrightness = [&](int level, int fadeMs) { return keyboard.set(level, fadeMs); };
  hw.setControllerLight = [&](int level, int fadeMs, Rgb colour) {
    light.follow({bar});
    return light.set(level, fadeMs, colour);
  };
  start(std::move(hw));
  ticks(4);
  {
    std::lock_guard lock(*mutex);
    keyboardWrites->clear();
    barWrites->clear();
  }
  desktop.clearJournal();
  tick();
  ASSERT_FALSE(desktop.journalMatching("event play hit").empty());
  const auto flashes = desktop.journalMatching("event light ");

  const int rest = scaleToDevice(kRestRequest, kDeviceMax);
  // Flashed and fallen back, both.
  const auto fellAfter = [&](const std::vector<int>& writes, int level) {
    return !writes.empty() && writes.back() == level &&
           *std::max_element(writes.begin(), writes.end()) > level;
  };
  EXPECT_TRUE(eventually([&] {
    std::lock_guard lock(*mutex);
    return fellAfter(*keyboardWrites, 0) && fellAfter(*barWrites, rest);
  }));
  EXPECT_EQ(sys.brightness("smc::kbd_backlight"), 0);
  EXPECT_EQ(sys.brightness("input20:rgb:indicator"), rest);
  const Rgb blue = bladeColourFor(kDefaultBladeColour).rgb;
  EXPECT_EQ(readFile(bar / "multi_intensity"), std::to_string(blue.red) + " " +
                                                   std::to_string(blue.green) + " " +
                                                   std::to_string(blue.blue) + "\n");
  {
    std::lock_guard lock(*mutex);
    ASSERT_FALSE(keyboardWrites->empty());
    ASSERT_FALSE(barWrites->empty());
    // The hit's flash: the brightest level the keyboard was asked for.
    int flashTop = 0;
    for (const auto& line : flashes) {
      std::istringstream words(line.substr(std::string("event light ").size()));
      int level = 0;
      words >> level;
      flashTop = std::max(flashTop, level);
    }
    ASSERT_GT(flashTop, 0);
    EXPECT_EQ(*std::max_element(keyboardWrites->begin(), keyboardWrites->end()),
              scaleToDevice(flashTop, kDeviceMax));
    EXPECT_EQ(*std::max_element(barWrites->begin(), barWrites->end()),
              scaleToDevice(controllerLightLevel(flashTop, true), kDeviceMax));
    // Both fell in steps, not at once.
    EXPECT_GT(keyboardWrites->size(), 3U);
    EXPECT_GT(barWrites->size(), 3U);
  }
  controller.reset();
  keyboard.close(std::chrono::milliseconds(1500));
  light.close(std::chrono::milliseconds(1500));
  EXPECT_EQ(readFile(bar / "multi_intensity"), "0 0 128\n");
  EXPECT_EQ(sys.brightness("input20:rgb:indicator"), 0);
}

}  // namespace
}  // namespace lumiwand::testing
