#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/Lumiwand.h"
#include "tests/fakes/FakeDesktop.h"

namespace lumiwand::bench {

// The motion tick as the app runs it, minus the window: the controller on the recording fake
// desktop, reading a real file through the Linux applesmc driver from a temporary /sys tree.
// Only the keyboard light is stubbed (no light here to talk to). The first tick, which reports
// the sensor's verdict, has run when the rig is built.
class TickRig {
 public:
  TickRig();
  ~TickRig();
  TickRig(const TickRig&) = delete;
  TickRig& operator=(const TickRig&) = delete;

  // One tick: a sensor read, the arithmetic, the light call, four readouts and the event line.
  void tick();
  // The sensor read on its own, as the tick makes it.
  std::int32_t readSensor();
  // Reads that did not answer a sample (busy or timed out); a sound figure needs none.
  std::size_t failedReads() const { return *failedReads_; }

 private:
  std::filesystem::path root_;
  testing::FakeDesktop desktop_;
  std::unique_ptr<Lumiwand> controller_;
  std::size_t ticksSinceClear_ = 0;
  std::shared_ptr<std::size_t> failedReads_ = std::make_shared<std::size_t>(0);
};

// A fixed, varied series of samples for the arithmetic alone.
std::vector<MotionSample> sampleSeries(std::size_t count);

}  // namespace lumiwand::bench
