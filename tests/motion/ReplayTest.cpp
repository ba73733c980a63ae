/*
 * Checks that a text of readings can stand in for the sensor: reads take its lines in order and
 * then stay on the last one, while a bad line stops the install. Most tests write a file into a
 * temporary folder, install it through installSensorServices and call readMotion, which moves the
 * playback on, so the number and order of reads matter. Bad lines go straight to parseReplayText,
 * with no file involved. The last tests add a recording and compare its text, and what it replays
 * as, with the readings seen. Installed services live outside the fixture, so its teardown clears
 * them.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "motion/MachineClass.h"
#include "motion/ReplayFile.h"
#include "motion/SensorReader.h"
#include "motion/SensorServices.h"
#include "motion/SensorSetup.h"
#include "tests/motion/CapturedReading.h"
#include "tests/motion/FakeSensorServices.h"
#include "tests/support/TempSysfs.h"

namespace lumiwand::testing {
namespace {

// A good reading has status 1 and prints nothing: the two empty strings are what went to standard
// output and standard error.
Reading ok(std::int32_t a, std::int32_t b, std::int32_t c) { return {1, {a, b, c}, "", ""}; }

// Failed readings expect the sample to stay at kUntouched, since a failed read hands nothing back.
// This message names the SMC service, so the value fits only reads made for that class.
const Reading kLookupFailed{-1, kUntouched, "", "IO Server 'SMCMotionSensor' returned error.\n"};
const Reading kNoSensor{-2, kUntouched, "", "No motion sensor available\n"};
const Reading kOpenFailed{-3, kUntouched, "", "Could not open motion sensor device\n"};
// The one failure here that prints to standard output; the other three use standard error.
const Reading kReadFailed{-4, kUntouched, "no coords\n", ""};

// An empty replayFile leaves the readings to the drivers, which then look below sysRoot;
// RecordsWhatTheDriversRead relies on that.
SensorOptions options(std::string replayFile, std::string recordFile = {},
                      std::string sysRoot = "/") {
  SensorOptions result;
  result.replayFile = std::move(replayFile);
  result.recordFile = std::move(recordFile);
  result.sysRoot = std::move(sysRoot);
  return result;
}

class ReplayTest : public ::testing::Test {
 protected:
  void TearDown() override {
    installSensorRegistry(nullptr);
    installSampleObserver(nullptr);
  }

  std::string file(const std::string& name, const std::string& text) {
    dir_.write(name, text);
    return dir_.path(name).string();
  }

  // Start-up output is captured apart from what later reads print, and kept in installErr_. The
  // returned string is the install's own error, empty on success.
  std::string install(const SensorOptions& chosen) {
    ::testing::internal::CaptureStderr();
    const std::string error = installSensorServices(chosen);
    installErr_ = ::testing::internal::GetCapturedStderr();
    return error;
  }

  TempSysfs dir_;
  std::string installErr_;
};

struct GoodCase {
  const char* name;
  const char* text;
  std::vector<Reading> readings;
};

// ReplayTest is already a GoogleTest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in the Test base a second time.
class ReplayGoodFileTest : public ReplayTest, public ::testing::WithParamInterface<GoodCase> {};

TEST_P(ReplayGoodFileTest, PlaysTheReadingsInOrderThenRepeatsTheLast) {
  const GoodCase& c = GetParam();
  ASSERT_EQ(install(options(file("demo.motion", c.text))), "");
  // The expected lists run at least one reading past the end of the file, which is what checks the
  // repeat: two_readings has two lines and three readings, the third equal to the second.
  for (std::size_t i = 0; i < c.readings.size(); ++i) {
    EXPECT_EQ(readMotion(), c.readings[i]) << "reading " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReplayGoodFileTest,
    ::testing::Values(
        GoodCase{"two_readings", "1 2 3\n-4 5 -6\n", {ok(1, 2, 3), ok(-4, 5, -6), ok(-4, 5, -6)}},
        GoodCase{"byte_limits", "-128 127 0\n", {ok(-128, 127, 0), ok(-128, 127, 0)}},
        GoodCase{"comments_blanks_tabs_crlf",
                 "# recorded at rest\n\n  7\t8  9   # trailing note\r\n\t\n+5 -0 0",
                 {ok(7, 8, 9), ok(5, 0, 0), ok(5, 0, 0)}},
        GoodCase{"every_error",
                 "error -1\nerror -2\nerror -3\nerror -4\n1 1 1\n",
                 {kLookupFailed, kNoSensor, kOpenFailed, kReadFailed, ok(1, 1, 1), ok(1, 1, 1)}},
        GoodCase{
            "last_error_repeats", "1 2 3\nerror -4\n", {ok(1, 2, 3), kReadFailed, kReadFailed}},
        GoodCase{"empty_file_is_no_sensor", "", {kNoSensor, kNoSensor}},
        GoodCase{"only_comments_is_no_sensor", "# nothing yet\n\n", {kNoSensor, kNoSensor}}),
    [](const ::testing::TestParamInfo<GoodCase>& param) { return std::string(param.param.name); });

TEST_F(ReplayTest, AppliesWhateverTheMachineClass) {
  ASSERT_EQ(install(options(file("demo.motion", "1 2 3\n4 5 6\nerror -1\n"))), "");
  EXPECT_EQ(readMotion(kMachineClassI2c), ok(1, 2, 3));
  EXPECT_EQ(readMotion(kMachineClassPmu), ok(4, 5, 6));
  const Reading failed = readMotion(kMachineClassPmu);
  EXPECT_EQ(failed.status, kMotionLookupFailed);
  EXPECT_EQ(failed.err, "IO Server 'PMUMotionSensor' returned error.\n");
}

// The text is a std::string because one case holds a zero byte. The line number counts from 1 and
// includes blank and comment lines. The last field is the quoted part of the message, after
// comments are dropped, control bytes escaped and long text cut.
struct BadCase {
  const char* name;
  std::string text;
  int line;
  const char* got;
};

class ReplayBadLineTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(ReplayBadLineTest, NamesTheFileTheLineAndWhatItHeld) {
  const BadCase& c = GetParam();
  const ReplayParse parse = parseReplayText(c.text, "demo.motion");
  EXPECT_EQ(parse.error, "demo.motion:" + std::to_string(c.line) +
                             ": expected three integers from -128 to 127 or 'error N', got '" +
                             c.got + "'");
  // One bad line rejects the whole text: two_words has three good lines before the bad one, and
  // none of them may come back.
  EXPECT_TRUE(parse.readings.empty());
}

// In two_words the good lines are 1, 4 and 6, a comment is on 2 and blanks on 3 and 5, so the bad
// line is number 7. The control byte case passes its length, 11, because a plain C string would
// end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReplayBadLineTest,
    ::testing::Values(
        BadCase{"two_words", "1 2 3\n# c\n\n4 5 6\n\n7 8 9\nx y\n", 7, "x y"},
        BadCase{"two_values", "1 2\n", 1, "1 2"}, BadCase{"four_values", "1 2 3 4\n", 1, "1 2 3 4"},
        BadCase{"above_a_byte", "128 0 0\n", 1, "128 0 0"},
        BadCase{"below_a_byte", "0 0 -129\n", 1, "0 0 -129"},
        BadCase{"past_int32", "99999999999 0 0\n", 1, "99999999999 0 0"},
        BadCase{"fraction", "1.5 2 3\n", 1, "1.5 2 3"}, BadCase{"commas", "1,2,3\n", 1, "1,2,3"},
        BadCase{"hex", "0x10 0 0\n", 1, "0x10 0 0"},
        BadCase{"trailing_letters", "1 2 3x\n", 1, "1 2 3x"},
        BadCase{"double_sign", "++1 2 3\n", 1, "++1 2 3"},
        BadCase{"error_zero", "error 0\n", 1, "error 0"},
        BadCase{"error_good_status", "error 1\n", 1, "error 1"},
        BadCase{"error_below_range", "error -5\n", 1, "error -5"},
        BadCase{"error_without_status", "error\n", 1, "error"},
        BadCase{"error_two_statuses", "error -1 -2\n", 1, "error -1 -2"},
        BadCase{"upper_case_error", "ERROR -1\n", 1, "ERROR -1"},
        BadCase{"comment_not_quoted", "1 2 # three\n", 1, "1 2"},
        BadCase{"control_bytes_escaped", std::string("1\x1b[2J 2\0 3\n", 11), 1,
                "1\\x1b[2J 2\\x00 3"},
        BadCase{"long_line_cut",
                "1 2 3 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n",
                1, "1 2 3 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..."}),
    [](const ::testing::TestParamInfo<BadCase>& param) { return std::string(param.param.name); });

TEST_F(ReplayTest, BadFileStopsStartUpAndInstallsNothing) {
  auto fake = std::make_shared<FakeSensorRegistry>();
  installSensorRegistry(fake);
  const std::string path = file("demo.motion", "1 2 3\n1 2\n");
  EXPECT_EQ(install(options(path)),
            path + ":2: expected three integers from -128 to 127 or 'error N', got '1 2'");
  // The result does not matter. The read is made so that the fake, if still installed, notes a
  // lookup.
  readMotion();
  EXPECT_EQ(fake->lookedUp.size(), 1u) << "the registry in place before stays in place";
}

// The two halves fail at different steps: a missing file cannot be opened, while Linux lets a
// folder be opened for reading and refuses only the read itself. Both must end in a message with
// the system's reason.
TEST_F(ReplayTest, UnreadableFileNamesTheFileAndTheReason) {
  const std::string missing = dir_.path("missing.motion").string();
  EXPECT_EQ(install(options(missing)), missing + ": cannot read: No such file or directory");
  dir_.folder("a-folder");
  const std::string folder = dir_.path("a-folder").string();
  EXPECT_EQ(install(options(folder)), folder + ": cannot read: Is a directory");
}

std::string contentsOf(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The source has eight lines, four good and four errors. Only good samples are recorded, so the
// replayed recording gives the four good readings in a row, without the failures that stood
// between them.
TEST_F(ReplayTest, RecordThenReplayGivesBackTheSameReadings) {
  const std::string recording = dir_.path("take.motion").string();
  const std::string source = file("source.motion",
                                  "0 0 0\n-128 127 -1\nerror -4\n1 -1 50\nerror -2\n"
                                  "error -3\nerror -1\n-7 -1 7\n");
  ASSERT_EQ(install(options(source, recording)), "");
  EXPECT_EQ(installErr_, "");
  std::vector<Reading> good;
  // One read for each source line; a ninth would return the last line again and put it in the list
  // twice.
  for (int i = 0; i < 8; ++i) {
    const Reading reading = readMotion();
    if (reading.status == kMotionOk) good.push_back(reading);
  }
  // Lines are flushed as they go: the file is complete while the recorder still runs.
  EXPECT_EQ(contentsOf(recording), "0 0 0\n-128 127 -1\n1 -1 50\n-7 -1 7\n");

  ASSERT_EQ(install(options(recording)), "");
  for (const Reading& expected : good) EXPECT_EQ(readMotion(), expected);
  // A fifth read of a four-line recording is past its end, so the last reading repeats.
  EXPECT_EQ(readMotion(), good.back());
}

// The recording holds the finished sample, not the text from sysfs: 251 is scaled to 103, and the
// middle value, -1, is the sign of the first. The temporary folder is passed as sysRoot, so the
// driver reads the position file written here and not the machine's own.
TEST_F(ReplayTest, RecordsWhatTheDriversRead) {
  const std::string recording = dir_.path("take.motion").string();
  dir_.write("sys/devices/platform/applesmc.768/position", "(-251,251,0)\n");
  ASSERT_EQ(install(options({}, recording, dir_.root().string())), "");
  EXPECT_EQ(readMotion(), ok(-103, -1, 103));
  EXPECT_EQ(contentsOf(recording), "-103 -1 103\n");
}

}  // namespace
}  // namespace lumiwand::testing
