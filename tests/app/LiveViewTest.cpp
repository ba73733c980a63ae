// What the controller tells the window beyond the prescribed outlets: the live view's frames and
// glow, the plain-words status line and the demo offer.
#include <cstdio>

#include "app/LiveView.h"
#include "app/SourceNotice.h"
#include "tests/app/LumiwandTestSupport.h"

namespace lumiwand::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Class 4 doubles the first and last lines, 10 to 20 and 64 to 128, and keeps the middle one at
// 90; class 3 shares all three with class 1.
TEST(GestureLines, FollowTheTickForEveryClass) {
  struct Case {
    std::int32_t macType;
    GestureLines lines;
  };
  for (const Case& c : {Case{1, {10, 90, 64}}, Case{3, {10, 90, 64}}, Case{4, {20, 90, 128}}}) {
    SCOPED_TRACE(c.macType);
    EXPECT_EQ(gestureLinesFor(c.macType), c.lines);
  }
}

TEST(GestureLines, AValueJustAboveALineTriggersAndOneOnItDoesNot) {
  // Checked against the tick itself, so the drawn lines can never drift from the tuning.
  for (const std::int32_t macType : {1, 4}) {
    SCOPED_TRACE(macType);
    const GestureLines lines = gestureLinesFor(macType);
    const auto swingAt = [&](std::int32_t tilt) {
      // Roll moves further than tilt, so the tilt difference is the swing value.
      return computeTick({120, 0, tilt / 2}, macType, {}).swing;
    };
    const auto on = static_cast<std::int32_t>(lines.swing);
    // Tilt is twice a whole sample value, so only even tilts can be reached. A line at 20 is tried
    // with 20 and 22; an odd one at 15 would be tried with 14 and, as 17 / 2 * 2, with 16.
    EXPECT_FALSE(swingAt(on - on % 2));
    EXPECT_TRUE(swingAt(on + 2));
  }
}

class LiveView : public LumiwandFixture {};

TEST_F(LiveView, EveryShownTickReachesTheViewWithItsGesture) {
  desktop.modelName_ = "MacBook1,1";  // class 4
  readings = {{1, {-100, -1, -60}}, {1, {100, 0, 60}}, {1, {100, 0, 60}}, {1, {100, 0, 60}}};
  start();
  for (int i = 0; i < 4; ++i) tick();
  ASSERT_EQ(desktop.frames.size(), 4u);
  // The second reading against the first: roll goes from -100 to 100, a move of 200, and tilt from
  // -120 to 120, a move of 240. The swing is the smaller, 200. The jolt compares moves: roll moved
  // by -100 from rest on the first tick and by 200 now, 300 apart.
  const MotionFrame& hit = desktop.frames[1];
  EXPECT_EQ(hit.roll, 100);
  EXPECT_EQ(hit.tilt, 120);
  EXPECT_EQ(hit.swing, 200);
  EXPECT_EQ(hit.jolt, 300);
  EXPECT_TRUE(hit.swung);
  EXPECT_EQ(hit.impact, Impact::kHit);
  EXPECT_EQ(hit.lines, gestureLinesFor(4));
  // Stopping dead is a jolt too; holding still after that is quiet.
  EXPECT_EQ(desktop.frames[2].impact, Impact::kHit);
  EXPECT_FALSE(desktop.frames[3].swung);
  EXPECT_EQ(desktop.frames[3].impact, Impact::kNone);
  // The jolt readout and the frame must carry the same number for the same tick.
  EXPECT_EQ(desktop.f3b.stringValue(), std::to_string(desktop.frames[3].jolt));
}

TEST_F(LiveView, TheGlowMirrorsEveryLightRequest) {
  desktop.modelName_ = "MacBook1,1";
  // The first tick strikes (jolt 100 from rest), the second hits.
  readings = {{1, {-100, -1, -60}}, {1, {100, 0, 60}}};
  start();
  tick();
  tick();
  // The first pair is init's darkening. Each impact then asks twice, a rise in 10 ms and a fall
  // that takes longer from a brighter level: 150 + 500 / 15 = 183 ms for the strike, 150 + 4079 /
  // 15 = 421 ms for the hit.
  EXPECT_THAT(desktop.glows,
              ElementsAre(Pair(0, 500), Pair(500, 10), Pair(0, 183), Pair(4079, 10), Pair(0, 421)));
  // Exactly the requests the light got, in the same order.
  std::vector<std::pair<int, int>> lightRequests;
  // The journal is not cleared after start-up, so init's request is in it and lines up with the
  // first glow. A line reads like "event light 0 500 -> 1"; the scan takes the level and the fade
  // and leaves the result.
  for (const std::string& line : desktop.journalMatching("event light ")) {
    int level = 0;
    int fade = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "event light %d %d", &level, &fade), 2) << line;
    lightRequests.emplace_back(level, fade);
  }
  EXPECT_EQ(desktop.glows, lightRequests);
}

