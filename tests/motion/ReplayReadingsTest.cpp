// The compact store of a replay's readings: whatever goes in comes out the same, in order,
// good samples in three bytes and failed readings as runs beside them.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "motion/ReadingStatus.h"
#include "motion/ReplayFile.h"
#include "motion/ReplayReadings.h"

namespace lumiwand {

// Found by gtest next to the type, so that a failure shows the reading.
void PrintTo(const ReplayReading& reading, std::ostream* os) {
  *os << "{" << reading.status << ": " << reading.sample[0] << " " << reading.sample[1] << " "
      << reading.sample[2] << "}";
}

namespace testing {
namespace {

ReplayReading good(std::int32_t x, std::int32_t y, std::int32_t z) {
  return {kMotionOk, {x, y, z}};
}
ReplayReading failed(std::int32_t status) { return {status, {0, 0, 0}}; }

// A run of one status longer than a run's count can hold is split, not cut.
constexpr std::size_t kLongerThanOneRun = 70'000;

struct StoreCase {
  const char* name;
  std::function<std::vector<ReplayReading>()> readings;
};

void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

class ReplayReadingsTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(ReplayReadingsTest, GivesBackWhatWentInInOrder) {
  const std::vector<ReplayReading> in = GetParam().readings();
  ReplayReadings store;
  store.reserve(in.size());
  for (const ReplayReading& reading : in) ASSERT_TRUE(store.add(reading));
  store.shrinkToFit();

  ASSERT_EQ(store.size(), in.size());
  EXPECT_EQ(store.empty(), in.empty());
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(store[i], in[i]) << "reading " << i;
  std::vector<ReplayReading> iterated(store.begin(), store.end());
  EXPECT_EQ(iterated, in);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ReplayReadingsTest,
    ::testing::Values(
        StoreCase{"none", [] { return std::vector<ReplayReading>{}; }},
        StoreCase{"byte_limits",
                  [] {
                    return std::vector{good(-128, 127, 0), good(127, -128, -1), good(0, 0, 0)};
                  }},
        StoreCase{"every_status_between_good_ones",
                  [] {
                    return std::vector{failed(kMotionLookupFailed), good(1, 2, 3),
                                       failed(kMotionNoSensor),     failed(kMotionOpenFailed),
                                       failed(kMotionReadFailed),   good(-4, 5, -6),
                                       failed(kMotionReadFailed)};
                  }},
        StoreCase{"runs_of_one_status_next_to_each_other",
                  [] {
                    return std::vector{failed(kMotionNoSensor), failed(kMotionNoSensor),
                                       failed(kMotionReadFailed), failed(kMotionReadFailed),
                                       failed(kMotionNoSensor)};
                  }},
        StoreCase{"a_run_longer_than_one_run_holds",
                  [] {
                    std::vector<ReplayReading> in{good(9, 9, 9)};
                    in.insert(in.end(), kLongerThanOneRun, failed(kMotionReadFailed));
                    in.push_back(good(-9, -9, -9));
                    in.insert(in.end(), kLongerThanOneRun, failed(kMotionReadFailed));
                    return in;
                  }}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(ReplayReadingsStore, ComparesByWhatItHolds) {
  ReplayReadings a;
  ReplayReadings b;
  for (ReplayReadings* store : {&a, &b}) {
    store->add(good(1, 2, 3));
    store->add(failed(kMotionReadFailed));
  }
  EXPECT_EQ(a, b);
  b.add(failed(kMotionReadFailed));
  EXPECT_NE(a, b);
  b.clear();
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(b.size(), 0u);
}

// The room taken from a file's size must fit every reading it can hold: the shortest readings
// back to back, with and without the last line break.
TEST(ReplayReadingsStore, RoomFromTheTextSizeFitsTheMostReadingsItCanHold) {
  for (const std::size_t readings :
       {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{1000}}) {
    std::string text;
    for (std::size_t i = 0; i < readings; ++i) text += "0 0 0\n";
    EXPECT_GE(mostReadingsIn(text.size()), readings) << text.size() << " bytes";
    if (!text.empty()) text.pop_back();
    EXPECT_GE(mostReadingsIn(text.size()), readings) << text.size() << " bytes, no last break";
    EXPECT_EQ(parseReplayText(text, "shortest.motion").readings.size(), readings);
  }
}

}  // namespace
}  // namespace testing
}  // namespace lumiwand
