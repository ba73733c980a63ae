#include "app/SensorInUse.h"

#include <utility>

#include "app/SourceNotice.h"
#include "diagnostics/UserNotice.h"
#include "motion/ReadingStatus.h"

namespace lumiwand {

SensorInUse::SensorInUse(Desktop& desktop, const BladeHardware& hardware)
    : desktop_(desktop), hardware_(hardware) {}

void SensorInUse::showAnswered() {
  name(currentName());
  desktop_.showNotice(Notice::kSensor, sensorInUseNotice(shown_));
}

void SensorInUse::showMissing(std::int32_t status) {
  name({});
  desktop_.showNotice(Notice::kSensor, sensorNotice(status));
}

void SensorInUse::noteReading(std::int32_t status) {
  // The reader prints its own message on every failed call; the log gets one line when the
  // sensor has stopped answering for a moment and one when it has been back for as long, so
  // neither a long outage nor a sensor that misses every other tick floods it.
  switch (outage_.note(status != kMotionOk, hardware_.steadyNow())) {
    case OutageWatch::Change::kStarted:
      desktop_.log("Motion sensor stopped answering (status " + std::to_string(status) +
                   "); the blade holds still until it is back");
      if (!shown_.empty()) desktop_.showNotice(Notice::kSensor, sensorLostNotice(shown_));
      break;
    case OutageWatch::Change::kEnded:
      desktop_.log("Motion sensor answers again");
      if (std::string back = currentName(); !back.empty()) {
        name(std::move(back));
        desktop_.showNotice(Notice::kSensor, sensorBackNotice(shown_));
      }
      break;
    case OutageWatch::Change::kNone:
      break;
  }
}

void SensorInUse::follow() {
  if (outage_.inOutage()) return;
  std::string now = currentName();
  if (now.empty() || now == shown_) return;
  name(std::move(now));
  desktop_.showNotice(Notice::kSensor, sensorInUseNotice(shown_));
}

std::string SensorInUse::currentName() const {
  return hardware_.sensorName ? hardware_.sensorName() : std::string();
}

void SensorInUse::name(std::string name) {
  shown_ = std::move(name);
  desktop_.showSensorInUse(shown_);
}

}  // namespace lumiwand
