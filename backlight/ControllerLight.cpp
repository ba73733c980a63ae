/*
 * Keeps one KbLightClient for the LEDs last passed to follow, replacing it only when that list
 * changes. Each set passes its colour through the shared colour_ object and its level through the
 * client, and answers 0 while no client exists. The order is follow, then set; close forgets the
 * LEDs as well as the client.
 */
#include "backlight/ControllerLight.h"

#include "platform/Log.h"

namespace lumiwand {

ControllerLight::ControllerLight(LogSink& messages) : messages_(messages) {}

ControllerLight::~ControllerLight() { close(kLetGoDeadline); }

void ControllerLight::setLog(LogLine log) {
  log_ = std::move(log);
  if (client_) client_->setLog(log_);
}

void ControllerLight::say(const std::string& line) const {
  if (log_) log_(line);
}

void ControllerLight::follow(const std::vector<std::filesystem::path>& leds) {
  if (leds == leds_) return;
  if (client_) {
    client_->close(kLetGoDeadline);
    client_.reset();
    // The old list is still in leds_ here and cannot be empty, since a client is only made for a
    // non-empty list.
    say("Controller light let go: " + leds_.front().filename().string());
  }
  // Stored before the opening is tried, so a refused light is neither retried nor logged again
  // while the same list keeps coming.
  leds_ = leds;
  colourSent_.reset();
  if (leds_.empty()) return;
  ControllerLightOpening opening = openControllerLight(leds_, openWriter_, colour_);
  if (!opening.light.controller) {
    say("Controller light unavailable, the rest of the controller works: " +
        describeLightStatus(opening.light.status));
    return;
  }
  say("Controller light found: " + opening.light.controller->name());
  if (!opening.colourRefused.empty()) {
    say("Controller light keeps its own colour: " + opening.colourRefused);
  }
  // A std::function must be copyable and the result owns a unique_ptr, so it sits behind a
  // shared_ptr. Moving it out works once, which suffices because the client calls its opener at
  // most once.
  auto opened = std::make_shared<LightOpenResult>(std::move(opening.light));
  client_ = std::make_unique<KbLightClient>([opened] { return std::move(*opened); }, messages_,
                                            KbLightClient::Clock{},
                                            LightWords{"Controller light", "Controller light:"});
  client_->setLog(log_);
}

int ControllerLight::set(int level, int fadeMs, Rgb colour) {
  if (!client_) return 0;
  colour_->set(colour);
  // A new colour shows at once: a fade toward the level it already has would write nothing.
  const bool newColour = colourSent_ != colour;
  colourSent_ = colour;
  // After blue, set(4095, 500, red) goes out with fade 0; a second red request keeps its 500 ms.
  return client_->set(level, newColour ? 0 : fadeMs);
}

void ControllerLight::close(std::chrono::milliseconds deadline) {
  // Forgotten too, so that a controller that comes back after this is opened afresh.
  leds_.clear();
  if (!client_) return;
  client_->close(deadline);
  client_.reset();
}

ControllerLight& processControllerLight() {
  static ControllerLight light(processLog());
  return light;
}

}  // namespace lumiwand
