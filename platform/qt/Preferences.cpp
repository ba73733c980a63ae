#include "platform/qt/Preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>

#include "platform/Log.h"

namespace lumiwand::qt {
namespace {

constexpr const char* kFolder = "lumiwand";
constexpr const char* kFile = "lumiwand";
constexpr const char* kVolumeKey = "sound/volume";
constexpr const char* kFlashKey = "light/flashKeyboard";
constexpr const char* kGlowKey = "window/glow";
constexpr const char* kGeometryKey = "window/geometry";
constexpr const char* kPowerButtonKey = "controller/powerButton";
constexpr const char* kRumbleKey = "controller/rumble";
constexpr const char* kControllerLightKey = "controller/light";
constexpr const char* kColourKey = "blade/colour";

// QSettings keeps its file under $XDG_CONFIG_HOME, else under $HOME/.config, and creates the
// folders it needs. Without a home to put them in (HOME unset, or a system account's
// /nonexistent) it would create them at the root or wherever HOME points.
bool hasPlaceForSettings() {
  const QString configHome = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
  if (QDir::isAbsolutePath(configHome)) return true;
  const QString home = QFile::decodeName(qgetenv("HOME"));
  return QDir::isAbsolutePath(home) && QFileInfo(home).isDir();
}

}  // namespace

Preferences::Preferences()
    : kept_(hasPlaceForSettings()), powerButton_(kDefaultControllerPowerButton) {
  if (!kept_) {
    processLog().write(systemLogMessage(
        "No home folder to keep settings in (HOME is unset or not a folder); settings last "
        "for this run only"));
    return;
  }
  const QSettings settings(kFolder, kFile);
  // A hand-edited value out of range is taken at its nearest end rather than refused.
  volume_ = std::clamp(settings.value(kVolumeKey, kMaxVolume).toInt(), 0, kMaxVolume);
  flashKeyboard_ = settings.value(kFlashKey, true).toBool();
  glow_ = settings.value(kGlowKey, true).toBool();
  geometry_ = settings.value(kGeometryKey).toByteArray();
  // A hand-edited button that is not one of the choices is the default rather than a button
  // nobody can see in the dialog.
  const unsigned button = settings.value(kPowerButtonKey, kDefaultControllerPowerButton).toUInt();
  powerButton_ = isControllerButtonChoice(button) ? button : kDefaultControllerPowerButton;
  rumble_ = settings.value(kRumbleKey, true).toBool();
  controllerLight_ = settings.value(kControllerLightKey, true).toBool();
  // A hand-edited colour that is not one of the choices is the default; the key kept is the
  // table's own, so it outlives the settings object.
  const QByteArray colour =
      settings.value(kColourKey, QByteArray(kDefaultBladeColour.data())).toByteArray();
  colour_ = bladeColourFor(std::string_view(colour.constData(), colour.size())).key;
}

void Preferences::store(const char* key, const QVariant& value) const {
  if (!kept_) return;
  QSettings settings(kFolder, kFile);
  settings.setValue(key, value);
}

void Preferences::setSoundVolume(int volume) {
  const int clamped = std::clamp(volume, 0, kMaxVolume);
  if (clamped == volume_) return;
  volume_ = clamped;
  store(kVolumeKey, volume_);
}

void Preferences::setFlashKeyboard(bool on) {
  if (on == flashKeyboard_) return;
  flashKeyboard_ = on;
  store(kFlashKey, on);
}

void Preferences::setGlowInWindow(bool on) {
  if (on == glow_) return;
  glow_ = on;
  store(kGlowKey, on);
}

void Preferences::setControllerPowerButton(unsigned code) {
  if (code == powerButton_ || !isControllerButtonChoice(code)) return;
  powerButton_ = code;
  store(kPowerButtonKey, code);
}

void Preferences::setRumbleOnStrikes(bool on) {
  if (on == rumble_) return;
  rumble_ = on;
  store(kRumbleKey, on);
}

void Preferences::setLightController(bool on) {
  if (on == controllerLight_) return;
  controllerLight_ = on;
  store(kControllerLightKey, on);
}

void Preferences::setBladeColour(std::string_view key) {
  const std::string_view chosen = bladeColourFor(key).key;
  if (chosen != key || chosen == colour_) return;
  colour_ = chosen;
  store(kColourKey, QString::fromLatin1(chosen.data(), static_cast<qsizetype>(chosen.size())));
}

void Preferences::setWindowGeometry(const QByteArray& geometry) {
  if (geometry == geometry_) return;
  geometry_ = geometry;
  store(kGeometryKey, geometry);
}

}  // namespace lumiwand::qt
