/*
 * Checks that settings last from one Preferences object to the next through a file under HOME, and
 * what happens with unknown values or without a home directory. The fixture gives each test an
 * empty temporary directory, and the test points HOME at it, at a missing folder or at nothing
 * before it creates a Preferences. A block scope ends the first object before a second one reads
 * the file, which plays the part of a restart.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/qt/Preferences.h"

namespace lumiwand::qt {
namespace {

namespace fs = std::filesystem;

// Points the settings at a home of the test's choosing, and puts the environment back after.
class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
      const char* value = getenv(name);
      // Copied, as the pointer from getenv may not survive a later setenv; nullopt keeps an unset
      // variable apart from an empty one. Saving comes before the assertion below, so TearDown can
      // restore both even if that fails.
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // A set XDG_CONFIG_HOME would take precedence over .config under HOME, and pointing HOME
    // elsewhere would then not move the settings.
    unsetenv("XDG_CONFIG_HOME");
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/lumiwand-preferences-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work_ = pattern;
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    fs::remove_all(work_);
  }

  fs::path settingsFile() const { return work_ / ".config" / "lumiwand" / "lumiwand.conf"; }

  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path work_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(PreferencesTest, AHomeThatIsNotThereGetsNothingCreated) {
  const fs::path missingHome = work_ / "nonexistent";
  for (const char* home : {missingHome.c_str(), static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(home ? home : "(unset)");
    if (home) {
      setenv("HOME", home, 1);
    } else {
      unsetenv("HOME");
    }
    Preferences preferences;
    EXPECT_FALSE(preferences.kept());
    preferences.setSoundVolume(40);
    preferences.setFlashKeyboard(false);
    preferences.setWindowGeometry(QByteArray("geometry"));
    // The choices still hold for the run.
    EXPECT_EQ(preferences.soundVolume(), 40);
    EXPECT_FALSE(preferences.flashKeyboard());
    EXPECT_EQ(preferences.windowGeometry(), QByteArray("geometry"));
    EXPECT_FALSE(fs::exists(missingHome));
    // Qt takes the root directory as home when HOME is unset, so a stray settings folder would
    // show up here.
    EXPECT_FALSE(fs::exists("/.config/lumiwand"));
  }
}

TEST_F(PreferencesTest, OnlyAChangeIsWrittenAndItLastsToTheNextRun) {
  setenv("HOME", work_.c_str(), 1);
  {
    Preferences preferences;
    ASSERT_TRUE(preferences.kept());
    // The values a first start already has.
    preferences.setSoundVolume(Preferences::kMaxVolume);
    preferences.setFlashKeyboard(true);
    preferences.setGlowInWindow(true);
    // Setting a value to what it already is must not create the file; the volume of 35 below is
    // the first real change.
    EXPECT_FALSE(fs::exists(settingsFile())) << read(settingsFile());
    preferences.setSoundVolume(35);
  }
  EXPECT_TRUE(fs::exists(settingsFile()));
  Preferences again;
  EXPECT_EQ(again.soundVolume(), 35);
}

TEST_F(PreferencesTest, TheControllerButtonAndRumbleLastAndAStrangeButtonIsTheDefault) {
  setenv("HOME", work_.c_str(), 1);
  {
    Preferences preferences;
    EXPECT_EQ(preferences.controllerPowerButton(), kDefaultControllerPowerButton);
    EXPECT_TRUE(preferences.rumbleOnStrikes());
    preferences.setControllerPowerButton(0x2ff);  // not one of the choices: refused
    EXPECT_EQ(preferences.controllerPowerButton(), kDefaultControllerPowerButton);
    preferences.setControllerPowerButton(kNoControllerButton);
    preferences.setRumbleOnStrikes(false);
  }
  {
    Preferences again;
    EXPECT_EQ(again.controllerPowerButton(), kNoControllerButton);
    EXPECT_FALSE(again.rumbleOnStrikes());
  }
  // Replaces the whole file with one unknown value, to show that the choice is checked on reading
  // too, not only in the setter.
  std::ofstream(settingsFile(), std::ios::trunc) << "[controller]\npowerButton=4242\n";
  EXPECT_EQ(Preferences().controllerPowerButton(), kDefaultControllerPowerButton);
}

TEST_F(PreferencesTest, TheBladeColourAndTheControllersLightLastAndAStrangeColourIsTheDefault) {
  setenv("HOME", work_.c_str(), 1);
  {
    Preferences preferences;
    EXPECT_EQ(preferences.bladeColour().key, kDefaultBladeColour);
    EXPECT_TRUE(preferences.lightController());
    preferences.setBladeColour("plaid");  // not one of the choices: refused
    EXPECT_EQ(preferences.bladeColour().key, kDefaultBladeColour);
    preferences.setBladeColour("amber");
    preferences.setLightController(false);
  }
  {
    Preferences again;
    EXPECT_EQ(again.bladeColour().key, "amber");
    EXPECT_EQ(again.bladeColour().rgb, bladeColourFor("amber").rgb);
    EXPECT_FALSE(again.lightController());
  }
  std::ofstream(settingsFile(), std::ios::trunc) << "[blade]\ncolour=plaid\n";
  EXPECT_EQ(Preferences().bladeColour().key, kDefaultBladeColour);
}

}  // namespace
}  // namespace lumiwand::qt
