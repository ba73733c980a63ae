// The light's worker seen through the client, over an in-memory LED: requests never wait for
// the device, a silent device is logged once and left alone, a flash's fall is not restarted
// by the quiet ticks behind it, and the user's level comes back at the end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <future>
#include <sstream>

#include "backlight/FadingLightController.h"
#include "backlight/KbLightClient.h"
#include "tests/backlight/FakeLedDevice.h"
#include "tests/backlight/Polling.h"
#include "tests/fakes/RecordingLog.h"

namespace lumiwand {
namespace {

using std::chrono::milliseconds;
using testing::eventually;
using testing::FakeLedState;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr int kMax = 255;
constexpr int kFull = 4095;
// Far longer than any test looks, so a fade still runs whatever the machine's load.
constexpr int kLongFadeMs = 20000;
constexpr int kLongerFadeMs = 30000;
constexpr int kQuickFadeMs = 100;
constexpr milliseconds kCloseDeadline{1500};
// Short enough that a test sees several rounds of back-off in a couple of seconds.
constexpr LightPacing kQuickPacing{milliseconds(50), milliseconds(100), milliseconds(200),
                                   milliseconds(100)};

class LightWorkerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // A device a test left held would keep the worker's thread waiting for ever.
    led_->release();
  }

  KbLightClient& client(LightPacing pacing = kQuickPacing) {
    client_ = std::make_unique<KbLightClient>(
        [this, pacing] {
          return FadingLightController::open(std::make_unique<testing::FakeLedDevice>(led_, kMax),
                                             pacing);
        },
        messages_);
    client_->setLog([this](const std::string& line) { logged_.push_back(line); });
    return *client_;
  }

  int reads() {
    int count = 0;
    for (const FakeLedState::Call& call : led_->seen()) count += call.isWrite ? 0 : 1;
    return count;
  }

  // Waits until the worker has handled everything asked before: a set at once that no read
  // precedes, seen as the device's last write.
  void settle(KbLightClient& light, int deviceLevel) {
    ASSERT_EQ(light.set(deviceLevel * kFull / kMax, 0), 1);
    ASSERT_TRUE(eventually([&] {
      const auto calls = led_->seen();
      return !calls.empty() && calls.back().isWrite && calls.back().level == deviceLevel;
    }));
  }

  std::shared_ptr<FakeLedState> led_ = std::make_shared<FakeLedState>();
  testing::RecordingLogSink messages_;
  std::vector<std::string> logged_;
  std::unique_ptr<KbLightClient> client_;
};

// A user at the system's limit of processes (ulimit -u) gets no thread for the light: the light
// stays off with one line, as when there is none, and the caller runs on. Root is held to no
// such limit, so the check runs as an ordinary user in a process of its own.
TEST_F(LightWorkerTest, WithoutAThreadTheLightStaysOffWithOneLine) {
  const auto runWithoutThreads = [this] {
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
      const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
      if (::setgid(gid) != 0 || ::setuid(uid) != 0) std::_Exit(2);
    }
    const rlimit noMoreProcesses{0, 0};
    if (::setrlimit(RLIMIT_NPROC, &noMoreProcesses) != 0) std::_Exit(3);
    KbLightClient& light = client();
    const int opened = light.init();
    const int set = light.set(kFull, 0);
    const int read = light.get();
    std::fprintf(stderr, "%sanswers %d %d %d\n", messages_.str().c_str(), opened, set, read);
    std::_Exit(opened == 0 && set == 0 && read == 0 ? 0 : 1);
  };
  EXPECT_EXIT(runWithoutThreads(), ::testing::ExitedWithCode(0),
              "IOServiceOpen: Resource temporarily unavailable \\(11\\): no thread for fake led\n"
              "answers 0 0 0");
}

