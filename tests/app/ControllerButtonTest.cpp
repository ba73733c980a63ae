// The motion sensor's controller as the controller sees it: its power button works the power
// control as the Power box does, and strikes and hits rumble it.
#include <map>
#include <tuple>
#include <vector>

#include "app/RumblePlan.h"
#include "tests/app/LumiwandTestSupport.h"

namespace lumiwand::testing {
namespace {

using ::testing::ElementsAre;

constexpr milliseconds kButtonPoll{20};
constexpr unsigned kEast = 0x131;

class ControllerButton : public LumiwandFixture {
 protected:
  // The hardware with a controller: presses queue per button until the next poll takes them.
  Lumiwand& startWithController() { return start(withController()); }

  BladeHardware withController() {
    BladeHardware hw = hardware();
    hw.takeButtonPresses = [this](unsigned button) {
      asked.push_back(button);
      const int presses = queued[button];
      queued[button] = 0;
      return presses;
    };
    hw.rumble = [this](std::uint16_t strong, std::uint16_t weak, std::uint16_t lengthMs) {
      rumbles.emplace_back(strong, weak, lengthMs);
    };
    return hw;
  }

  void poll() { desktop.fireTimers(kButtonPoll); }

  std::map<unsigned, int> queued;
  std::vector<unsigned> asked;
  std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>> rumbles;
};

TEST_F(ControllerButton, EachPressWorksThePowerControlAndTheBoxFollows) {
  startWithController();
  tick();  // the verdict
  ASSERT_TRUE(desktop.powerSwitch.isOn());
  desktop.clearJournal();
  poll();
  EXPECT_TRUE(desktop.powerSwitch.isOn());  // no press, nothing done
  EXPECT_TRUE(desktop.played().empty());
  queued[kDefaultControllerPowerButton] = 1;
  poll();
  EXPECT_FALSE(controller->isGoing());
  EXPECT_FALSE(desktop.powerSwitch.isOn());
  EXPECT_THAT(desktop.played(), ElementsAre("off0"));
  EXPECT_EQ(desktop.liveTimerCount(kTick), 0);  // the tick stops as with the box
  // Off, the button still answers: it is how the blade is switched on.
  queued[kDefaultControllerPowerButton] = 1;
  poll();
  EXPECT_TRUE(controller->isGoing());
  EXPECT_TRUE(desktop.powerSwitch.isOn());
  EXPECT_THAT(desktop.played(), ElementsAre("off0", "on0"));
  EXPECT_EQ(desktop.liveTimerCount(kTick), 1);
}

TEST_F(ControllerButton, TheChosenButtonIsAskedForAndNoneMeansNoneIsRead) {
  startWithController();
  tick();
  desktop.powerButton = kEast;
  queued[kDefaultControllerPowerButton] = 1;
  queued[kEast] = 1;
  poll();
  EXPECT_THAT(asked, ElementsAre(kEast));
  EXPECT_FALSE(controller->isGoing());
  desktop.powerButton = kNoControllerButton;
  queued[kEast] = 1;
  poll();
  EXPECT_THAT(asked, ElementsAre(kEast));  // not asked at all
  EXPECT_FALSE(controller->isGoing());
}

TEST_F(ControllerButton, WithoutAControllerNoButtonTimerRuns) {
  start();
  EXPECT_EQ(desktop.liveTimerCount(kButtonPoll), 0);
}

// The hit of the tick test (class 4, jolt 300 from dark): the flash goes to 4079 over 421 ms,
// the rumble to full strength on both motors. Every strike or hit rumbles, nothing else does.
TEST_F(ControllerButton, EachImpactRumblesAsItsFlashAndNothingElseDoes) {
  desktop.modelName_ = "MacBook1,1";
  readings = {{1, {-100, -1, -60}},
              {1, {100, 0, 60}},
              {1, {100, 0, 60}},
              {1, {100, 0, 60}},
              {1, {100, 0, 60}}};
  startWithController();
  tick();
  rumbles.clear();
  desktop.clearJournal();
  tick();
  const RumblePlan plan = rumblePlan(Impact::kHit, flashPlan(0, 300));
  ASSERT_EQ(rumbles.size(), 1U);
  EXPECT_EQ(rumbles[0], std::make_tuple(plan.strong, plan.weak, plan.lengthMs));
  for (int i = 0; i < 3; ++i) tick();  // settles, then rests
  const auto impacts = desktop.journalMatching("event play hit").size() +
                       desktop.journalMatching("event play strike").size();
  EXPECT_EQ(rumbles.size(), impacts);
  // Swings were played too, and did not add to the rumbles.
  EXPECT_FALSE(desktop.journalMatching("event play swing").empty());
}

TEST_F(ControllerButton, RumbleTurnedOffInPreferencesIsNeverAsked) {
  desktop.modelName_ = "MacBook1,1";
  desktop.rumbleWanted = false;
  readings = {{1, {-100, -1, -60}}, {1, {100, 0, 60}}};
  startWithController();
  tick();
  tick();
  EXPECT_FALSE(desktop.journalMatching("event play hit").empty());
  EXPECT_TRUE(rumbles.empty());
}

// The plan follows the flash: none without a strike or hit; a hit adds the heavy motor to the
// light one; a brighter flash is stronger and longer, in a few steps.
TEST(RumblePlanTable, FollowsTheFlash) {
  struct Case {
    Impact impact;
    std::int32_t jolt;
    RumblePlan expected;
  };
  const std::vector<Case> cases{
      {Impact::kNone, 300, {}},
      {Impact::kStrike, 91, {true, 0, 0x3fff, 10 + 150 + 1019 / 15}},
      {Impact::kStrike, 100, {true, 0, 0x3fff, 10 + 150 + 1019 / 15}},
      {Impact::kStrike, 120, {true, 0, 0x7fff, 10 + 150 + 2039 / 15}},
      {Impact::kHit, 120, {true, 0x7fff, 0x7fff, 10 + 150 + 2039 / 15}},
      {Impact::kHit, 300, {true, 0xffff, 0xffff, 10 + 150 + 4079 / 15}},
  };
  for (const auto& c : cases) {
    const RumblePlan plan = rumblePlan(c.impact, flashPlan(0, c.jolt));
    EXPECT_EQ(plan, c.expected) << "jolt " << c.jolt << " impact " << static_cast<int>(c.impact)
                                << ": " << plan.strong << " " << plan.weak << " " << plan.lengthMs;
  }
  // A hit is felt more strongly than a strike of the same flash.
  const FlashPlan flash = flashPlan(0, 150);
  EXPECT_GT(rumblePlan(Impact::kHit, flash).strong, rumblePlan(Impact::kStrike, flash).strong);
}

}  // namespace
}  // namespace lumiwand::testing
