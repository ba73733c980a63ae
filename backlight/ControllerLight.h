#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backlight/ControllerLeds.h"
#include "backlight/KbLightClient.h"
#include "platform/BladeColours.h"

namespace lumiwand {

class LogSink;

// The light of the game controller in use, through the same client and fading worker as the
// keyboard light. It follows the controller: LEDs that go (unplugged, or another sensor took
// over) get their levels back and are let go; the next controller's are opened afresh. A light
// this process may not write is told once per controller, and everything else goes on. Only the
// run loop calls it.
class ControllerLight {
 public:
  using LogLine = std::function<void(const std::string&)>;

  // Long enough for a write to a live LED; a controller that has gone answers at once, and a
  // stuck call is left to finish on its own rather than hold the window.
  static constexpr std::chrono::milliseconds kLetGoDeadline{200};

  explicit ControllerLight(LogSink& messages);
  ~ControllerLight();
  ControllerLight(const ControllerLight&) = delete;
  ControllerLight& operator=(const ControllerLight&) = delete;

  // How each LED's brightness is written; the direct write alone by default.
  void setWriterOpener(LedWriterOpener open) { openWriter_ = std::move(open); }
  // Where the light's lines go (found, refused, let go, its health); nowhere without one.
  void setLog(LogLine log);

  // The LEDs (sysfs folders) of the controller in use now; empty for none.
  void follow(const std::vector<std::filesystem::path>& leds);
  // As KbLightClient::set, in `colour` where the light has one. 0 without a light.
  int set(int level, int fadeMs, Rgb colour);
  // Gives the light back, waiting at most `deadline`; the next follow opens the LEDs it names.
  void close(std::chrono::milliseconds deadline);

  bool isOpen() const { return client_ != nullptr; }

 private:
  void say(const std::string& line) const;

  LogSink& messages_;
  LedWriterOpener openWriter_ = openWritableLed;
  LogLine log_;
  std::vector<std::filesystem::path> leds_;
  std::shared_ptr<LightColour> colour_ = std::make_shared<LightColour>();
  std::optional<Rgb> colourSent_;
  std::unique_ptr<KbLightClient> client_;
};

// The process's controller light, used by the hardware functions the controller calls.
ControllerLight& processControllerLight();

}  // namespace lumiwand
