#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Controls.h"
#include "platform/Desktop.h"

namespace lumiwand {

// The object the interface description talks to: it receives the outlets, then awakeFromNib,
// then the four user actions, one at a time on the run-loop thread.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual void setOutlets(const Outlets& outlets) = 0;
  virtual void awakeFromNib() = 0;
  virtual void check() = 0;            // the power control
  virtual void debug() = 0;            // the debug button
  virtual void report() = 0;           // the report button
  virtual void checkForUpdates() = 0;  // the menu command
};

// The --sensor value that asks what there is rather than choosing one.
inline constexpr std::string_view kListSensorsChoice = "list";

// What the command line asked for, beyond what the desktop back-end consumes itself.
struct LaunchOptions {
  bool verbose = false;
  std::string replayFile;  // empty: the machine's own sensor
  std::string recordFile;  // empty: no recording
  std::string sensor;      // an input-event accelerometer's node or name, or "list"; empty: any
  std::string soundsDir;   // empty: the sound bank installed beside the binary
  std::string versionUrl;  // the version service's base address, ending in "current="
};

// Recording the readings while a controller runs, as --record does, for the window's menu.
struct MotionRecording {
  // Starts recording to path, in place of any recording under way: the error naming the file,
  // or empty.
  std::function<std::string(const std::string& path)> start;
  // Stops the recording; every whole line it wrote stays in the file.
  std::function<void()> stop;
  // Hands over what to call, on the run loop, once the recording stops by itself (a write
  // failed, the file grew to what a replay reads, or it became the file replayed), or at once
  // when it has already stopped; never after stop(). Whoever offers to stop the recording then
  // offers to start one again.
  std::function<void(std::function<void()> stopped)> whenStopped{};
};

// Builds the controller once the desktop exists. An empty controller with a message refuses
// the start: the message is printed and the process exits non-zero. An empty controller with
// output instead answered a question of the options (--sensor list): the output goes to
// standard output and the process ends successfully.
struct ControllerOrError {
  std::unique_ptr<ApplicationDelegate> controller;
  std::string error;
  std::string output{};
  // For a controller that reads a sensor: what the user would call the sensor a new run would
  // read now, empty when there is none; unset for one that reads none (a replay).
  std::function<std::string()> findSensor{};
  // Unset when the factory cannot record.
  MotionRecording recording{};
};
using ControllerFactory = std::function<ControllerOrError(Desktop&, const LaunchOptions&)>;

// Builds a controller in two steps, so that the slow one stays off the window's thread: the
// preparer reads what the options name (a recording, which at the size limit takes a while),
// touching nothing else, and may run on any thread; the factory it answers builds the
// controller from that on the window's thread, called once, with the same options. A preparer
// asked to stop (its choice was replaced) may end early with any factory: it is dropped.
using ControllerPreparer =
    std::function<ControllerFactory(const LaunchOptions&, const std::stop_token&)>;

// A preparer with nothing to read ahead: the factory does all the work.
inline ControllerPreparer preparedInPlace(ControllerFactory factory) {
  return [factory = std::move(factory)](const LaunchOptions&, const std::stop_token&) {
    return factory;
  };
}

}  // namespace lumiwand
