#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "motion/MachineClass.h"
#include "motion/SensorReader.h"

// One getMotion call as its caller sees it: the status, the sample, and what the call printed on
// each stream (the sensor's messages have prescribed texts and streams).
namespace lumiwand::testing {

using Sample = std::array<std::int32_t, 3>;

// No sensor answers this, so a sample the call left alone shows as such.
inline constexpr Sample kUntouched{111, 222, 333};

struct Reading {
  std::int32_t status = 0;
  Sample sample = kUntouched;
  std::string out;
  std::string err;

  bool operator==(const Reading&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Reading& r) {
  return os << "{" << r.status << ", [" << r.sample[0] << " " << r.sample[1] << " " << r.sample[2]
            << "], out='" << r.out << "', err='" << r.err << "'}";
}

inline std::int32_t structSizeOf(std::int32_t macType) {
  return macType == kMachineClassSmc ? kStructSizeSmc : kStructSizePowerBook;
}

// Reads through whichever sensor registry the test installed.
inline Reading readMotion(std::int32_t macType = kMachineClassSmc) {
  Reading reading;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  reading.status = getMotion(macType, structSizeOf(macType), reading.sample.data());
  reading.err = ::testing::internal::GetCapturedStderr();
  reading.out = ::testing::internal::GetCapturedStdout();
  return reading;
}

}  // namespace lumiwand::testing
