#include "app/Lumiwand.h"

#include <chrono>
#include <cstdlib>

#include "app/LiveView.h"
#include "app/RumblePlan.h"
#include "app/SourceNotice.h"
#include "backlight/LightResult.h"
#include "diagnostics/ReportAddress.h"
#include "diagnostics/StatusText.h"
#include "diagnostics/UserNotice.h"
#include "motion/MachineClass.h"
#include "motion/ReadingStatus.h"
#include "platform/SoundBank.h"
#include "update/UpdateCheck.h"

namespace lumiwand {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kMotionInterval{100};
constexpr milliseconds kHumInterval{10};
// Well under a tick, so a press is answered before the next reading; the node is drained
// without waiting, so each poll costs one read that finds nothing.
constexpr milliseconds kButtonPollInterval{20};

constexpr int kDark = 0;

// Kept at 2 although the bank holds one hum: nothing reads it (the hum is always played by its
// fixed name), and callers have always seen 2 here.
constexpr std::int32_t kHumCountAsDeclared = 2;

// One per process, like the sensor it guards: only the very first tick reports the sensor's
// verdict, however often the blade is switched off and on.
bool firstRun = true;

void setText(TextField* field, const std::string& text) {
  if (field != nullptr) field->setStringValue(text);
}

}  // namespace

Lumiwand::Lumiwand(Desktop& desktop, BladeHardware hardware, LumiwandConfig config)
    : desktop_(desktop), hardware_(std::move(hardware)), config_(std::move(config)) {}

Lumiwand::~Lumiwand() = default;

void Lumiwand::startNewRun() { firstRun = true; }
void Lumiwand::resetProcessStateForTesting() { startNewRun(); }

void Lumiwand::init() {
  ::srandom(static_cast<unsigned>(hardware_.now()));
  going = true;
  error = false;
  reportEnabled = true;
  sStrike = kStrikeSounds.count;
  sIdle = kHumCountAsDeclared;
  sHit = kHitSounds.count;
  sOff = kPowerOffSounds.count;
  sOn = kPowerOnSounds.count;
  sStart = kStartSounds.count;
  sSwing = kSwingSounds.count;
  tiltD2 = tilt2 = rollD2 = roll2 = 0;
  startTimers();
  // Blade on or off alike: the button is how it is switched on.
  if (hardware_.takeButtonPresses) {
    buttonTimer_ =
        desktop_.scheduleRepeatingTimer(kButtonPollInterval, [this] { pollControllerButton(); });
  }

  macTypeCName = desktop_.modelName();
  const MachineSpec spec = classifyMachine(macTypeCName);
  macType = spec.macType;
  structSize = spec.structSize;
  desktop_.log(specsLogLine(macType, macTypeCName));

  play(kStartSoundName);
  setLight(kDark, kQuietFadeMs);
}

void Lumiwand::setOutlets(const Outlets& outlets) {
  f1 = outlets.f1;
  f1b = outlets.f1b;
  f2 = outlets.f2;
  f2b = outlets.f2b;
  f3 = outlets.f3;
  f3b = outlets.f3b;
  presButan = outlets.powerSwitch;
  reportButton = outlets.reportButton;
  debugBox = outlets.debugBox;
  debugPane = outlets.debugPane;
  showPowerState();
}

void Lumiwand::awakeFromNib() {
  for (TextField* field : {f1, f2, f3, f1b, f2b, f3b}) setText(field, "");
}

void Lumiwand::check() {
  if (error) {
    showPowerState();
    return;
  }
  if (!going) {
    playNumbered(kPowerOnSounds.name, sOn);
    going = true;
    startTimers();
  } else {
    if (desktop_.isSoundPlaying(kStartSoundName)) stop(kStartSoundName);
    stop(kHumSoundName);
    playNumbered(kPowerOffSounds.name, sOff);
    stopTimer(idleTimer);
    stopTimer(timer);
    going = false;
  }
  lightController(kDark, kQuietFadeMs);
  showPowerState();
}

void Lumiwand::idle() {
  if (!desktop_.isSoundPlaying(kHumSoundName)) play(kHumSoundName);
}

void Lumiwand::pollControllerButton() {
  const unsigned button = desktop_.controllerPowerButton();
  if (button == kNoControllerButton) return;
  for (int presses = hardware_.takeButtonPresses(button); presses > 0; --presses) check();
}

void Lumiwand::rumble(const TickResult& tick, const FlashPlan& flash) {
  if (!hardware_.rumble || !desktop_.controllerRumbleWanted()) return;
  const RumblePlan plan = rumblePlan(tick.impact, flash);
  if (plan.play) hardware_.rumble(plan.strong, plan.weak, plan.lengthMs);
}

