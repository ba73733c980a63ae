#include "backlight/KbLightProcess.h"
#include "tests/app/LumiwandTestSupport.h"
#include "tests/backlight/FakeLightController.h"

namespace lumiwand::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class Tick : public LumiwandFixture {};

TEST_F(Tick, HitThenLightThenSwingInThatOrder) {
  // Class 4. The first tick leaves a history of large negative differences; the second
  // reverses hard on both axes, so it both jolts and swings.
  desktop.modelName_ = "MacBook1,1";
  readings = {{1, {-100, -1, -60}}, {1, {100, 0, 60}}};
  lightLevel = 0;
  start();
  tick();
  desktop.clearJournal();
  tick();
  std::vector<std::string> effects;
  for (const auto& line : desktop.journalMatching("event ")) {
    if (!line.starts_with("event tick")) effects.push_back(line.substr(6));
  }
  // dRoll = 100 - (-100) = 200, dTilt = 120 - (-120) = 240, previous differences -100 and
  // -120: jolt min(300, 360) = 300, a hit; swing magnitude 200.
  ASSERT_EQ(effects.size(), 5u) << ::testing::PrintToString(effects);
  EXPECT_TRUE(effects[0].starts_with("play hit"));
  EXPECT_EQ(effects[1], "light? -> 0");
  EXPECT_EQ(effects[2], "light 4079 10 -> 1");
  EXPECT_EQ(effects[3], "light 0 421 -> 1");
  EXPECT_TRUE(effects[4].starts_with("play swing"));
  EXPECT_EQ(desktop.f1.stringValue(), "100");
  EXPECT_EQ(desktop.f2.stringValue(), "120");
  EXPECT_EQ(desktop.f3.stringValue(), "200");
  EXPECT_EQ(desktop.f3b.stringValue(), "300");
}

TEST_F(Tick, QuietTickStillFadesToDarkAndWritesTheReadouts) {
  readings = {{1, {5, 0, 0}}, {1, {5, 0, 0}}};
  start();
  tick();
  desktop.clearJournal();
  tick();
  EXPECT_THAT(desktop.journalMatching("event light"), ElementsAre("event light 0 500 -> 1"));
  EXPECT_TRUE(desktop.played().empty());
  EXPECT_EQ(desktop.f1.stringValue(), "5");
  EXPECT_EQ(desktop.f2.stringValue(), "0");
  // dRoll is -5 (working roll 0 against the shown 5) but dTilt 0 is the smaller difference.
  EXPECT_EQ(desktop.f3.stringValue(), "0");
  EXPECT_EQ(desktop.f3b.stringValue(), "0");
  EXPECT_THAT(desktop.journalMatching("event tick"), ElementsAre("event tick 5 0 0 0"));
}

TEST_F(Tick, FailedFirstReadingLeavesReadoutsEmptyAndNothingMoreHappens) {
  readings = {{-4, {}}};
  start();
  desktop.clearJournal();
  tick();
  EXPECT_TRUE(desktop.played().empty());
  EXPECT_TRUE(desktop.journalMatching("event light").empty());
  EXPECT_TRUE(desktop.journalMatching("event tick").empty());
  EXPECT_EQ(desktop.f1.stringValue(), "");
  EXPECT_EQ(desktop.f3b.stringValue(), "");
  EXPECT_EQ(controller->history(), MotionHistory{});
  tick();  // the timer is gone: no further tick runs
  EXPECT_TRUE(desktop.journalMatching("event tick").empty());
}

class LaterFailedReading : public LumiwandFixture,
                           public ::testing::WithParamInterface<std::int32_t> {};

