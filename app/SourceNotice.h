#pragma once

#include <cstddef>
#include <string>

#include "app/BladeHardware.h"
#include "platform/Desktop.h"

namespace lumiwand {

inline constexpr const char* kReplayEndedNotice = "Recording ended; the last reading holds";

// What the status line says about where the motion comes from: "Replaying NAME" for a replay,
// "Recording to FILE" for a recording, both joined when both run; empty for the live sensor.
// A recording that no longer records says where what it recorded was kept.
std::string sourceNotice(const std::string& replayFile, const std::string& recordFile,
                         bool recording = true);

// What the status line says about the sensor in use: "Using NAME" while it answers, that it
// stopped answering, and that it answers again.
std::string sensorInUseNotice(const std::string& name);
std::string sensorLostNotice(const std::string& name);
std::string sensorBackNotice(const std::string& name);

// Lets the status line follow a replay of `readings` readings: once the tick has taken the
// last one, the line says that the last reading holds from now on.
void followReplayEnd(BladeHardware& hardware, Desktop& desktop, std::size_t readings);

}  // namespace lumiwand
