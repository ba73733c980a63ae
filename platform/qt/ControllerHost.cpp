/*
 * Stands between the window and a replaceable controller, so that a new run needs no new window.
 * Each way to begin a run goes through build(), which swaps controllers only once the factory has
 * delivered one. Window and controller may arrive in either order: whichever comes second triggers
 * handWindowTo(). With no controller, before start() or after stop(), forwarded actions do
 * nothing.
 */
#include "platform/qt/ControllerHost.h"

#include "platform/qt/MainWindow.h"

namespace lumiwand::qt {

ControllerHost::ControllerHost(ControllerFactory factory, Desktop& desktop, LaunchOptions options)
    : factory_(std::move(factory)), desktop_(desktop), options_(std::move(options)) {}

std::string ControllerHost::start() { return build(options_); }

void ControllerHost::attachWindow(MainWindow& window) {
  window_ = &window;
  if (controller_) handWindowTo(*controller_);
}

std::string ControllerHost::replay(const std::string& file) {
  // Changes a copy, so that a later startOnSensor() builds from the original options and not from
  // this file.
  LaunchOptions options = options_;
  options.replayFile = file;
  std::string problem = build(options);
  if (problem.empty()) desktop_.log("Replaying " + file);
  return problem;
}

std::string ControllerHost::startOnSensor(const std::string& name) {
  desktop_.log("Motion sensor found: " + name + "; starting a new run on it");
  return build(options_);
}

std::string ControllerHost::build(const LaunchOptions& options) {
  ControllerOrError made = factory_(desktop_, options);
  // A listing also returns empty, like success, but installs no controller; output() tells the two
  // apart.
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
  if (window_ != nullptr) handWindowTo(*controller_);
  return {};
}

void ControllerHost::handWindowTo(ApplicationDelegate& controller) {
  // Callers make sure window_ is set. The outlets must be in place before awakeFromNib(), which
  // may use them.
  window_->clearLiveView();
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
