#include "app/Lumiwand.h"

#include <chrono>
#include <cstdlib>
#include <utility>

#include "app/LiveView.h"
#include "backlight/LightResult.h"
#include "diagnostics/StatusText.h"
#include "diagnostics/UserNotice.h"
#include "motion/MachineClass.h"
#include "motion/ReadingStatus.h"
#include "platform/SoundBank.h"

namespace lumiwand {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kMotionInterval{100};
constexpr milliseconds kHumInterval{10};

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
    : desktop_(desktop),
      hardware_(std::move(hardware)),
      config_(std::move(config)),
      sensor_(desktop_, hardware_),
      inHand_(desktop_, hardware_),
      reportHandOff_(desktop_, config_.reportMailbox) {}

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
  inHand_.watchButton([this] { check(); });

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
  inHand_.light(kDark, kQuietFadeMs, bladeLit());
  showPowerState();
}

void Lumiwand::idle() {
  if (!desktop_.isSoundPlaying(kHumSoundName)) play(kHumSoundName);
}

void Lumiwand::getpos() {
  MotionSample sample{};
  const std::int32_t status = hardware_.getMotion(macType, structSize, sample.data());

  if (firstRun) {
    if (!showStatus(status)) return;
  } else {
    sensor_.noteReading(status);
    // No reading is no motion. Replaying the last sample would compare it with itself and
    // turn the last differences into a jolt nobody made; the history and readouts stay as
    // they are, and the light fades as on any quiet tick.
    if (status != kMotionOk) {
      setLight(kDark, kQuietFadeMs);
      return;
    }
    sensor_.follow();
  }

  const TickResult tick = computeTick(sample, macType, history());
  applyTick(tick);
  firstRun = false;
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
    inHand_.rumble(tick, flash);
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
    inHand_.light(kDark, kQuietFadeMs, bladeLit());
    showPowerState();
    // The button waits for the verdict, so that no report goes out before there is one.
    if (reportButton != nullptr && reportEnabled) reportButton->setEnabled(true);
    sensor_.showMissing(status);
    desktop_.offerDemo(true);
    return false;
  }
  sensor_.showAnswered();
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
  if (!reportEnabled || reportHandOff_.isPending()) {
    desktop_.log("Reporting disabled");
    return;
  }
  // Before the first reading's verdict the status text is empty: nothing worth sending yet.
  if (!verdictTaken_) {
    desktop_.log("Error report waits for the first sensor reading");
    return;
  }
  const std::string body = debugBox != nullptr ? debugBox->stringValue() : std::string();
  reportHandOff_.send(body, reportButton, [this] {
    if (reportButton != nullptr) {
      reportButton->setTitle(kReportSentTitle);
      reportButton->setEnabled(false);
    }
    reportEnabled = false;
  });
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
  inHand_.light(level, fadeMs, bladeLit());
  if (!desktop_.keyboardFlashWanted()) return kLightUnavailable;
  const int result = hardware_.setKbBrightness(level, fadeMs);
  desktop_.logEvent("light " + std::to_string(level) + " " + std::to_string(fadeMs) + " -> " +
                    std::to_string(result));
  // The light's health lines are its client's: it alone sees a silent light from a busy one.
  return result;
}

void Lumiwand::showPowerState() {
  if (presButan == nullptr) return;
  presButan->setOn(bladeLit());
  presButan->setEnabled(!error);
}

}  // namespace lumiwand
