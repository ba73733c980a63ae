/*
 * Drives a KbLightClient over a fake controller to pin down its integer answers, the requests it
 * sends and the lines it logs. The fixture hands the client an opener, a message sink and a clock;
 * the fake shares a log with the test, which queues statuses and sets levels there before a call
 * and reads back the recorded requests after it. Time moves only when a test advances the clock,
 * so outage spells have exact lengths without any sleeping. The last test formats a status
 * directly, with no client.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "backlight/KbLightClient.h"
#include "tests/backlight/FakeLightController.h"
#include "tests/fakes/RecordingLog.h"

namespace lumiwand {
namespace {

using ::testing::ElementsAre;
using testing::FakeLightController;
using testing::FakeLightLog;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::RecordedRequest;

constexpr char kNoLight[] = "failed to find ambient light sensor";

// A client whose opener counts its calls and answers what the test chose.
class KbLightClientTest : public ::testing::Test {
 protected:
  enum class Opening { kOpens, kNotFound, kRefused };

  // Replaces the fixture's client, so a reference from an earlier call dangles afterwards. The
  // opener captures the fixture itself, which is how it counts into opens_ and shares log_ with
  // each fake it makes.
  KbLightClient& client(Opening opening = Opening::kOpens) {
    client_ = std::make_unique<KbLightClient>(
        [this, opening] {
          ++opens_;
          switch (opening) {
            case Opening::kOpens:
              return LightOpenResult::opened(std::make_unique<FakeLightController>(log_));
            case Opening::kNotFound:
              return LightOpenResult::notFound();
            case Opening::kRefused:
              // Leaves the switch for the refusal below it, so every path of the lambda returns a
              // result.
              break;
          }
          return LightOpenResult::refused(LightStatus::error(EACCES, "brightness"));
        },
        messages_, [this] { return clock_; });
    return *client_;
  }

  std::vector<std::string> messageLines() const {
    std::vector<std::string> lines;
    std::istringstream in(messages_.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The fake holds a second reference, so requests stay readable whatever the client does with its
  // controller.
  std::shared_ptr<FakeLightLog> log_ = std::make_shared<FakeLightLog>();
  testing::RecordingLogSink messages_;
  int opens_ = 0;
  OutageWatch::TimePoint clock_ = OutageWatch::TimePoint{} + std::chrono::hours(1);
  // Declared last so that it is destroyed first: the client's callbacks and sink refer to the
  // members above.
  std::unique_ptr<KbLightClient> client_;
};

TEST_F(KbLightClientTest, FirstCallOpensAndLaterCallsReuseTheConnection) {
  KbLightClient& light = client();
  log_->level = 1200;
  EXPECT_EQ(light.init(), 1);
  EXPECT_EQ(light.get(), 1200);
  EXPECT_EQ(light.set(300, 10), 1);
  EXPECT_EQ(light.init(), 1);
  EXPECT_EQ(opens_, 1);
  EXPECT_EQ(light.backendName(), "fake");
  EXPECT_THAT(messages_.str(), IsEmpty());
}

TEST_F(KbLightClientTest, WhicheverRequestComesFirstOpensOnce) {
  {
    KbLightClient& light = client();
    EXPECT_EQ(light.get(), 0);
    EXPECT_EQ(light.set(5, 0), 1);
    EXPECT_EQ(opens_, 1);
  }
  // Counts afresh for the second client, which this time is asked to set before it is asked to
  // read.
  opens_ = 0;
  KbLightClient& light = client();
  EXPECT_EQ(light.set(5, 0), 1);
  EXPECT_EQ(light.get(), 0);
  EXPECT_EQ(opens_, 1);
}

TEST_F(KbLightClientTest, RequestsCarryTheMethodIndexAndInputsInOrder) {
  KbLightClient& light = client();
  light.get();
  light.set(4079, 500);
  light.set(7, 0);
  // Each request leads with a 0, then the level if there is one, then the fade time only when
  // fading. One output is offered even for the sets.
  EXPECT_THAT(log_->requests,
              ElementsAre(RecordedRequest{LightMethod::kReadLevel, {0}, 1},
                          RecordedRequest{LightMethod::kFadeToLevel, {0, 4079, 500}, 1},
                          RecordedRequest{LightMethod::kSetLevel, {0, 7}, 1}));
  // The numeric values are pinned as well, so reordering the enumerators fails here.
  EXPECT_EQ(static_cast<int>(LightMethod::kReadLevel), 1);
  EXPECT_EQ(static_cast<int>(LightMethod::kSetLevel), 2);
  EXPECT_EQ(static_cast<int>(LightMethod::kFadeToLevel), 3);
}

struct FadeChoiceCase {
  int fadeMs;
  LightMethod expected;
};

std::ostream& operator<<(std::ostream& out, const FadeChoiceCase& c) {
  return out << "fade " << c.fadeMs << " ms";
}

class FadeChoiceTest : public KbLightClientTest,
                       public ::testing::WithParamInterface<FadeChoiceCase> {};

TEST_P(FadeChoiceTest, OnlyAFadeTimeAboveZeroFades) {
  KbLightClient& light = client();
  EXPECT_EQ(light.set(100, GetParam().fadeMs), 1);
  ASSERT_EQ(log_->requests.size(), 1u);
  EXPECT_EQ(log_->requests[0].method, GetParam().expected);
  // The level is the second input in both forms, so this check holds whichever method was chosen.
  EXPECT_EQ(log_->requests[0].inputs[1], 100);
}

INSTANTIATE_TEST_SUITE_P(Table, FadeChoiceTest,
                         ::testing::Values(FadeChoiceCase{0, LightMethod::kSetLevel},
                                           FadeChoiceCase{-1, LightMethod::kSetLevel},
                                           FadeChoiceCase{INT32_MIN, LightMethod::kSetLevel},
                                           FadeChoiceCase{1, LightMethod::kFadeToLevel},
                                           FadeChoiceCase{INT32_MAX, LightMethod::kFadeToLevel}));

TEST_F(KbLightClientTest, LevelsAndReadsPassUnchanged) {
  KbLightClient& light = client();
  log_->level = 4095;
  EXPECT_EQ(light.get(), 4095);
  // Far above 4095, to show that a read is not clipped to the scale.
  log_->level = 70000;
  EXPECT_EQ(light.get(), 70000);
  light.set(90000, -5);
  light.set(-3, 5);
  // The two reads took entries 0 and 1, so the sets are at 2 and 3. The negative fade time chose
  // the form without a fade and is not passed on.
  EXPECT_EQ(log_->requests[2].inputs, (std::vector<std::int32_t>{0, 90000}));
  EXPECT_EQ(log_->requests[3].inputs, (std::vector<std::int32_t>{0, -3, 5}));
}

TEST_F(KbLightClientTest, MissingLightAnswersZeroForeverWithOneMessage) {
  KbLightClient& light = client(Opening::kNotFound);
  EXPECT_EQ(light.get(), 0);
  EXPECT_EQ(light.set(4079, 10), 0);
  EXPECT_EQ(light.set(0, 0), 0);
  EXPECT_EQ(light.init(), 0);
  // Four requests but one opening: a failed opening is remembered, not tried again.
  EXPECT_EQ(opens_, 1);
  EXPECT_EQ(light.backendName(), "");
  ASSERT_THAT(messageLines(), ElementsAre(HasSubstr(kNoLight)));
  EXPECT_EQ(messageLines()[0], std::string(kNoLight) + " (0)");
}

TEST_F(KbLightClientTest, RefusedOpenAnswersZeroForeverWithOneMessage) {
  KbLightClient& light = client(Opening::kRefused);
  EXPECT_EQ(light.set(4079, 10), 0);
  EXPECT_EQ(light.get(), 0);
  EXPECT_EQ(opens_, 1);
  EXPECT_THAT(messageLines(), ElementsAre("IOServiceOpen: Permission denied (13): brightness"));
}

TEST_F(KbLightClientTest, BusyAnswersZeroWithoutAMessage) {
  KbLightClient& light = client();
  log_->level = 2000;
  // One status for the read and one for the set. The third request finds the queue empty, succeeds
  // and gets the 2000.
  log_->nextStatuses = {LightStatus::error(EBUSY), LightStatus::error(EBUSY)};
  EXPECT_EQ(light.get(), 0);
  EXPECT_EQ(light.set(5, 10), 0);
  EXPECT_EQ(light.get(), 2000);
  EXPECT_THAT(messages_.str(), IsEmpty());
}

TEST_F(KbLightClientTest, OtherFailuresAnswerMinusOneAndKeepTheConnection) {
  KbLightClient& light = client();
  log_->level = 640;
  log_->nextStatuses = {LightStatus::error(EIO, "gone"), LightStatus::error(ENODEV)};
  EXPECT_EQ(light.get(), -1);
  EXPECT_EQ(light.set(5, 0), -1);
  EXPECT_EQ(light.get(), 640);
  EXPECT_EQ(light.set(5, 0), 1);
  EXPECT_EQ(opens_, 1);
  // The two failed requests reached the controller too, and the later two went out on the same
  // connection.
  EXPECT_EQ(log_->requests.size(), 4u);
  EXPECT_THAT(messageLines(), ElementsAre("I/O Kit error: Input/output error (5): gone",
                                          "I/O Kit error: No such device (19)"));
}

// One request every 100 ms: g taken, r refused (a failure other than busy), s silent (the
// device does not answer; the request is busy), b busy from a device that answers.
struct HealthCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  const char* requests;
  std::vector<std::string> logged;
};

// Lets GoogleTest show the case by its name in failure output.
void PrintTo(const HealthCase& c, std::ostream* os) { *os << c.name; }

const std::string kRefuses =
    "Keyboard light (fake) refuses requests; every flash still asks it, and what it refuses does "
    "not show";
const std::string kSilent =
    "Keyboard light (fake) stopped answering; it is asked again less often until it answers";
const std::string kBack = "Keyboard light (fake) answers again";

class LightHealthLog : public KbLightClientTest,
                       public ::testing::WithParamInterface<HealthCase> {};

// A spell is measured from its first request to its latest. Six refusals at 100 to 600 ms span 500
// ms and earn a line; five span 400 ms and earn none. The way back is measured alike.
TEST_P(LightHealthLog, WritesALineOnlyOnceAChangeHasLasted) {
  KbLightClient& light = client();
  std::vector<std::string> logged;
  light.setLog([&](const std::string& line) { logged.push_back(line); });
  for (const char* r = GetParam().requests; *r != '\0'; ++r) {
    clock_ += std::chrono::milliseconds(100);
    // Set before the request, since the client may look at it while handling the call. Only
    // silence clears it; a refusing or busy device still answers.
    log_->responsiveness.answering = *r != 's';
    switch (*r) {
      case 'r':
        log_->nextStatuses = {LightStatus::error(EACCES, "SetBrightness refused")};
        break;
      case 's':
        log_->nextStatuses = {LightStatus::error(ETIMEDOUT)};
        break;
      case 'b':
        // Busy while answering neither starts an outage nor ends one, so twelve in a row log
        // nothing.
        log_->nextStatuses = {LightStatus::error(EBUSY)};
        break;
      default:
        log_->nextStatuses.clear();
    }
    // Reads and writes alike: a flash reads the level before it asks for more light.
    if ((r - GetParam().requests) % 3 == 2) {
      light.get();
    } else {
      light.set(0, 500);
    }
  }
  // Compares the whole list, so an extra line fails too: refusals that follow a logged silence
  // must not add their own.
  EXPECT_EQ(logged, GetParam().logged);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, LightHealthLog, ::testing::Values(
  HealthCase{"refusing_every_other_request", "rgrgrgrgrgrgrgrgrgrgrgrgrgrgrgrgrgrgrgrg", {}},
  HealthCase{"refusing_for_400_ms", "rrrrrgggggggg", {}},
  HealthCase{"refusing_for_500_ms_then_taking_for_500", "rrrrrrgggggg", {kRefuses, kBack}},
  HealthCase{"taking_for_400_ms_is_not_back", "rrrrrrgggggrrrrrrr", {kRefuses}},
  HealthCase{"flapping_around_an_outage", "rrrrrrgrgrgrgrgrrgggggggrgrgrgrgr", {kRefuses, kBack}},
  HealthCase{"silent_for_500_ms_then_answering", "ssssssgggggg", {kSilent, kBack}},
  HealthCase{"silence_then_refusals_are_one_outage", "ssssssrrrrrrgggggg", {kSilent, kBack}},
  HealthCase{"busy_is_no_news", "bbbbbbbbbbbbgggggg", {}}
), [](const auto& tested) { return std::string(tested.param.name); });
// clang-format on

TEST_F(KbLightClientTest, WithoutALogTheHealthLinesGoToTheMessages) {
  KbLightClient& light = client();
  log_->responsiveness.answering = false;
  EXPECT_EQ(light.get(), 0);
  // Exactly the settling time after the first silent request, so the limit itself already counts
  // as lasting.
  clock_ += OutageWatch::kSettle;
  EXPECT_EQ(light.get(), 0);
  EXPECT_THAT(messageLines(), ElementsAre(HasSubstr("(fake) stopped answering")));
}

TEST(LightStatusTest, DescriptionStaysOnOneLine) {
  testing::RecordingLogSink out;
  lightError(out, "I/O Kit error:", LightStatus::error(EIO, "first\nsecond\r"));
  // Each line break turns into a space, so the final "\r" leaves one before the message's own
  // newline.
  EXPECT_EQ(out.str(), "I/O Kit error: Input/output error (5): first second \n");
  // The light's messages are prescribed for standard error, and are one source of repeats.
  ASSERT_EQ(out.entries.size(), 1u);
  EXPECT_EQ(out.entries[0].stream, LogStream::kStandardError);
  EXPECT_EQ(out.entries[0].topic, "light");
}

}  // namespace
}  // namespace lumiwand
