#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "backlight/LightController.h"
#include "platform/OutageWatch.h"

namespace lumiwand {

class LogSink;

// What the client calls its light in the lines it writes: the keyboard's are prescribed, a
// controller's light says whose it is.
struct LightWords {
  std::string label = "Keyboard light";
  std::string requestFailed = "I/O Kit error:";
};

// The keyboard light client: one attempt per process to open the light controller, then
// one request per call on the connection it keeps. Only the main thread calls it; no call
// waits for the light itself, which the controller drives from a thread of its own. The
// answers 1, 0 and -1 are the results of backlight/LightResult.h.
class KbLightClient {
 public:
  using Opener = std::function<LightOpenResult()>;
  using LogLine = std::function<void(const std::string&)>;
  using Clock = std::function<OutageWatch::TimePoint()>;

  // `now` times the light's outages; the steady clock when empty.
  KbLightClient(Opener open, LogSink& messages, Clock now = {}, LightWords words = {});
  ~KbLightClient();

  KbLightClient(const KbLightClient&) = delete;
  KbLightClient& operator=(const KbLightClient&) = delete;

  // 1 if the connection is open, 0 if not; the first call makes the one attempt.
  int init();
  // The level read, 0 if there is no light or it is busy, -1 on any other failure.
  int get();
  // 1 if the controller took the request, 0 if there is no light or it is busy, -1 otherwise.
  // A fade time above 0 asks for a fade, 0 or less for the level at once.
  int set(int level, int fadeMs);

  // The open back-end's name, or empty before the attempt or after a failed one.
  std::string backendName() const;

  // Where the lines about the light's health go (silent or refusing, then answering again);
  // without one, to the messages stream. Called on the caller's thread only.
  void setLog(LogLine log);

  // Gives the light back to the user (the level it had before the first request) and stops
  // the controller's own work, waiting at most `deadline`. Every later call answers 0.
  void close(std::chrono::milliseconds deadline);

 private:
  // Folds a request's status into the answer of a call that succeeded with `answer`.
  int answer(const LightStatus& status, int answerWhenTaken);
  // The one home of the light's health lines: one when it has been silent or refused requests
  // for a while, one when it has answered for a while; a light that fails now and then, none.
  void watchHealth(const LightStatus& status);
  void log(const std::string& line);

  Opener open_;
  LogSink& messages_;
  LogLine log_;
  bool isInit_ = false;
  bool isValid_ = false;
  bool isClosed_ = false;
  Clock now_;
  LightWords words_;
  OutageWatch health_;
  std::unique_ptr<LightController> connection_;
};

}  // namespace lumiwand