void Lumiwand::lightController(int level, int fadeMs) {
  if (!hardware_.setControllerLight) return;
  if (!desktop_.controllerLightWanted()) {
    // Turned off: the light gets its own levels back now, not at the end of the run.
    if (controllerLit_ && hardware_.releaseControllerLight) hardware_.releaseControllerLight();
    controllerLit_ = false;
    return;
  }
  controllerLit_ = true;
  const auto now =
      hardware_.monotonicNow ? hardware_.monotonicNow() : std::chrono::steady_clock::now();
  const auto request = controllerGlow_.follow(now, level, fadeMs, going && !error);
  if (!request) return;
  const int result =
      hardware_.setControllerLight(request->level, request->fadeMs, desktop_.bladeColour());
  // No controller light (most machines) or a busy one: nothing worth a line every tick.
  if (result == kLightUnavailable) return;
  desktop_.logEvent("controller-light " + std::to_string(request->level) + " " +
                    std::to_string(request->fadeMs) + " -> " + std::to_string(result));
}

void Lumiwand::getpos() {
  MotionSample sample{};
  const std::int32_t status = hardware_.getMotion(macType, structSize, sample.data());

  if (firstRun) {
    if (!showStatus(status)) return;
  } else {
    noteSensorHealth(status);
    // No reading is no motion. Replaying the last sample would compare it with itself and
    // turn the last differences into a jolt nobody made; the history and readouts stay as
    // they are, and the light fades as on any quiet tick.
    if (status != kMotionOk) {
      setLight(kDark, kQuietFadeMs);
      return;
    }
    followSensorInUse();
  }

  const TickResult tick = computeTick(sample, macType, history());
  applyTick(tick);
  firstRun = false;
}

void Lumiwand::noteSensorHealth(std::int32_t status) {
  // The reader prints its own message on every failed call; the log gets one line when the
  // sensor has stopped answering for a moment and one when it has been back for as long, so
  // neither a long outage nor a sensor that misses every other tick floods it.
  const auto now =
      hardware_.monotonicNow ? hardware_.monotonicNow() : std::chrono::steady_clock::now();
  switch (sensorOutage_.note(status != kMotionOk, now)) {
    case OutageWatch::Change::kStarted:
      desktop_.log("Motion sensor stopped answering (status " + std::to_string(status) +
                   "); the blade holds still until it is back");
      if (!sensorShown_.empty())
        desktop_.showNotice(Notice::kSensor, sensorLostNotice(sensorShown_));
      break;
    case OutageWatch::Change::kEnded:
      desktop_.log("Motion sensor answers again");
      if (const std::string name = sensorName(); !name.empty()) {
        nameSensor(name);
        desktop_.showNotice(Notice::kSensor, sensorBackNotice(name));
      }
      break;
    case OutageWatch::Change::kNone:
      break;
  }
}

std::string Lumiwand::sensorName() const {
  return hardware_.sensorName ? hardware_.sensorName() : std::string();
}

void Lumiwand::nameSensor(std::string name) {
  sensorShown_ = std::move(name);
  desktop_.showSensorInUse(sensorShown_);
}

void Lumiwand::followSensorInUse() {
  // A newer controller takes over from an older one without an outage in between.
  if (sensorOutage_.inOutage()) return;
  std::string name = sensorName();
  if (name.empty() || name == sensorShown_) return;
  nameSensor(std::move(name));
  desktop_.showNotice(Notice::kSensor, sensorInUseNotice(sensorShown_));
}

void Lumiwand::applyTick(const TickResult& tick) {
  tilt = tick.tilt;
  roll = tick.workingRoll;

  if (tick.impact != Impact::kNone) {
    if (tick.impact == Impact::kHit) {
      playNumbered(kHitSounds.name, sHit);
    } else {
      playNumbered(kStrikeSounds.name, sStrike);
    }
    const FlashPlan flash = flashPlan(lightLevel(), tick.jolt);
    rumble(tick, flash);
    setLight(flash.target, flash.riseMs);
    setLight(kDark, flash.fallMs);
  } else {
    setLight(kDark, kQuietFadeMs);
  }
  if (tick.swing) playNumbered(kSwingSounds.name, sSwing);

  roll = tick.shownRoll;
  setText(f1, std::to_string(roll));
  setText(f2, std::to_string(tilt));
  setText(f3, std::to_string(tick.smallerDifference));
  setText(f3b, std::to_string(tick.jolt));
  desktop_.logEvent("tick " + std::to_string(roll) + " " + std::to_string(tilt) + " " +
                    std::to_string(tick.smallerDifference) + " " + std::to_string(tick.jolt));
  desktop_.showMotion(motionFrame(tick, macType));

  roll2 = tick.next.roll2;
  tilt2 = tick.next.tilt2;
  rollD2 = tick.next.rollD2;
  tiltD2 = tick.next.tiltD2;
}

bool Lumiwand::showStatus(std::int32_t status) {
  verdictTaken_ = true;
  const std::string version = desktop_.bundleVersion();
  if (status != kMotionOk) {
    const std::string text = statusText(status, version, macTypeCName, macType);
    setText(debugBox, text);
    desktop_.log(text);
    stopTimer(idleTimer);
    stopTimer(timer);
    error = true;
    lightController(kDark, kQuietFadeMs);
    showPowerState();
    // The button waits for the verdict, so that no report goes out before there is one.
    if (reportButton != nullptr && reportEnabled) reportButton->setEnabled(true);
    nameSensor({});
    desktop_.showNotice(Notice::kSensor, sensorNotice(status));
    desktop_.offerDemo(true);
    return false;
  }
  nameSensor(sensorName());
  desktop_.showNotice(Notice::kSensor, sensorInUseNotice(sensorShown_));
  desktop_.offerDemo(false);

  if (reportButton != nullptr) {
    reportButton->setTitle(kNothingToReportTitle);
    reportButton->setEnabled(false);
  }
  reportEnabled = false;
  setText(debugBox, statusText(status, version, macTypeCName, macType));
  return true;
}

