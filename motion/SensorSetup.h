#pragma once

#include <string>
#include <string_view>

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
std::string installSensorServices(const SensorOptions& options);

// Every motion sensor the drivers of the service name find under sysRoot, the laptop's own and
// input-event accelerometers alike, one line each in the order they are tried, the one that
// would be read marked with "*", for --sensor list.
std::string listMotionSensors(const SensorOptions& options, std::string_view serviceName);

// What the user would call the sensor a reading of the service name would use now; empty when
// there is none. Looks at sysfs only, opening nothing.
std::string sensorToPick(const SensorOptions& options, std::string_view serviceName);

}  // namespace lumiwand
