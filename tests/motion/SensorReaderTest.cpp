/*
 * Checks a single motion read step by step against a fake registry: look up the service for the
 * machine class, open the first match, call it, and widen three answer bytes to 32-bit values.
 * Tests set the fake's fields first, call read(), then compare the status, sample and printed
 * text, along with the lookups, opens and calls the fake noted. The fixture installs the fake
 * before each test and afterwards checks that no service or connection is still held. The last
 * test sends the messages to a process log with a hand-driven clock instead of capturing the
 * streams.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "motion/SensorReader.h"
#include "motion/SensorServices.h"
#include "platform/Log.h"
#include "tests/fakes/RecordingLog.h"
#include "tests/motion/FakeSensorServices.h"

namespace lumiwand::testing {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// The values 222 and 333 do not fit in a signed byte, so a read that wrote its three widened bytes
// could not leave this sample behind.
constexpr std::array<std::int32_t, 3> kUntouched{111, 222, 333};

class GetMotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_ = std::make_shared<FakeSensorRegistry>();
    installSensorRegistry(registry_);
  }
  void TearDown() override {
    // The fixture's own pointer keeps the fake alive after it is uninstalled, so its counters can
    // still be read.
    installSensorRegistry(nullptr);
    // Nothing obtained during a call outlives it.
    EXPECT_EQ(registry_->liveServices, 0);
    EXPECT_EQ(registry_->liveConnections, 0);
  }

  struct Outcome {
    std::int32_t status;
    std::array<std::int32_t, 3> sample;
    std::string out;
    std::string err;
  };

  Outcome read(std::int32_t macType, std::int32_t structSize) {
    // The sample starts from known values, so a test can tell a sample left alone from one that
    // was written, even with zeros.
    Outcome outcome{0, kUntouched, {}, {}};
    CaptureStdout();
    CaptureStderr();
    outcome.status = getMotion(macType, structSize, outcome.sample.data());
    outcome.err = GetCapturedStderr();
    outcome.out = GetCapturedStdout();
    return outcome;
  }

  std::shared_ptr<FakeSensorRegistry> registry_;
};

struct ClassCase {
  std::int32_t macType;
  std::int32_t structSize;
  const char* service;
  // The expected size of the answer buffer, which is structSize plus 3: 37 gives 40 and 57 gives
  // 60.
  std::size_t recordLength;
};

class GetMotionPerClassTest : public GetMotionTest,
                              public ::testing::WithParamInterface<ClassCase> {};

TEST_P(GetMotionPerClassTest, ReadsTheClassServiceWithItsRecords) {
  const auto& c = GetParam();
  // The fourth byte lies past the three axes and must not show up in the sample.
  registry_->answerBytes = {5, 6, 7, 99};
  const Outcome outcome = read(c.macType, c.structSize);

  EXPECT_EQ(outcome.status, kMotionOk);
  EXPECT_EQ(outcome.sample, (std::array<std::int32_t, 3>{5, 6, 7}));
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  ASSERT_EQ(registry_->lookedUp, std::vector<std::string>{c.service});
  // An assertion, not an expectation, because the next line indexes the first call.
  ASSERT_EQ(registry_->calls.size(), 1u);
  const RecordedCall& call = registry_->calls[0];
  EXPECT_EQ(call.answerCapacity, c.recordLength);
  // A service may fill less than the whole record; the zeroed buffer is what lets the remaining
  // bytes read as 0, as BytesTheServiceDidNotFillReadAsZero expects.
  EXPECT_TRUE(call.answerWasZeroed);
}

INSTANTIATE_TEST_SUITE_P(Classes, GetMotionPerClassTest,
                         ::testing::Values(ClassCase{1, 57, "IOI2CMotionSensor", 60},
                                           ClassCase{3, 57, "PMUMotionSensor", 60},
                                           ClassCase{4, 37, "SMCMotionSensor", 40},
                                           // Every class other than 1 and 4 reads the PMU service.
                                           ClassCase{2, 57, "PMUMotionSensor", 60},
                                           ClassCase{0, 57, "PMUMotionSensor", 60},
                                           ClassCase{-7, 37, "PMUMotionSensor", 40},
                                           // The record length follows structSize, not the class.
                                           ClassCase{4, 57, "SMCMotionSensor", 60},
                                           ClassCase{1, 37, "IOI2CMotionSensor", 40}));

// Only the classification sets structSize, but a stray value must not crash or allocate wildly.
TEST_F(GetMotionTest, NonsensicalStructSizeIsBoundedAndStillCarriesTheSample) {
  registry_->answerBytes = {4, 5, 6};
  // Adding 3 to -1000 gives -997, which would become an enormous size if converted to an unsigned
  // type, and INT32_MAX + 3 overflows 32 bits. The length therefore has a floor of 3, enough for
  // the sample, and a ceiling.
  for (const std::int32_t structSize : {-1000, INT32_MIN, INT32_MAX}) {
    const Outcome outcome = read(4, structSize);
    EXPECT_EQ(outcome.status, kMotionOk) << structSize;
    EXPECT_EQ(outcome.sample, (std::array<std::int32_t, 3>{4, 5, 6})) << structSize;
  }
  ASSERT_EQ(registry_->calls.size(), 3u);
  EXPECT_EQ(registry_->calls[0].answerCapacity, 3u);
  EXPECT_EQ(registry_->calls[1].answerCapacity, 3u);
  // Only an upper bound is checked, so the exact ceiling may change as long as it stays within
  // 4096 bytes.
  EXPECT_LE(registry_->calls[2].answerCapacity, 4096u);
}

TEST_F(GetMotionTest, WidensEachAnswerByteWithItsSign) {
  // The bytes are signed: 0xFF is -1, 0x80 is -128 and 0x7F is 127. Widening them as unsigned
  // would give 255 and 128 for the first two.
  registry_->answerBytes = {0xFF, 0x80, 0x7F};
  EXPECT_EQ(read(4, 37).sample, (std::array<std::int32_t, 3>{-1, -128, 127}));
  registry_->answerBytes = {0x00, 0x01, 0xFE};
  EXPECT_EQ(read(1, 57).sample, (std::array<std::int32_t, 3>{0, 1, -2}));
}

TEST_F(GetMotionTest, BytesTheServiceDidNotFillReadAsZero) {
  // The service fills one byte, 0x10, which is 16; the other two axes come from the untouched part
  // of the buffer.
  registry_->answerBytes = {0x10};
  const Outcome outcome = read(4, 37);
  EXPECT_EQ(outcome.status, kMotionOk);
  EXPECT_EQ(outcome.sample, (std::array<std::int32_t, 3>{16, 0, 0}));
}

TEST_F(GetMotionTest, OnlyTheFirstMatchingServiceIsOpened) {
  // Three services match, yet only index 0 may be opened and called. TearDown still expects none
  // to be held, whichever of them were obtained on the way.
  registry_->serviceCount = 3;
  EXPECT_EQ(read(3, 57).status, kMotionOk);
  EXPECT_EQ(registry_->opened, std::vector<int>{0});
  ASSERT_EQ(registry_->calls.size(), 1u);
  EXPECT_EQ(registry_->calls[0].serviceIndex, 0);
}

// Neither the service nor the connection is kept between reads, so two reads make two lookups and
// two opens.
TEST_F(GetMotionTest, EveryCallStartsAgainFromTheLookup) {
  read(4, 37);
  read(4, 37);
  EXPECT_EQ(registry_->lookedUp.size(), 2u);
  EXPECT_EQ(registry_->opened.size(), 2u);
}

// Each step that fails answers its own status and message, hands back no sample, and goes no
// further: a failed lookup opens nothing, a failed open calls nothing.
struct FailureCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the cases capture nothing.
  void (*arrange)(FakeSensorRegistry&);
  std::int32_t macType;
  std::int32_t status;
  const char* out;
  const char* err;
  // Counts attempts, not successes: the case whose open fails still expects 1.
  std::size_t opens;
  std::size_t calls;
};

// GoogleTest uses this to print a case by name, not as raw bytes.
std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.name; }

class GetMotionFailureTest : public GetMotionTest,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(GetMotionFailureTest, AnswersTheStepsStatusAndKeepsTheSample) {
  const FailureCase& c = GetParam();
  c.arrange(*registry_);
  registry_->answerBytes = {1, 2, 3};  // written by a call that fails, yet never handed back
  // Pairs each class with the structSize it has in the first class cases above: 37 for class 4 and
  // 57 for classes 1 and 3.
  const Outcome outcome = read(c.macType, c.macType == 4 ? 37 : 57);
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.out, c.out);
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(outcome.sample, kUntouched);
  EXPECT_EQ(registry_->opened.size(), c.opens);
  EXPECT_EQ(registry_->calls.size(), c.calls);
}

// The statuses 5 and 13 are the fake's own and must not reach the caller, who gets the status of
// the step that failed. A lookup that succeeds but finds nothing is a separate outcome from a
// lookup that fails, with its own status and message.
INSTANTIATE_TEST_SUITE_P(
    Steps, GetMotionFailureTest,
    ::testing::Values(FailureCase{.name = "lookup",
                                  .arrange = [](FakeSensorRegistry& r) { r.lookupStatus = 5; },
                                  .macType = 4,
                                  .status = kMotionLookupFailed,
                                  .out = "",
                                  .err = "IO Server 'SMCMotionSensor' returned error.\n",
                                  .opens = 0,
                                  .calls = 0},
                      FailureCase{.name = "no_service",
                                  .arrange = [](FakeSensorRegistry& r) { r.serviceCount = 0; },
                                  .macType = 1,
                                  .status = kMotionNoSensor,
                                  .out = "",
                                  .err = "No motion sensor available\n",
                                  .opens = 0,
                                  .calls = 0},
                      FailureCase{.name = "open",
                                  .arrange = [](FakeSensorRegistry& r) { r.openStatus = 13; },
                                  .macType = 3,
                                  .status = kMotionOpenFailed,
                                  .out = "",
                                  .err = "Could not open motion sensor device\n",
                                  .opens = 1,
                                  .calls = 0},
                      FailureCase{.name = "call",
                                  .arrange = [](FakeSensorRegistry& r) { r.callStatus = 5; },
                                  .macType = 4,
                                  .status = kMotionReadFailed,
                                  .out = "no coords\n",
                                  .err = "",
                                  .opens = 1,
                                  .calls = 1}),
    [](const ::testing::TestParamInfo<FailureCase>& tested) {
      return std::string(tested.param.name);
    });

class CountingObserver : public SampleObserver {
 public:
  // Copies the three values and not the pointer, so they can still be compared once the buffers of
  // the reads are gone.
  void onSample(const std::int32_t* sample) override {
    seen.push_back({sample[0], sample[1], sample[2]});
  }
  std::vector<std::array<std::int32_t, 3>> seen;
};

TEST_F(GetMotionTest, ObserverSeesOnlyGoodSamples) {
  auto observer = std::make_shared<CountingObserver>();
  installSampleObserver(observer);
  // The observer is expected to get 0xFF as -1, so it sees the widened sample and not the answer
  // bytes.
  registry_->answerBytes = {1, 0xFF, 3};
  read(4, 37);
  registry_->callStatus = 5;
  // This read fails at the call and the next one at the missing service; neither may reach the
  // observer, so one entry is expected after three reads.
  read(4, 37);
  registry_->callStatus = kServiceSuccess;
  registry_->serviceCount = 0;
  read(4, 37);
  // The fixture's TearDown clears the registry but not the observer, so this test has to remove
  // its own.
  installSampleObserver(nullptr);
  EXPECT_EQ(observer->seen, (std::vector<std::array<std::int32_t, 3>>{{1, -1, 3}}));
}

// Under a desktop the reader's messages take the process's log: a sensor that fails on every
// tick prints once, and a different failure shows at once.
TEST_F(GetMotionTest, RepeatedFailuresAreQuietedInTheProcessLog) {
  RecordingLogOutput output;
  // The log reads this variable through its clock, so the test moves time forward without
  // sleeping.
  std::chrono::steady_clock::time_point now{};
  Log log(output, Log::Options{.clock = [&now] { return now; }});
  // Declared after the log, so it is destroyed first and the process log is put back while this
  // log still exists.
  const ScopedProcessLog installed(log);
  std::array<std::int32_t, 3> sample = kUntouched;
  const auto tickFor = [&](int ticks) {
    for (int i = 0; i < ticks; ++i) {
      getMotion(4, 37, sample.data());
      // A tick is 100 ms of log time, so 50 ticks cover five seconds.
      now += std::chrono::milliseconds(100);
    }
  };

  constexpr ServiceStatus kFailed = 5;
  registry_->callStatus = kFailed;
  tickFor(50);
  // The failures are stacked from the last step back to the first. The call would still fail, but
  // with no service the read ends before it, and the failed lookup below in turn hides the missing
  // service.
  registry_->serviceCount = 0;
  tickFor(50);
  registry_->lookupStatus = kFailed;
  tickFor(1);
  // Fifty equal failures come out as two plain lines and a count of 48, which adds up to 50. The
  // count is written before the different message that follows, so the order of events is kept.
  // The final failure happens once and has no count.
  EXPECT_EQ(output.lines, (std::vector<std::string>{
                              "stdout: no coords",
                              "stdout: no coords",
                              "stdout: no coords (repeated 48 times)",
                              "stderr: No motion sensor available",
                              "stderr: No motion sensor available",
                              "stderr: No motion sensor available (repeated 48 times)",
                              "stderr: IO Server 'SMCMotionSensor' returned error.",
                          }));
}

}  // namespace
}  // namespace lumiwand::testing
