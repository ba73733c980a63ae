#pragma once

#include <memory>

class QSocketNotifier;

namespace lumiwand::qt {

// Turns SIGTERM and SIGINT into a clean QCoreApplication::quit(): the handler only writes a
// byte to a pipe (all a signal handler may safely do); the event loop reads it and quits, so
// the program leaves through its normal exit path. One instance per process.
class SignalQuit {
 public:
  SignalQuit();
  ~SignalQuit();
  SignalQuit(const SignalQuit&) = delete;
  SignalQuit& operator=(const SignalQuit&) = delete;

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace lumiwand::qt
