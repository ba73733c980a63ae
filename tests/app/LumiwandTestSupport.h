#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

#include "app/Lumiwand.h"
#include "backlight/LightResult.h"
#include "motion/ReadingStatus.h"
#include "tests/fakes/FakeDesktop.h"

namespace lumiwand::testing {

using std::chrono::milliseconds;
inline constexpr milliseconds kTick{100};
inline constexpr milliseconds kHum{10};

// A scripted sensor and keyboard light, and a controller on the fake desktop wired to them.
class LumiwandFixture : public ::testing::Test {
 protected:
  struct Reading {
    std::int32_t status;
    MotionSample sample;
  };

  void SetUp() override { Lumiwand::resetProcessStateForTesting(); }
  void TearDown() override { Lumiwand::resetProcessStateForTesting(); }

  BladeHardware hardware() {
    BladeHardware hw;
    hw.getMotion = [this](std::int32_t, std::int32_t, std::int32_t* sample) {
      const Reading r = readings.empty() ? lastReading : readings.front();
      if (!readings.empty()) readings.pop_front();
      lastReading = r;
      if (r.status == kMotionOk) {
        for (int i = 0; i < 3; ++i) sample[i] = r.sample[static_cast<std::size_t>(i)];
      }
      return r.status;
    };
    hw.getKbBrightness = [this] { return lightLevel; };
    hw.setKbBrightness = [this](int, int) { return lightResult; };
    hw.now = [this] { return seedTime; };
    hw.monotonicNow = [this] { return clock; };
    hw.sensorName = [this] { return sensorName; };
    return hw;
  }

  // Creates, starts and wires the controller the way the desktop does.
  Lumiwand& start() { return start(hardware()); }
  Lumiwand& start(BladeHardware hw) {
    controller = std::make_unique<Lumiwand>(desktop, std::move(hw),
                                            LumiwandConfig{"reports@lumiwand.example",
                                                           "https://lumiwand.example/apps/"
                                                           "version.php?current="});
    controller->init();
    controller->setOutlets(desktop.outlets());
    controller->awakeFromNib();
    return *controller;
  }

  // Time moves on by one interval, then the timers of that interval fire.
  void tick() {
    clock += kTick;
    desktop.fireTimers(kTick);
  }
  void hum() {
    clock += kHum;
    desktop.fireTimers(kHum);
  }

  FakeDesktop desktop;
  std::deque<Reading> readings;
  Reading lastReading{kMotionOk, {0, 0, 0}};
  int lightLevel = 0;
  int lightResult = kLightTaken;
  std::string sensorName;  // what the registry calls the sensor read; empty: none named
  std::time_t seedTime = 1'700'000'000;
  std::chrono::steady_clock::time_point clock =
      std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  std::unique_ptr<Lumiwand> controller;
};

}  // namespace lumiwand::testing
