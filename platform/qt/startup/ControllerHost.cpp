#include "platform/qt/startup/ControllerHost.h"

#include <utility>

#include "window/MainWindow.h"

namespace lumiwand::qt {

ControllerHost::ControllerHost(ControllerPreparer preparer, Desktop& desktop, LaunchOptions options)
    : preparer_(std::move(preparer)),
      desktop_(desktop),
      options_(std::move(options)),
      background_(preparer_) {}

// Before the window exists there are no ticks to keep going: the start reads in place.
std::string ControllerHost::start() { return build(preparer_(options_, {}), options_); }

void ControllerHost::attachWindow(MainWindow& window) {
  window_ = &window;
  if (controller_) handWindowTo(*controller_);
}

void ControllerHost::replay(const std::string& file, ReplayDone done) {
  LaunchOptions options = options_;
  options.replayFile = file;
  background_.prepare(options,
                      [this, options, done = std::move(done)](const ControllerFactory& factory) {
                        // A recording started or stopped while the file loaded still holds.
                        LaunchOptions now = options;
                        now.recordFile = options_.recordFile;
                        const std::string problem = build(factory, now);
                        if (problem.empty()) desktop_.log("Replaying " + options.replayFile);
                        done(problem);
                      });
}

std::string ControllerHost::startOnSensor(const std::string& name) {
  desktop_.log("Motion sensor found: " + name + "; starting a new run on it");
  // No recording to read: preparing is quick enough for the window's thread.
  return build(preparer_(options_, {}), options_);
}

std::string ControllerHost::startRecording(const std::string& path) {
  if (!recording_.start) return "cannot record motion: nothing is running to record";
  std::string problem = recording_.start(path);
  if (problem.empty()) {
    options_.recordFile = path;
  } else {
    desktop_.log(problem);
  }
  return problem;
}

void ControllerHost::stopRecording() {
  if (options_.recordFile.empty()) return;
  if (recording_.stop) recording_.stop();
  options_.recordFile.clear();
}

std::string ControllerHost::build(const ControllerFactory& factory, const LaunchOptions& options) {
  ControllerOrError made = factory(desktop_, options);
  if (!made.controller && made.error.empty() && !made.output.empty()) {
    output_ = made.output;
    return {};
  }
  if (!made.controller) {
    return made.error.empty() ? "the controller refused to start" : made.error;
  }
  // The old controller's timers and outlets go before the new one takes the window.
  controller_ = std::move(made.controller);
  findSensor_ = std::move(made.findSensor);
  recording_ = std::move(made.recording);
  if (recording_.whenStopped) recording_.whenStopped([this] { recordingStoppedByItself(); });
  if (window_ != nullptr) handWindowTo(*controller_);
  return {};
}

void ControllerHost::recordingStoppedByItself() {
  if (options_.recordFile.empty()) return;
  // Later controllers start no recording of their own: the user starts the next one.
  options_.recordFile.clear();
  if (recordingStopped_) recordingStopped_();
}

void ControllerHost::handWindowTo(ApplicationDelegate& controller) {
  window_->resetRunView();
  controller.setOutlets(window_->outlets());
  controller.awakeFromNib();
}

void ControllerHost::setOutlets(const Outlets& outlets) {
  if (controller_) controller_->setOutlets(outlets);
}
void ControllerHost::awakeFromNib() {
  if (controller_) controller_->awakeFromNib();
}
void ControllerHost::check() {
  if (controller_) controller_->check();
}
void ControllerHost::debug() {
  if (controller_) controller_->debug();
}
void ControllerHost::report() {
  if (controller_) controller_->report();
}
void ControllerHost::checkForUpdates() {
  if (controller_) controller_->checkForUpdates();
}

}  // namespace lumiwand::qt