TEST_F(LightWorkerTest, RequestsAnswerAtOnceWhileTheDeviceHangsAndAreRefusedOnceItStalls) {
  KbLightClient& light = client();
  ASSERT_EQ(light.init(), 1);
  led_->hold();
  // Each request runs beside the test so that one that waited for the device fails the test
  // instead of hanging it.
  const auto answer = [&](auto request) {
    auto result = std::async(std::launch::async, request);
    if (result.wait_for(testing::kPollDeadline) != std::future_status::ready) {
      led_->release();
      ADD_FAILURE() << "a request waited for the held device";
    }
    return result.get();
  };
  EXPECT_EQ(answer([&] { return light.set(kFull, 0); }), 1);
  EXPECT_EQ(answer([&] { return light.get(); }), 0) << "no level is known before the first read";
  // The worker is stuck in its first call: requests are busy instead of queueing behind it.
  std::this_thread::sleep_for(kQuickPacing.stalledCall * 2);
  EXPECT_EQ(answer([&] { return light.set(0, 500); }), 0);
  EXPECT_EQ(answer([&] { return light.get(); }), 0);
  led_->release();
  EXPECT_TRUE(eventually([&] { return led_->currentLevel() == kMax; }));
  EXPECT_TRUE(eventually([&] { return light.get() == kFull; }));
  EXPECT_THAT(messages_.str(), IsEmpty());
}

TEST_F(LightWorkerTest, SilentDeviceIsLoggedOnceLeftAloneAndWelcomedBackOnce) {
  KbLightClient& light = client();
  ASSERT_EQ(light.init(), 1);
  led_->answerAlways(LightStatus::error(ETIMEDOUT, "no reply"));
  int requests = 0;
  const auto tick = [&] {
    ++requests;
    const int result = light.set(0, 500);
    EXPECT_NE(result, -1) << "silence is busy, not a failure";
    return result;
  };
  ASSERT_TRUE(eventually([&] {
    tick();
    return !logged_.empty();
  }));
  // The log waits out a spell of silence; the device meanwhile is asked far less than ticked.
  for (int i = 0; i < 50; ++i) tick();
  EXPECT_THAT(logged_, ::testing::ElementsAre(HasSubstr("fake led) stopped answering")));
  EXPECT_LT(led_->callCount() * 4, static_cast<std::size_t>(requests));

  led_->answerAlways(LightStatus::success());
  ASSERT_TRUE(eventually([&] {
    tick();
    return logged_.size() == 2;
  }));
  for (int i = 0; i < 50; ++i) EXPECT_EQ(tick(), 1);
  EXPECT_THAT(logged_, ::testing::ElementsAre(HasSubstr("stopped answering"),
                                              "Keyboard light (fake led) answers again"));
  EXPECT_THAT(messages_.str(), IsEmpty());
}

TEST_F(LightWorkerTest, FailureOfAnEarlierCallIsReportedOnceByTheNextRequest) {
  KbLightClient& light = client();
  {
    std::lock_guard lock(led_->mutex);
    led_->nextStatuses = {LightStatus::error(EIO, "gone")};
  }
  EXPECT_EQ(light.set(kFull, 0), 1);
  EXPECT_TRUE(eventually([&] { return light.get() == -1; }));
  // Reported once: the write after the failed read went through.
  EXPECT_TRUE(eventually([&] { return light.get() == kFull; }));
  EXPECT_EQ(messages_.str(), "I/O Kit error: Input/output error (5): gone\n");
}

struct SecondRequestCase {
  const char* what;
  int level;
  int fadeMs;
  bool cutsTheFall;
};

std::ostream& operator<<(std::ostream& out, const SecondRequestCase& c) { return out << c.what; }

class SecondRequestTest : public LightWorkerTest,
                          public ::testing::WithParamInterface<SecondRequestCase> {};

