#pragma once

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "app/BladeHardware.h"
#include "app/ControllerInHand.h"
#include "app/ErrorReportHandOff.h"
#include "app/SensorInUse.h"
#include "app/TickMath.h"
#include "platform/Application.h"
#include "platform/Desktop.h"
#include "update/UpdateCheck.h"

namespace lumiwand {

// Values a packager supplies: where reports go and where the version service lives.
struct LumiwandConfig {
  std::string reportMailbox;
  std::string versionBaseUrl;  // ends in "current="
};

// The blade: the one controller. The desktop drives it through two repeating timers (the
// motion tick at 10 Hz, the hum keep-alive at 100 Hz) and the four user actions, one at a time
// on the run-loop thread.
class Lumiwand : public ApplicationDelegate {
 public:
  Lumiwand(Desktop& desktop, BladeHardware hardware, LumiwandConfig config);
  ~Lumiwand() override;

  // Start-up: seeds the sound draws, starts both timers, classifies the machine, plays the
  // start sound and darkens the keyboard. Runs once, before the outlets exist.
  void init();

  // --- ApplicationDelegate ---
  void setOutlets(const Outlets& outlets) override;
  void awakeFromNib() override;
  void check() override;
  void debug() override;
  void report() override;
  void checkForUpdates() override;

  // --- timer targets and steps ---
  void idle();
  void getpos();
  bool showStatus(std::int32_t status);
  void setVersionURL(const std::string& address);
  void checkVersion();

  // --- read-only views for diagnostics and tests ---
  bool isGoing() const { return going; }
  bool hasError() const { return error; }
  bool isReportEnabled() const { return reportEnabled; }
  std::int32_t machineClass() const { return macType; }
  std::int32_t recordSizeBase() const { return structSize; }
  MotionHistory history() const { return MotionHistory{roll2, tilt2, rollD2, tiltD2}; }
  const std::string& queryAddress() const { return versionURL; }

  // The tick's first-run flag belongs to the process; tests that build several controllers in
  // one process put it back between them.
  static void resetProcessStateForTesting();
  // A controller that takes over from another within the process (the user switched to a
  // recording) takes its own verdict on its first tick.
  static void startNewRun();

 private:
  void startTimers();
  void stopTimer(std::unique_ptr<Timer>& which);
  void play(const std::string& name);
  void stop(const std::string& name);
  void playNumbered(std::string_view kind, std::int32_t count);
  int lightLevel();
  int setLight(int level, int fadeMs);
  void applyTick(const TickResult& tick);
  void showPowerState();
  bool bladeLit() const { return going && !error; }

  Desktop& desktop_;
  BladeHardware hardware_;
  LumiwandConfig config_;
  // The sensor's and the game controller's sides read the hardware above, which outlives them.
  SensorInUse sensor_;
  ControllerInHand inHand_;
  ErrorReportHandOff reportHandOff_;
  bool verdictTaken_ = false;      // the first reading's verdict is in
  UpdateCheck updates_{desktop_};  // at most one check at a time

  // The fields keep the names the controller's description gives them (the hum timer's is
  // `idle`, which names its method here), so they carry no trailing underscore.
  // NOLINTBEGIN(readability-identifier-naming)
  // Outlets, filled by the desktop after init.
  TextField* f1 = nullptr;
  TextField* f1b = nullptr;
  TextField* f2 = nullptr;
  TextField* f2b = nullptr;
  TextField* f3 = nullptr;
  TextField* f3b = nullptr;
  Toggle* presButan = nullptr;  // the power control, kept in step with the blade
  Button* reportButton = nullptr;
  TextField* debugBox = nullptr;
  Panel* debugPane = nullptr;

  bool going = false;
  bool error = false;
  bool reportEnabled = false;
  std::unique_ptr<Timer> timer;      // the motion tick
  std::unique_ptr<Timer> idleTimer;  // the hum keep-alive
  std::int32_t macType = 0;
  std::int32_t structSize = 0;
  std::int32_t sStrike = 0;
  std::int32_t sIdle = 0;
  std::int32_t sHit = 0;
  std::int32_t sOff = 0;
  std::int32_t sOn = 0;
  std::int32_t sStart = 0;
  std::int32_t sSwing = 0;
  std::int32_t roll = 0;
  std::int32_t roll2 = 0;
  std::int32_t rollD2 = 0;
  std::int32_t tilt = 0;
  std::int32_t tilt2 = 0;
  std::int32_t tiltD2 = 0;
  std::string versionURL;
  std::string macTypeCName;  // the model name as the desktop reported it
  // NOLINTEND(readability-identifier-naming)
};

// The factory the desktop calls once it exists: installs the sensor services the command line
// asks for and creates and starts the controller.
ControllerOrError makeLumiwand(Desktop& desktop, const LaunchOptions& options);

// makeLumiwand in two steps (see ControllerPreparer): reads the replay file, if any, on the
// calling thread, and answers the factory that does the rest on the window's thread. The file
// is read once, whether for the start or for a recording chosen in the window; a read asked to
// stop ends within a few kilobytes.
ControllerFactory prepareLumiwand(const LaunchOptions& options, const std::stop_token& stop = {});

}  // namespace lumiwand
