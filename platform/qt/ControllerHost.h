#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Application.h"

namespace lumiwand::qt {

class MainWindow;

// Holds the running controller and passes the window's actions on to it, so that a recording
// chosen in the window replaces the controller without a restart: the new one is built exactly
// as for --replay, and the old one goes only once the new one stands.
//
// The first controller starts before the window exists: its init plays the start sound, which
// need not wait for the window to be built. It gets the window's outlets once the window comes.
class ControllerHost : public ApplicationDelegate {
 public:
  ControllerHost(ControllerFactory factory, Desktop& desktop, LaunchOptions options);

  // Builds the first controller; the factory's error, or empty.
  std::string start();
  // Hands the running controller, and every later one, the window, which must outlive them.
  void attachWindow(MainWindow& window);
  // Replays a file in place of the sensor; the error naming the file (and line), or empty.
  // A file that can't be played leaves the running controller as it was.
  std::string replay(const std::string& file);
  // What the user would call the sensor a new run would read now; empty when there is none or
  // the running controller reads no sensor.
  std::string findSensor() const { return findSensor_ ? findSensor_() : std::string(); }
  // A new run on a sensor that appeared after the start, built as at the start; the factory's
  // error, or empty.
  std::string startOnSensor(const std::string& name);
  // What the factory printed instead of starting (a listing the user asked for), or empty.
  const std::string& output() const { return output_; }
  // Ends the controller before the window and the desktop it uses.
  void stop() { controller_.reset(); }

  // --- ApplicationDelegate: each goes to the running controller ---
  void setOutlets(const Outlets& outlets) override;
  void awakeFromNib() override;
  void check() override;
  void debug() override;
  void report() override;
  void checkForUpdates() override;

 private:
  std::string build(const LaunchOptions& options);
  void handWindowTo(ApplicationDelegate& controller);

  ControllerFactory factory_;
  Desktop& desktop_;
  LaunchOptions options_;
  MainWindow* window_ = nullptr;
  std::unique_ptr<ApplicationDelegate> controller_;
  std::string output_;
  std::function<std::string()> findSensor_;
};

}  // namespace lumiwand::qt
