/*
 * Builds small sysfs trees in a temporary folder and takes whole readings from them through the
 * installed registry, checking status, message and sample together. The fixture writes the files,
 * makes the registry at the first reading and gives it a clock that only the test moves. A table
 * covers the text formats, scaling and probe order of the drivers; the tests after it cover the
 * choice among several accelerometers, devices that come and go, a read that blocks and a file
 * that may not be opened. Files have to be placed before the reading that is to see them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "motion/MachineClass.h"
#include "motion/SensorReader.h"
#include "motion/SensorServices.h"
#include "motion/linux/LinuxSensorRegistry.h"
#include "motion/linux/ProbePacing.h"
#include "tests/motion/CapturedReading.h"
#include "tests/support/TempSysfs.h"

namespace lumiwand::testing {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Far beyond any read of a regular file, even on a loaded machine: these tests are about the
// text, not the time.
constexpr std::chrono::milliseconds kGenerousDeadline{10'000};

// These paths are relative to the temporary root that the registry gets in place of the real one.
// Where a driver has two paths, the table checks each alone and then which wins when both exist.
const std::string kAppleSmc = "sys/devices/platform/applesmc.768/position";
const std::string kLis3Faux = "sys/devices/faux/lis3lv02d/position";
const std::string kLis3Platform = "sys/devices/platform/lis3lv02d/position";
const std::string kHdapsPosition = "sys/devices/platform/hdaps/position";
const std::string kHdapsCalibrate = "sys/devices/platform/hdaps/calibrate";
const std::string kAmsCurrent = "sys/devices/platform/ams/current";
const std::string kAmsLegacy = "sys/devices/ams/current";
const std::string kIioPrefix = "iio:";  // table shorthand for a file of an IIO device

// One registry serves all readings of a test, so what a lookup remembers carries over from one
// reading to the next, as it does between ticks.
class LinuxDriverTest : public ::testing::Test {
 protected:
  // The installed registry's clock reads now_ through this fixture, so it has to be uninstalled
  // before the fixture is destroyed. It would also serve the next test otherwise.
  void TearDown() override { installSensorRegistry(nullptr); }

  // Writes a file; "iio:deviceN/attr" lands in a device folder that the IIO bus links to, as
  // on a real machine.
  void place(const std::string& relative, const std::string& text) {
    // rfind with position 0 only looks at the start, so this means "does not begin with the
    // prefix".
    if (relative.rfind(kIioPrefix, 0) != 0) {
      sys_.write(relative, text);
      return;
    }
    // For "iio:device0/in_accel_x_raw" the device is "iio:device0"; the file goes under
    // sensor-hub, and the bus entry iio:device0 links to that folder.
    const std::string device = relative.substr(0, relative.find('/'));
    sys_.write("sys/devices/platform/sensor-hub/" + relative, text);
    const std::string bus = "sys/bus/iio/devices/" + device;
    // A device has several attributes but one link, so only its first file makes it. The target is
    // relative to sys/bus/iio/devices, and three steps up from there is sys.
    if (!std::filesystem::exists(sys_.path(bus))) {
      sys_.link(bus, "../../../devices/platform/sensor-hub/" + device);
    }
  }

  void place(const Files& files) {
    // Made even for an empty list: a tree with sys but no device means "no sensor", while a root
    // without sys is a failed lookup.
    sys_.folder("sys");
    for (const auto& [relative, text] : files) place(relative, text);
  }

  Reading read(std::int32_t macType, std::chrono::milliseconds deadline = kGenerousDeadline) {
    // The deadline counts only on the first call of a test, when the registry is made. Later calls
    // keep that registry and ignore their own argument.
    if (!registry_) {
      registry_ = std::make_shared<linux_sensors::LinuxSensorRegistry>(
          sys_.root(), deadline, linux_sensors::ProbePacing([this] { return now_; }));
      installSensorRegistry(registry_);
    }
    return readMotion(macType);
  }

  TempSysfs sys_;
  // Stands still unless a test adds to it, so a probe interval passes only when the test says so,
  // however slow the machine is.
  std::chrono::steady_clock::time_point now_{};
  std::shared_ptr<linux_sensors::LinuxSensorRegistry> registry_;
};

// The message and stream that go with each status.
void expectMessageOf(const Reading& reading) {
  // A failed read is the odd one out: its text goes to the output stream, while the other failures
  // write to the error stream.
  switch (reading.status) {
    case kMotionOk:
      EXPECT_EQ(reading.err, "");
      EXPECT_EQ(reading.out, "");
      break;
    case kMotionNoSensor:
      EXPECT_EQ(reading.err, "No motion sensor available\n");
      EXPECT_EQ(reading.out, "");
      break;
    case kMotionOpenFailed:
      EXPECT_EQ(reading.err, "Could not open motion sensor device\n");
      EXPECT_EQ(reading.out, "");
      break;
    case kMotionReadFailed:
      EXPECT_EQ(reading.err, "");
      EXPECT_EQ(reading.out, "no coords\n");
      break;
    // A failed lookup lands here too: its message carries the service's name, so the test for it
    // checks the text itself.
    default:
      ADD_FAILURE() << "unexpected status " << reading.status;
  }
  // A reading that fails must leave the caller's sample as it was, not zeroed or half filled.
  if (reading.status != kMotionOk) {
    EXPECT_EQ(reading.sample, kUntouched);
  }
}

struct DriverCase {
  const char* name;
  std::int32_t macType;
  Files files;
  // Written as plain numbers to pin the values callers see: 1 is a good reading, -2 no sensor, -3
  // a refused open and -4 a failed read.
  std::int32_t status;
  // Compared only when the status is 1; failing cases leave it empty. Examples of the arithmetic:
  // an lis3 text of 300 is 0.3 g, and 0.3 * 103 = 30.9 rounds to 31; an hdaps position of 480 with
  // a calibration of 500 gives -20; values past a signed byte stop at 127 or -128.
  Sample sample;
};

// Joins the fixture's tree and clock with the table, so each row runs on a fresh tree with a fresh
// registry.
class DriverTableTest : public LinuxDriverTest, public ::testing::WithParamInterface<DriverCase> {};

TEST_P(DriverTableTest, TurnsSysfsTextIntoTheClassRecord) {
  const DriverCase& c = GetParam();
  place(c.files);
  const Reading reading = read(c.macType);
  EXPECT_EQ(reading.status, c.status);
  // The other statuses are not left unchecked: expectMessageOf compares their sample with the
  // untouched one.
  if (c.status == kMotionOk) {
    EXPECT_EQ(reading.sample, c.sample);
  }
  expectMessageOf(reading);
}

// In m/s² per count, as IIO scales are: 0.0980665 / 9.80665 = 0.01. A raw 60 is thus 0.6 g and
// 61.8 counts, which rounds to 62. With an offset of 10, a raw 50 gives the same, since the offset
// is added before scaling.
const std::string kIioScale = "0.0980665";  // 0.01 g per count
// Rows are separated by semicolons. The vector (1, 0, 0) becomes (0, -1, 0), so 1 g on x is read
// as -103 on y; a transposed matrix would give +103.
const std::string kQuarterTurn = "0, 1, 0; -1, 0, 0; 0, 0, 1";

// SMC-class records: x at 103 counts per g, the sign byte of x, y at 103 counts per g.
INSTANTIATE_TEST_SUITE_P(
    Drivers, DriverTableTest,
    ::testing::Values(
        DriverCase{"applesmc", 4, {{kAppleSmc, "(-25,50,0)\n"}}, 1, {-10, -1, 21}},
        DriverCase{"applesmc_saturates", 4, {{kAppleSmc, "(300,-502,9)\n"}}, 1, {123, 0, -128}},
        DriverCase{
            "applesmc_far_past_range", 4, {{kAppleSmc, "(99999,-99999,0)"}}, 1, {127, 0, -128}},
        DriverCase{"lis3_faux_path", 4, {{kLis3Faux, "(300,-250,1000)\n"}}, 1, {31, 0, -26}},
        DriverCase{
            "lis3_platform_path", 4, {{kLis3Platform, "(-1000,2000,0)\n"}}, 1, {-103, -1, 127}},
        DriverCase{"lis3_faux_path_wins",
                   4,
                   {{kLis3Faux, "(0,0,0)\n"}, {kLis3Platform, "(1000,0,0)\n"}},
                   1,
                   {0, 0, 0}},
        DriverCase{"hdaps_zero_from_calibrate",
                   4,
                   {{kHdapsPosition, "(520,480)\n"}, {kHdapsCalibrate, "(500,500)\n"}},
                   1,
                   {20, 0, -20}},
        DriverCase{"hdaps_saturates",
                   4,
                   {{kHdapsPosition, "(800,100)\n"}, {kHdapsCalibrate, "(500,500)\n"}},
                   1,
                   {127, 0, -128}},
        DriverCase{"ams_current_path_class1", 1, {{kAmsCurrent, "12 -5 100\n"}}, 1, {12, -5, 100}},
        DriverCase{"ams_current_path_class3", 3, {{kAmsCurrent, "12 -5 100\n"}}, 1, {12, -5, 100}},
        DriverCase{"ams_legacy_path", 3, {{kAmsLegacy, "-128 127 0\n"}}, 1, {-128, 127, 0}},
        DriverCase{"ams_current_path_wins",
                   1,
                   {{kAmsCurrent, "1 2 3\n"}, {kAmsLegacy, "4 5 6\n"}},
                   1,
                   {1, 2, 3}},
        DriverCase{"iio_shared_scale",
                   4,
                   {{"iio:device0/in_accel_x_raw", "100\n"},
                    {"iio:device0/in_accel_y_raw", "-40\n"},
                    {"iio:device0/in_accel_z_raw", "1000\n"},
                    {"iio:device0/in_accel_scale", kIioScale}},
                   1,
                   {103, 0, -41}},
        DriverCase{"iio_per_axis_scale_wins",
                   4,
                   {{"iio:device0/in_accel_x_raw", "60"},
                    {"iio:device0/in_accel_y_raw", "30"},
                    {"iio:device0/in_accel_z_raw", "0"},
                    {"iio:device0/in_accel_scale", "1"},
                    {"iio:device0/in_accel_x_scale", kIioScale},
                    {"iio:device0/in_accel_y_scale", "0.196133"}},
                   1,
                   {62, 0, 62}},
        DriverCase{"iio_offset_before_scale",
                   4,
                   {{"iio:device0/in_accel_x_raw", "50"},
                    {"iio:device0/in_accel_y_raw", "-50"},
                    {"iio:device0/in_accel_z_raw", "0"},
                    {"iio:device0/in_accel_scale", kIioScale},
                    {"iio:device0/in_accel_offset", "10"},
                    {"iio:device0/in_accel_y_offset", "-20"}},
                   1,
                   {62, 0, -72}},
        DriverCase{"iio_mount_matrix",
                   4,
                   {{"iio:device0/in_accel_x_raw", "100"},
                    {"iio:device0/in_accel_y_raw", "0"},
                    {"iio:device0/in_accel_z_raw", "0"},
                    {"iio:device0/in_accel_scale", kIioScale},
                    {"iio:device0/in_accel_mount_matrix", kQuarterTurn}},
                   1,
                   {0, 0, -103}},
        DriverCase{"iio_device_mount_matrix",
                   4,
                   {{"iio:device0/in_accel_x_raw", "60"},
                    {"iio:device0/in_accel_y_raw", "20"},
                    {"iio:device0/in_accel_z_raw", "0"},
                    {"iio:device0/in_accel_scale", kIioScale},
                    {"iio:device0/mount_matrix", "-1, 0, 0; 0, -1, 0; 0, 0, 1\n"}},
                   1,
                   {-62, -1, -21}},
        DriverCase{"iio_saturates",
                   4,
                   {{"iio:device0/in_accel_x_raw", "500"},
                    {"iio:device0/in_accel_y_raw", "-500"},
                    {"iio:device0/in_accel_z_raw", "0"},
                    {"iio:device0/in_accel_scale", kIioScale}},
                   1,
                   {127, 0, -128}},
        DriverCase{"iio_without_scale_reads_m_per_s2",
                   4,
                   {{"iio:device0/in_accel_x_raw", "10"},
                    {"iio:device0/in_accel_y_raw", "0"},
                    {"iio:device0/in_accel_z_raw", "0"}},
                   1,
                   {105, 0, 0}},
        DriverCase{"iio_probed_before_applesmc",
                   4,
                   {{kAppleSmc, "(251,0,0)"},
                    {"iio:device0/in_accel_x_raw", "-100"},
                    {"iio:device0/in_accel_y_raw", "0"},
                    {"iio:device0/in_accel_z_raw", "0"},
                    {"iio:device0/in_accel_scale", kIioScale}},
                   1,
                   {-103, -1, 0}},
        DriverCase{"applesmc_probed_before_lis3_and_hdaps",
                   4,
                   {{kAppleSmc, "(251,0,0)"},
                    {kLis3Faux, "(0,0,0)"},
                    {kHdapsPosition, "(0,0)"},
                    {kHdapsCalibrate, "(0,0)"}},
                   1,
                   {103, 0, 0}},
        DriverCase{
            "lis3_probed_before_hdaps",
            4,
            {{kLis3Platform, "(-1000,0,0)"}, {kHdapsPosition, "(0,0)"}, {kHdapsCalibrate, "(0,0)"}},
            1,
            {-103, -1, 0}},

        // Text that is not the driver's: the read fails.
        DriverCase{"applesmc_empty", 4, {{kAppleSmc, ""}}, -4, {}},
        DriverCase{"applesmc_two_values", 4, {{kAppleSmc, "(1,2)\n"}}, -4, {}},
        DriverCase{"applesmc_no_parentheses", 4, {{kAppleSmc, "1,2,3\n"}}, -4, {}},
        DriverCase{"applesmc_words", 4, {{kAppleSmc, "(a,b,c)\n"}}, -4, {}},
        DriverCase{"lis3_four_values", 4, {{kLis3Faux, "(1,2,3,4)"}}, -4, {}},
        DriverCase{"ams_two_values", 1, {{kAmsCurrent, "1 2\n"}}, -4, {}},
        DriverCase{"ams_past_a_byte", 3, {{kAmsCurrent, "200 0 0\n"}}, -4, {}},
        DriverCase{"ams_empty", 3, {{kAmsLegacy, ""}}, -4, {}},
        DriverCase{"hdaps_bad_calibrate",
                   4,
                   {{kHdapsPosition, "(1,2)"}, {kHdapsCalibrate, "calibrating"}},
                   -4,
                   {}},
        DriverCase{"iio_bad_scale",
                   4,
                   {{"iio:device0/in_accel_x_raw", "1"},
                    {"iio:device0/in_accel_y_raw", "1"},
                    {"iio:device0/in_accel_z_raw", "1"},
                    {"iio:device0/in_accel_scale", "abc"}},
                   -4,
                   {}},
        DriverCase{"iio_fractional_raw",
                   4,
                   {{"iio:device0/in_accel_x_raw", "1.5"},
                    {"iio:device0/in_accel_y_raw", "1"},
                    {"iio:device0/in_accel_z_raw", "1"}},
                   -4,
                   {}},
        DriverCase{"iio_empty_raw",
                   4,
                   {{"iio:device0/in_accel_x_raw", "1"},
                    {"iio:device0/in_accel_y_raw", ""},
                    {"iio:device0/in_accel_z_raw", "1"}},
                   -4,
                   {}},
        DriverCase{"iio_short_mount_matrix",
                   4,
                   {{"iio:device0/in_accel_x_raw", "1"},
                    {"iio:device0/in_accel_y_raw", "1"},
                    {"iio:device0/in_accel_z_raw", "1"},
                    {"iio:device0/in_accel_mount_matrix", "1, 0; 0, 1"}},
                   -4,
                   {}},

        // Missing files.
        DriverCase{"hdaps_without_calibrate", 4, {{kHdapsPosition, "(1,2)"}}, -3, {}},
        DriverCase{"no_sensor_at_all_smc", 4, {}, -2, {}},
        DriverCase{"no_sensor_at_all_powerbook", 1, {}, -2, {}},
        DriverCase{"iio_without_z_is_no_accelerometer",
                   4,
                   {{"iio:device0/in_accel_x_raw", "1"}, {"iio:device0/in_accel_y_raw", "1"}},
                   -2,
                   {}},
        DriverCase{"smc_sensor_on_a_powerbook", 3, {{kAppleSmc, "(1,2,3)"}}, -2, {}},
        DriverCase{"ams_on_an_smc_machine", 4, {{kAmsCurrent, "1 2 3"}}, -2, {}}),
    [](const ::testing::TestParamInfo<DriverCase>& param) {
      // The case's name becomes part of the test's name, so it must be unique in the table and
      // hold only letters, digits and underscores.
      return std::string(param.param.name);
    });

TEST_F(LinuxDriverTest, AccelerometerAmongOtherIioDevices) {
  // The two devices that sort first have no acceleration channels, so a lookup that took the first
  // IIO device would fail here.
  place({{"iio:device0/in_illuminance_raw", "300"},
         {"iio:device0/in_illuminance_scale", "0.1"},
         {"iio:device1/in_anglvel_x_raw", "5"},
         {"iio:device1/in_anglvel_y_raw", "5"},
         {"iio:device1/in_anglvel_z_raw", "5"},
         {"iio:device2/in_accel_x_raw", "-100"},
         {"iio:device2/in_accel_y_raw", "100"},
         {"iio:device2/in_accel_z_raw", "0"},
         {"iio:device2/in_accel_scale", kIioScale}});
  sys_.write("sys/bus/iio/devices/trigger0/name", "sysfstrig0");  // not a device at all
  const Reading reading = read(kMachineClassSmc);
  EXPECT_EQ(reading.status, kMotionOk);
  // Raw -100 and 100 at 0.01 g are -1 g and 1 g; the middle byte is -1 because x is negative.
  EXPECT_EQ(reading.sample, (Sample{-103, -1, 103}));
}

struct PlacementCase {
  // The name of the device file that tells the placement; lid and base are the texts it holds on
  // the two devices.
  const char* attribute;
  const char* lid;
  const char* base;
};

class IioPlacementTest : public LinuxDriverTest,
                         public ::testing::WithParamInterface<PlacementCase> {};

// A convertible carries one accelerometer in the lid and one in the base; the base is the one
// that moves with the keyboard, wherever it sorts.
TEST_P(IioPlacementTest, BaseAccelerometerWins) {
  const auto& c = GetParam();
  // The lid's sensor sorts first and reads +1 g, the base's reads -1 g, so the sign of x tells
  // which one was used.
  for (const auto& [device, where, x] :
       {std::tuple{"iio:device0", c.lid, "100"}, std::tuple{"iio:device1", c.base, "-100"}}) {
    const std::string prefix = std::string(device) + "/";
    place({{prefix + "in_accel_x_raw", x},
           {prefix + "in_accel_y_raw", "0"},
           {prefix + "in_accel_z_raw", "0"},
           {prefix + "in_accel_scale", kIioScale},
           {prefix + c.attribute, std::string(where) + "\n"}});
  }
  const Reading reading = read(kMachineClassSmc);
  EXPECT_EQ(reading.status, kMotionOk);
  // Taking the first device by name would give {103, 0, 0} instead.
  EXPECT_EQ(reading.sample, (Sample{-103, -1, 0}));
}

// Two conventions are covered, each with its own file name and its own words for the lid and the
// base.
INSTANTIATE_TEST_SUITE_P(Placements, IioPlacementTest,
                         ::testing::Values(PlacementCase{"label", "accel-display", "accel-base"},
                                           PlacementCase{"location", "lid", "base"}));

TEST_F(LinuxDriverTest, WithoutPlacementTheFirstAccelerometerByNameWins) {
  // The later name is created first, so the result cannot come from the order of creation or of
  // the listing happening to match it.
  for (const auto& [device, x] :
       {std::pair{"iio:device1", "-100"}, std::pair{"iio:device0", "100"}}) {
    const std::string prefix = std::string(device) + "/";
    place({{prefix + "in_accel_x_raw", x},
           {prefix + "in_accel_y_raw", "0"},
           {prefix + "in_accel_z_raw", "0"},
           {prefix + "in_accel_scale", kIioScale}});
  }
  EXPECT_EQ(read(kMachineClassSmc).sample, (Sample{103, 0, 0}));
}

TEST_F(LinuxDriverTest, RootWithoutSysIsAFailedLookup) {
  // Nothing was placed, so the root has no sys folder at all.
  const Reading reading = read(kMachineClassSmc);
  EXPECT_EQ(reading.status, kMotionLookupFailed);
  EXPECT_EQ(reading.err, "IO Server 'SMCMotionSensor' returned error.\n");
  EXPECT_EQ(reading.sample, kUntouched);
}

std::size_t openDescriptors() {
  // The iterator's own descriptor is in the count as well. It is there in each count, so comparing
  // two of them is still exact.
  return static_cast<std::size_t>(std::distance(
      std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

TEST_F(LinuxDriverTest, EveryReadingOpensReadsAndClosesAfresh) {
  place({{kHdapsPosition, "(500,500)"}, {kHdapsCalibrate, "(500,500)"}});
  // Taken before the first reading, so descriptors the registry itself might keep would show up at
  // the end too.
  const std::size_t before = openDescriptors();
  EXPECT_EQ(read(kMachineClassSmc).sample, (Sample{0, 0, 0}));
  // Only the position is rewritten; the calibration of 500 stays, so the next sample is 510 - 500
  // = 10 and 450 - 500 = -50.
  place({{kHdapsPosition, "(510,450)"}});
  EXPECT_EQ(read(kMachineClassSmc).sample, (Sample{10, 0, -50}));
  place({{kHdapsPosition, "garbage"}});
  EXPECT_EQ(read(kMachineClassSmc).status, kMotionReadFailed);
  // The clock has not moved since the first lookup, so the missing file has to be noticed without
  // waiting for a probe interval.
  std::filesystem::remove(sys_.path(kHdapsPosition));
  EXPECT_EQ(read(kMachineClassSmc).status, kMotionNoSensor);
  // Covers the good readings, the one with bad text and the one without a device: none may leave a
  // file open.
  EXPECT_EQ(openDescriptors(), before);
}

// The lookup may remember what it found, but never at the cost of a status: a device that
// goes is gone on the next call, and one that comes is found once the probe interval has passed.
TEST_F(LinuxDriverTest, ADeviceThatComesOrGoesCountsOnTheNextCall) {
  place({});
  // This lookup also starts the probe interval, which is why the device placed next is not found
  // yet.
  EXPECT_EQ(read(kMachineClassSmc).status, kMotionNoSensor);
  place({{kLis3Faux, "(300,-250,1000)\n"}});
  EXPECT_EQ(read(kMachineClassSmc).status, kMotionNoSensor);
  // Exactly one interval is enough; the boundary counts as passed.
  now_ += linux_sensors::kProbeInterval;
  EXPECT_EQ(read(kMachineClassSmc).sample, (Sample{31, 0, -26}));
  place({{kAppleSmc, "(251,0,0)\n"}});  // found first from now on, when it is looked for
  // The device in use is gone, so the tree is probed again at once although the clock stands
  // still, and that probe finds the applesmc file placed just before.
  std::filesystem::remove(sys_.path(kLis3Faux));
  EXPECT_EQ(read(kMachineClassSmc).sample, (Sample{103, 0, 0}));
  std::filesystem::remove(sys_.path(kAppleSmc));
  // The sensor that replaced the first one goes as well, and nothing is left to fall back on.
  const Reading gone = read(kMachineClassSmc);
  EXPECT_EQ(gone.status, kMotionNoSensor);
  expectMessageOf(gone);
}

// A driver that blocks in read must not hold the caller: past the deadline the reading fails,
// and while that read is still running later readings fail too, without piling up threads or
// descriptors. Once it ends, each reading is the call's own again.
TEST_F(LinuxDriverTest, BlockingReadIsBoundedAndNeverPilesUp) {
  place({});
  // A FIFO with an open write end and no data blocks its reader, much as a hanging driver does.
  sys_.fifo(kAppleSmc);
  // Holding the write end keeps the reader blocked until the test speaks.
  const int writer = ::open(sys_.path(kAppleSmc).c_str(), O_RDWR | O_CLOEXEC);
  // Opening a FIFO with O_RDWR does not wait for another end on Linux, so the test itself cannot
  // hang before the first reading.
  ASSERT_GE(writer, 0);

  // The registry is made here, so the 50 ms also hold for the later readings of this test,
  // although they pass no deadline.
  const Reading blocked = read(kMachineClassSmc, std::chrono::milliseconds{50});
  EXPECT_EQ(blocked.status, kMotionReadFailed);
  expectMessageOf(blocked);

  // A good file now stands where the FIFO was, yet the first read is still running.
  const std::filesystem::path fifoAside = sys_.path("fifo-aside");
  // Renaming leaves the descriptor of the stuck read valid and frees the path for the regular
  // file.
  std::filesystem::rename(sys_.path(kAppleSmc), fifoAside);
  place({{kAppleSmc, "(251,0,0)\n"}});
  // The stuck read's own descriptor is already in this count, so only what the next ten readings
  // add can raise it.
  const std::size_t whileStuck = openDescriptors();
  // Ten readings tell a bounded queue from a leak: one kept file each would add ten descriptors,
  // not one.
  for (int i = 0; i < 10; ++i) {
    const Reading stuck = read(kMachineClassSmc);
    EXPECT_EQ(stuck.status, kMotionReadFailed);
    expectMessageOf(stuck);
  }
  // At most the one reading queued behind the stuck read keeps its file open.
  EXPECT_LE(openDescriptors(), whileStuck + 1);

  // The eight bytes let the blocked read return, and closing the write end gives a reader that
  // goes on the end of the file. Their x of 0 differs from the regular file's, so a late result
  // can be told apart.
  ASSERT_EQ(::write(writer, "(0,0,0)\n", 8), 8);
  ::close(writer);
  // The stuck read ends; its late reading is no later call's own, and readings go through.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  Reading next{};
  // The stuck thread ends in its own time, so the first tries may still fail. The 30 seconds only
  // bound a run in which it does not recover.
  do {
    next = read(kMachineClassSmc);
    if (next.status == kMotionOk) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < giveUp);
  EXPECT_EQ(next.status, kMotionOk);
  // 103 comes from the 251 in the regular file; the late text from the FIFO would have given 0.
  EXPECT_EQ(next.sample, (Sample{103, 0, 0}));
}

// Set by the parent when it runs the unreadable-file check as an unprivileged user.
constexpr const char* kUnprivilegedRootVariable = "LUMIWAND_TEST_UNREADABLE_SYSROOT";

void expectOpenRefused(const std::filesystem::path& root) {
  // Makes its own registry instead of using the fixture's, because the child process runs this
  // outside the fixture.
  installSensorRegistry(std::make_shared<linux_sensors::LinuxSensorRegistry>(root));
  const Reading reading = readMotion();
  // Uninstalled before the checks, so a failed one cannot leave the registry behind for other
  // tests.
  installSensorRegistry(nullptr);
  EXPECT_EQ(reading.status, kMotionOpenFailed);
  EXPECT_EQ(reading.err, "Could not open motion sensor device\n");
  EXPECT_EQ(reading.out, "");
  EXPECT_EQ(reading.sample, kUntouched);
}

TEST(UnreadableSensorChild, OpenRefusedIsStatusMinus3) {
  const char* root = std::getenv(kUnprivilegedRootVariable);
  // An ordinary run of the whole suite comes through here as well, without the variable, and has
  // nothing to check.
  if (root == nullptr) GTEST_SKIP() << "runs only as the child of UnreadableSensorFile";
  expectOpenRefused(root);
}

TEST_F(LinuxDriverTest, UnreadableSensorFile) {
  place({{kAppleSmc, "(1,2,3)\n"}});
  // The file still exists, so the lookup finds the sensor and the failure comes from opening it.
  std::filesystem::permissions(sys_.path(kAppleSmc), std::filesystem::perms::none);
  // The mode bits bind an ordinary user, so the check can run right here.
  if (::geteuid() != 0) {
    expectOpenRefused(sys_.root());
    return;
  }
  // Root reads any file, so the check runs again in a child as nobody.
  for (auto folder = sys_.path(kAppleSmc).parent_path(); folder != sys_.root();
       folder = folder.parent_path()) {
    // The child needs search permission on the folders above the file. Without it the sensor would
    // not be found, and the status would be "no sensor" instead of a refused open.
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
  }
  // Resolved here in the parent: inside the command, /proc/self/exe would name whichever program
  // looks at it.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // The assignment in front puts the root into the child's environment only. Joining stderr to the
  // output lets a complaint from setpriv show in the skip message.
  const std::string command =
      std::string(kUnprivilegedRootVariable) + "='" + sys_.root().string() +
      "' setpriv --reuid=65534 --regid=65534 --clear-groups '" + self +
      "' --gtest_filter=UnreadableSensorChild.OpenRefusedIsStatusMinus3 2>&1";
  FILE* child = ::popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  // Read to its end before pclose, so that the child cannot block on a full pipe while the parent
  // waits for it.
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, child) != nullptr) output += buffer;
  const int status = ::pclose(child);
  // This banner is the first sign of GoogleTest running. Without it the child did not start, for
  // example because setpriv is not installed, which says nothing about the driver.
  if (output.find("[==========]") == std::string::npos) {
    GTEST_SKIP() << "cannot run a child as an unprivileged user here: " << output;
  }
  EXPECT_EQ(status, 0) << output;
  // The exit status is not enough, since a run whose only test was skipped also ends with 0; one
  // passed test proves that the check ran.
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace
}  // namespace lumiwand::testing