// A hit from rest on a 2x-weighted machine, then a reading that fails: replaying the last
// sample would turn the hit's differences into a second jolt and flash nobody made.
TEST_P(LaterFailedReading, IsAQuietTickThatKeepsHistoryAndReadouts) {
  desktop.modelName_ = "PowerBook5,6";  // class 1
  readings = {{1, {0, 0, 0}}, {1, {70, 0, 35}}, {GetParam(), {}}};
  start();
  tick();
  tick();
  ASSERT_THAT(desktop.played(), ::testing::Contains(::testing::StartsWith("hit")));
  const MotionHistory afterHit = controller->history();
  const auto readouts = [this] {
    return std::vector<std::string>{desktop.f1.stringValue(), desktop.f2.stringValue(),
                                    desktop.f3.stringValue(), desktop.f3b.stringValue()};
  };
  const std::vector<std::string> shownAfterHit = readouts();
  desktop.clearJournal();
  tick();
  EXPECT_TRUE(desktop.played().empty());
  EXPECT_THAT(desktop.journalMatching("event light"), ElementsAre("event light 0 500 -> 1"));
  EXPECT_TRUE(desktop.journalMatching("event tick").empty());
  EXPECT_EQ(controller->history(), afterHit);
  EXPECT_EQ(readouts(), shownAfterHit);
  EXPECT_FALSE(controller->hasError());
  EXPECT_EQ(desktop.debugBox.stringValue().rfind("SYSTEM OK", 0), 0u);

  // The next good reading compares with the hit, as if the failed tick had not been.
  readings = {{1, {70, 0, 35}}};
  tick();
  EXPECT_EQ(desktop.f3b.stringValue(), "70");  // jolt min(|0 - 70|, |0 - 70|)
}

INSTANTIATE_TEST_SUITE_P(Statuses, LaterFailedReading, ::testing::Values(-1, -2, -3, -4));

struct OutageCase {
  const char* name;
  const char* ticks;  // one reading per tick, 100 ms apart: g good, f failed (-4)
  std::vector<std::string> log;
};

void PrintTo(const OutageCase& c, std::ostream* os) { *os << c.name; }

const std::string kStopped =
    "Motion sensor stopped answering (status -4); the blade holds still until it is back";
const std::string kBack = "Motion sensor answers again";

class SensorOutageLog : public LumiwandFixture, public ::testing::WithParamInterface<OutageCase> {};

TEST_P(SensorOutageLog, WritesALineOnlyOnceAChangeHasLasted) {
  start();
  tick();  // the first, good reading
  desktop.clearJournal();
  for (const char* t = GetParam().ticks; *t != '\0'; ++t) {
    readings = {*t == 'g' ? Reading{1, {0, 0, 0}} : Reading{-4, {}}};
    tick();
  }
  EXPECT_EQ(desktop.logLines(), GetParam().log);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SensorOutageLog, ::testing::Values(
  OutageCase{"failing_every_other_tick", "fgfgfgfgfgfgfgfgfgfgfgfgfgfgfgfgfgfgfgfg", {}},
  OutageCase{"failing_for_400_ms", "fffffgggggggg", {}},
  OutageCase{"failing_for_500_ms_then_back_for_500", "ffffffgggggg", {kStopped, kBack}},
  OutageCase{"back_for_400_ms_is_not_back", "ffffffgggggfffffff", {kStopped}},
  OutageCase{"flapping_around_an_outage", "ffffffgfgfgfgfgffgggggggfgfgfgfgf", {kStopped, kBack}}
));
// clang-format on

// The status line names the sensor in use from the first good reading on, says when it has
// stopped answering and when it answers again, and follows a newer sensor that takes over.
TEST_F(Tick, TheStatusLineNamesTheSensorInUseAndFollowsIt) {
  const std::string controllerName = "Wireless Controller Motion Sensors";
  sensorName = controllerName;
  start();
  tick();
  EXPECT_EQ(desktop.notice(Notice::kSensor), "Using Wireless Controller Motion Sensors");
  struct Step {
    const char* ticks;  // g good, f failed (-2, the sensor went), 100 ms apart
    std::string name;   // what the registry calls the sensor meanwhile
    std::string notice;
  };
  const std::vector<Step> steps{
      {"gggg", controllerName, "Using " + controllerName},
      {"fff", "", "Using " + controllerName},  // not yet an outage
      {"fffff", "", controllerName + " disconnected: switch it on again, or try the demo"},
      {"ggg", controllerName,
       controllerName + " disconnected: switch it on again, or try the demo"},
      {"ggg", controllerName, controllerName + " answers again"},
      {"gg", "Pro Controller IMU", "Using Pro Controller IMU"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.ticks);
    sensorName = step.name;
    for (const char* t = step.ticks; *t != '\0'; ++t) {
      readings = {*t == 'g' ? Reading{1, {0, 0, 0}} : Reading{-2, {}}};
      tick();
    }
    EXPECT_EQ(desktop.notice(Notice::kSensor), step.notice);
  }
}

