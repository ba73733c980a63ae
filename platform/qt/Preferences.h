#pragma once

#include <QByteArray>

namespace lumiwand::qt {

// The user's choices, kept with QSettings in the desktop's config location
// ($XDG_CONFIG_HOME/lumiwand/lumiwand.conf). Read once; every change is written at once, so the
// tick can ask for them ten times a second without touching the disk.
class Preferences {
 public:
  static constexpr int kMaxVolume = 100;

  Preferences();

  int soundVolume() const { return volume_; }  // 0..kMaxVolume
  void setSoundVolume(int volume);
  bool flashKeyboard() const { return flashKeyboard_; }
  void setFlashKeyboard(bool on);
  bool glowInWindow() const { return glow_; }
  void setGlowInWindow(bool on);
  QByteArray windowGeometry() const;
  void setWindowGeometry(const QByteArray& geometry);

 private:
  int volume_;
  bool flashKeyboard_;
  bool glow_;
};

}  // namespace lumiwand::qt
