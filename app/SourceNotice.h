#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "app/BladeHardware.h"
#include "platform/UserText.h"

namespace lumiwand {

inline constexpr const char* kReplayEndedNotice = QT_TRANSLATE_NOOP("Notice", "Replay finished");

// What the status line says about where the motion comes from: "Replaying NAME" for a replay
// ("Replay finished" once it ended), "Recording to FILE" for a recording, both joined when both
// run; empty for the live sensor. A recording that no longer records says where what it
// recorded was kept.
std::string sourceNotice(const std::string& replayFile, const std::string& recordFile,
                         bool recording = true, bool replayEnded = false);

// What the status line says about the sensor in use: "Using NAME" while it answers, that it
// stopped answering, and that it answers again.
std::string sensorInUseNotice(const std::string& name);
std::string sensorLostNotice(const std::string& name);
std::string sensorBackNotice(const std::string& name);

// Every text above, for the window to translate where it shows them.
std::span<const UserText> sourceNoticeTexts();

// Calls `ended` once the tick has taken the last of a replay's `readings` readings (the last one
// holds from then on).
void followReplayEnd(BladeHardware& hardware, std::size_t readings, std::function<void()> ended);

// Calls `taken` after every reading the tick takes, once the recorder has seen it.
void afterEachReading(BladeHardware& hardware, std::function<void()> taken);

}  // namespace lumiwand