// A flash: a rise, then at once a long fall to the dark; then another request while it falls.
TEST_P(SecondRequestTest, OnlyARequestThatGetsThereLaterLeavesTheFallAlone) {
  KbLightClient& light = client();
  ASSERT_EQ(light.set(kFull, 10), 1);
  ASSERT_EQ(light.set(0, kLongFadeMs), 1);
  ASSERT_TRUE(eventually([&] {
    const int level = led_->currentLevel();
    return level > 0 && level < kMax;
  })) << "the fall never began";
  const int readsBefore = reads();
  const int levelBefore = led_->currentLevel();

  ASSERT_EQ(light.set(GetParam().level, GetParam().fadeMs), 1);
  if (GetParam().cutsTheFall) {
    // A cut starts over from what the device shows, which takes a read.
    EXPECT_TRUE(eventually([&] { return reads() == readsBefore + 1; }));
  } else {
    // Still falling on its own plan: no new start, no jump.
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(reads(), readsBefore);
    EXPECT_LE(led_->currentLevel(), levelBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SecondRequestTest,
    ::testing::Values(SecondRequestCase{"the dark, later", 0, kLongerFadeMs, false},
                      // Any level above dark lights the lowest step, so this is not the dark.
                      SecondRequestCase{"a dim level, later", 8, kLongerFadeMs, true},
                      SecondRequestCase{"the dark, sooner", 0, kQuickFadeMs, true},
                      SecondRequestCase{"another level, later", kFull, kLongerFadeMs, true}));

TEST_F(LightWorkerTest, ManyQuietRequestsDoNotHoldUpAFlashFall) {
  KbLightClient& light = client();
  ASSERT_EQ(light.set(kFull, 10), 1);
  ASSERT_EQ(light.set(0, 300), 1);
  // Quiet ticks keep asking for a 500 ms fade to the dark, far more often than ticks come.
  const bool dark = eventually([&] {
    light.set(0, 500);
    std::this_thread::sleep_for(milliseconds(20));
    return led_->currentLevel() == 0;
  });
  EXPECT_TRUE(dark);
  // Until the dark, the rise and the fall read once each; any other read was a quiet request
  // starting the fall over, and every write after the rise went down.
  int readsUntilDark = 0;
  int lastWrite = kMax;
  for (const FakeLedState::Call& call : led_->seen()) {
    if (!call.isWrite) {
      ++readsUntilDark;
      continue;
    }
    if (call.level == kMax) continue;
    EXPECT_LT(call.level, lastWrite) << "the fall went up";
    lastWrite = call.level;
    if (call.level == 0) break;
  }
  EXPECT_EQ(readsUntilDark, 2);
}

TEST_F(LightWorkerTest, CloseGivesBackTheStartLevelAndEndsTheWork) {
  led_->level = 51;  // before the worker exists, so no lock is needed
  KbLightClient& light = client();
  ASSERT_EQ(light.set(kFull, kLongFadeMs), 1);
  ASSERT_TRUE(eventually([&] { return led_->currentLevel() > 51; }));
  light.close(kCloseDeadline);
  EXPECT_EQ(led_->currentLevel(), 51);
  const std::size_t callsAtClose = led_->callCount();
  EXPECT_EQ(light.set(0, 0), 0);
  EXPECT_EQ(light.get(), 0);
  EXPECT_EQ(light.init(), 0);
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_EQ(led_->callCount(), callsAtClose) << "the fade went on after close";
}

TEST_F(LightWorkerTest, ClientThatGoesGivesBackTheStartLevelToo) {
  led_->level = 200;
  KbLightClient& light = client();
  settle(light, 0);
  client_.reset();
  EXPECT_EQ(led_->currentLevel(), 200);
}

TEST_F(LightWorkerTest, LightThatWasNeverSetIsNotTouchedAtClose) {
  led_->level = 77;
  KbLightClient& light = client();
  constexpr int kLevel77 = 1237;  // 77 of 255, rounded to the nearest step
  EXPECT_TRUE(eventually([&] { return light.get() == kLevel77; }));
  light.close(kCloseDeadline);
  for (const FakeLedState::Call& call : led_->seen()) EXPECT_FALSE(call.isWrite);
}

TEST_F(LightWorkerTest, CloseIsBoundedWhenTheDeviceHangs) {
  KbLightClient& light = client();
  settle(light, 10);
  led_->hold();
  ASSERT_EQ(light.set(kFull, 0), 1);
  auto closing = std::async(std::launch::async, [&] { light.close(milliseconds(100)); });
  EXPECT_EQ(closing.wait_for(testing::kPollDeadline), std::future_status::ready)
      << "close waited for the held device";
  led_->release();
}

}  // namespace
}  // namespace lumiwand
