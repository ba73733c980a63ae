#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/Desktop.h"
#include "platform/Log.h"
#include "platform/qt/Preferences.h"
#include "platform/qt/SystemLog.h"
#include "sound/SoundPlayer.h"

class QObject;

namespace lumiwand::qt {

// Builds the sound player for a folder; warn takes the player's one-line complaints.
using SoundPlayerFactory = std::function<std::unique_ptr<sound::SoundPlayer>(
    const std::string& directory, std::function<void(const std::string&)> warn)>;

struct DesktopOptions {
  std::string soundsDir;           // empty: the bank installed beside the executable
  bool verbose = false;            // event lines on standard error
  LogOutput* logOutput = nullptr;  // where the log's lines go; none: standardLogOutput()
  SoundPlayerFactory makePlayer = sound::makeSoundPlayer;
};

// The bank beside the executable, where cmake/Install.cmake puts it (LUMIWAND_SOUNDS_BESIDE_BINARY
// from the executable's folder). The build tree and an installed prefix both have this shape.
std::string defaultSoundsDir();

class PropertyListDownloader;

// What the window shows for the desktop beyond the outlets: the status line and the live view.
class WindowView {
 public:
  virtual ~WindowView() = default;
  virtual void showNotice(Notice topic, const std::string& text) = 0;
  virtual void showMotion(const MotionFrame& frame) = 0;
  virtual void showGlow(int level, int fadeMs) = 0;
  virtual void offerDemo(bool offered) = 0;
  virtual void offerReplayAgain(const std::string& file) { (void)file; }
  virtual void showUpdateCheckRunning(bool running) { (void)running; }
  virtual void showSensorInUse(const std::string& name) { (void)name; }
};

// How long xdg-open may run before the address counts as taken: a mail program started in the
// foreground keeps xdg-open waiting until the user closes it.
inline constexpr int kHandOffBoundMs = 10'000;

// The desktop services on Qt Widgets and the desktop's sound server. Needs a QApplication for
// alerts and a QCoreApplication for everything else; lives on its thread.
// The texts the desktop services word for the logic (hand-off failures, the sound notice), for
// start-up to declare with the logic's own.
std::span<const UserText> desktopTexts();

class QtDesktop final : public Desktop {
 public:
  explicit QtDesktop(const DesktopOptions& options);
  ~QtDesktop() override;

  void playSound(const std::string& name) override;
  void stopSound(const std::string& name) override;
  bool isSoundPlaying(const std::string& name) override;

  std::unique_ptr<Timer> scheduleRepeatingTimer(std::chrono::milliseconds interval,
                                                std::function<void()> action) override;

  int runAlert(const AlertRequest& alert) override;
  void beep() override;

  bool openUrl(const std::string& url) override;
  bool isValidUrl(const std::string& url) const override;

  std::string bundleIdentifier() const override;
  std::string bundleVersion() const override;

  void downloadPropertyList(const std::string& url, PropertyListReply done) override;

  void log(const std::string& line) override;
  void logEvent(const std::string& line) override;

  std::string modelName() const override;

  void showNotice(Notice topic, const std::string& text) override;
  void showMotion(const MotionFrame& frame) override;
  void showGlow(int level, int fadeMs) override;
  void offerDemo(bool offered) override;
  void offerReplayAgain(const std::string& file) override;
  void showUpdateCheckRunning(bool running) override;
  void showSensorInUse(const std::string& name) override;
  // Told each time the demo is offered or withdrawn: offered while no sensor can be read.
  void onDemoOffered(std::function<void(bool offered)> listener) {
    demoListener_ = std::move(listener);
  }
  bool keyboardFlashWanted() const override { return preferences_.flashKeyboard(); }
  unsigned controllerPowerButton() const override { return preferences_.controllerPowerButton(); }
  bool controllerRumbleWanted() const override { return preferences_.rumbleOnStrikes(); }
  bool controllerLightWanted() const override { return preferences_.lightController(); }
  Rgb bladeColour() const override { return preferences_.bladeColour().rgb; }
  void handOffUrl(const std::string& url, std::function<void(const HandOff&)> done) override;
  bool copyToClipboard(const std::string& text) override;

  // The window, once it exists; what was said before it came is shown then. Null detaches.
  void attachView(WindowView* view);
  Preferences& preferences() { return preferences_; }
  // Applies the preferences the desktop itself carries out (the volume).
  void applyPreferences();

 private:
  void noteSoundState();

  // The process's log while this desktop lives: the sensor reader and the keyboard light write
  // through it too, so their repeats are quieted the same way.
  Log log_;
  ScopedProcessLog processLog_{log_};
  QtMessageRoute qtMessages_;
  std::unique_ptr<sound::SoundPlayer> sounds_;
  std::unique_ptr<PropertyListDownloader> downloads_;  // made on the first download
  Preferences preferences_;
  WindowView* view_ = nullptr;
  std::map<Notice, std::string> notices_;
  bool demoOffered_ = false;
  std::string replayAgainFile_;
  bool updateCheckRunning_ = false;
  std::string sensorInUse_;
  std::function<void(bool offered)> demoListener_;
  // The last glow request, for a view attached after it: the controller starts before the window.
  struct GlowRequest {
    int level = 0;
    int fadeMs = 0;
  };
  std::optional<GlowRequest> glow_;
  bool silent_ = false;
  std::unique_ptr<QObject> handOffs_;  // parent of running xdg-open processes
};

}  // namespace lumiwand::qt
