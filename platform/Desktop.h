#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/BladeColours.h"
#include "platform/Controls.h"
#include "platform/Impact.h"
#include "platform/PropertyList.h"
#include "platform/UserText.h"

namespace lumiwand {

// A repeating timer. invalidate() ends it for good and is safe from inside its own callback;
// destroying the handle invalidates it too, so dropping the owner's reference stops the timer.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void invalidate() = 0;
  virtual bool isValid() const = 0;
};

// A modal alert. An empty button title means that button is not shown.
struct AlertRequest {
  std::string messageText;
  std::string defaultButton;
  std::string alternateButton;
  std::string otherButton;
  std::string informativeText;  // shown verbatim, never used as a format
  // Facts shown below the informative text, apart from it (the versions an update check
  // compared); verbatim, never used as a format. Empty: none.
  std::string detailText{};
};

// What the window's status line speaks about, most urgent first. Each topic holds at most one
// plain-words text at a time; the line shows the most urgent one.
enum class Notice { kSensor, kSound, kReport, kUpdate, kSource };

// The gesture thresholds of the machine's class in the units the readouts show, so a view can
// draw how close a motion came. A value strictly above a line triggers that gesture.
struct GestureLines {
  double swing = 0;   // |swing readout| above this plays a swing
  double strike = 0;  // jolt above this strikes
  double hit = 0;     // jolt above this hits (checked first)
  bool operator==(const GestureLines&) const = default;
};

// What one motion tick showed, for the window's live view: the four readouts as written, what
// the tick did with them, and the lines they were compared against.
struct MotionFrame {
  std::int32_t roll = 0;
  std::int32_t tilt = 0;
  std::int32_t swing = 0;
  std::int32_t jolt = 0;
  bool swung = false;
  Impact impact = Impact::kNone;
  GestureLines lines;
  bool operator==(const MotionFrame&) const = default;
};

// The answer to a hand-off: whether a program took the address, and if not, why, in words a
// log line can carry.
// Why a hand-off failed when the desktop says no more than that.
inline constexpr const char* kUrlRefused =
    QT_TRANSLATE_NOOP("HandOff", "the desktop could not open it");

struct HandOff {
  bool taken = false;
  std::string why;
};

// What a property-list download answers: the list, or nullopt on any failure.
using PropertyListReply = std::function<void(const std::optional<PlistValue>&)>;

// The answers of runAlert.
inline constexpr int kAlertDefault = 1;
inline constexpr int kAlertAlternate = 0;
inline constexpr int kAlertOther = -1;

// A game controller's buttons by their Linux key codes: the south face button (Cross; B on
// Nintendo's layout; A on the Wii Remote) works the power control unless the user picks another.
inline constexpr unsigned kNoControllerButton = 0;
inline constexpr unsigned kDefaultControllerPowerButton = 0x130;  // BTN_SOUTH

// Everything the logic needs from the desktop, on the one run-loop thread, in standard types.
class Desktop {
 public:
  virtual ~Desktop() = default;

  // Sounds by name: one name, one sound. A name without a sound file plays nothing, stops
  // nothing and is never playing. Nothing here reports an error to the caller.
  virtual void playSound(const std::string& name) = 0;
  virtual void stopSound(const std::string& name) = 0;
  virtual bool isSoundPlaying(const std::string& name) = 0;

  // A repeating timer on the run loop; the first call comes one interval after scheduling.
  virtual std::unique_ptr<Timer> scheduleRepeatingTimer(std::chrono::milliseconds interval,
                                                        std::function<void()> action) = 0;

  // Waits for the user's answer: kAlertDefault, kAlertAlternate or kAlertOther.
  virtual int runAlert(const AlertRequest& alert) = 0;
  virtual void beep() = 0;

  // Hands a URL to the user's preferred application; false when the desktop could not.
  virtual bool openUrl(const std::string& url) = 0;
  virtual bool isValidUrl(const std::string& url) const = 0;

  // Bundle facts; an empty text when the bundle lacks one.
  virtual std::string bundleIdentifier() const = 0;
  virtual std::string bundleVersion() const = 0;

  // Starts fetching a property list whose root is a dictionary and returns at once. `done` runs
  // exactly once on the run-loop thread, with the list, or nullopt on any failure; an answer
  // known at once (an address that is no web address) may come before this call returns.
  // Bounded in time; meanwhile the window takes clicks and keys and the timers keep firing. A
  // desktop that goes away first drops `done` without calling it.
  virtual void downloadPropertyList(const std::string& url, PropertyListReply done) = 0;

  // A system-log line, taken as plain text; a desktop escapes control characters in it and
  // quiets repeats (platform/Log.h).
  virtual void log(const std::string& line) = 0;
  // An event line for --verbose (play, stop, light, tick); dropped unless verbose.
  virtual void logEvent(const std::string& line) = 0;

  // The machine's model name, e.g. "MacBookPro5,4"; empty when the machine names none.
  virtual std::string modelName() const = 0;

  // Says in the window's status line what is going on with one topic; an empty text clears it.
  // A desktop without such a line may ignore it.
  virtual void showNotice(Notice topic, const std::string& text) {
    (void)topic;
    (void)text;
  }

  // Whether an update check is under way, so the window can refuse a second one meanwhile.
  virtual void showUpdateCheckRunning(bool running) { (void)running; }

  // The live view: every tick that reaches the readouts, and every keyboard-light request
  // (level and fade time as handed to the light), so the window can show a flash on machines
  // without a keyboard light. A desktop without a view ignores both.
  virtual void showMotion(const MotionFrame& frame) { (void)frame; }
  virtual void showGlow(int level, int fadeMs) {
    (void)level;
    (void)fadeMs;
  }
  // Names the sensor the readings come from where the debug panel shows it; empty for none.
  virtual void showSensorInUse(const std::string& name) { (void)name; }
  // Offers the shipped demo recording in place of a sensor this machine lacks.
  virtual void offerDemo(bool offered) { (void)offered; }
  // Offers to play the replay of file again from its start, once it has ended; an empty file
  // withdraws the offer.
  virtual void offerReplayAgain(const std::string& file) { (void)file; }
  // Whether the user wants the keyboard light flashed; when not, the blade leaves it alone.
  virtual bool keyboardFlashWanted() const { return true; }
  // The button of the motion sensor's controller that works the power control, as a Linux key
  // code; kNoControllerButton when the user turned it off.
  virtual unsigned controllerPowerButton() const { return kDefaultControllerPowerButton; }
  // Whether strikes and hits rumble the controller.
  virtual bool controllerRumbleWanted() const { return true; }
  // Whether the controller's light follows the blade (glows while it is on, flashes with it).
  virtual bool controllerLightWanted() const { return true; }
  // The blade's colour: the controller's light bar shows it.
  virtual Rgb bladeColour() const { return bladeColourFor(kDefaultBladeColour).rgb; }

  // Hands a URL to the user's preferred application and answers later, on this thread, once it
  // is known whether a program took it. done is called exactly once, possibly before this
  // returns; never while the caller is blocked.
  virtual void handOffUrl(const std::string& url, std::function<void(const HandOff&)> done) {
    const bool taken = openUrl(url);
    const auto answer = std::move(done);
    answer(HandOff{taken, taken ? std::string() : kUrlRefused});
  }
  // Puts a text on the clipboard; false when there is none.
  virtual bool copyToClipboard(const std::string& text) {
    (void)text;
    return false;
  }
};

}  // namespace lumiwand
