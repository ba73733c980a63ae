#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Desktop.h"
#include "platform/Log.h"
#include "platform/qt/SoundPlayer.h"
#include "platform/qt/SystemLog.h"

namespace lumiwand::qt {

// Builds the sound player for a folder; warn takes the player's one-line complaints.
using SoundPlayerFactory = std::function<std::unique_ptr<SoundPlayer>(
    const std::string& directory, std::function<void(const std::string&)> warn)>;

struct DesktopOptions {
  std::string soundsDir;  // empty: the bank installed beside the executable
  bool verbose = false;   // event lines on standard error
  SoundPlayerFactory makePlayer = makeSdlSoundPlayer;
};

// The bank beside the executable: <dir of the executable>/../share/lumiwand/sounds. The build
// tree (bin/ and share/ side by side) and an installed prefix both have this shape.
std::string defaultSoundsDir();

class PropertyListDownloader;

// The desktop services on Qt Widgets and SDL2_mixer. Needs a QApplication for alerts and a
// QCoreApplication for everything else; lives on its thread.
class QtDesktop : public Desktop {
 public:
  explicit QtDesktop(DesktopOptions options);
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

 private:
  // The process's log while this desktop lives: the sensor reader and the keyboard light write
  // through it too, so their repeats are quieted the same way.
  Log log_;
  ScopedProcessLog processLog_{log_};
  QtMessageRoute qtMessages_;
  std::unique_ptr<SoundPlayer> sounds_;
  std::unique_ptr<PropertyListDownloader> downloads_;  // made on the first download
};

}  // namespace lumiwand::qt
