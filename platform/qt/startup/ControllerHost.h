#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Application.h"
#include "platform/qt/startup/BackgroundPreparer.h"

namespace lumiwand::qt {

class MainWindow;

// Holds the running controller and passes the window's actions on to it, so that a recording
// chosen in the window replaces the controller without a restart: the new one is built exactly
// as for --replay, and the old one goes only once the new one stands. The recording is read
// on a thread of its own meanwhile, so the running controller goes on ticking and humming.
//
// The first controller starts before the window exists: its init plays the start sound, which
// need not wait for the window to be built. It gets the window's outlets once the window comes.
class ControllerHost : public ApplicationDelegate {
 public:
  ControllerHost(ControllerPreparer preparer, Desktop& desktop, LaunchOptions options);
  // Every controller built on the window's thread, the file included.
  ControllerHost(ControllerFactory factory, Desktop& desktop, LaunchOptions options)
      : ControllerHost(preparedInPlace(std::move(factory)), desktop, std::move(options)) {}

  // Builds the first controller; the factory's error, or empty.
  std::string start();
  // Hands the running controller, and every later one, the window, which must outlive them.
  void attachWindow(MainWindow& window);
  // Replays a file in place of the sensor. `done` gets, on the window's thread, the error
  // naming the file (and line), or empty once the new controller runs. A file that can't be
  // played leaves the running controller as it was. A file chosen while another still loads
  // replaces it: the earlier one's `done` is never called and what it read is dropped.
  using ReplayDone = std::function<void(const std::string& problem)>;
  void replay(const std::string& file, ReplayDone done);
  // True while a file chosen in the window is being read.
  bool loading() const { return background_.busy(); }
  // What the user would call the sensor a new run would read now; empty when there is none or
  // the running controller reads no sensor.
  std::string findSensor() const { return findSensor_ ? findSensor_() : std::string(); }
  // A new run on a sensor that appeared after the start, built as at the start; the factory's
  // error, or empty.
  std::string startOnSensor(const std::string& name);
  // Starts recording the readings to path while the controller runs, as --record does; the
  // controllers that replace it go on in the same file. The error naming the file, or empty;
  // a refused recording leaves any recording under way as it was.
  std::string startRecording(const std::string& path);
  // Stops the recording; what it wrote stays in the file.
  void stopRecording();
  // The file being recorded to, from --record or the menu; empty when none, also once the
  // recording stopped by itself (a full disk).
  const std::string& recordingFile() const { return options_.recordFile; }
  // Called, on the window's thread, after a recording stopped by itself.
  void onRecordingStopped(std::function<void()> stopped) { recordingStopped_ = std::move(stopped); }
  // What the factory printed instead of starting (a listing the user asked for), or empty.
  const std::string& output() const { return output_; }
  // Ends the controller before the window and the desktop it uses; a file still loading is
  // dropped.
  void stop() {
    background_.drop();
    controller_.reset();
  }

  // --- ApplicationDelegate: each goes to the running controller ---
  void setOutlets(const Outlets& outlets) override;
  void awakeFromNib() override;
  void check() override;
  void debug() override;
  void report() override;
  void checkForUpdates() override;

 private:
  std::string build(const ControllerFactory& factory, const LaunchOptions& options);
  void handWindowTo(ApplicationDelegate& controller);
  void recordingStoppedByItself();

  ControllerPreparer preparer_;
  Desktop& desktop_;
  LaunchOptions options_;
  MainWindow* window_ = nullptr;
  std::unique_ptr<ApplicationDelegate> controller_;
  std::string output_;
  std::function<std::string()> findSensor_;
  MotionRecording recording_;
  std::function<void()> recordingStopped_;
  // Last, so that it goes first: nothing it hands back may reach a host being destroyed.
  BackgroundPreparer background_;
};

}  // namespace lumiwand::qt
