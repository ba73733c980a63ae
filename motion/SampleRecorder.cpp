#include "motion/SampleRecorder.h"

#include <cerrno>
#include <cstring>

#include "motion/ReplayFile.h"
#include "platform/Log.h"

namespace lumiwand {

SampleRecorder::SampleRecorder(std::string path) : path_(std::move(path)) {
  file_.reset(std::fopen(path_.c_str(), "we"));
  if (!file_) fail(errno);
}

void SampleRecorder::onSample(const std::int32_t* sample) {
  if (!file_) return;
  const std::string line = formatReplayLine(sample) + "\n";
  errno = 0;
  if (std::fputs(line.c_str(), file_.get()) == EOF || std::fflush(file_.get()) != 0) {
    const int error = errno != 0 ? errno : EIO;
    file_.reset();
    fail(error);
  }
}

void SampleRecorder::fail(int error) {
  logToStandardError("recorder",
                     "lumiwand: cannot record motion to '" + path_ + "': " + std::strerror(error),
                     LogLevel::kError);
}

}  // namespace lumiwand
