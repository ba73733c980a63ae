#include "platform/qt/Preferences.h"

#include <QSettings>
#include <algorithm>

namespace lumiwand::qt {
namespace {

constexpr const char* kFolder = "lumiwand";
constexpr const char* kFile = "lumiwand";
constexpr const char* kVolumeKey = "sound/volume";
constexpr const char* kFlashKey = "light/flashKeyboard";
constexpr const char* kGlowKey = "window/glow";
constexpr const char* kGeometryKey = "window/geometry";

void store(const char* key, const QVariant& value) {
  QSettings settings(kFolder, kFile);
  settings.setValue(key, value);
}

}  // namespace

Preferences::Preferences() {
  const QSettings settings(kFolder, kFile);
  // A hand-edited value out of range is taken at its nearest end rather than refused.
  volume_ = std::clamp(settings.value(kVolumeKey, kMaxVolume).toInt(), 0, kMaxVolume);
  flashKeyboard_ = settings.value(kFlashKey, true).toBool();
  glow_ = settings.value(kGlowKey, true).toBool();
}

void Preferences::setSoundVolume(int volume) {
  volume_ = std::clamp(volume, 0, kMaxVolume);
  store(kVolumeKey, volume_);
}

void Preferences::setFlashKeyboard(bool on) {
  flashKeyboard_ = on;
  store(kFlashKey, on);
}

void Preferences::setGlowInWindow(bool on) {
  glow_ = on;
  store(kGlowKey, on);
}

QByteArray Preferences::windowGeometry() const {
  return QSettings(kFolder, kFile).value(kGeometryKey).toByteArray();
}

void Preferences::setWindowGeometry(const QByteArray& geometry) { store(kGeometryKey, geometry); }

}  // namespace lumiwand::qt