TEST_F(Tick, ASensorWithoutANameLeavesTheStatusLineAlone) {
  start();
  tick();
  EXPECT_EQ(desktop.notice(Notice::kSensor), "");
}

TEST_F(Tick, PowerCycleKeepsHistoryAndIsNoFirstTick) {
  readings = {{1, {30, 0, 10}}, {-2, {}}};
  start();
  tick();
  controller->check();
  controller->check();
  tick();  // a failure now is a later failure, not the first-tick verdict
  EXPECT_FALSE(controller->hasError());
  EXPECT_EQ(controller->history().roll2, 30);
}

// The process's own light client behind the controller, on a light whose writes logind refuses
// every other time while its reads work: a flapping light is no outage, and writes no line.
TEST_F(Tick, ALightThatRefusesEveryOtherRequestWritesNoHealthLine) {
  auto light = std::make_shared<FakeLightLog>();
  for (int i = 0; i < 40; ++i) {
    light->nextStatuses.push_back(i % 2 == 0 ? LightStatus::error(EIO, "SetBrightness refused")
                                             : LightStatus::success());
  }
  setProcessKbLightOpener(
      [light] { return LightOpenResult::opened(std::make_unique<FakeLightController>(light)); });
  BladeHardware real =
      BladeHardware::system([this](const std::string& line) { desktop.log(line); });
  BladeHardware hw = hardware();
  hw.getKbBrightness = real.getKbBrightness;
  hw.setKbBrightness = real.setKbBrightness;
  hw.lease = real.lease;
  start(std::move(hw));
  tick();
  desktop.clearJournal();
  for (int i = 0; i < 10; ++i) tick();
  EXPECT_GE(desktop.journalMatching("event light 0 500 -> -1").size(), 4u)
      << "the light did not refuse";
  EXPECT_THAT(desktop.logLines(), IsEmpty());
}

class Status : public LumiwandFixture {};

TEST_F(Status, GoodFirstReadingSwitchesReportingOffAndSaysSystemOk) {
  desktop.modelName_ = "MacBook%s%n%@";
  start();
  tick();
  EXPECT_EQ(desktop.debugBox.stringValue(), "SYSTEM OK\nVersion: 1.0\nMacBook%s%n%@\nClass: 4");
  EXPECT_EQ(desktop.reportButton.title(), "Nothing to report");
  EXPECT_FALSE(desktop.reportButton.isEnabled());
  EXPECT_FALSE(controller->isReportEnabled());
  EXPECT_EQ(desktop.liveTimerCount(), 2);
}

TEST_F(Status, FailedFirstReadingStopsTheBladeAndKeepsReportingOn) {
  desktop.modelName_ = "PowerBook6,8";
  readings = {{-2, {}}};
  start();
  tick();
  EXPECT_EQ(desktop.debugBox.stringValue(), "Version: 1.0\nSMS Error: -2\nPowerBook6,8\nClass: 1");
  EXPECT_EQ(desktop.reportButton.title(), "Report");
  EXPECT_TRUE(desktop.reportButton.isEnabled());
  EXPECT_TRUE(controller->isReportEnabled());
  EXPECT_TRUE(controller->hasError());
}

TEST_F(Status, DebugTogglesThePanelByItsOwnVisibility) {
  start();
  desktop.clearJournal();
  controller->debug();
  EXPECT_TRUE(desktop.debugPane.isVisible());
  desktop.debugPane.orderOut();  // hidden some other way (the window's close button)
  controller->debug();
  EXPECT_TRUE(desktop.debugPane.isVisible());
  controller->debug();
  EXPECT_FALSE(desktop.debugPane.isVisible());
  EXPECT_THAT(desktop.logLines(), ElementsAre("Debug on", "Debug on", "Debug off"));
}

