/*
 * Takes the blade through start-up, power toggles and a failed first reading on a fake desktop,
 * and checks the journal, timers and sounds that result. start() creates the controller, runs
 * init, wires the outlets and calls awakeFromNib; tick() and hum() then advance the clock and fire
 * the 100 ms and 10 ms timers by hand. Start-up writes to the same journal, so clearing it first
 * keeps those entries out of a check on later steps.
 */
#include "tests/app/LumiwandTestSupport.h"

namespace lumiwand::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

class Lifecycle : public LumiwandFixture {};

// Calls init by itself rather than start(), so the journal holds nothing from the outlets or
// awakeFromNib. ElementsAre makes the order part of the check: a new journal entry during init
// fails here.
TEST_F(Lifecycle, InitStartsTimersClassifiesPlaysStartAndDarkensInThatOrder) {
  desktop.modelName_ = "PowerBook5,8";
  controller = std::make_unique<Lumiwand>(desktop, hardware(), LumiwandConfig{});
  controller->init();
  EXPECT_THAT(desktop.journal(),
              ElementsAre("timer+ 100ms", "timer+ 10ms", "log Specs: 3, PowerBook5,8",
                          "event play start0", "play start0", "event light 0 500 -> 1"));
  EXPECT_TRUE(controller->isGoing());
  EXPECT_TRUE(controller->isReportEnabled());
  EXPECT_EQ(controller->machineClass(), 3);
  EXPECT_EQ(controller->recordSizeBase(), 57);
}

TEST_F(Lifecycle, AwakeFromNibEmptiesAllSixReadoutsAndShowsThePowerOn) {
  start();
  for (const auto* field :
       {&desktop.f1, &desktop.f1b, &desktop.f2, &desktop.f2b, &desktop.f3, &desktop.f3b}) {
    EXPECT_EQ(field->stringValue(), "");
  }
  EXPECT_TRUE(desktop.powerSwitch.isOn());
}

// No hum has fired yet, but idle0 is told to stop all the same; switching off does not depend on
// the hum having begun.
TEST_F(Lifecycle, PowerOffWhileStartStillPlaysStopsItTooThenTheTimers) {
  start();
  desktop.clearJournal();
  controller->check();
  EXPECT_THAT(desktop.journalMatching("timer"), ElementsAre("timer- 10ms", "timer- 100ms"));
  EXPECT_THAT(desktop.journalMatching("stop"), ElementsAre("stop start0", "stop idle0"));
  EXPECT_THAT(desktop.played(), ElementsAre("off0"));
  EXPECT_FALSE(controller->isGoing());
  EXPECT_FALSE(desktop.powerSwitch.isOn());
  EXPECT_EQ(desktop.liveTimerCount(), 0);
}

TEST_F(Lifecycle, PowerOffAfterStartEndedStopsOnlyTheHum) {
  start();
  desktop.finishSound("start0");
  hum();
  desktop.clearJournal();
  controller->check();
  EXPECT_THAT(desktop.journalMatching("stop"), ElementsAre("stop idle0"));
  EXPECT_FALSE(desktop.isSoundPlaying("idle0"));
}

// Switching on plays the sound before it adds the timers, the reverse of init, and plays on0 where
// init plays start0.
TEST_F(Lifecycle, OffThenOnPlaysOnAndRestartsTheHumWithoutReplayingStart) {
  start();
  controller->check();
  desktop.clearJournal();
  controller->check();
  EXPECT_THAT(desktop.journal(),
              ElementsAre("event play on0", "play on0", "timer+ 100ms", "timer+ 10ms"));
  hum();
  EXPECT_THAT(desktop.played(), ElementsAre("on0", "idle0"));
  hum();  // still humming: not replayed
  EXPECT_THAT(desktop.played(), ElementsAre("on0", "idle0"));
  desktop.finishSound("idle0");
  hum();
  EXPECT_THAT(desktop.played(), ElementsAre("on0", "idle0", "idle0"));
  EXPECT_THAT(desktop.played(), Not(Contains("start0")));
  EXPECT_TRUE(desktop.powerSwitch.isOn());
}

TEST_F(Lifecycle, AnyNumberOfTogglesLeavesAtMostOneTimerOfEachKind) {
  start();
  for (int toggle = 1; toggle <= 9; ++toggle) {
    controller->check();
    // start() leaves the blade on, so odd toggles switch it off and even ones on: toggle 1 expects
    // no timers, toggle 2 one of each kind.
    const int expected = toggle % 2 == 0 ? 1 : 0;
    EXPECT_EQ(desktop.liveTimerCount(kTick), expected) << "after toggle " << toggle;
    EXPECT_EQ(desktop.liveTimerCount(kHum), expected) << "after toggle " << toggle;
    EXPECT_EQ(desktop.powerSwitch.isOn(), expected == 1);
  }
}

TEST_F(Lifecycle, PowerToggleDoesNothingAfterAFailedFirstReading) {
  readings = {{-2, {}}};
  start();
  tick();
  EXPECT_TRUE(controller->hasError());
  EXPECT_EQ(desktop.liveTimerCount(), 0);
  EXPECT_FALSE(desktop.powerSwitch.isOn());
  EXPECT_FALSE(desktop.powerSwitch.isEnabled());
  desktop.clearJournal();
  // Two calls, so that neither direction of the toggle gets through: a single one could hide a
  // blade that comes back on the second.
  controller->check();
  controller->check();
  EXPECT_TRUE(desktop.played().empty());
  EXPECT_TRUE(desktop.journalMatching("timer").empty());
  EXPECT_TRUE(controller->isGoing());  // the blade was never switched off, only stopped
}

TEST_F(Lifecycle, AMissingSoundSilencesOnlyThatSound) {
  desktop.missingSounds = {"idle0"};
  readings = {{1, {0, 0, 0}}, {1, {0, 0, 30}}};
  start();
  hum();
  hum();
  // Never playing, so every hum firing asks again; the other sounds and the readouts go on.
  EXPECT_EQ(desktop.journalMatching("play idle0").size(), 2u);
  tick();
  tick();
  // The readout shows tilt, which is twice the third sample value: 30 gives 60.
  EXPECT_EQ(desktop.f2.stringValue(), "60");
  controller->check();
  EXPECT_THAT(desktop.played(), Contains("off0"));
}

TEST_F(Lifecycle, StartUpsSeededInTheSameSecondDrawTheSameSounds) {
  // Alternating wide swings: every tick draws a swing index.
  const auto drive = [this] {
    std::deque<Reading> swings;
    for (int i = 0; i < 12; ++i)
      swings.push_back({1, {i % 2 == 0 ? 60 : -60, 0, i % 2 == 0 ? 50 : -50}});
    readings = swings;
    start();
    for (int i = 0; i < 12; ++i) tick();
    std::vector<std::string> swingsPlayed;
    for (const auto& name : desktop.played()) {
      if (name.starts_with("swing")) swingsPlayed.push_back(name);
    }
    desktop.clearJournal();
    // Each run must begin as a fresh process would, or the second start-up would carry over state
    // from the first.
    Lumiwand::resetProcessStateForTesting();
    return swingsPlayed;
  };
  const auto first = drive();
  const auto second = drive();
  // Guards the comparison below, which two empty lists would also pass.
  ASSERT_GE(first.size(), 8u);
  EXPECT_EQ(first, second);
  seedTime += 1;
  EXPECT_NE(drive(), first);  // a different second, a different sequence
}

}  // namespace
}  // namespace lumiwand::testing
