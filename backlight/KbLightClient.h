#pragma once

#include <functional>
#include <memory>
#include <string>

#include "backlight/LightController.h"

namespace lumiwand {

class LogSink;

// The keyboard light client: one attempt per process to open the light controller, then
// one request per call on the connection it keeps. Only the main thread calls it.
class KbLightClient {
 public:
  using Opener = std::function<LightOpenResult()>;

  KbLightClient(Opener open, LogSink& messages);

  // 1 if the connection is open, 0 if not; the first call makes the one attempt.
  int init();
  // The level read, 0 if there is no light or it is busy, -1 on any other failure.
  int get();
  // 1 if the controller took the request, 0 if there is no light or it is busy, -1 otherwise.
  // A fade time above 0 asks for a fade, 0 or less for the level at once.
  int set(int level, int fadeMs);

  // The open back-end's name, or empty before the attempt or after a failed one.
  std::string backendName() const;

 private:
  // Folds a request's status into the answer of a call that succeeded with `answer`.
  int answer(const LightStatus& status, int answerWhenTaken);

  Opener open_;
  LogSink& messages_;
  bool isInit_ = false;
  bool isValid_ = false;
  std::unique_ptr<LightController> connection_;
};

}  // namespace lumiwand
