#pragma once

#include <pulse/context.h>
#include <pulse/stream.h>

#include <functional>
#include <memory>
#include <string>

#include "sound/SoundFile.h"

namespace lumiwand::sound {

// Puts one sound into the sound server's sample cache, so that playing it later is a single
// request: no stream of ours, no thread of ours woken while it plays. Called with the main
// loop locked; `done` runs on the main loop once the server has it or has refused it.
class SampleUpload {
 public:
  using Done = std::function<void(bool ok, const std::string& error)>;

  SampleUpload() = default;
  ~SampleUpload() { cancel(); }
  SampleUpload(const SampleUpload&) = delete;
  SampleUpload& operator=(const SampleUpload&) = delete;

  void start(pa_context* context, const std::string& name, std::shared_ptr<const Sound> sound,
             Done done);
  // Drops an upload under way without a report.
  void cancel();
  bool running() const { return stream_ != nullptr; }

 private:
  static void onState(pa_stream* stream, void* self);
  void finish(bool ok, const std::string& error);

  pa_stream* stream_ = nullptr;
  std::shared_ptr<const Sound> sound_;
  Done done_;
};

}  // namespace lumiwand::sound
