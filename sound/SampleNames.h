#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumiwand::sound {

// The names our sounds take in the sound server's sample cache. The cache is the server's and
// outlives us: a run that crashed or was killed leaves its sounds there until the server
// restarts. So each name tells whose it is, "lumiwand-UID-SCOPE-PID-START-SOUND": the user, the
// process space the process id means something in (the machine's boot and its process
// namespace, hashed), and the process by its id and its start time, which together never name
// two processes. A later run of the same user in the same space can then tell a name of a run
// that has ended from one of a run still going, whatever became of the process id meanwhile.
class SampleNames {
 public:
  // Names for this process.
  static SampleNames ofThisProcess();

  std::string nameOf(std::string_view sound) const { return runPrefix_ + std::string(sound); }
  // A name of a run of this user, in this space, whose process is gone. Names of other users,
  // other spaces, this run, or any name it cannot judge are never left over.
  bool isLeftOver(std::string_view name) const;

  // The parts of a name, for the judging and its tests.
  SampleNames(std::uint32_t user, std::string_view scope, long pid, std::uint64_t start);

 private:
  std::string userPrefix_;  // "lumiwand-UID-SCOPE-"
  std::string runPrefix_;   // userPrefix_ + "PID-START-"
  bool canJudge_ = true;    // our own start time was readable, so the others' will be
};

// A process's start time in clock ticks since boot, from /proc; 0 if there is no such process.
std::uint64_t processStartTime(long pid);

}  // namespace lumiwand::sound
