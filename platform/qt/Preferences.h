#pragma once

#include <QByteArray>
#include <QVariant>
#include <string_view>

#include "platform/BladeColours.h"
#include "platform/ControllerButtons.h"

namespace lumiwand::qt {

// The user's choices, kept with QSettings in the desktop's config location
// ($XDG_CONFIG_HOME/lumiwand/lumiwand.conf, else ~/.config/lumiwand/lumiwand.conf). Read once;
// a change is written at once, and only a change, so the tick can ask for them ten times a
// second without touching the disk and a run that changes nothing writes nothing. Without a
// home folder they last for the run only.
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
  // The controller button that works the power control (a Linux key code, 0 for none).
  unsigned controllerPowerButton() const { return powerButton_; }
  void setControllerPowerButton(unsigned code);
  bool rumbleOnStrikes() const { return rumble_; }
  void setRumbleOnStrikes(bool on);
  bool lightController() const { return controllerLight_; }
  void setLightController(bool on);
  // The blade's colour, one of kBladeColours.
  const BladeColour& bladeColour() const { return bladeColourFor(colour_); }
  void setBladeColour(std::string_view key);
  QByteArray windowGeometry() const { return geometry_; }
  void setWindowGeometry(const QByteArray& geometry);
  // Whether changes outlive the run.
  bool kept() const { return kept_; }

 private:
  void store(const char* key, const QVariant& value) const;

  const bool kept_;
  int volume_ = kMaxVolume;
  bool flashKeyboard_ = true;
  bool glow_ = true;
  unsigned powerButton_;
  bool rumble_ = true;
  bool controllerLight_ = true;
  std::string_view colour_ = kDefaultBladeColour;
  QByteArray geometry_;
};

}  // namespace lumiwand::qt