void Lumiwand::debug() {
  if (debugPane == nullptr) return;
  if (debugPane->isVisible()) {
    desktop_.log("Debug off");
    debugPane->orderOut();
  } else {
    desktop_.log("Debug on");
    debugPane->orderFront();
  }
}

void Lumiwand::report() {
  if (!reportEnabled || reportPending_) {
    desktop_.log("Reporting disabled");
    return;
  }
  // Before the first reading's verdict the status text is empty: nothing worth sending yet.
  if (!verdictTaken_) {
    desktop_.log("Error report waits for the first sensor reading");
    return;
  }
  const std::string body = debugBox != nullptr ? debugBox->stringValue() : std::string();
  const std::string address = reportAddress(config_.reportMailbox, body);
  desktop_.log(address);
  // The escaping makes every text a valid address; a desktop without a mail program is worth
  // one line, not the end of the program.
  if (!desktop_.isValidUrl(address)) {
    reportNotTaken(body, "the report address is not a valid URL");
    return;
  }
  // Only a program that took the address earns the thanks; until the desktop knows, the button
  // waits so that one click sends one report.
  reportPending_ = true;
  if (reportButton != nullptr) reportButton->setEnabled(false);
  desktop_.showNotice(Notice::kReport, kReportHandingOffNotice);
  std::weak_ptr<bool> alive = alive_;
  desktop_.handOffUrl(address, [this, alive, body](const HandOff& result) {
    if (alive.expired()) return;
    reportPending_ = false;
    if (!result.taken) {
      reportNotTaken(body, result.why);
      return;
    }
    desktop_.showNotice(Notice::kReport, {});
    if (reportButton != nullptr) {
      reportButton->setTitle(kReportSentTitle);
      reportButton->setEnabled(false);
    }
    reportEnabled = false;
  });
}

void Lumiwand::reportNotTaken(const std::string& body, const std::string& why) {
  desktop_.log("Error report not sent: " + why);
  const bool copied = desktop_.copyToClipboard(body);
  desktop_.showNotice(Notice::kReport, reportNotTakenNotice(config_.reportMailbox, copied));
  if (reportButton != nullptr) reportButton->setEnabled(true);
}

void Lumiwand::checkForUpdates() {
  // A second request while one is on its way is ignored: its answer is still to come.
  if (updates_.isRunning()) return;
  setVersionURL(config_.versionBaseUrl);
  checkVersion();
}

void Lumiwand::setVersionURL(const std::string& address) { versionURL = address; }

void Lumiwand::checkVersion() { updates_.start(versionURL); }

void Lumiwand::startTimers() {
  timer = desktop_.scheduleRepeatingTimer(kMotionInterval, [this] { getpos(); });
  idleTimer = desktop_.scheduleRepeatingTimer(kHumInterval, [this] { idle(); });
}

void Lumiwand::stopTimer(std::unique_ptr<Timer>& which) {
  if (which == nullptr) return;
  which->invalidate();
  which.reset();
}

void Lumiwand::play(const std::string& name) {
  desktop_.logEvent("play " + name);
  desktop_.playSound(name);
}

void Lumiwand::stop(const std::string& name) {
  desktop_.logEvent("stop " + name);
  desktop_.stopSound(name);
}

void Lumiwand::playNumbered(std::string_view kind, std::int32_t count) {
  const auto draw = static_cast<std::int32_t>(::random());
  play(std::string(kind) + std::to_string(draw % count));
}

int Lumiwand::lightLevel() {
  // A keyboard the user asked us to leave alone is read as dark, so the window's glow still
  // rises to the flash a strike asks for.
  if (!desktop_.keyboardFlashWanted()) return kDark;
  const int level = hardware_.getKbBrightness();
  desktop_.logEvent("light? -> " + std::to_string(level));
  return level;
}

int Lumiwand::setLight(int level, int fadeMs) {
  desktop_.showGlow(level, fadeMs);
  lightController(level, fadeMs);
  if (!desktop_.keyboardFlashWanted()) return kLightUnavailable;
  const int result = hardware_.setKbBrightness(level, fadeMs);
  desktop_.logEvent("light " + std::to_string(level) + " " + std::to_string(fadeMs) + " -> " +
                    std::to_string(result));
  // The light's health lines are its client's: it alone sees a silent light from a busy one.
  return result;
}

void Lumiwand::showPowerState() {
  if (presButan == nullptr) return;
  presButan->setOn(going && !error);
  presButan->setEnabled(!error);
}

}  // namespace lumiwand
