/*
 * Writes a one-file sensor tree into a temporary directory, points the sensor registry at it and
 * runs the controller over it. Ticks and lone reads both add their failures to one shared counter.
 * Each rig installs its own registry and clears it at the end, so rigs must follow one another,
 * not overlap.
 */
#include "TickRig.h"

#include <stdlib.h>

#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "backlight/LightResult.h"
#include "motion/SensorReader.h"
#include "motion/SensorServices.h"
#include "motion/linux/LinuxSensorRegistry.h"

namespace lumiwand::bench {
namespace {

constexpr const char* kPositionFile = "sys/devices/platform/applesmc.768/position";
// A laptop held slightly tilted: about 0.1 g and 1 g on the driver's ~251 counts per g.
constexpr const char* kPosition = "(25,-30,240)\n";
// An SMC laptop, so the tick asks for the applesmc service.
constexpr const char* kModel = "MacBookPro5,4";
constexpr std::time_t kSeedTime = 1'700'000'000;
// The fake desktop keeps a journal of every effect; emptied now and then so a long run measures
// the tick and not a growing vector.
constexpr std::size_t kTicksPerJournal = 256;
// A fixed seed gives the same series on each run with the same standard library, which keeps
// timings comparable.
constexpr unsigned kSeriesSeed = 20061215;
constexpr int kSampleMin = -128;
constexpr int kSampleMax = 127;

std::filesystem::path makeTree() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "lumiwand-bench-sys-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so root may be taken from pattern only after this call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  const std::filesystem::path root = pattern;
  std::filesystem::create_directories((root / kPositionFile).parent_path());
  std::ofstream(root / kPositionFile) << kPosition;
  return root;
}

}  // namespace

TickRig::TickRig() : root_(makeTree()) {
  installSensorRegistry(std::make_shared<linux_sensors::LinuxSensorRegistry>(root_));
  desktop_.modelName_ = kModel;
  BladeHardware hardware;
  // The lambda holds its own share of the counter and passes the status through unchanged.
  hardware.getMotion = [failed = failedReads_](std::int32_t macType, std::int32_t structSize,
                                               std::int32_t* sample) {
    const std::int32_t status = getMotion(macType, structSize, sample);
    if (status != kMotionOk) ++*failed;
    return status;
  };
  hardware.getKbBrightness = [] { return 0; };
  hardware.setKbBrightness = [](int, int) { return kLightTaken; };
  hardware.now = [] { return kSeedTime; };
  controller_ = std::make_unique<Lumiwand>(desktop_, std::move(hardware), LumiwandConfig{});
  controller_->init();
  controller_->setOutlets(desktop_.outlets());
  controller_->awakeFromNib();
  controller_->getpos();
  if (controller_->hasError()) {
    throw std::runtime_error("the applesmc tree under " + root_.string() + " gave no reading");
  }
}

TickRig::~TickRig() {
  // The controller goes first, while the registry and the tree still exist.
  controller_.reset();
  installSensorRegistry(nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void TickRig::tick() {
  controller_->getpos();
  // The constructor's own getpos isn't counted here, so the first clearing follows the 257th call
  // and later ones come every 256.
  if (++ticksSinceClear_ == kTicksPerJournal) {
    desktop_.clearJournal();
    ticksSinceClear_ = 0;
  }
}

std::int32_t TickRig::readSensor() {
  MotionSample sample{};
  // This bypasses the controller's getMotion hook, so a failure has to be counted here.
  const std::int32_t status =
      getMotion(controller_->machineClass(), controller_->recordSizeBase(), sample.data());
  if (status != kMotionOk) ++*failedReads_;
  return status;
}

std::vector<MotionSample> sampleSeries(std::size_t count) {
  // The generator restarts on each call, so a longer series begins with the samples of a shorter
  // one.
  std::mt19937 random(kSeriesSeed);
  std::uniform_int_distribution<int> value(kSampleMin, kSampleMax);
  std::vector<MotionSample> series(count);
  for (MotionSample& sample : series) {
    for (std::int32_t& v : sample) v = value(random);
  }
  return series;
}

}  // namespace lumiwand::bench
