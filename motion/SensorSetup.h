#pragma once

#include <string>
#include <string_view>

#include "motion/ReplayFileReader.h"

namespace lumiwand {

struct SensorOptions {
  std::string replayFile;
  std::string recordFile;
  std::string sysRoot = "/";
  // An input-event accelerometer the user chose by node or name; empty: the first sensor found.
  std::string sensorChoice;
};

// Installs the process's sensor services used by getMotion: a replay of replayFile when it is
// set, else the Linux drivers under sysRoot; and a recorder of good readings when recordFile is
// set. Answers an error message naming the file (and the line) when the replay file cannot be
// read, is refused or holds a bad line, or when the recording cannot start; nothing is
// installed then. Empty on success.
// A sensor choice that matches no input-event accelerometer is refused the same way.
// A recording to the file this process already records to goes on in that file, after a comment
// line naming the new source, rather than starting afresh: what a run recorded is never emptied
// by a change of source. It stops instead when the new source replays that very file.
std::string installSensorServices(const SensorOptions& options);
// The same with options.replayFile already read (readReplayFile), for a file read ahead off
// the window's thread; the readings move into the replay. replayRead is not looked at when
// there is no replay file.
std::string installSensorServices(const SensorOptions& options, ReplayFileRead replayRead);

// Starts recording the readings to path while the installed services go on, as recordFile does
// at set-up; a later set-up with that recordFile carries it on. Refuses, with the error naming
// the file, what a recording at set-up refuses (the file being replayed among them); whatever
// recorded before goes on then. Otherwise it takes over from a recording already running.
std::string startRecordingTo(const std::string& path);
// Stops this process's recording; every whole line it wrote stays in its file.
void stopRecording();

// Whether this process's recording to path is still writing: false once it stopped (a write
// failed, it grew to what a replay reads, or it became the file replayed), and for any other path.
bool isRecordingTo(const std::string& path);

// Every motion sensor the drivers of the service name find under sysRoot, the laptop's own and
// input-event accelerometers alike, one line each in the order they are tried, the one that
// would be read marked with "*", for --sensor list.
std::string listMotionSensors(const SensorOptions& options, std::string_view serviceName);

// What the user would call the sensor a reading of the service name would use now; empty when
// there is none. Looks at sysfs only, opening nothing.
std::string sensorToPick(const SensorOptions& options, std::string_view serviceName);

}  // namespace lumiwand
