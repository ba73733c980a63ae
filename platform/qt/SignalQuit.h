#pragma once

#include <memory>

class QSocketNotifier;

namespace lumiwand::qt {

// Until a SignalQuit exists, SIGTERM and SIGINT end the process at once, as if it had no
// handler: start-up may wait in calls that a handler cannot cut short (a slow display, sound
// server or bus), and nothing would ever read a request to quit. Call first thing in main;
// it also undoes an inherited "ignore", so that these signals end the app wherever it started.
void endOnQuitSignalsUntilRunning();

// From its construction on, SIGTERM and SIGINT become a clean QCoreApplication::quit(): the
// handler only writes a byte to a pipe (all a signal handler may safely do); the event loop
// reads it and quits, so the program leaves through its normal exit path. Construct it right
// before the event loop runs; after its destruction the signals end the process again. One
// instance at a time; the pipe outlives them all, so a handler that is still writing as one
// goes away never writes into a descriptor that reused the pipe's number.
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