TEST_F(LiveView, WithoutKeyboardFlashesTheGlowStillFlashesAndTheLightIsLeftAlone) {
  desktop.modelName_ = "MacBook1,1";
  // Set before start(), since init already makes a light request.
  desktop.flashKeyboard = false;
  lightLevel = 2000;  // the user's own level, which a flash would otherwise add to
  readings = {{1, {-100, -1, -60}}, {1, {100, 0, 60}}};
  start();
  tick();
  tick();
  EXPECT_TRUE(desktop.journalMatching("event light").empty());
  // The same pairs as with keyboard flashes on and the light at 0: the user's 2000 must not leak
  // into the glow.
  EXPECT_THAT(desktop.glows,
              ElementsAre(Pair(0, 500), Pair(500, 10), Pair(0, 183), Pair(4079, 10), Pair(0, 421)));
}

TEST_F(LiveView, TheFirstVerdictSpeaksInPlainWordsAndOffersTheDemoWithoutASensor) {
  struct Case {
    std::int32_t status;
    const char* notice;
    bool demo;
  };
  // The good reading comes last on the same desktop, so its empty notice and missing offer also
  // show that those of the failures before it do not linger.
  for (const Case& c : {Case{-2, "No motion sensor found on this computer", true},
                        Case{-3,
                             "The motion sensor is there but may not be read by your user; see "
                             "Troubleshooting in the README",
                             true},
                        Case{-4,
                             "The motion sensor gave no usable reading; see Troubleshooting in "
                             "the README",
                             true},
                        Case{1, "", false}}) {
    SCOPED_TRACE(c.status);
    // Every case starts a new controller in one test, so the process state has to be reset between
    // them as SetUp does it between tests.
    Lumiwand::resetProcessStateForTesting();
    readings = {{c.status, {}}};
    start();
    tick();
    EXPECT_EQ(desktop.notice(Notice::kSensor), c.notice);
    EXPECT_EQ(desktop.demoOffered, c.demo);
  }
}

TEST(SourceNotice, NamesTheReplayByItsFileAndTheRecordingByItsPath) {
  struct Case {
    const char* replay;
    const char* record;
    bool recording;
    bool ended;
    const char* notice;
  };
  // The two flags count only beside their path: `recording` is true in the first case, but without
  // a record path there is nothing to say, and `ended` changes nothing without a replay.
  for (const Case& c :
       {Case{"", "", true, false, ""},
        Case{"/usr/share/lumiwand/motion/demo.motion", "", true, false, "Replaying demo.motion"},
        Case{"", "/tmp/mine.motion", true, false, "Recording to /tmp/mine.motion"},
        Case{"a/b.motion", "c.motion", true, false, "Replaying b.motion; recording to c.motion"},
        // A recording that stopped says where what it took is.
        Case{"", "/tmp/mine.motion", false, false,
             "Recording stopped; it is kept in /tmp/mine.motion"},
        Case{"a/b.motion", "c.motion", false, false,
             "Replaying b.motion; recording stopped, kept in c.motion"},
        Case{"a/b.motion", "", true, true, "Replay finished"},
        Case{"a/b.motion", "c.motion", true, true, "Replay finished; recording to c.motion"},
        Case{"a/b.motion", "c.motion", false, true,
             "Replay finished; recording stopped, kept in c.motion"},
        // Only a replay ends.
        Case{"", "c.motion", true, true, "Recording to c.motion"}}) {
    EXPECT_EQ(sourceNotice(c.replay, c.record, c.recording, c.ended), c.notice);
  }
}

TEST(SourceNotice, TellsOnceWhenTheLastReadingIsTaken) {
  int ended = 0;
  BladeHardware hardware;
  int calls = 0;
  hardware.getMotion = [&calls](std::int32_t, std::int32_t, std::int32_t*) {
    ++calls;
    return 1;
  };
  // Wraps getMotion in place, so the calls below go through the counter of readings, here 3, and
  // on to the function set above.
  followReplayEnd(hardware, 3, [&ended] { ++ended; });
  std::int32_t sample[3] = {};
  hardware.getMotion(1, 57, sample);
  hardware.getMotion(1, 57, sample);
  EXPECT_EQ(ended, 0);
  hardware.getMotion(1, 57, sample);
  EXPECT_EQ(ended, 1);
  hardware.getMotion(1, 57, sample);
  EXPECT_EQ(ended, 1) << "the held reading is no new end";
  // The wrapper passes every call on, the one after the end included, so the held reading still
  // reaches the caller.
  EXPECT_EQ(calls, 4);
}

}  // namespace
}  // namespace lumiwand::testing
