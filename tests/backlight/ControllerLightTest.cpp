// A game controller's light driven by the keyboard light's client and worker, on a temporary
// /sys holding a light bar (a multicolour LED) or player LEDs as the HID drivers lay them out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backlight/ControllerLeds.h"
#include "backlight/ControllerLight.h"
#include "tests/backlight/Polling.h"
#include "tests/fakes/RecordingLog.h"
#include "tests/support/TempSysfs.h"

namespace lumiwand {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::eventually;
using ::testing::HasSubstr;
using testing::TempSysfs;

constexpr Rgb kRed{0xff, 0x10, 0x10};
constexpr Rgb kBlue{0x20, 0x60, 0xff};
constexpr char kLightBar[] = "input20:rgb:indicator";
constexpr char kDriversColour[] = "0 0 128";  // what hid-playstation lights a DualSense in

std::string readFile(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

class ControllerLightTest : public ::testing::Test {
 protected:
  // A DualSense's light bar: 0..255, channels red green blue, lit by the driver.
  fs::path addLightBar(int brightness = 255) {
    fs::path folder = sys_.addLed(kLightBar, "255", brightness).parent_path();
    writeFile(folder / "multi_index", "red green blue\n");
    writeFile(folder / "multi_intensity", std::string(kDriversColour) + "\n");
    return folder;
  }

  std::vector<int> intensity(const fs::path& folder) const {
    std::istringstream in(readFile(folder / "multi_intensity"));
    std::vector<int> parts;
    for (int part = 0; in >> part;) parts.push_back(part);
    return parts;
  }

  ControllerLight& light() {
    light_.setLog([this](const std::string& line) { lines.push_back(line); });
    return light_;
  }

  TempSysfs sys_;
  testing::RecordingLogSink messages;
  std::vector<std::string> lines;
  ControllerLight light_{messages};
};

// multi_intensity takes the colour in the order multi_index names the channels, on the LED's
// own range; a channel the blade has no part for stays dark.
TEST(MultiIntensity, FollowsTheChannelsAndTheRange) {
  struct Case {
    Rgb colour;
    std::vector<std::string> channels;
    int maxBrightness;
    std::vector<int> expected;
  };
  const std::vector<Case> cases{
      {kBlue, {"red", "green", "blue"}, 255, {0x20, 0x60, 0xff}},
      {kRed, {"blue", "red", "green"}, 255, {0x10, 0xff, 0x10}},
      {kBlue, {"red", "green", "blue"}, 100, {13, 38, 100}},
      {{0xff, 0xff, 0xff}, {"white", "amber"}, 255, {255, 0}},
      {kRed, {}, 255, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(multiIntensityFor(c.colour, c.channels, c.maxBrightness), c.expected)
        << c.channels.size() << " channels, max " << c.maxBrightness;
  }
}

TEST(LightLeds, TheLightBarAloneWhereThereIsOneElseEveryLed) {
  TempSysfs sys;
  const fs::path player = sys.addLed("input20:white:player-1", "1").parent_path();
  const fs::path bar = sys.addLed(kLightBar, "255").parent_path();
  writeFile(bar / "multi_intensity", "0 0 0\n");
  EXPECT_THAT(lightLedsOf({bar, player}), ElementsAre(bar));
  EXPECT_THAT(lightLedsOf({player}), ElementsAre(player));
}

TEST_F(ControllerLightTest, TheLightBarShowsTheLevelInTheBladesColourAndIsGivenBack) {
  const fs::path bar = addLightBar(255);
  light().follow({bar});
  ASSERT_TRUE(light_.isOpen());
  EXPECT_EQ(light_.set(kLightScaleMax, 0, kRed), 1);
  EXPECT_TRUE(eventually([&] { return intensity(bar) == std::vector<int>{255, 16, 16}; }));
  EXPECT_EQ(light_.set(kLightScaleMax / 2, 0, kRed), 1);
  EXPECT_TRUE(eventually([&] { return sys_.brightness(kLightBar) == 127; }));
  // Another colour shows at once, even at the level the light already has.
  EXPECT_EQ(light_.set(kLightScaleMax / 2, 500, kBlue), 1);
  EXPECT_TRUE(eventually([&] { return intensity(bar) == std::vector<int>{0x20, 0x60, 0xff}; }));
  light_.set(0, 0, kBlue);
  EXPECT_TRUE(eventually([&] { return sys_.brightness(kLightBar) == 0; }));

  // Unplugged (or another sensor took over): the LED gets its level and colour back.
  light_.follow({});
  EXPECT_FALSE(light_.isOpen());
  EXPECT_EQ(sys_.brightness(kLightBar), 255);
  EXPECT_EQ(readFile(bar / "multi_intensity"), std::string(kDriversColour) + "\n");
  EXPECT_EQ(light_.set(kLightScaleMax, 0, kRed), 0);
  EXPECT_THAT(lines,
              ElementsAre(HasSubstr("Controller light found: controller " + std::string(kLightBar)),
                          HasSubstr("Controller light let go")));
}

// Player LEDs are a bar: the level lights as many as it is a share of them; each gets its own
// level back, so the controller shows its player number again.
TEST_F(ControllerLightTest, PlayerLedsLightAsABarAndGetTheirOwnLevelsBack) {
  std::vector<fs::path> leds;
  for (int player = 0; player < 4; ++player) {
    const std::string name = "0005:057E:0306.0002:blue:p" + std::to_string(player);
    leds.push_back(sys_.addLed(name, "1", player == 0 ? 1 : 0).parent_path());
  }
  const auto levels = [&] {
    std::vector<int> all;
    all.reserve(leds.size());
    for (const auto& led : leds) all.push_back(sys_.brightness(led.filename().string()));
    return all;
  };
  light().follow(leds);
  light_.set(kLightScaleMax / 2, 0, kRed);
  EXPECT_TRUE(eventually([&] { return levels() == std::vector<int>{1, 1, 0, 0}; }));
  light_.set(kLightScaleMax, 0, kRed);
  EXPECT_TRUE(eventually([&] { return levels() == std::vector<int>{1, 1, 1, 1}; }));
  light_.set(0, 0, kRed);
  EXPECT_TRUE(eventually([&] { return levels() == std::vector<int>{0, 0, 0, 0}; }));
  light_.close(ControllerLight::kLetGoDeadline);
  EXPECT_THAT(levels(), ElementsAre(1, 0, 0, 0));
}

// Without the right to write the LEDs: one line, no light, and asking again changes nothing.
TEST_F(ControllerLightTest, ALightNobodyMayWriteIsToldOnceAndLeftAlone) {
  const fs::path bar = addLightBar(200);
  light().setWriterOpener([](const KeyboardLed&) { return nullptr; });
  light_.follow({bar});
  EXPECT_FALSE(light_.isOpen());
  EXPECT_EQ(light_.set(kLightScaleMax, 0, kRed), 0);
  light_.follow({bar});
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_THAT(lines[0],
              HasSubstr("Controller light unavailable, the rest of the controller works"));
  EXPECT_THAT(lines[0], HasSubstr("logind would not set it"));
  EXPECT_EQ(sys_.brightness(kLightBar), 200);
  EXPECT_EQ(readFile(bar / "multi_intensity"), std::string(kDriversColour) + "\n");
}

}  // namespace
}  // namespace lumiwand
