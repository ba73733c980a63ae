#pragma once

#include <string>

namespace lumiwand {

struct SensorOptions {
  std::string replayFile;
  std::string recordFile;
  std::string sysRoot = "/";
};

// Installs the process's sensor services used by getMotion: a replay of replayFile when it is
// set, else the Linux drivers under sysRoot; and a recorder of good readings when recordFile is
// set. Answers an error message naming the file (and the line) when the replay file cannot be
// read, is refused or holds a bad line, or when the recording cannot start; nothing is
// installed then. Empty on success.
std::string installSensorServices(const SensorOptions& options);

}  // namespace lumiwand
