#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "motion/SensorServices.h"

namespace lumiwand {

// Writes every good sample to a motion file that replay reads back, one line each, flushed as
// it goes so a recording survives the app being killed. Recording is a side service: when the
// file cannot be opened or written it says so once on standard error and stops, and the app
// runs on.
class SampleRecorder : public SampleObserver {
 public:
  explicit SampleRecorder(std::string path);

  void onSample(const std::int32_t* sample) override;
  bool isRecording() const { return file_ != nullptr; }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  void fail(int error);

  std::string path_;
  std::unique_ptr<std::FILE, FileCloser> file_;
};

}  // namespace lumiwand