class Report : public LumiwandFixture {};

TEST_F(Report, AfterAGoodFirstReadingReportingIsDisabled) {
  start();
  tick();
  desktop.clearJournal();
  controller->report();
  EXPECT_THAT(desktop.logLines(), ElementsAre("Reporting disabled"));
  EXPECT_TRUE(desktop.openedUrls.empty());
  EXPECT_EQ(desktop.reportButton.title(), "Nothing to report");
}

TEST_F(Report, OneReportAfterAFailedReadingThenDisabled) {
  desktop.modelName_ = "MacBook Pro";
  readings = {{-2, {}}};
  start();
  tick();
  desktop.clearJournal();
  controller->report();
  const std::string expected =
      "mailto:reports@lumiwand.example?subject=Lumiwand%20Error%20Report&body="
      "Version%3A%201.0%0ASMS%20Error%3A%20-2%0AMacBook%20Pro%0AClass%3A%204";
  EXPECT_THAT(desktop.openedUrls, ElementsAre(expected));
  EXPECT_THAT(desktop.logLines(), ElementsAre(expected));
  EXPECT_EQ(desktop.reportButton.title(), "Thank you!");
  EXPECT_FALSE(desktop.reportButton.isEnabled());
  desktop.clearJournal();
  controller->report();
  EXPECT_THAT(desktop.logLines(), ElementsAre("Reporting disabled"));
  EXPECT_EQ(desktop.openedUrls.size(), 1u);
}

TEST_F(Report, AnEditedStatusTextWithAnyCharacterStillFormsOneValidAddress) {
  readings = {{-1, {}}};
  start();
  tick();
  desktop.debugBox.setStringValue("100% sure & done?#=\xC3\xA9");
  controller->report();
  ASSERT_EQ(desktop.openedUrls.size(), 1u);
  EXPECT_TRUE(desktop.openedUrls[0].ends_with("&body=100%25%20sure%20%26%20done%3F%23%3D%C3%A9"));
}

class Updates : public LumiwandFixture {};

TEST_F(Updates, EveryCheckStartsAgainFromTheBaseAddress) {
  start();
  controller->checkForUpdates();
  controller->checkForUpdates();
  ASSERT_EQ(desktop.downloadedUrls.size(), 2u);
  EXPECT_EQ(desktop.downloadedUrls[0], desktop.downloadedUrls[1]);
  EXPECT_EQ(desktop.downloadedUrls[0], "https://lumiwand.example/apps/version.php?current=1.0");
}

TEST_F(Updates, ASecondRequestWhileTheListIsOnItsWayIsIgnored) {
  desktop.holdDownloads = true;
  start();
  controller->checkForUpdates();
  // The check returned before any answer: the timers and the window go on meanwhile.
  EXPECT_EQ(desktop.pendingDownloads(), 1u);
  EXPECT_EQ(desktop.notice(Notice::kUpdate), "Checking for updates…");
  tick();
  controller->checkForUpdates();
  EXPECT_EQ(desktop.downloadedUrls.size(), 1u);
  EXPECT_EQ(controller->queryAddress(), "https://lumiwand.example/apps/version.php?current=1.0");

  desktop.answerDownloads();  // no list
  EXPECT_EQ(desktop.notice(Notice::kUpdate), "Couldn't reach the version service");
  EXPECT_THAT(desktop.logLines(),
              ::testing::IsSupersetOf({"Couldn't access version info",
                                       "versionURL: https://lumiwand.example/apps/"
                                       "version.php?current=1.0"}));
  controller->checkForUpdates();
  EXPECT_EQ(desktop.downloadedUrls.size(), 2u) << "once answered, the next request is a check";
}

TEST_F(Updates, AnAnswerThatComesAfterTheControllerIsGoneIsDropped) {
  desktop.holdDownloads = true;
  desktop.plistSource = [](const std::string&) {
    return std::optional<PlistValue>(PlistValue{PlistDict{}});
  };
  start();
  controller->checkForUpdates();
  controller.reset();
  desktop.clearJournal();
  desktop.answerDownloads();
  EXPECT_THAT(desktop.journal(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace lumiwand::testing
